// SPDX-License-Identifier: MIT
#include "file_collector.h"

#include "file_pattern.h"
#include "rounding.h"
#include "worker_threads.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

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

struct FileCollector::NameRef {
    std::uint32_t offset;
    std::uint32_t length;
};

struct FileCollector::PendingFile {
    NameRef name;
    qint64 size;
    std::int64_t modifiedNs;
    std::int64_t changedNs;
    FileIdentity id;
    bool mayHaveSecondPath;
};

// One folder of the walk. Whichever thread takes it opens it below its parent, reads its
// listing and examines the entries; the collecting thread then takes its files in the walk's
// order and frees it.
struct FileCollector::Node {
    enum State { Queued, Listing, Listed }; // changed under the walk's lock only
    Node* parent = nullptr;
    const char* nameInParent = nullptr; // in the parent's names, which outlive this node
    QByteArray folder;                  // ends in "/"
    State state = Queued;
    // Under a folder the walk has been through already: left unread.
    std::atomic<bool> abandoned{false};
    bool entered = false; // opened, a folder to walk, and read
    int openError = 0;    // set when it could not be opened for want of descriptors
    DIR* dir = nullptr;   // open while sub-folders are still to be opened below it
    std::atomic<std::size_t> childrenToOpen{0};
    FileIdentity id;
    // The device is mounted more than once: its files may have second paths.
    bool sharedDevice = false;
    std::string names; // the entry names, back to back, each ending in a zero for the system
    std::vector<NameRef> subFolders;
    std::vector<PendingFile> files;
    std::vector<std::pair<int, QByteArray>> errors; // files that could not be examined
    std::vector<std::unique_ptr<Node>> children;    // per sub-folder

    ~Node() { closeDir(); }
    QByteArrayView name(NameRef ref) const
    {
        return QByteArrayView(names.data() + ref.offset, qsizetype(ref.length));
    }
    int fd() const { return ::dirfd(dir); }
    void closeDir()
    {
        if (dir)
            ::closedir(std::exchange(dir, nullptr));
    }
};

// What the threads of one walk share.
struct FileCollector::Walk {
    Walk(const WalkRequest& walkRequest, const QByteArray& patternOfSpec)
        : request(walkRequest), pattern(patternOfSpec), patternText(patternOfSpec)
    {
    }
    bool excludes(const Node& node, QByteArrayView name, bool folder) const
    {
        const ExclusionPatterns* patterns = request.exclusions.get();
        if (!patterns || patterns->isEmpty())
            return false;
        return folder ? patterns->excludesFolder(node.folder, name)
                      : patterns->excludes(node.folder, name);
    }
    // With oneFileSystem, whether something on `device` is left out.
    bool onAnotherDevice(dev_t device) const
    {
        return request.oneFileSystem && device != rootDevice;
    }

    const WalkRequest& request;
    FilePattern pattern;
    QByteArray patternText;
    int rootFd = -1;
    dev_t rootDevice = 0; // set when the root is entered, before other threads start
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Node*> tasks; // queued folders, the newest taken first, so the walk goes deep
    bool over = false;
    std::mutex pseudoMutex;
};

void FileCollector::clear()
{
    m_items.clear();
    m_arena.clear();
    m_devices.clear();
    // With their buckets: the walk is over, and a search of a million files goes on without them.
    m_seen = {};
    m_foldersOfWalk = {};
}

