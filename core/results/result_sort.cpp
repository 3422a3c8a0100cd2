#include "result_sort.h"

#include "file_details.h"
#include "name_compare.h"

#include <algorithm>

namespace dedupix {

namespace {

// Sorts row indexes by a key computed once per row, then puts the rows in that order: the keys
// of the text columns cost a folding of letter case, which is not done per comparison.
template <typename Key, typename Less>
std::vector<std::size_t> sortedOrder(const ResultList& list, Key key, Less less, int direction)
{
    using K = decltype(key(list.rows.front()));
    std::vector<std::pair<K, std::size_t>> keyed;
    keyed.reserve(list.rows.size());
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        keyed.emplace_back(key(list.rows[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        return direction == 0 ? less(a.first, b.first) : less(b.first, a.first);
    });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed)
        order.push_back(k.second);
    return order;
}

std::vector<std::size_t> orderFor(const ResultList& list, int column, int direction)
{
    auto byNumber = [](qint64 a, qint64 b) { return a < b; };
    auto byBytes = [](const QByteArray& a, const QByteArray& b) { return a < b; };
    switch (column) {
    case GroupColumn:
        return sortedOrder(
            list, [](const ResultRow& r) { return qint64(r.group); }, byNumber, direction);
    case SizeColumn:
        return sortedOrder(
            list, [](const ResultRow& r) { return r.size; }, byNumber, direction);
    case NameColumn:
        return sortedOrder(
            list, [](const ResultRow& r) { return NameSortKey(r.name()); }, byBytes, direction);
    case FolderColumn:
        return sortedOrder(
            list, [](const ResultRow& r) { return NameSortKey(r.folder()); }, byBytes, direction);
    case DateColumn:
        return sortedOrder(
            list, [](const ResultRow& r) { return r.modified; }, byNumber, direction);
    case VersionColumn:
        return sortedOrder(
            list, [](const ResultRow& r) { return r.hasVersion ? r.version : QByteArray(); },
            [](const QByteArray& a, const QByteArray& b) { return CompareVersions(a, b) < 0; },
            direction);
    default:
        return sortedOrder(
            list, [](const ResultRow&) { return 0; }, byNumber, direction);
    }
}

} // namespace

std::vector<std::size_t> SortOrder(const ResultList& list, int column, int direction)
{
    if (list.rows.empty())
        return {};
    return orderFor(list, column, direction);
}

void ApplySortOrder(ResultList& list, const std::vector<std::size_t>& order, int column,
                    int direction)
{
    if (order.size() == list.rows.size()) {
        std::vector<ResultRow> sorted;
        sorted.reserve(list.rows.size());
        for (std::size_t i : order)
            sorted.push_back(std::move(list.rows[i]));
        list.rows = std::move(sorted);
    }
    list.sortColumn = column - 1;
    list.sortDirection = direction;
    list.sorted = true;
}

void SortRows(ResultList& list, int column, int direction)
{
    ApplySortOrder(list, SortOrder(list, column, direction), column, direction);
}

void SortForShowing(ResultLists& lists)
{
    SortRows(lists[DuplicatesList], GroupColumn, 0);
    SortRows(lists[SameNameList], NameColumn, 0);
    SortRows(lists[ZeroSizeList], NameColumn, 0);
    SortRows(lists[PortionsList], GroupColumn, 0);
}

} // namespace dedupix
