// SPDX-License-Identifier: MIT
#include "fixture_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix::test {

// Builds test trees from byte paths with raw system calls, and reads files and folders back for
// checks. The constructor fixes a canonical root ending in "/"; write and mkdir append the
// relative path to it, make the folders and return the full path. Both walk folders by descriptor,
// one name at a time, so the length of the whole path does not matter. The destructor empties the
// root in the same stepwise way before the temporary folder member is destroyed.
FixtureTree::FixtureTree()
{
    if (!m_dir.isValid())
        ADD_FAILURE() << "cannot make a temporary folder";
    m_root = QFile::encodeName(QDir(m_dir.path()).canonicalPath()) + '/';
}

namespace {

// The folder opened one name at a time from the root, so that it may lie at any depth; folders
// are made on the way when `make` is set. -1 when a folder is missing.
int openFolderStepwise(const QByteArray& folder, bool make)
{
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& name : folder.split('/')) {
        // Leading, trailing and doubled slashes give empty names. Once an open has failed, fd
        // stays negative and the remaining names are skipped, so the result is -1.
        if (name.isEmpty() || fd < 0)
            continue;
        // The result can be ignored: a folder that exists already is fine, and any other failure
        // shows in the openat below.
        if (make)
            ::mkdirat(fd, name.constData(), 0755);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Byte-wise, so that folder names that are not valid UTF-8 work.
void makeFolders(const QByteArray& full)
{
    const int fd = openFolderStepwise(full, true);
    if (fd >= 0)
        ::close(fd);
}

// Everything below the open folder, at any depth (nftw gives up below PATH_MAX).
void removeContents(int fd)
{
    // Names are gathered before anything is deleted, since removing entries during readdir may
    // disturb the listing. It also closes the stream before the recursion.
    std::vector<QByteArray> names;
    // closedir closes the descriptor behind the stream, so it gets a duplicate; `fd` is still
    // needed for the deletions.
    if (DIR* dir = ::fdopendir(::dup(fd))) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    for (const QByteArray& name : names) {
        // Removes files and symlinks themselves; a folder makes it fail and is emptied below
        // first.
        if (::unlinkat(fd, name.constData(), 0) == 0)
            continue;
        const int sub =
            ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            removeContents(sub);
            ::close(sub);
        }
        ::unlinkat(fd, name.constData(), AT_REMOVEDIR);
    }
}

} // namespace

FixtureTree::~FixtureTree()
{
    // QTemporaryDir cannot remove names that are not valid UTF-8 or paths longer than PATH_MAX.
    const int fd = ::open(m_root.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    removeContents(fd);
    ::close(fd);
    ::rmdir(m_root.constData());
}

QByteArray FixtureTree::mkdir(const QByteArray& relative)
{
    const QByteArray full = path(relative);
    makeFolders(full);
    return full;
}

QByteArray FixtureTree::write(const QByteArray& relative, const QByteArray& content)
{
    const QByteArray full = path(relative);
    // Cut at the last slash, so that the file's own name is not made as a folder.
    makeFolders(full.left(full.lastIndexOf('/')));
    // Raw open(2): names that are not valid UTF-8 must survive unchanged.
    const int fd = openAnyDepth(full, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "cannot write " << full.constData();
        return full;
    }
    qint64 done = 0;
    // One write may take fewer bytes than asked for; the next continues at `done`.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    return full;
}

QByteArray FixtureTree::writePattern(const QByteArray& relative, qint64 size, unsigned seed)
{
    return write(relative, patternBytes(size, seed));
}

void FixtureTree::setModified(const QByteArray& relative, const QDateTime& when)
{
    const QByteArray full = path(relative);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = when.toSecsSinceEpoch();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, full.constData(), times, AT_SYMLINK_NOFOLLOW);
}

QByteArray deepFolders(int levels, int length)
{
    QByteArray folders;
    // Each name is its level padded on the left: level 7 with length 5 gives "dddd7/". The
    // defaults give 40 * 121 = 4840 bytes.
    for (int level = 0; level < levels; ++level)
        folders += QByteArray::number(level).rightJustified(length, 'd') + '/';
    return folders;
}

namespace {

// The last name of a path; "." for a folder written with its "/".
QByteArray lastName(const QByteArray& path)
{
    const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    return name.isEmpty() ? QByteArrayLiteral(".") : name;
}

} // namespace

int openAnyDepth(const QByteArray& path, int flags, mode_t mode)
{
    // Keeping the slash matches lastName: "/a/b" opens "/a/" and then "b", while "/a/b/" opens
    // "/a/b/" and then ".".
    const int folder = openFolderStepwise(path.left(path.lastIndexOf('/') + 1), false);
    if (folder < 0)
        return -1;
    const int fd = ::openat(folder, lastName(path).constData(), flags, mode);
    // close may overwrite errno, and callers need the value from openat.
    const int error = errno;
    ::close(folder);
    errno = error;
    return fd;
}

bool lstatAnyDepth(const QByteArray& path, struct stat* st)
{
    const int folder = openFolderStepwise(path.left(path.lastIndexOf('/') + 1), false);
    if (folder < 0)
        return false;
    const bool found = ::fstatat(folder, lastName(path).constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(folder);
    return found;
}

QByteArray patternBytes(qint64 size, unsigned seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 12345u;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods; the unsigned arithmetic wraps by design.
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

QByteArray readAndClose(int fd)
{
    QByteArray content;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    ::close(fd);
    return content;
}

QByteArray readBackAndClose(FILE* stream)
{
    // Buffered output must be flushed and the position moved back to the start before the stream
    // can be read.
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(n));
    std::fclose(stream);
    return bytes;
}

std::vector<QByteArray> FolderEntries(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir promises no order; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace dedupix::test
