// SPDX-License-Identifier: MIT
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

// The rows among `rows` (ascending) whose going would lose content no other file has: in the
// Duplicates list every chosen row of a group with no row left unchosen; in the Portions list,
// where only the largest file holds every byte, the largest files of a group when all of them
// are chosen. Empty for the other lists.
std::vector<std::size_t> RowsLosingContent(const ResultList& list, ListKind listIndex,
                                           const std::vector<std::size_t>& rows);
// The same by group: the first such row of each group, in list order.
std::vector<std::size_t> GroupsLosingEveryCopy(const ResultList& list, ListKind listIndex,
                                               const std::vector<std::size_t>& rows);
// Why a row of RowsLosingContent is kept back: its group would have no copy left, or (Portions)
// "the largest file holds N bytes no other file has".
QString LosingContentReason(const ResultList& list, ListKind listIndex, std::size_t row);
// The same for many rows at once, reading the list once.
std::vector<QString> LosingContentReasons(const ResultList& list, ListKind listIndex,
                                          const std::vector<std::size_t>& rows);
// The question that says so: how many groups, the first few of them by a file of each.
QString LosingEveryCopyQuestion(const ResultList& list, ListKind listIndex,
                                const std::vector<std::size_t>& groups, const QString& what);

// What delete and move check right before each file goes: the file as its row shows it, and, in
// the Duplicates and Portions lists, the unmarked files of its group that hold its content (one
// of them must still be there as its row shows it; a file with none was confirmed to go as the
// last copy).
struct ListedFile {
    QByteArray path;
    qint64 size = 0;
    qint64 modified = 0; // seconds, as the row shows it
    FileStamp stamp;     // as the search saw it; unknown for a loaded row
    std::size_t row = 0; // its place in the list
};
struct MarkedFilesPlan {
    std::vector<ListedFile> files;                     // the marked rows, in list order
    // The unmarked rows of each group, a reference file first, then in list order: the first
    // that still holds the content is the one a marked file is linked to.
    std::vector<std::vector<ListedFile>> keeperGroups;
    std::vector<int> keepersOfFile; // per file: its index into keeperGroups, or -1 for none
    // Read the marked file and the kept one again, byte for byte, right before acting. Always
    // done where a row has no stamp (a loaded list).
    bool compareBytes = false;
    // The groups were found with Simple Fuzzy Match: their files may differ, so no byte
    // comparison can confirm them; the user agreed to act on them all the same.
    bool contentMayDiffer = false;

    const std::vector<ListedFile>& keepersOf(std::size_t file) const
    {
        static const std::vector<ListedFile> none;
        const int at = keepersOfFile[file];
        return at < 0 ? none : keeperGroups[std::size_t(at)];
    }
};
MarkedFilesPlan PlanMarkedFiles(const ResultList& list, ListKind listIndex,
                                const std::vector<std::size_t>& marked);

// Whether any of the rows was loaded from a file, so that acting on them reads them again.
bool NeedsContentCheck(const ResultList& list, const std::vector<std::size_t>& rows);

// The lists whose groups "Simple Fuzzy Match" finds: their files may differ.
// Whether a list's groups hold copies (or near copies) of one thing, so that acting keeps one of
// each group: the duplicates, the portions and the similar pictures.
inline bool KeepsCopies(ListKind listIndex)
{
    return listIndex == ListKind::Duplicates || listIndex == ListKind::Portions ||
           listIndex == ListKind::SimilarPictures;
}

inline bool FuzzyMatchApplies(ListKind listIndex)
{
    return listIndex == ListKind::Duplicates || listIndex == ListKind::Portions;
}

// Removes the rows at `done` (positions, any order) and keeps every other row, its mark included.
void RemoveRows(ResultList& list, std::vector<std::size_t> done);

// The message for files that could not be deleted or moved, naming them (at most 25, then
// "and more ..."), each with its reason.
QString FailureMessage(const QString& what,
                       const std::vector<std::pair<QByteArray, QString>>& failures);

} // namespace dedupix
