// SPDX-License-Identifier: MIT
#pragma once
// The folders a walk never enters, known by identity so that no other spelling, symbolic link or
// bind mount leads into them:
// - the protected system folder, and every mount of it or of a folder below it elsewhere;
// - Trash folders: the home Trash ($XDG_DATA_HOME/Trash), any folder named ".Trash-" followed by
//   digits, and a folder named ".Trash" at the top of a mount.
#include "file_identity.h"
#include "mount_table.h"

#include <QByteArray>
#include <QByteArrayView>

#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

namespace dedupix {

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash without it.
QByteArray HomeTrashFolder();

// Whether `name` is ".Trash-" followed by one or more digits (a user's Trash on a mount).
bool IsUserTrashName(QByteArrayView name);

class FoldersLeftOut {
public:
    // `protectedFolder`: empty when nothing is protected. The mount table is read here.
    explicit FoldersLeftOut(const QByteArray& protectedFolder,
                            const QByteArray& homeTrash = HomeTrashFolder());
    FoldersLeftOut(const QByteArray& protectedFolder, const QByteArray& homeTrash,
                   std::vector<MountEntry> mounts);

    // A folder met in the walk: its identity, its name and the identity of the folder holding it.
    bool leavesOut(FileIdentity folder, QByteArrayView name, FileIdentity parent) const;
    // The same by the name alone, before the folder is opened: a Trash folder of another user
    // cannot be opened, and is no read error.
    bool isTrashByName(QByteArrayView name, FileIdentity parent) const;
    // A file met in the walk: a file bind-mounted from the protected folder.
    bool isProtected(FileIdentity file) const { return m_protected.count(file) != 0; }

    // Why a folder named as the place to search is not walked: it is the protected folder or
    // lies in it, or it is a Trash folder or lies in one.
    enum class Refusal { None, Protected, Trash };
    Refusal refusalOf(const QByteArray& folder) const;

private:
    bool isTrash(FileIdentity folder, QByteArrayView name, FileIdentity parent) const;
    bool isMountTop(FileIdentity folder) const;

    std::vector<MountEntry> m_mounts;
    std::unordered_set<FileIdentity, FileIdentityHash> m_protected;
    std::optional<FileIdentity> m_homeTrash;
    // The folders mounts are made on, found the first time a ".Trash" folder is met.
    mutable std::once_flag m_mountTopsFound;
    mutable std::unordered_set<FileIdentity, FileIdentityHash> m_mountTops;
};

} // namespace dedupix
