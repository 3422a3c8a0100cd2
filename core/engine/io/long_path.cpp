// SPDX-License-Identifier: MIT
#include "long_path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace dedupix {

namespace {

// Reaches paths longer than one system call accepts by opening a leading part, then stepping down
// folder by folder until only the last name is left. PathAt holds the resulting folder open while
// OpenAnyLength and StatAnyLength make their *at call, and closes it afterwards. RealFolderPath
// cuts at the same place but resolves only the leading part.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

bool fits(QByteArrayView path)
{
    return path.size() < PATH_MAX; // PATH_MAX counts the terminating zero
}

// The last "/" that still leaves a leading part short enough for one call; -1 when none does.
qsizetype leadingCut(QByteArrayView path)
{
    // With a PATH_MAX of 4096 the last index searched is 4095, so the part before the slash has at
    // most 4095 bytes and its terminating zero still fits.
    return path.first(qMin(path.size(), qsizetype(PATH_MAX))).lastIndexOf('/');
}

QByteArray leadingPart(QByteArrayView path, qsizetype cut)
{
    // A cut at 0 means the only usable slash is the root's; the part before it would be empty and
    // name nothing.
    return cut == 0 ? QByteArrayLiteral("/") : path.first(cut).toByteArray();
}

} // namespace

PathAt::PathAt(QByteArrayView path) : m_dir(AT_FDCWD)
{
    if (fits(path)) {
        m_name = path.toByteArray();
        return;
    }
    const qsizetype cut = leadingCut(path);
    if (cut < 0) {
        m_dir = -1;
        m_error = ENAMETOOLONG;
        return;
    }
    int fd = ::open(leadingPart(path, cut).constData(), kFolderFlags);
    const qsizetype last = path.lastIndexOf('/');
    for (qsizetype at = cut + 1; fd >= 0 && at <= last;) {
        const qsizetype end = path.indexOf('/', at);
        if (end > at) { // "//" names no folder
            const QByteArray folder = path.sliced(at, end - at).toByteArray();
            const int next = ::openat(fd, folder.constData(), kFolderFlags | O_NOFOLLOW);
            // close() may overwrite errno, which becomes m_error after the loop if this step
            // failed.
            const int error = errno;
            ::close(fd);
            fd = next;
            errno = error;
        }
        at = end + 1;
    }
    if (fd < 0) {
        m_dir = -1;
        m_error = errno;
        return;
    }
    m_dir = fd;
    m_name = path.sliced(last + 1).toByteArray();
    // A path ending in "/" means the folder just opened, and the *at calls refuse an empty name
    // without a special flag.
    if (m_name.isEmpty())
        m_name = QByteArrayLiteral(".");
}

PathAt::~PathAt()
{
    // AT_FDCWD is negative as well, so only a folder opened by the constructor is closed.
    if (m_dir >= 0)
        ::close(m_dir);
}

int OpenAnyLength(QByteArrayView path, int flags, mode_t mode)
{
    const PathAt at(path);
    if (!at.ok()) {
        errno = at.error();
        return -1;
    }
    return ::openat(at.dir(), at.name(), flags, mode);
}

int StatAnyLength(QByteArrayView path, struct stat* st, int flags)
{
    const PathAt at(path);
    if (!at.ok()) {
        errno = at.error();
        return -1;
    }
    return ::fstatat(at.dir(), at.name(), st, flags);
}

QByteArray RealFolderPath(QByteArrayView folder)
{
    const bool whole = fits(folder);
    const qsizetype cut = whole ? folder.size() : leadingCut(folder);
    if (cut < 0) {
        errno = ENAMETOOLONG;
        return {};
    }
    const QByteArray lead = whole ? folder.toByteArray() : leadingPart(folder, cut);
    char* resolved = ::realpath(lead.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray path(resolved);
    std::free(resolved);
    if (cut < folder.size()) {
        // The appended rest begins with "/", so a root left as it is would give "//".
        if (path.endsWith('/'))
            path.chop(1); // the root
        path.append(folder.sliced(cut));
        while (path.endsWith('/'))
            path.chop(1); // as realpath(3) writes folders
    }
    return path;
}

} // namespace dedupix
