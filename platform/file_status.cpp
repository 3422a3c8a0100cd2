// SPDX-License-Identifier: MIT
#include "file_status.h"

#include "long_path.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix::platform {

namespace {

// A stamp of zero seconds and zero nanoseconds counts as no time kept, so a file dated exactly at
// the epoch shows none either.
std::optional<qint64> secondsOf(const statx_timestamp& t)
{
    if (t.tv_sec == 0 && t.tv_nsec == 0)
        return std::nullopt;
    return qint64(t.tv_sec);
}

QString ownerText(uid_t uid, gid_t gid)
{
    const passwd* user = ::getpwuid(uid);
    const group* grp = ::getgrgid(gid);
    return QStringLiteral("%1 / %2").arg(
        user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid),
        grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(gid));
}

} // namespace

FileStatusResult ReadFileStatus(const QByteArray& path)
{
    const PathAt at(path);
    struct statx st {};
    if (!at.ok() || ::statx(at.dir(), at.name(), AT_SYMLINK_NOFOLLOW,
                            STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        // errno belongs to statx only when the path was resolved; otherwise statx never ran and
        // the reason is in `at`.
        const int error = at.ok() ? errno : at.error();
        return {std::nullopt, QString::fromLocal8Bit(std::strerror(error))};
    }
    FileStatus status;
    status.size = qint64(st.stx_size);
    status.modified = secondsOf(st.stx_mtime);
    status.accessed = secondsOf(st.stx_atime);
    // The mask tells whether the file system filled in the birth time; without that bit `created`
    // stays empty.
    if (st.stx_mask & STATX_BTIME)
        status.created = secondsOf(st.stx_btime);
    status.owner = ownerText(st.stx_uid, st.stx_gid);
    // Drops the file type bits: 0100644 becomes 0644.
    status.mode = st.stx_mode & 07777;
    return {status, {}};
}

bool FileExists(const QByteArray& path)
{
    // The link itself is examined, so a dangling one exists; any failure of the call counts as
    // absent.
    struct stat st {};
    return StatAnyLength(path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QByteArray ReadSmallFile(const QByteArray& path, qint64 limit)
{
    QByteArray bytes;
    // Without O_NONBLOCK, opening a pipe that has no writer would wait here, before fstat can turn
    // it down.
    const int fd = OpenAnyLength(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < limit) {
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        // If the file shrank from 100 to 60 bytes after fstat, read returns 0 at 60 and the
        // unfilled tail goes.
        bytes.truncate(done);
    }
    ::close(fd);
    return bytes;
}

} // namespace dedupix::platform