qint64 FileCollector::collect(const WalkRequest& request)
{
    if (m_progress)
        m_progress(request.fileSpec);
    if (!m_pseudo)
        m_pseudo.emplace();
    raiseOpenFileLimit();
    const qsizetype slash = request.fileSpec.lastIndexOf('/');
    if (slash < 0)
        return count(); // no folder to walk
    const QByteArray folder = request.fileSpec.left(slash + 1);
    Walk walk(request, request.fileSpec.mid(slash + 1));
    m_referenceWalk = request.reference;

    m_foldersOfWalk.clear();
    if (!m_leftOut || m_leftOutProtecting != request.protectedFolder) {
        m_leftOut.emplace(request.protectedFolder);
        m_leftOutProtecting = request.protectedFolder;
    }
    // The search driver tells why; the walk itself never goes in.
    if (m_leftOut->refusalOf(folder) != FoldersLeftOut::Refusal::None)
        return count();
    // Left out on purpose, which is no error.
    if (request.exclusions && request.exclusions->excludesFolderPath(folder))
        return count();

    walk.rootFd = ::open(folder.constData(), kFolderOpenFlags & ~O_NOFOLLOW);
    if (walk.rootFd < 0) {
        reportUnopenedRoot(folder);
        return count();
    }
    Node root;
    root.folder = folder;
    root.state = Node::Listing; // the calling thread lists it
    listFolder(walk, root);

    const int threads = request.recursive ? ComparisonThreads(m_threads) : 1;
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        helpers.emplace_back([this, &walk] {
            std::unique_lock lock(walk.mutex);
            for (;;) {
                walk.changed.wait(lock, [&walk] { return walk.over || !walk.tasks.empty(); });
                if (walk.over)
                    return;
                Node* node = walk.tasks.back();
                walk.tasks.pop_back();
                if (node->state != Node::Queued)
                    continue;
                node->state = Node::Listing;
                lock.unlock();
                listFolder(walk, *node);
                lock.lock();
            }
        });
    }
    const bool completed = collectInOrder(walk, root);
    {
        std::lock_guard lock(walk.mutex);
        walk.over = true;
    }
    walk.changed.notify_all();
    for (std::thread& helper : helpers)
        helper.join();
    return completed ? count() : 0;
}

namespace {

// A folder left unread would be a hole in the results nobody sees, so every failure is reported
// but for a folder that is not there (or no longer a folder): the caller says so for a folder it
// was given, and one removed during the walk held nothing to miss.
bool worthReporting(int error)
{
    return error != ENOENT && error != ENOTDIR && error != ELOOP;
}

bool sizeWithinLimits(const WalkRequest& request, qint64 size)
{
    if (request.byteLimits)
        return (!request.minimumSize || size >= *request.minimumSize) &&
               (!request.maximumSize || size <= *request.maximumSize);
    const qint64 kb = kilobytesOf(size);
    return (!request.minimumSize || kb > *request.minimumSize / 1024) &&
           (!request.maximumSize || kb < *request.maximumSize / 1024);
}

} // namespace

void FileCollector::reportUnopenedRoot(const QByteArray& folder)
{
    const int error = errno;
    if (worthReporting(error) && m_fileError)
        m_fileError(error, folder);
}

// Runs on any thread of the walk, for a node it has taken.
void FileCollector::listFolder(Walk& walk, Node& node)
{
    bool skip = stopRequested();
    for (const Node* up = node.parent; up && !skip; up = up->parent)
        skip = up->abandoned.load(std::memory_order_relaxed);
    int fd = walk.rootFd;
    if (node.parent) {
        fd = -1;
        if (!skip) {
            fd = ::openat(node.parent->fd(), node.nameInParent, kFolderOpenFlags);
            if (fd < 0 && worthReporting(errno))
                node.openError = errno;
        }
        // The parent stays open until the last of its sub-folders has been opened below it.
        if (node.parent->childrenToOpen.fetch_sub(1, std::memory_order_acq_rel) == 1)
            node.parent->closeDir();
    }
    if (fd >= 0 && enterFolder(walk, node, fd)) {
        node.entered = true;
        readFolder(walk, node);
        queueSubFolders(walk, node);
    }
    {
        std::lock_guard lock(walk.mutex);
        node.state = Node::Listed;
    }
    walk.changed.notify_all();
}

bool FileCollector::enterFolder(Walk& walk, Node& node, int fd)
{
    struct stat st {};
    bool pseudo = false;
    bool walkable = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (walkable) {
        std::lock_guard lock(walk.pseudoMutex);
        pseudo = m_pseudo->isPseudo(st.st_dev, fd);
    }
    const FileIdentity id{st.st_dev, st.st_ino};
    if (walkable && !node.parent)
        walk.rootDevice = st.st_dev;
    walkable = walkable && !pseudo &&
               (!node.parent || (!m_leftOut->leavesOut(id, node.nameInParent, node.parent->id) &&
                                 !walk.onAnotherDevice(st.st_dev)));
    // A bind mount of a folder above it would be a loop. Other folders reached twice are left
    // to the collecting thread, which knows which path comes first.
    for (const Node* up = node.parent; up && walkable; up = up->parent)
        walkable = up->id != id;
    DIR* dir = walkable ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        ::close(fd);
        return false;
    }
    node.dir = dir;
    node.id = id;
    node.sharedDevice = m_pseudo->mayHaveSecondPaths(st.st_dev);
    return true;
}

