#include "file_collector.h"

#include "file_pattern.h"
#include "rounding.h"

#include <algorithm>
#include <cerrno>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix {

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

// Every level of the walk keeps its folder open; deep trees need more than the usual 1024.
void raiseOpenFileLimit()
{
    static const bool once = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
        }
        return true;
    }();
    (void)once;
}

} // namespace

struct colFiles::NameRef {
    std::uint32_t offset;
    std::uint32_t length;
};

struct colFiles::PendingFile {
    NameRef name;
    qint64 size;
    std::int64_t modifiedNs;
    FileIdentity id;
    bool mayHaveSecondPath;
};

// One folder of the walk: its listing, read once, and how far its sub-folders are done.
struct colFiles::Frame {
    DIR* dir = nullptr;
    QByteArray folder; // ends in "/"
    dev_t device = 0;
    // The device is mounted more than once: its files may have second paths.
    bool sharedDevice = false;
    std::string names; // the entry names, back to back, each ending in a zero for the system
    std::vector<NameRef> subFolders;
    std::vector<PendingFile> files;
    std::size_t nextSubFolder = 0;

    QByteArrayView name(NameRef ref) const
    {
        return QByteArrayView(names.data() + ref.offset, qsizetype(ref.length));
    }
    int fd() const { return ::dirfd(dir); }
    void close()
    {
        if (dir)
            ::closedir(dir);
        dir = nullptr;
    }
};

void colFiles::Clear()
{
    m_items.clear();
    m_items.shrink_to_fit();
    m_arena.clear();
    m_seen.clear();
}

qint64 colFiles::LoadFiles(const WalkRequest& request)
{
    if (m_progress)
        m_progress(request.fileSpec);
    if (!m_pseudo)
        m_pseudo.emplace();
    raiseOpenFileLimit();
    const qsizetype slash = request.fileSpec.lastIndexOf('/');
    if (slash < 0)
        return Count(); // no folder to walk
    const QByteArray folder = request.fileSpec.left(slash + 1);
    FilePattern pattern(request.fileSpec.mid(slash + 1));

    m_foldersOfWalk.clear();
    // The protected folder by identity too, so that no other spelling or bind mount of it is
    // walked.
    m_protectedFolder.reset();
    struct stat protectedSt {};
    if (!request.protectedFolder.isEmpty() &&
        ::stat(request.protectedFolder.constData(), &protectedSt) == 0)
        m_protectedFolder = FileIdentity{protectedSt.st_dev, protectedSt.st_ino};

    std::vector<Frame> stack;
    const int rootFd = ::open(folder.constData(), kDirFlags & ~O_NOFOLLOW);
    if (rootFd < 0)
        reportIfOutOfDescriptors(folder);
    if (rootFd < 0 || !enterFolder(stack, rootFd, folder, true))
        return Count();
    // A stop while reading the root still goes through the closing of the open folders below.
    bool stopped = !readFolder(stack.back(), request, pattern);
    while (!stack.empty() && !stopped) {
        Frame& top = stack.back();
        if (request.recursive && top.nextSubFolder < top.subFolders.size()) {
            const QByteArrayView name = top.name(top.subFolders[top.nextSubFolder++]);
            QByteArray path = top.folder;
            path.append(name).append('/');
            if (path != request.protectedFolder) {
                if (m_progress)
                    m_progress(path + request.fileSpec.mid(slash + 1));
                const int fd = ::openat(top.fd(), name.data(), kDirFlags);
                if (fd < 0)
                    reportIfOutOfDescriptors(path);
                if (fd >= 0 && enterFolder(stack, fd, std::move(path), false)) {
                    if (!readFolder(stack.back(), request, pattern))
                        stopped = true;
                }
            }
            stopped = stopped || stopRequested();
            continue;
        }
        addFiles(top);
        top.close();
        stack.pop_back();
        stopped = stopRequested();
    }
    for (Frame& frame : stack)
        frame.close();
    return stopped ? 0 : Count();
}

// A folder that cannot be read is skipped silently, but one that could not be opened only for
// want of descriptors would be a hole in the results nobody sees: that one is reported.
void colFiles::reportIfOutOfDescriptors(const QByteArray& folder)
{
    const int error = errno;
    if ((error == EMFILE || error == ENFILE) && m_fileError)
        m_fileError(error, folder);
}

