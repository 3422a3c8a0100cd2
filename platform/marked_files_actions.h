// SPDX-License-Identifier: MIT
#pragma once
// Deleting or moving the marked files of a list, file by file, each only while it is still as the
// list shows it. The window's Delete and Move commands and dedupix-cli both act through here.
#include "file_actions.h"
#include "link_file.h"
#include "marked_files.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace dedupix::platform {

using FileAction = std::function<ActionResult(const QByteArray& path)>;

struct MarkedFileResult {
    ActionResult action;
    bool gone = false; // the file is no longer at its path, so its row leaves the list
    // Why the file is still at its path: the re-check's or the action's reason.
    QString reason() const { return action.ok ? QStringLiteral("still there") : action.error; }
};

// Acts on file `i` of the plan only while it is the very file its row shows, untouched since the
// search (device, inode, size, modification and change time), and, in the Duplicates and
// Portions lists, one unmarked file of its group that holds its content is too, and is another
// file. Where a row has no stamp (a loaded list), or the plan asks for it, both are read again
// and compared byte for byte first. A file changed since the search may not be a duplicate any
// more, and the copy meant to be kept must still be there.
ActionResult ActIfAsListed(const MarkedFilesPlan& plan, std::size_t i, const FileAction& act);

// Runs ActIfAsListed on the files of the plan in order. `stop` is asked before each file (a
// stop never cuts a file short); `done` hears of each file handled. One result per file
// handled, in order: fewer than the plan's files when stopped.
std::vector<MarkedFileResult>
ActOnMarkedFiles(const MarkedFilesPlan& plan, const FileAction& act,
                 const std::function<bool()>& stop = {},
                 const std::function<void(std::size_t i, const MarkedFileResult&)>& done = {});

// Replacing the marked files of the Duplicates list by links to the unmarked file of their
// group that still holds their content (a reference file first), under the same checks as
// ActIfAsListed. A file that is already another name of that file, or (Shared) whose data it
// already shares, is left as it is and counts as linked.
struct LinkOptions {
    LinkKind kind = LinkKind::Shared;
    bool absolute = false; // Symbolic: absolute targets
    bool dryRun = false;   // check each file as for real, change nothing
};
struct MarkedFileLink {
    LinkResult link;
    QByteArray keeperPath; // the file it is linked to
};
// Links file `i` of the plan. The plan learns the kept file's new stamp (a hard link moves its
// change time), so that the next file of the group still finds it as listed.
MarkedFileLink LinkIfAsListed(MarkedFilesPlan& plan, std::size_t i, const LinkOptions& options);
// The same for every file in order, asking `stop` before each.
std::vector<MarkedFileLink>
LinkMarkedFiles(MarkedFilesPlan& plan, const LinkOptions& options,
                const std::function<bool()>& stop = {},
                const std::function<void(std::size_t i, const MarkedFileLink&)>& done = {});
// Puts what linking did into the list the plan was made from: each linked row loses its mark,
// shows how it is linked and takes its new stamp; each kept file takes its own.
void ApplyLinks(ResultList& list, const MarkedFilesPlan& plan,
                const std::vector<MarkedFileLink>& links);

} // namespace dedupix::platform