void FileCollector::readFolder(Walk& walk, Node& node)
{
    const WalkRequest& request = walk.request;
    // Entries whose type needs a look: regular files that match, and entries the folder listing
    // gives no type for.
    std::vector<NameRef> toExamine;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(node.dir);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const std::size_t length = std::strlen(name);
        const NameRef ref{std::uint32_t(node.names.size()), std::uint32_t(length)};
        const QByteArrayView nameView(name, qsizetype(length));
        const bool leftHidden = name[0] == '.' && !request.includeHidden;
        if (entry->d_type == DT_DIR) {
            if (!request.recursive || leftHidden || m_leftOut->isTrashByName(nameView, node.id) ||
                walk.excludes(node, nameView, true))
                continue;
            node.subFolders.push_back(ref);
        } else if (entry->d_type == DT_REG) {
            if (leftHidden || !walk.pattern.matches(nameView) ||
                walk.excludes(node, nameView, false))
                continue;
            toExamine.push_back(ref);
        } else if (entry->d_type == DT_UNKNOWN) {
            // Whatever it is, an excluded name leaves it out; examineEntry looks again at a
            // folder's path with its "/".
            if (walk.excludes(node, nameView, false))
                continue;
            toExamine.push_back(ref);
        } else {
            continue; // links, sockets, pipes and devices are never collected or entered
        }
        node.names.append(name, length + 1);
    }
    // A listing cut short by an error (a damaged folder, a network gone) leaves files out.
    if (errno != 0 && worthReporting(errno))
        node.errors.emplace_back(errno, node.folder);

    for (NameRef ref : toExamine) {
        if (stopRequested())
            return;
        examineEntry(walk, node, ref);
    }
    auto byName = [&node](NameRef a, NameRef b) { return node.name(a) < node.name(b); };
    std::sort(node.subFolders.begin(), node.subFolders.end(), byName);
    std::sort(node.files.begin(), node.files.end(),
              [&](const PendingFile& a, const PendingFile& b) { return byName(a.name, b.name); });
}

void FileCollector::examineEntry(Walk& walk, Node& node, NameRef ref)
{
    const WalkRequest& request = walk.request;
    const QByteArrayView name = node.name(ref);
    struct stat st {};
    if (::fstatat(node.fd(), name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENAMETOOLONG)
            node.errors.emplace_back(error, node.folder + name.toByteArray());
        return;
    }
    const bool leftHidden = name.startsWith('.') && !request.includeHidden;
    if (S_ISDIR(st.st_mode)) {
        if (request.recursive && !leftHidden && !m_leftOut->isTrashByName(name, node.id) &&
            !walk.excludes(node, name, true))
            node.subFolders.push_back(ref);
        return;
    }
    if (!S_ISREG(st.st_mode) || m_leftOut->isProtected(FileIdentity{st.st_dev, st.st_ino}))
        return;
    // A file bind-mounted from another file system is on another device than its folder.
    if (leftHidden || !walk.pattern.matches(name) || walk.onAnotherDevice(st.st_dev))
        return;
    if (!sizeWithinLimits(request, st.st_size))
        return;
    if (!request.modifiedSince || st.st_mtim.tv_sec >= *request.modifiedSince) {
        // A file on another device than its folder is a mount point of its own (a bind mount).
        const bool secondPath = st.st_nlink > 1 || (st.st_dev == node.id.device
                                                        ? node.sharedDevice
                                                        : m_pseudo->mayHaveSecondPaths(st.st_dev));
        node.files.push_back(PendingFile{ref, qint64(st.st_size), NanosecondsOf(st.st_mtim),
                                         NanosecondsOf(st.st_ctim),
                                         FileIdentity{st.st_dev, st.st_ino}, secondPath});
    }
}

// Makes a node for every sub-folder and queues them, the first on top.
void FileCollector::queueSubFolders(Walk& walk, Node& node)
{
    for (NameRef ref : node.subFolders) {
        QByteArray path = node.folder;
        path.append(node.name(ref)).append('/');
        auto child = std::make_unique<Node>();
        child->parent = &node;
        child->nameInParent = node.names.data() + ref.offset;
        child->folder = std::move(path);
        node.children.push_back(std::move(child));
    }
    node.childrenToOpen.store(node.children.size(), std::memory_order_release);
    if (node.children.empty()) {
        node.closeDir();
        return;
    }
    {
        std::lock_guard lock(walk.mutex);
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
            walk.tasks.push_back(child->get());
    }
    walk.changed.notify_all();
}

