/*
 * Sorts result rows by one column and notes the chosen order in the list, with a fixed choice of
 * column for four of the lists before they are shown.
 */
#include "result_sort.h"

#include "name_compare.h"

#include <algorithm>

namespace dedupix {

namespace {

// Comparing the cells as text would fail beyond ten digits: "12345678901" would come before
// "2345678901".
int compareNumbers(const QByteArray& a, const QByteArray& b)
{
    const qint64 x = PaddedNumberValue(a);
    const qint64 y = PaddedNumberValue(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compareCells(const ResultRow& a, const ResultRow& b, int column)
{
    switch (column) {
    case NameColumn: return CompareNamesIgnoringCase(a.name, b.name);
    case FolderColumn: return CompareNamesIgnoringCase(a.folder, b.folder);
    case GroupColumn: return compareNumbers(a.group, b.group);
    case SizeColumn: return compareNumbers(a.size, b.size);
    case DateColumn: return CompareNamesIgnoringCase(a.date, b.date);
    // The hidden key decides the order, not the version text the user sees.
    case VersionColumn: return CompareNamesIgnoringCase(a.versionKey, b.versionKey);
    default: return 0;
    }
}

} // namespace

void SortRows(ResultList& list, int column, int direction)
{
    std::stable_sort(list.rows.begin(), list.rows.end(),
                     [column, direction](const ResultRow& a, const ResultRow& b) {
                         const int c = compareCells(a, b, column);
                         // Descending order turns the test round instead of reversing the result,
                         // so equal rows keep their earlier order both ways.
                         return direction == 0 ? c < 0 : c > 0;
                     });
    list.sortColumn = column - 1;
    list.sortDirection = direction;
    list.sorted = true;
}

void SortForShowing(ResultLists& lists)
{
    SortRows(lists[DuplicatesList], GroupColumn, 0);
    SortRows(lists[SameNameList], NameColumn, 0);
    SortRows(lists[ZeroSizeList], NameColumn, 0);
    SortRows(lists[PortionsList], GroupColumn, 0);
}

} // namespace dedupix
