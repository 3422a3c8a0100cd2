// SPDX-License-Identifier: MIT
// Replacing a file by a link to an equal file: shared data through FIDEDUPERANGE, or a hard or
// symbolic link put in place by swapping names, each checked against the stamps of the search.
#include "link_file.h"

#include "extent_map.h"
#include "file_actions_internal.h"
#include "long_path.h"

#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h> // renameat2, RENAME_EXCHANGE
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix::platform {
namespace {

using detail::Fd;

// btrfs shares at most 16 MiB per call and silently does less; asking for more gains nothing.
constexpr std::uint64_t kDedupeChunk = std::uint64_t(16) << 20;
constexpr int kMaxNameTries = 100;

LinkResult Failure(const QString& reason)
{
    LinkResult result;
    result.error = reason;
    return result;
}

LinkResult ErrnoFailure(int error)
{
    return Failure(detail::ErrnoText(error));
}

QString Shown(const QByteArray& path)
{
    return QString::fromLocal8Bit(path);
}

QString FileChanged()
{
    return QStringLiteral("it changed since the search");
}

QString KeeperChanged(const QByteArray& keeper)
{
    return QStringLiteral("its unmarked copy %1 changed since the search").arg(Shown(keeper));
}

// The same file with the same content as far as times tell, when the act itself may have moved
// the change time (a new name, a rename).
bool SameExceptChangeTime(const FileStamp& a, const FileStamp& b)
{
    return a.sameFileAs(b) && a.size == b.size && a.modifiedNs == b.modifiedNs;
}

std::optional<FileStamp> StampAt(int dir, const char* name)
{
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampOf(st);
}

std::optional<FileStamp> StampOfFd(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return StampOf(st);
}

QByteArray LastName(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// ".dedupix-link-" and six random letters or digits.
QByteArray TempName()
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = QByteArrayLiteral(".dedupix-link-");
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof(kLetters) - 1))];
    return name;
}

