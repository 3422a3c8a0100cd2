// SPDX-License-Identifier: MIT
#include "folders_left_out.h"

#include <QList>
#include <QtGlobal>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>

namespace dedupix {

namespace {

// A mount point is looked at without setting off an automount or following a link.
std::optional<FileIdentity> identityOf(const QByteArray& path, int flags = AT_NO_AUTOMOUNT)
{
    struct stat st {};
    if (::fstatat(AT_FDCWD, path.constData(), &st, flags) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// The folder with every link and "..", resolved; no trailing "/" but for the root itself.
QByteArray realPath(const QByteArray& folder)
{
    char* resolved = ::realpath(folder.constData(), nullptr);
    if (!resolved)
        return {};
    QByteArray path(resolved);
    std::free(resolved);
    return path;
}

} // namespace

QByteArray HomeTrashFolder()
{
    // A relative XDG_DATA_HOME is not valid and is ignored, as other desktop programs do.
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (home.isEmpty())
            return {};
        data = home + "/.local/share";
    }
    return data + "/Trash";
}

bool IsUserTrashName(QByteArrayView name)
{
    constexpr QByteArrayView prefix(".Trash-");
    if (!name.startsWith(prefix) || name.size() == prefix.size())
        return false;
    for (const char c : name.sliced(prefix.size()))
        if (c < '0' || c > '9')
            return false;
    return true;
}

FoldersLeftOut::FoldersLeftOut(const QByteArray& protectedFolder, const QByteArray& homeTrash)
    : FoldersLeftOut(protectedFolder, homeTrash,
                     ReadMountTable().value_or(std::vector<MountEntry>()))
{
}

FoldersLeftOut::FoldersLeftOut(const QByteArray& protectedFolder, const QByteArray& homeTrash,
                               std::vector<MountEntry> mounts)
    : m_mounts(std::move(mounts))
{
    if (!homeTrash.isEmpty())
        m_homeTrash = identityOf(homeTrash, 0);
    if (protectedFolder.isEmpty())
        return;
    const std::optional<FileIdentity> self = identityOf(protectedFolder, 0);
    const QByteArray real = realPath(protectedFolder);
    if (!self || real.isEmpty())
        return;
    m_protected.insert(*self);
    // The mount that holds the folder: the one on the longest leading part of its path, the last
    // of several on the same point (the one on top).
    const MountEntry* holder = nullptr;
    for (const MountEntry& mount : m_mounts)
        if (IsAtOrBelow(real, mount.mountPoint) &&
            (!holder || mount.mountPoint.size() >= holder->mountPoint.size()))
            holder = &mount;
    if (!holder)
        return;
    // Where the folder lies within its own file system, the terms the table's root field uses.
    const QByteArray rest = holder->mountPoint == "/" ? real : real.mid(holder->mountPoint.size());
    const QByteArray inside =
        holder->root == "/" ? (rest.isEmpty() ? QByteArray("/") : rest) : holder->root + rest;
    // Any mount of that file system whose root is the folder or lies in it shows the folder's
    // files somewhere else: the top of each such mount is protected as the folder is.
    for (const MountEntry& mount : m_mounts) {
        if (mount.device != holder->device || !IsAtOrBelow(mount.root, inside))
            continue;
        if (const auto top = identityOf(mount.mountPoint, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW))
            m_protected.insert(*top);
    }
}

bool FoldersLeftOut::leavesOut(FileIdentity folder, QByteArrayView name, FileIdentity parent) const
{
    return m_protected.count(folder) != 0 || isTrash(folder, name, parent);
}

bool FoldersLeftOut::isTrash(FileIdentity folder, QByteArrayView name, FileIdentity parent) const
{
    return m_homeTrash == folder || isTrashByName(name, parent);
}

bool FoldersLeftOut::isTrashByName(QByteArrayView name, FileIdentity parent) const
{
    return IsUserTrashName(name) || (name == ".Trash" && isMountTop(parent));
}

bool FoldersLeftOut::isMountTop(FileIdentity folder) const
{
    std::call_once(m_mountTopsFound, [this] {
        for (const MountEntry& mount : m_mounts)
            if (const auto top =
                    identityOf(mount.mountPoint, AT_NO_AUTOMOUNT | AT_SYMLINK_NOFOLLOW))
                m_mountTops.insert(*top);
    });
    return m_mountTops.count(folder) != 0;
}

FoldersLeftOut::Refusal FoldersLeftOut::refusalOf(const QByteArray& folder) const
{
    // The folder and each folder above it, as the system resolves the path.
    const QByteArray real = realPath(folder);
    std::optional<FileIdentity> parent = identityOf("/");
    if (real.isEmpty() || !parent)
        return Refusal::None; // the walk finds it missing and says so
    if (m_protected.count(*parent))
        return Refusal::Protected;
    Refusal refusal = Refusal::None;
    QByteArray path;
    for (const QByteArray& name : real.split('/')) {
        if (name.isEmpty())
            continue;
        path += '/' + name;
        const std::optional<FileIdentity> id = identityOf(path, AT_SYMLINK_NOFOLLOW);
        if (!id)
            break;
        if (m_protected.count(*id))
            return Refusal::Protected;
        if (isTrash(*id, name, *parent))
            refusal = Refusal::Trash;
        parent = id;
    }
    return refusal;
}

} // namespace dedupix
