// SPDX-License-Identifier: MIT
// Moving a file into a folder: a rename within one file system, else a checked copy, and never
// over an existing file.
#include "file_actions.h"

#include "file_actions_internal.h"
#include "file_io.h"
#include "long_path.h"
#include "path_helpers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix::platform {
namespace {

using detail::Fd;

constexpr int kMaxNameTries = 10000;
constexpr std::size_t kChunk = std::size_t(1) << 20;

ActionResult Failure(const QString& reason)
{
    return detail::Failed(QStringLiteral("Cannot move: "), reason);
}

ActionResult ErrnoFailure(int error)
{
    return detail::FailedWithErrno(QStringLiteral("Cannot move: "), error);
}

ActionResult Success(const QByteArray& newPath)
{
    ActionResult result;
    result.ok = true;
    result.newPath = newPath;
    return result;
}

// "name.ext", then "name (2).ext", "name (3).ext", ...; names without a "." after their first
// character have no extension.
QByteArray CandidateName(const QByteArray& name, int n)
{
    if (n == 1)
        return name;
    const QByteArray number = " (" + QByteArray::number(n) + ')';
    const qsizetype dot = name.lastIndexOf('.');
    return dot <= 0 ? name + number : name.left(dot) + number + name.mid(dot);
}

// Renames `from` to the first free name for `name` in `folder`. Returns 0 or the errno value
// (EXDEV: another file system). Each try claims the name and moves in one step, so a file that
// appears meanwhile is never replaced.
int RenameToFreeName(const QByteArray& from, const QByteArray& folder, const QByteArray& name,
                     QByteArray* newPath)
{
    const PathAt source(from);
    if (!source.ok())
        return source.error();
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const QByteArray target = folder + CandidateName(name, n);
        const int error =
            detail::RenameAtNoReplace(source.dir(), source.name(), AT_FDCWD, target.constData());
        if (error == 0)
            *newPath = target;
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

bool SameFolder(const QByteArray& path, const QByteArray& folder)
{
    struct stat a, b;
    return StatAnyLength(detail::FolderOf(path), &a, 0) == 0 && StatAnyLength(folder, &b, 0) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// ---- The copy -------------------------------------------------------------------------------

// 0, or the errno value.
int CopyBytes(int from, int to)
{
    std::vector<char> buffer(kChunk);
    for (off_t offset = 0;;) {
        const ssize_t n = ReadFully(from, buffer.data(), kChunk, offset);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (!WriteFully(to, buffer.data(), std::size_t(n)))
            return errno;
        offset += n;
    }
}

// 1: the same bytes, 0: they differ, -1: a read failed (errno).
int CompareFiles(int a, int b)
{
    std::vector<char> bufferA(kChunk), bufferB(kChunk);
    for (off_t offset = 0;;) {
        const ssize_t na = ReadFully(a, bufferA.data(), kChunk, offset);
        if (na < 0)
            return -1;
        const ssize_t nb = ReadFully(b, bufferB.data(), kChunk, offset);
        if (nb < 0)
            return -1;
        if (na != nb || std::memcmp(bufferA.data(), bufferB.data(), std::size_t(na)) != 0)
            return 0;
        if (na == 0)
            return 1;
        offset += na;
    }
}

// 0, or the errno value.
int KeepAttributes(int fd, const struct stat& st)
{
    // Ownership carries over only for root; anybody else owns the copy, as with cp -p.
    [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
    // File systems that store no permissions (FAT) refuse; the file is still worth moving.
    if (::fchmod(fd, st.st_mode & 07777) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

// Fills `to` with the content of `from` and checks it; an empty text when all went well.
QString MakeCheckedCopy(int from, const struct stat& st, int to)
{
    if (const int error = CopyBytes(from, to))
        return detail::ErrnoText(error);
    if (::fsync(to) != 0)
        return detail::ErrnoText(errno);
    // Drop the cached pages so that the comparison reads what reached the disk.
    ::posix_fadvise(to, 0, 0, POSIX_FADV_DONTNEED);
    const int same = CompareFiles(from, to);
    if (same < 0)
        return detail::ErrnoText(errno);
    if (same == 0)
        return QStringLiteral("the copy differs from the original");
    if (const int error = KeepAttributes(to, st))
        return detail::ErrnoText(error);
    return {};
}

bool SameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The copy is in place and checked; removing the source completes the move. When the source
// cannot go, or the path no longer names the very file that was copied (written to, or
// replaced by a newer one, meanwhile), the copy goes instead: the file never ends up in two
// places, and nothing is removed that was not copied.
ActionResult RemoveSource(const QByteArray& path, int sourceFd, const struct stat& copied,
                          const QByteArray& folder, const QByteArray& newPath)
{
    // The new name reaches the disk before the old one is given up.
    const Fd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
    const PathAt source(path);
    struct stat now {
    }, named{};
    const bool same = source.ok() && ::fstat(sourceFd, &now) == 0 && SameVersion(now, copied) &&
                      ::fstatat(source.dir(), source.name(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      SameVersion(named, copied);
    if (!same) {
        ::unlink(newPath.constData());
        return Failure(QStringLiteral("it changed while it was copied"));
    }
    if (::unlinkat(source.dir(), source.name(), 0) != 0) {
        const int error = errno;
        ::unlink(newPath.constData());
        return ErrnoFailure(error);
    }
    return Success(newPath);
}

// Across file systems: copy to a temporary name in `folder`, check it, then give it the free
// name. Until the source is removed, any failure removes the copy and nothing else.
ActionResult MoveByCopy(const QByteArray& path, const QByteArray& folder,
                        const std::function<void()>& beforeRemovingSource)
{
    const Fd source(OpenAnyLength(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!source.valid() || ::fstat(source.get(), &st) != 0)
        return ErrnoFailure(errno);
    if (!S_ISREG(st.st_mode))
        return Failure(QStringLiteral("not a regular file"));

    QByteArray temp = folder + ".dedupix-move-XXXXXX";
    Fd copy(::mkostemp(temp.data(), O_CLOEXEC)); // O_CREAT | O_EXCL, mode 0600 until done
    if (!copy.valid())
        return ErrnoFailure(errno);
    QString error = MakeCheckedCopy(source.get(), st, copy.get());
    if (error.isEmpty() && !copy.close())
        error = detail::ErrnoText(errno);
    QByteArray newPath;
    if (error.isEmpty()) {
        if (const int renameError = RenameToFreeName(temp, folder, GetFileName(path), &newPath))
            error = detail::ErrnoText(renameError);
    }
    if (!error.isEmpty()) {
        ::unlink(temp.constData());
        return Failure(error);
    }
    if (beforeRemovingSource)
        beforeRemovingSource();
    return RemoveSource(path, source.get(), st, folder, newPath);
}

} // namespace

// Moving a file into its own folder leaves it where it is, under its own name: the user asked
// for it to be in that folder, and it is.
ActionResult MoveFileTo(const QByteArray& path, const QByteArray& folder, MoveWay way,
                        const std::function<void()>& beforeRemovingSource)
{
    const QByteArray into = folder.endsWith('/') ? folder : folder + '/';
    struct stat st;
    if (StatAnyLength(path, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ErrnoFailure(errno);
    if (!S_ISREG(st.st_mode))
        return Failure(QStringLiteral("not a regular file"));
    if (SameFolder(path, into))
        return Success(path);
    if (way == MoveWay::RenameWherePossible) {
        QByteArray newPath;
        const int error = RenameToFreeName(path, into, GetFileName(path), &newPath);
        if (error == 0)
            return Success(newPath);
        if (error != EXDEV)
            return ErrnoFailure(error);
    }
    return MoveByCopy(path, into, beforeRemovingSource);
}

} // namespace dedupix::platform