// Makes a new name in `dir` with `make` (link or symlink), trying fresh names while one is
// taken. Returns 0 and the name, or the errno value.
template <typename Make> int MakeTempName(int dir, QByteArray* name, Make make)
{
    for (int i = 0; i < kMaxNameTries; ++i) {
        *name = TempName();
        if (make(dir, name->constData()) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// The path of `keeperFolder`/`keeperName` as seen from `fromFolder`; both folders absolute and
// resolved, so that ".." means what the kernel makes of it.
QByteArray RelativeTarget(const QByteArray& fromFolder, const QByteArray& keeperFolder,
                          const QByteArray& keeperName)
{
    const QList<QByteArray> from = fromFolder.split('/');
    const QList<QByteArray> to = keeperFolder.split('/');
    qsizetype common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;
    QByteArray target;
    for (qsizetype i = common; i < from.size(); ++i)
        if (!from[i].isEmpty())
            target += "../";
    for (qsizetype i = common; i < to.size(); ++i)
        if (!to[i].isEmpty())
            target += to[i] + '/';
    return target + keeperName;
}

QByteArray AbsoluteTarget(const QByteArray& keeperFolder, const QByteArray& keeperName)
{
    return (keeperFolder.endsWith('/') ? keeperFolder : keeperFolder + '/') + keeperName;
}

// ---- Shared data ----------------------------------------------------------------------------

QString CannotShareHere()
{
    return QStringLiteral("this file system cannot share data between files (btrfs and XFS "
                          "can); hard or symbolic links work here");
}

bool MeansUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == EINVAL || error == EXDEV;
}

// Shares the keeper's data with the file, range by range. An empty text when all of it is
// shared.
QString DedupeAll(int keeperFd, int fileFd, std::uint64_t size, const QByteArray& keeper)
{
    // One destination: the header ends in a flexible array of them.
    alignas(file_dedupe_range) unsigned char
        buffer[sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info)];
    auto* range = reinterpret_cast<file_dedupe_range*>(buffer);
    file_dedupe_range_info& info = range->info[0];
    std::uint64_t offset = 0;
    while (offset < size) {
        std::memset(buffer, 0, sizeof buffer);
        range->src_offset = offset;
        range->src_length = std::min(kDedupeChunk, size - offset);
        range->dest_count = 1;
        info.dest_fd = fileFd;
        info.dest_offset = offset;
        if (::ioctl(keeperFd, FIDEDUPERANGE, range) != 0) {
            const int error = errno;
            return offset == 0 && MeansUnsupported(error) ? CannotShareHere()
                                                          : detail::ErrnoText(error);
        }
        const std::int32_t status = info.status;
        if (status == FILE_DEDUPE_RANGE_DIFFERS)
            return QStringLiteral("its content differs from %1").arg(Shown(keeper));
        if (status < 0)
            return offset == 0 && MeansUnsupported(-status) ? CannotShareHere()
                                                            : detail::ErrnoText(-status);
        if (info.bytes_deduped == 0)
            return QStringLiteral("the file system shared no data at offset %1").arg(offset);
        offset += info.bytes_deduped;
    }
    return {};
}

LinkResult ShareData(const LinkRequest& request, qint64 freedIfDone)
{
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const Fd keeperFd(OpenAnyLength(request.keeper, kFlags));
    if (!keeperFd.valid())
        return ErrnoFailure(errno);
    // A destination open only for reading is enough for its owner and for root; the kernel
    // answers EPERM or EACCES to anyone else.
    const Fd fileFd(OpenAnyLength(request.path, kFlags));
    if (!fileFd.valid())
        return ErrnoFailure(errno);
    if (StampOfFd(fileFd.get()) != request.stamp)
        return Failure(FileChanged());
    if (StampOfFd(keeperFd.get()) != request.keeperStamp)
        return Failure(KeeperChanged(request.keeper));

    LinkResult result;
    if (DataFullyShared(keeperFd.get(), fileFd.get())) {
        result.ok = true;
        result.alreadyLinked = true;
        result.state = LinkState::SharedData;
        result.fileNow = request.stamp;
        result.keeperNow = request.keeperStamp;
        return result;
    }

    const QString error =
        DedupeAll(keeperFd.get(), fileFd.get(), std::uint64_t(request.stamp.size), request.keeper);
    if (!error.isEmpty())
        return Failure(error);

    // Sharing compares the bytes itself, so a write meanwhile cannot lose data; but then what
    // the file holds now is not what the search found.
    const std::optional<FileStamp> fileNow = StampOfFd(fileFd.get());
    const std::optional<FileStamp> keeperNow = StampOfFd(keeperFd.get());
    if (!fileNow || !SameExceptChangeTime(*fileNow, request.stamp))
        return Failure(FileChanged());
    if (!keeperNow || !SameExceptChangeTime(*keeperNow, request.keeperStamp))
        return Failure(KeeperChanged(request.keeper));
    result.ok = true;
    result.state = LinkState::SharedData;
    result.freedBytes = freedIfDone;
    result.fileNow = fileNow;
    result.keeperNow = keeperNow;
    return result;
}

// ---- Hard and symbolic links ----------------------------------------------------------------

// Puts the new name `temp` (a link to the keeper) in place of `name`, both in `dir`, while
// `name` is still the file of `stamp`. Removes `temp` on every failure. The text is empty on
// success.
QString SwapIn(int dir, const QByteArray& temp, const QByteArray& name, const FileStamp& stamp)
{
    if (StampAt(dir, name.constData()) != stamp) {
        ::unlinkat(dir, temp.constData(), 0);
        return FileChanged();
    }
    if (::renameat2(dir, temp.constData(), dir, name.constData(), RENAME_EXCHANGE) == 0) {
        // The replaced file now sits under the temporary name, where it can be checked once
        // more. The exchange itself moved its change time.
        const std::optional<FileStamp> replaced = StampAt(dir, temp.constData());
        const bool same = replaced && SameExceptChangeTime(*replaced, stamp);
        if (same && ::unlinkat(dir, temp.constData(), 0) == 0)
            return {};
        // Changed, or it cannot go: the file gets its name back and the link goes instead.
        const QString reason = same ? detail::ErrnoText(errno) : FileChanged();
        if (::renameat2(dir, temp.constData(), dir, name.constData(), RENAME_EXCHANGE) != 0)
            return QStringLiteral("%1, and it could not get its name back: it is now named %2 "
                                  "(%3)")
                .arg(reason, Shown(temp), detail::ErrnoText(errno));
        ::unlinkat(dir, temp.constData(), 0);
        return reason;
    }
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) {
        ::unlinkat(dir, temp.constData(), 0);
        return detail::ErrnoText(error);
    }
    // No exchange on this file system: a plain rename over the file, right after one more check.
    if (StampAt(dir, name.constData()) != stamp) {
        ::unlinkat(dir, temp.constData(), 0);
        return FileChanged();
    }
    if (::renameat(dir, temp.constData(), dir, name.constData()) != 0) {
        const int renameError = errno;
        ::unlinkat(dir, temp.constData(), 0);
        return detail::ErrnoText(renameError);
    }
    return {};
}

LinkResult HardLink(const LinkRequest& request, int dir, const QByteArray& name, qint64 freedIfDone)
{
    const PathAt keeperAt(request.keeper);
    if (!keeperAt.ok())
        return ErrnoFailure(keeperAt.error());
    QByteArray temp;
    const int error = MakeTempName(dir, &temp, [&](int into, const char* tempName) {
        return ::linkat(keeperAt.dir(), keeperAt.name(), into, tempName, 0);
    });
    if (error == EMLINK)
        return Failure(QStringLiteral("the unmarked copy has too many names"));
    if (error != 0)
        return ErrnoFailure(error);

    // The new name moved the keeper's change time; all else must be as the search saw it, both
    // under the new name (what is put in place) and under the keeper's own.
    const std::optional<FileStamp> linked = StampAt(dir, temp.constData());
    const std::optional<FileStamp> keeper = StampAt(keeperAt.dir(), keeperAt.name());
    if (!linked || !SameExceptChangeTime(*linked, request.keeperStamp) || !keeper ||
        !SameExceptChangeTime(*keeper, request.keeperStamp)) {
        ::unlinkat(dir, temp.constData(), 0);
        return Failure(KeeperChanged(request.keeper));
    }
    const QString swapError = SwapIn(dir, temp, name, request.stamp);
    if (!swapError.isEmpty())
        return Failure(swapError);

    LinkResult result;
    result.ok = true;
    result.state = LinkState::HardLink;
    result.freedBytes = freedIfDone;
    // The rename moved the change time once more.
    result.keeperNow = StampAt(dir, name.constData());
    result.fileNow = result.keeperNow;
    return result;
}

