// SPDX-License-Identifier: MIT
#pragma once
// Smart marking: setting and clearing the marks of a result list by rules instead of by hand.
// The rules use only what the rows show; they never touch a file.
#include "message.h"
#include "result_row.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace dedupix {

// The dialog's settings. Choices are list indexes: 0 "(Unspecified)", 1 and 2 as the lists have
// them (1 keeps the row with the lowest key, 2 the row with the highest).
struct SmartMarkingSettings {
    int byDate = 0;                    // "Newer File", "Older File"
    int bySize = 0;                    // "Largest File", "Smallest File"
    int byVersion = 0;                 // "Newer Version", "Older Version"
    QString patterns;                  // name patterns separated by ";"
    QList<QByteArray> selectedFolders; // folders ending in "/"
    bool subFolders = true;
    bool keepAtLeastOne = true;
    // 1 keeps the newest (latest date, highest version), 2 the oldest, in every group.
    int keepDate = 1;    // "Keep Newest Files", "Keep Oldest Files"
    int keepVersion = 0; // "Keep Newest Version", "Keep Oldest Version"
    // Similar pictures: 1 keeps the picture of most pixels, 2 the largest file, in every group.
    int keepPicture = 0; // "Keep Largest Resolution", "Keep Largest File"
};

enum class MarkColumn { Size, Date, Version, Resolution };

// The check before marking: the keep rule needs a date or a version choice.
std::optional<Message> CheckSmartMarking(const SmartMarkingSettings& settings);

// Marks `list` (the list with index `listIndex`) by the settings, once they passed the check:
// folder rule, pattern rule, keep rule by date and by version, group rules by date, size and
// version, in that order.
// `afterGroup` runs after every group (to let the window breathe).
void RunSmartMarking(ResultList& list, ListKind listIndex, const SmartMarkingSettings& settings,
                     const std::function<void()>& afterGroup = {});

// What the rules did to a copy of a list, to be applied to the list itself: whether they sorted
// it (by which column and direction; a stable sort of the list gives the same order), and the
// marks in the order they left.
struct SmartMarks {
    bool resorted = false;
    Column sortColumn = Column::Name;
    SortDirection sortDirection = SortDirection::Ascending;
    std::vector<char> marks;
    static SmartMarks of(const ResultList& before, const ResultList& after);
};

// Sorts the list by its group key ("Name" for the "Same Name" list, "Duplicate #" otherwise)
// and applies MarkGroup to every run of two or more rows with equal keys.
void MarkGroups(ResultList& list, ListKind listIndex, bool keepLowest, MarkColumn column,
                bool keepOnly, const std::function<void()>& afterGroup = {});

// Rows first..last (0-based, inclusive) form a group: the row with the lowest (or highest) key,
// the earliest such row on ties, is unmarked; with keepOnly false every other row is marked. In
// a group with reference rows the row kept is the best of them, so every copy can be marked.
void MarkGroup(ResultList& list, std::size_t first, std::size_t last, MarkColumn column,
               bool keepLowest, bool keepOnly);

// The whole name matches the whole pattern, letter case ignored: "?" one character, "*" any
// run, "#" one digit, "[abc]", "[a-z]" one of them, "[!...]" one not of them; every other
// character itself. A pattern with an unclosed "[" matches nothing.
bool MatchesMarkPattern(QStringView pattern, QStringView name);

// The folders of the rows and all their ancestors up to "/", each once (compared exactly), a
// folder before its ancestors, in the order first met.
QList<QByteArray> CollectFolders(const ResultList& list);
void AddFolderTree(const QByteArray& folder, QList<QByteArray>& folders);

// Fills the version cell and key of every row (the "Show file version" command) and sets the
// list flag; `progress` gets the number of rows done after each row.
void FillVersions(ResultList& list, const std::function<void(qint64 done)>& progress = {});

} // namespace dedupix