// The collecting thread lists a folder it needs itself when no other thread has taken it yet,
// and lists other queued folders while it waits for one that is being listed.
void FileCollector::waitUntilListed(Walk& walk, Node& node)
{
    std::unique_lock lock(walk.mutex);
    if (node.state == Node::Queued) {
        node.state = Node::Listing;
        // It leaves the queue, so that no stale pointer outlives it there.
        const auto queued = std::find(walk.tasks.rbegin(), walk.tasks.rend(), &node);
        if (queued != walk.tasks.rend())
            walk.tasks.erase(std::next(queued).base());
        lock.unlock();
        listFolder(walk, node);
        return;
    }
    while (node.state != Node::Listed) {
        if (walk.tasks.empty()) {
            walk.changed.wait(lock);
            continue;
        }
        Node* other = walk.tasks.back();
        walk.tasks.pop_back();
        if (other->state != Node::Queued)
            continue;
        other->state = Node::Listing;
        lock.unlock();
        listFolder(walk, *other);
        lock.lock();
    }
}

// Reports what listing the folder met, in the walk's order, and tells whether its files are
// collected: not when it was not entered, or when the walk has been through it by another path
// (a bind mount or a loop of them).
bool FileCollector::reportAndRemember(Node& node)
{
    if (node.openError && m_fileError)
        m_fileError(node.openError, node.folder);
    if (!node.entered || !m_foldersOfWalk.insert(node.id).second)
        return false;
    if (m_fileError) {
        for (const auto& [error, path] : node.errors)
            m_fileError(error, path);
    }
    return true;
}

// Goes through the folders as a walk on one thread would: sub-folders first in name order, then
// the folder's own files. False when the stop flag ended it.
bool FileCollector::collectInOrder(Walk& walk, Node& root)
{
    // Waits until every folder below `node` is listed, which unreads them quickly once the node
    // is abandoned, and frees them.
    auto drain = [this, &walk](std::unique_ptr<Node>& node) {
        std::vector<Node*> pending{node.get()};
        while (!pending.empty()) {
            Node* next = pending.back();
            pending.pop_back();
            waitUntilListed(walk, *next);
            for (auto& child : next->children)
                pending.push_back(child.get());
        }
        node.reset();
    };
    struct Level {
        Node* node;
        std::size_t next = 0;
    };
    if (!reportAndRemember(root))
        return !stopRequested();
    std::vector<Level> stack{{&root}};
    while (!stack.empty()) {
        if (stopRequested())
            return false;
        Level& top = stack.back();
        if (top.next < top.node->children.size()) {
            std::unique_ptr<Node>& child = top.node->children[top.next++];
            if (m_progress)
                m_progress(child->folder + walk.patternText);
            waitUntilListed(walk, *child);
            if (reportAndRemember(*child)) {
                stack.push_back({child.get()});
            } else {
                child->abandoned.store(true, std::memory_order_relaxed);
                drain(child);
            }
            continue;
        }
        addFiles(*top.node);
        stack.pop_back();
        if (!stack.empty()) // every folder below it is freed already
            stack.back().node->children[stack.back().next - 1].reset();
    }
    return !stopRequested();
}

PathDevices FileCollector::takeDevices()
{
    m_devices.finish();
    return std::move(m_devices);
}

void FileCollector::addFiles(Node& node)
{
    for (const PendingFile& file : node.files) {
        if ((m_rememberEvery || file.mayHaveSecondPath) && !m_seen.insert(file.id).second)
            continue; // the same file through another path: the first one found is kept
        const QByteArrayView name = node.name(file.name);
        if (std::size_t(node.folder.size() + name.size()) >= kLongestPath) {
            if (m_fileError)
                m_fileError(ENAMETOOLONG, node.folder);
            continue;
        }
        const QByteArrayView path = m_arena.add(node.folder, name);
        m_devices.note(path.data(), std::size_t(path.size()), std::uint64_t(file.id.device));
        // Made whole, then stored: a field of bits set in place is read before it is written,
        // and a read of a page the array has just grown by maps it once to read and again to
        // write, twice the page faults of a million records.
        FileRecord record;
        record.pathData = path.data();
        record.pathLength = std::uint32_t(path.size());
        record.Size = file.size;
        record.modifiedNs = file.modifiedNs;
        record.inode = std::uint64_t(file.id.inode);
        record.changedNs = file.changedNs;
        record.reference = m_referenceWalk;
        m_items.push_back(record);
    }
    node.files.clear();
    node.files.shrink_to_fit();
}

} // namespace dedupix
