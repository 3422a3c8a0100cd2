// SPDX-License-Identifier: MIT
#pragma once
// Acting on files for the user: to the desktop Trash, moving and renaming. Paths are the file
// system's bytes. None of these ever replaces an existing file or deletes one for good.
#include <QByteArray>
#include <QString>

#include <functional>

namespace dedupix::platform {

struct ActionResult {
    bool ok = false;
    QString error;      // the reason, for the user, when !ok
    QByteArray newPath; // where the file is now (Trash entry, moved or renamed path)
};

// Moves the file into the freedesktop.org Trash (the home Trash for files on the home file
// system, else the file system's own .Trash-UID folder when it can be made), with its
// .trashinfo entry naming the original path. A file that cannot go to a Trash stays where it is.
ActionResult MoveToTrash(const QByteArray& path);

// Moves the file into `folder` (ending in "/"). A name taken there gives a free name such as
// "name (2).ext". Across file systems the file is copied, the copy checked byte for byte, the
// time stamps and permissions kept, and only then is the source removed. `way` ByCopy takes
// the copy path even within one file system (tests of the copy use it).
enum class MoveWay { RenameWherePossible, ByCopy };
// The copy path removes the source only while its path still names the very file copied (same
// device, inode, size and time); `beforeRemovingSource` runs just before that check (tests
// change the source there).
ActionResult MoveFileTo(const QByteArray& path, const QByteArray& folder,
                        MoveWay way = MoveWay::RenameWherePossible,
                        const std::function<void()>& beforeRemovingSource = {});

// Renames without ever replacing an existing file.
ActionResult RenameNoReplace(const QByteArray& from, const QByteArray& to);

} // namespace dedupix::platform
