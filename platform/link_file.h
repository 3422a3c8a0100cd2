// SPDX-License-Identifier: MIT
#pragma once
// Replacing a file by a link to another file with the same content (its "keeper"): shared data
// (the kernel compares and shares the bytes itself; the file keeps its inode, name, owner, mode
// and times), a hard link or a symbolic link. Each acts only while both files are still the
// versions given (their stamps), and never leaves anything under a temporary name.
#include "file_stamp.h"
#include "link_state.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace dedupix::platform {

enum class LinkKind { Shared, Hard, Symbolic };

struct LinkRequest {
    QByteArray path;   // the file to replace
    FileStamp stamp;   // as it must still be
    QByteArray keeper; // the file that stays; `path` ends up sharing its data or naming it
    FileStamp keeperStamp;
    bool absolute = false; // Symbolic only: an absolute target instead of a relative one
};

struct LinkResult {
    bool ok = false;
    QString error; // the reason, for the user, when !ok ("Cannot link: ..." is added by callers)
    // Nothing was done because the two already share their data (the same inode, or, for
    // Shared, extents at the same places); ok is true.
    bool alreadyLinked = false;
    LinkState state = LinkState::None; // how `path` shares with the keeper now
    // Bytes the file system got back: the replaced file's allocated blocks when it had no
    // other name and shared none of its extents before; 0 when nothing was freed for sure.
    qint64 freedBytes = 0;
    // The keeper as it is after the act, when the act changed only its change time (a hard
    // link adds a name, which moves it), so that the next file linked to it still checks it.
    std::optional<FileStamp> keeperNow;
    // `path` as it is after the act (Shared: the same inode; Hard: the keeper's; Symbolic:
    // empty, as a link has no stamp of a regular file).
    std::optional<FileStamp> fileNow;
};

// Shared: FIDEDUPERANGE from the keeper onto the file in ranges the kernel accepts; a range
// that "differs" stops and leaves the file as it is, with the reason.
// Hard: a hard link to the keeper under a temporary name in the file's folder, both files
// checked again, then swapped in (RENAME_EXCHANGE where the file system has it, so that the
// replaced file can be checked once more and put back if it changed). Refused across file
// systems and where owner or mode differ (the two names would share one).
// Symbolic: as Hard, with a relative symbolic link (absolute with `absolute`).
LinkResult ReplaceWithLink(LinkKind kind, const LinkRequest& request);

// "shared data", "hard links", "symbolic links".
QString LinkKindText(LinkKind kind);

} // namespace dedupix::platform
