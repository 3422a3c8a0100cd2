// SPDX-License-Identifier: MIT
#include "file_actions.h"

#include "file_actions_internal.h"
#include "long_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace dedupix::platform {

namespace detail {

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

ActionResult Failed(const QString& what, const QString& reason)
{
    ActionResult result;
    result.error = what + reason;
    return result;
}

ActionResult FailedWithErrno(const QString& what, int error)
{
    return Failed(what, ErrnoText(error));
}

namespace {

// link(2) fails when the target exists, so link + unlink is a rename that never replaces.
int LinkThenUnlink(int fromDir, const char* from, int toDir, const char* to)
{
    if (::linkat(fromDir, from, toDir, to, 0) != 0)
        return errno;
    if (::unlinkat(fromDir, from, 0) != 0) {
        const int error = errno;
        ::unlinkat(toDir, to, 0); // back to one name, the original
        return error;
    }
    return 0;
}

} // namespace

int RenameAtNoReplace(int fromDir, const char* from, int toDir, const char* to)
{
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    // EINVAL / ENOSYS: the file system or kernel has no RENAME_NOREPLACE. Never a plain rename,
    // which would replace a file that appeared in the meantime.
    if (error == EINVAL || error == ENOSYS)
        return LinkThenUnlink(fromDir, from, toDir, to);
    return error;
}

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

} // namespace detail

ActionResult RenameNoReplace(const QByteArray& from, const QByteArray& to)
{
    ActionResult result;
    const PathAt source(from);
    const PathAt target(to);
    int error = source.ok() ? target.error() : source.error();
    if (error == 0)
        error = detail::RenameAtNoReplace(source.dir(), source.name(), target.dir(), target.name());
    if (error != 0) {
        result.error = QStringLiteral("Cannot rename: ") + detail::ErrnoText(error);
        return result;
    }
    result.ok = true;
    result.newPath = to;
    return result;
}

} // namespace dedupix::platform