// A row that names the protected folder itself (the root of the walk) is still walked.
bool colFiles::enterFolder(std::vector<Frame>& stack, int fd, QByteArray folder, bool root)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || m_pseudo->isPseudo(st.st_dev, fd) ||
        (!root && m_protectedFolder == FileIdentity{st.st_dev, st.st_ino}) ||
        !m_foldersOfWalk.insert(FileIdentity{st.st_dev, st.st_ino}).second) {
        // Not a folder, a pseudo file system, the protected folder, or a folder this walk has
        // already been through (a bind mount or a loop of them).
        ::close(fd);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    Frame frame;
    frame.dir = dir;
    frame.folder = std::move(folder);
    frame.device = st.st_dev;
    frame.sharedDevice = m_pseudo->mayHaveSecondPaths(st.st_dev);
    stack.push_back(std::move(frame));
    return true;
}

bool colFiles::readFolder(Frame& frame, const WalkRequest& request, FilePattern& pattern)
{
    // Entries whose type needs a look: regular files that match, and entries the folder listing
    // gives no type for.
    std::vector<NameRef> toExamine;
    while (dirent* entry = ::readdir(frame.dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const std::size_t length = std::strlen(name);
        const NameRef ref{std::uint32_t(frame.names.size()), std::uint32_t(length)};
        if (entry->d_type == DT_DIR) {
            if (!request.recursive)
                continue;
            frame.subFolders.push_back(ref); // hidden folders are entered too
        } else if (entry->d_type == DT_REG) {
            const bool hidden = name[0] == '.';
            if ((hidden && !request.includeHidden) ||
                !pattern.matches(QByteArrayView(name, qsizetype(length))))
                continue;
            toExamine.push_back(ref);
        } else if (entry->d_type == DT_UNKNOWN) {
            toExamine.push_back(ref);
        } else {
            continue; // links, sockets, pipes and devices are never collected or entered
        }
        frame.names.append(name, length + 1);
    }

    for (NameRef ref : toExamine) {
        if (!examineEntry(frame, ref, request, pattern))
            return false;
    }
    auto byName = [&frame](NameRef a, NameRef b) { return frame.name(a) < frame.name(b); };
    std::sort(frame.subFolders.begin(), frame.subFolders.end(), byName);
    std::sort(frame.files.begin(), frame.files.end(),
              [&](const PendingFile& a, const PendingFile& b) { return byName(a.name, b.name); });
    return !stopRequested();
}

bool colFiles::examineEntry(Frame& frame, NameRef ref, const WalkRequest& request,
                            FilePattern& pattern)
{
    const QByteArrayView name = frame.name(ref);
    struct stat st {};
    if (::fstatat(frame.fd(), name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENAMETOOLONG && m_fileError)
            m_fileError(error, frame.folder + name.toByteArray());
        return !stopRequested();
    }
    if (S_ISDIR(st.st_mode)) {
        if (request.recursive)
            frame.subFolders.push_back(ref);
        return true;
    }
    if (!S_ISREG(st.st_mode))
        return true;
    if ((name.startsWith('.') && !request.includeHidden) || !pattern.matches(name))
        return true;
    const qint64 kb = kilobytesOf(st.st_size);
    const bool sizeOk = kb > request.minKb && (request.maxKb == -1 || kb < request.maxKb);
    const bool dateOk = !request.modifiedSince || st.st_mtim.tv_sec >= *request.modifiedSince;
    if (sizeOk && dateOk) {
        // A file on another device than its folder is a mount point of its own (a bind mount).
        const bool secondPath = st.st_nlink > 1 || (st.st_dev == frame.device
                                                        ? frame.sharedDevice
                                                        : m_pseudo->mayHaveSecondPaths(st.st_dev));
        frame.files.push_back(PendingFile{ref, qint64(st.st_size), NanosecondsOf(st.st_mtim),
                                          FileIdentity{st.st_dev, st.st_ino}, secondPath});
    }
    return !stopRequested();
}

void colFiles::addFiles(Frame& frame)
{
    for (const PendingFile& file : frame.files) {
        if ((m_rememberEvery || file.mayHaveSecondPath) && !m_seen.insert(file.id).second)
            continue; // the same file through another path: the first one found is kept
        const QByteArrayView path = m_arena.add(frame.folder, frame.name(file.name));
        FileRecord& record = m_items.emplace_back();
        record.pathData = path.data();
        record.pathLength = std::int32_t(path.size());
        record.Size = file.size;
        record.modifiedNs = file.modifiedNs;
    }
    frame.files.clear();
    frame.files.shrink_to_fit();
}

} // namespace dedupix
