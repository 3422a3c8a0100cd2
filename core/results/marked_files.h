#pragma once
// The rows that delete and move act on, the texts that confirm them, and what is left of a list
// afterwards.
#include "result_row.h"

#include <QString>

#include <vector>

namespace dedupix {

// Positions of the marked rows, in list order.
std::vector<std::size_t> MarkedRows(const ResultList& list);

// The first 25 paths, each followed by CR LF, then "and more ..." + CR LF when there are more.
QString DisplayList(const ResultList& list, const std::vector<std::size_t>& rows);

// "Confirm to delete selected files?" + CR LF CR LF + the display list.
QString DeleteConfirmation(const QString& displayList);
// "Confirm to move selected files to '" + destination + "'?" + CR LF CR LF + the display list.
QString MoveConfirmation(const QString& destination, const QString& displayList);
// What the rows amount to, for the confirmation: CR LF + "3 files, 1.50 KB in all." (the size
// as the status line writes it).
QString AmountLine(const ResultList& list, const std::vector<std::size_t>& rows);

// The groups of the Duplicates or Portions list (`listIndex`) of which every row is among
// `rows` (ascending): acting on them would leave no copy of those files. The first row of each
// such group, in list order; empty for the other lists.
std::vector<std::size_t> GroupsLosingEveryCopy(const ResultList& list, int listIndex,
                                               const std::vector<std::size_t>& rows);
// The question that says so: how many groups, the first few of them by a file of each.
QString LosingEveryCopyQuestion(const ResultList& list, const std::vector<std::size_t>& groups,
                                const QString& what);

// What delete and move check right before each file goes: the file as its row shows it, and, in
// the Duplicates list, the unmarked files of its group (at least one of them must still be
// there as its row shows it; a group with no unmarked row was confirmed to go whole).
struct ListedFile {
    QByteArray path;
    qint64 size = 0;
    qint64 modified = 0;
};
struct MarkedFilesPlan {
    std::vector<ListedFile> files;                     // the marked rows, in list order
    std::vector<std::vector<ListedFile>> keeperGroups; // the unmarked rows of each group
    std::vector<int> keepersOfFile; // per file: its index into keeperGroups, or -1 for none
    const std::vector<ListedFile>& keepersOf(std::size_t file) const
    {
        static const std::vector<ListedFile> none;
        const int at = keepersOfFile[file];
        return at < 0 ? none : keeperGroups[std::size_t(at)];
    }
};
MarkedFilesPlan PlanMarkedFiles(const ResultList& list, int listIndex,
                                const std::vector<std::size_t>& marked);

// Removes the rows at `done` (positions, any order) and keeps every other row, its mark included.
void RemoveRows(ResultList& list, std::vector<std::size_t> done);

// The message for files that could not be deleted or moved, naming them (at most 25, then
// "and more ..."), each with its reason.
QString FailureMessage(const QString& what,
                       const std::vector<std::pair<QByteArray, QString>>& failures);

} // namespace dedupix
