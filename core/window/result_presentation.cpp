#include "result_presentation.h"

#include "file_details.h"
#include "result_sort.h"
#include "rounding.h"

#include <algorithm>

namespace dedupix {
namespace {

bool isGroupedList(int listIndex)
{
    return listIndex == DuplicatesList || listIndex == SameNameList || listIndex == PortionsList;
}

} // namespace

QString TabCaption(const QString& caption, qint64 rows)
{
    const qsizetype open = caption.indexOf(QLatin1Char('('));
    const QString base = open >= 0 ? caption.left(open) : caption;
    return base + QLatin1Char('(') + QString::number(rows) + QLatin1Char(')');
}

std::array<int, 6> DesignedColumnWidths(int listIndex)
{
    switch (listIndex) {
    // Zero-size files have neither a group nor a size worth showing.
    case ZeroSizeList: return {1440, 3000, 0, 0, 1440, 0};
    case DuplicatesList:
    case PortionsList: return {1440, 3000, 1200, 1000, 1440, 1440};
    // Same names and read errors have no group number.
    case SameNameList:
    case ReadErrorsList: return {1440, 3000, 0, 1000, 1440, 1440};
    default: return {};
    }
}

void ColorGroups(ResultList& list, int listIndex)
{
    if (!isGroupedList(listIndex) || list.rows.size() < 2)
        return;
    list.rows[0].colour = 0;
    int colour = 0;
    for (std::size_t k = 1; k < list.rows.size(); ++k) {
        if (StartsNewGroup(listIndex, list.rows[k - 1], list.rows[k]))
            colour = (colour + 1) % kGroupColourCount;
        list.rows[k].colour = colour;
    }
}

void PrepareForShowing(ResultLists& lists)
{
    SortForShowing(lists);
    for (int list : {DuplicatesList, SameNameList, PortionsList})
        ColorGroups(lists[std::size_t(list)], list);
}

int FrontListAfterShowing(int current, const ResultLists& lists)
{
    if (current >= 0 && current < kResultListCount && !lists[current].rows.empty())
        return current;
    // Each non-empty list of the four searches is brought forward in turn, so the last one
    // stays in front; the read-error report never pushes itself forward.
    int front = current;
    for (int i = ZeroSizeList; i <= PortionsList; ++i)
        if (!lists[i].rows.empty())
            front = i;
    return front;
}

void SetAllMarks(ResultList& list, bool marked)
{
    for (ResultRow& row : list.rows)
        row.marked = marked;
}

void MarkSelected(ResultList& list)
{
    for (ResultRow& row : list.rows)
        if (row.selected)
            row.marked = true;
}

void CountList(const ResultList& list, bool marks, bool selection, ListStats& stats)
{
    if (marks) {
        stats.MarkCount = 0;
        stats.MarkBytes = 0;
    }
    if (selection) {
        stats.SelCount = 0;
        stats.SelBytes = 0;
    }
    for (const ResultRow& row : list.rows) {
        const qint64 size = row.size;
        if (marks && row.marked) {
            ++stats.MarkCount;
            stats.MarkBytes += double(size);
        }
        if (selection && row.selected) {
            ++stats.SelCount;
            stats.SelBytes += size;
        }
    }
}

QString StatusLineText(const ListStats& stats, qint64 rows)
{
    return QString::number(stats.MarkCount) + QStringLiteral(" files (") +
           SizeText(stats.MarkBytes) + QStringLiteral(") marked, ") +
           QString::number(stats.SelCount) + QStringLiteral(" files (") +
           SizeText(double(stats.SelBytes)) + QStringLiteral(") selected, out of ") +
           QString::number(rows) + QStringLiteral(" files.");
}

std::optional<int> ProgressBarValue(std::optional<qint64> counter, qint64 itemsCnt)
{
    if (!counter || itemsCnt <= 0)
        return std::nullopt;
    // A counter that has run past the item count must not push the bar beyond its range.
    const double percent = std::clamp(double(*counter) / double(itemsCnt) * 100.0, 0.0, 100.0);
    return int(roundHalfEven(percent));
}

} // namespace dedupix