LinkResult SymbolicLink(const LinkRequest& request, int dir, const QByteArray& name,
                        qint64 freedIfDone)
{
    const QByteArray fileFolder = RealFolderPath(detail::FolderOf(request.path));
    if (fileFolder.isEmpty())
        return ErrnoFailure(errno);
    const QByteArray keeperFolder = RealFolderPath(detail::FolderOf(request.keeper));
    if (keeperFolder.isEmpty())
        return ErrnoFailure(errno);
    const QByteArray keeperName = LastName(request.keeper);
    const QByteArray target = request.absolute
                                  ? AbsoluteTarget(keeperFolder, keeperName)
                                  : RelativeTarget(fileFolder, keeperFolder, keeperName);

    QByteArray temp;
    const int error = MakeTempName(dir, &temp, [&](int into, const char* tempName) {
        return ::symlinkat(target.constData(), into, tempName);
    });
    if (error != 0)
        return ErrnoFailure(error);

    // Followed, the new link must lead to the keeper as the search saw it.
    struct stat st;
    if (::fstatat(dir, temp.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode) ||
        StampOf(st) != request.keeperStamp) {
        ::unlinkat(dir, temp.constData(), 0);
        return Failure(KeeperChanged(request.keeper));
    }
    const QString swapError = SwapIn(dir, temp, name, request.stamp);
    if (!swapError.isEmpty())
        return Failure(swapError);

    LinkResult result;
    result.ok = true;
    result.state = LinkState::SymbolicLink;
    result.freedBytes = freedIfDone;
    result.keeperNow = request.keeperStamp;
    return result;
}

// What the file gives back when it goes: its blocks, when no other name and no other file
// (a reflinked copy, a snapshot) keeps them.
qint64 FreedByRemoving(const QByteArray& path, const struct stat& st)
{
    if (st.st_nlink != 1)
        return 0;
    const Fd fd(OpenAnyLength(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.valid() && SharesAnyExtent(fd.get()))
        return 0;
    return qint64(st.st_blocks) * 512;
}

} // namespace

LinkResult ReplaceWithLink(LinkKind kind, const LinkRequest& request)
{
    struct stat st, keeperSt;
    if (StatAnyLength(request.path, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return ErrnoFailure(errno);
        return Failure(FileChanged());
    }
    if (!S_ISREG(st.st_mode) || StampOf(st) != request.stamp)
        return Failure(FileChanged());
    if (StatAnyLength(request.keeper, &keeperSt, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return ErrnoFailure(errno);
        return Failure(KeeperChanged(request.keeper));
    }
    if (!S_ISREG(keeperSt.st_mode) || StampOf(keeperSt) != request.keeperStamp)
        return Failure(KeeperChanged(request.keeper));

    if (request.stamp.sameFileAs(request.keeperStamp)) {
        LinkResult result;
        result.ok = true;
        result.alreadyLinked = true;
        result.state = LinkState::HardLink;
        result.fileNow = request.stamp;
        result.keeperNow = request.keeperStamp;
        return result;
    }
    // A symbolic link may lead anywhere; a hard link and shared data stay on one file system.
    if (kind != LinkKind::Symbolic && st.st_dev != keeperSt.st_dev)
        return Failure(
            QStringLiteral("it is on another file system than %1").arg(Shown(request.keeper)));

    const qint64 freed = FreedByRemoving(request.path, st);
    if (kind == LinkKind::Shared)
        return ShareData(request, freed);

    if (st.st_uid != keeperSt.st_uid || st.st_gid != keeperSt.st_gid ||
        (st.st_mode & 07777) != (keeperSt.st_mode & 07777))
        return Failure(QStringLiteral("owner or permissions differ from %1; a %2 link would "
                                      "give both one")
                           .arg(Shown(request.keeper), kind == LinkKind::Hard
                                                           ? QStringLiteral("hard")
                                                           : QStringLiteral("symbolic")));

    const Fd dir(OpenAnyLength(detail::FolderOf(request.path), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return ErrnoFailure(errno);
    const QByteArray name = LastName(request.path);
    return kind == LinkKind::Hard ? HardLink(request, dir.get(), name, freed)
                                  : SymbolicLink(request, dir.get(), name, freed);
}

QString LinkKindText(LinkKind kind)
{
    switch (kind) {
    case LinkKind::Shared: return QStringLiteral("shared data");
    case LinkKind::Hard: return QStringLiteral("hard links");
    case LinkKind::Symbolic: return QStringLiteral("symbolic links");
    }
    return {};
}

} // namespace dedupix::platform
