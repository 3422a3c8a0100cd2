// SPDX-License-Identifier: MIT
#include "result_presentation.h"

#include "file_details.h"
#include "name_compare.h"
#include "result_sort.h"
#include "rounding.h"

#include <algorithm>

namespace dedupix {
namespace {

// Turns finished result lists into what the window shows: captions, column widths, group colours,
// marks, the status line and the progress bar. PrepareForShowing sorts before it colours, because
// ColorGroups finds groups by comparing neighbouring rows. The colours are kept in the list itself
// as two sorted vectors, one keyed by group number and one by name, which GroupColour searches;
// CarryGroupColour adds a name later and keeps that order. CountMarks and CountSelection each fill
// their half of a ListStats, which StatusLineText then formats.
bool isGroupedList(ListKind listIndex)
{
    return listIndex == ListKind::Duplicates || listIndex == ListKind::SameName ||
           listIndex == ListKind::Portions || listIndex == ListKind::SimilarPictures;
}

} // namespace

// Everything from the first parenthesis on is replaced, so a caption that already carries a count
// can be passed in again: "Names (3)" with 12 rows becomes "Names (12)". No space is added when
// there was none.
QString TabCaption(const QString& caption, qint64 rows)
{
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    const QString base = open >= 0 ? caption.left(open) : caption;
    return base + QLatin1Char('(') + QString::number(rows) + QLatin1Char(')');
}

std::array<int, kColumnCount> DesignedColumnWidths(ListKind listIndex)
{
    switch (listIndex) {
    // Zero-size files have neither a group nor a size worth showing.
    case ListKind::ZeroSize: return {1440, 3000, 0, 0, 1440, 0, 0, 0};
    case ListKind::Duplicates:
    case ListKind::Portions: return {1440, 3000, 1200, 1000, 1440, 1440, 0, 0};
    // Same names and read errors have no group number.
    case ListKind::SameName:
    case ListKind::ReadErrors: return {1440, 3000, 0, 1000, 1440, 1440, 0, 0};
    case ListKind::SimilarPictures: return {1440, 3000, 1200, 1000, 1440, 1440, 1200, 1000};
    }
    // A value that no case names gets zero for every column.
    return {};
}

// Gives each run of rows belonging together the next colour. The old colours are dropped before
// the early return, so a list that has shrunk to one row ends up with none.
void ColorGroups(ResultList& list, ListKind listIndex)
{
    list.colours = {};
    if (!isGroupedList(listIndex) || list.rows.size() < 2)
        return;
    const bool byName = listIndex == ListKind::SameName;
    int colour = 0;
    for (std::size_t k = 0; k < list.rows.size(); ++k) {
        const ResultRow& row = list.rows[k];
        if (k > 0 && !StartsNewGroup(listIndex, list.rows[k - 1], row))
            continue;
        // The first group has colour 0, and after kGroupColourCount groups the colours start again
        // at 0.
        if (k > 0)
            colour = (colour + 1) % kGroupColourCount;
        // Same-name groups are keyed by a copy of the name, the other lists by the row's group
        // number.
        if (byName)
            list.colours.names.emplace_back(row.name().toByteArray(), qint8(colour));
        else
            list.colours.numbers.emplace_back(row.group, qint8(colour));
    }
    // Looked up by their group: a group that came back later in the rows keeps its first colour.
    std::stable_sort(list.colours.numbers.begin(), list.colours.numbers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // This must be the comparison nameEntry searches with, or its search would miss entries. Names
    // that differ only in case share a group.
    std::stable_sort(list.colours.names.begin(), list.colours.names.end(),
                     [](const auto& a, const auto& b) {
                         return CompareNamesIgnoringCase(a.first, b.first) < 0;
                     });
}

namespace {

// The colour entry of the row's group, or nullptr.
template <typename Entries, typename Less, typename Same>
const typename Entries::value_type* findGroup(const Entries& entries, Less less, Same same)
{
    // Needs entries sorted by the same key that `less` tests. The search stops at the first entry
    // not below the wanted key: that is either the group or proof that it has no entry. Among
    // equal keys it is the earliest one, which the stable sort made the first colour given.
    const auto it = std::partition_point(entries.begin(), entries.end(), less);
    return it != entries.end() && same(*it) ? &*it : nullptr;
}

// The result points into colours.names, so it holds only until that vector changes.
const std::pair<QByteArray, qint8>* nameEntry(const GroupColours& colours, QByteArrayView name)
{
    return findGroup(
        colours.names,
        [name](const auto& e) { return CompareNamesIgnoringCase(e.first, name) < 0; },
        [name](const auto& e) { return CompareNamesIgnoringCase(e.first, name) == 0; });
}

} // namespace

// Returns -1 for a row without a colour: an ungrouped list, or a group that ColorGroups gave no
// entry.
int GroupColour(const ResultList& list, ListKind listIndex, const ResultRow& row)
{
    if (listIndex == ListKind::SameName) {
        const auto* entry = nameEntry(list.colours, row.name());
        return entry ? entry->second : -1;
    }
    if (!isGroupedList(listIndex))
        return -1;
    const qint32 group = row.group;
    const auto* entry = findGroup(
        list.colours.numbers, [group](const auto& e) { return e.first < group; },
        [group](const auto& e) { return e.first == group; });
    return entry ? entry->second : -1;
}

// Lets a row whose name changes from `before` to `after` keep its colour in the same-name list,
// where the name is the key. A new name that already has an entry keeps that entry's colour.
void CarryGroupColour(ResultList& list, ListKind listIndex, const ResultRow& before,
                      const ResultRow& after)
{
    if (listIndex != ListKind::SameName || nameEntry(list.colours, after.name()))
        return;
    const int colour = GroupColour(list, listIndex, before);
    if (colour < 0)
        return;
    auto& names = list.colours.names;
    const QByteArrayView name = after.name();
    const auto at = std::partition_point(names.begin(), names.end(), [name](const auto& e) {
        return CompareNamesIgnoringCase(e.first, name) < 0;
    });
    // Inserting at the partition point keeps the vector sorted for later searches: "b" goes
    // between "a" and "c".
    names.emplace(at, name.toByteArray(), qint8(colour));
}

void PrepareForShowing(ResultLists& lists)
{
    SortForShowing(lists);
    // Similar pictures come in the search's order already, each group's best picture first.
    for (ListKind list :
         {ListKind::Duplicates, ListKind::SameName, ListKind::Portions, ListKind::SimilarPictures})
        ColorGroups(lists[list], list);
}

QString ReferenceRowToolTip()
{
    return QStringLiteral("Reference: never marked, moved or deleted.");
}

ListKind FrontListAfterShowing(ListKind current, ResultListsView lists)
{
    if (!lists[current].rows.empty())
        return current;
    // Each non-empty list of the four searches is brought forward in turn, so the last one
    // stays in front; the read-error report never pushes itself forward.
    ListKind front = current;
    for (ListKind list : kAllLists)
        if (list != ListKind::ReadErrors && !lists[list].rows.empty())
            front = list;
    // Still the current list when no list but the read errors has rows.
    return front;
}

// Reference rows come out unmarked even when `marked` is true.
void SetAllMarks(ResultList& list, bool marked)
{
    for (ResultRow& row : list.rows)
        row.marked = marked && !row.reference;
}

// Runs include both ends and are cut off at the end of the list: the run 2 to 4 in a list of four
// rows marks rows 2 and 3. Rows outside the runs keep their marks.
void MarkSelected(ResultList& list, const RowRuns& selected)
{
    for (const auto& [first, last] : selected)
        for (std::size_t row = first; row <= last && row < list.rows.size(); ++row)
            list.rows[row].marked = !list.rows[row].reference;
}

// Resets and fills only the marked figures, so the selection's figures survive a recount.
void CountMarks(const ResultList& list, ListStats& stats)
{
    stats.markedCount = 0;
    stats.markedBytes = 0;
    for (const ResultRow& row : list.rows) {
        if (row.marked) {
            ++stats.markedCount;
            stats.markedBytes += double(row.size);
        }
    }
}

void CountSelection(const ResultList& list, const RowRuns& selected, ListStats& stats)
{
    stats.selectedCount = 0;
    stats.selectedBytes = 0;
    for (const auto& [first, last] : selected) {
        // A row lying in two runs would be counted twice, so the runs must not overlap.
        for (std::size_t row = first; row <= last && row < list.rows.size(); ++row) {
            ++stats.selectedCount;
            stats.selectedBytes += list.rows[row].size;
        }
    }
}

QString StatusLineText(const ListStats& stats, qint64 rows)
{
    return QString::number(stats.markedCount) + QStringLiteral(" files (") +
           SizeText(stats.markedBytes) + QStringLiteral(") marked, ") +
           QString::number(stats.selectedCount) + QStringLiteral(" files (") +
           SizeText(double(stats.selectedBytes)) + QStringLiteral(") selected, out of ") +
           QString::number(rows) + QStringLiteral(" files.");
}

// Nothing is returned when there is no counter or no items, which also keeps the division from
// having a zero divisor. A counter of 50 for 40 items gives 125, held to 100.
std::optional<int> ProgressBarValue(std::optional<qint64> counter, qint64 itemCount)
{
    if (!counter || itemCount <= 0)
        return std::nullopt;
    // A counter that has run past the item count must not push the bar beyond its range.
    const double percent = std::clamp(double(*counter) / double(itemCount) * 100.0, 0.0, 100.0);
    return int(roundHalfEven(percent));
}

} // namespace dedupix
