// SPDX-License-Identifier: MIT
#pragma once
// Which files of a group of duplicates take no space of their own: other names of one file, and
// files whose data a copy-on-write file system already shares. Removing or linking them frees
// nothing.
#include "result_row.h"

#include <QString>

namespace dedupix {

// Sets the link state of every row of the Duplicates list: a row that is the same inode as an
// earlier row of its group is a hard link; on a file system that shares data, a row whose data
// lie where an earlier row's do is shared data. The first row of each such set stays None: it
// is the one that holds the data.
void NoteSharedFiles(ResultList& duplicates);

// "hard link", "shared data", "symbolic link"; empty for None.
QString LinkStateText(LinkState state);
// The JSON word: "hard", "shared", "symbolic"; empty for None.
const char* LinkStateWord(LinkState state);

// How many bytes the rows hold that no other row of their group holds already: the sizes of
// the rows that are neither hard links nor shared data.
qint64 BytesNotShared(const ResultList& list, const std::vector<std::size_t>& rows);

// The question before replacing files with links: how many, with which kind ("hard links"),
// how many bytes that frees (files already sharing their data free none), then the files.
// `absolute` adds that symbolic links name their targets from the root.
QString LinkConfirmation(const ResultList& list, const std::vector<std::size_t>& rows,
                         const QString& kindText, bool absolute);

// The tool tip of a row that shares its content with another row of its group.
QString LinkStateToolTip(LinkState state);

} // namespace dedupix
