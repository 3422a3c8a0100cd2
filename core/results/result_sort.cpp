// SPDX-License-Identifier: MIT
#include "result_sort.h"

#include "file_details.h"
#include "name_compare.h"
#include "row_disposal.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace dedupix {

namespace {

// Sorts the rows by one unsigned 64-bit key each: a least-significant-digit radix sort, which is
// stable, so rows with equal keys keep their order. Each key travels with its row, so that every
// pass reads in sequence; digits that every key shares are skipped.
std::vector<std::size_t> orderByKeys(const std::vector<quint64>& keys)
{
    constexpr int kBits = 11;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    constexpr quint64 kMask = (quint64(1) << kBits) - 1;
    const std::size_t n = keys.size();
    std::vector<std::array<quint32, std::size_t(1) << kBits>> counts(kPasses);
    for (quint64 key : keys)
        for (int p = 0; p < kPasses; ++p)
            ++counts[std::size_t(p)][(key >> (p * kBits)) & kMask];
    struct Keyed {
        quint64 key;
        quint32 row;
    };
    std::vector<Keyed> from(n);
    std::vector<Keyed> to(n);
    for (std::size_t i = 0; i < n; ++i)
        from[i] = {keys[i], quint32(i)};
    for (int p = 0; p < kPasses; ++p) {
        auto& count = counts[std::size_t(p)];
        if (std::find(count.begin(), count.end(), quint32(n)) != count.end())
            continue; // one digit for all
        quint32 start = 0;
        for (quint32& c : count)
            start += std::exchange(c, start);
        for (const Keyed& k : from)
            to[count[(k.key >> (p * kBits)) & kMask]++] = k;
        from.swap(to);
    }
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = from[k].row;
    return order;
}

// A key whose unsigned order is the value's order in the direction.
quint64 directed(qint64 value, SortDirection direction)
{
    const quint64 key = quint64(value) ^ (quint64(1) << 63);
    return direction == SortDirection::Ascending ? key : ~key;
}

template <typename ValueOf>
std::vector<quint64> numberKeys(const ResultList& list, SortDirection direction, ValueOf valueOf)
{
    std::vector<quint64> keys(list.rows.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = directed(valueOf(list.rows[i]), direction);
    return keys;
}

// The distinct values of a text column and, per row, which of them it holds: rows share
// folders, names and versions, so a key is made and compared once per value, not per row. The
// values are copies in `bytes`, so that the views stay valid while the rows change.
struct DistinctValues {
    QByteArray bytes;
    std::vector<QByteArrayView> values;
    std::vector<quint32> ofRow;
};

template <typename ValueOf> DistinctValues distinctValues(const ResultList& list, ValueOf valueOf)
{
    // Open addressing with the hash and the length of each value kept beside its id, so that
    // bytes are compared only where both agree, and then with the copy of the value, which sits
    // with the other distinct values instead of somewhere among the rows. The rows go in blocks:
    // first their values and hashes, then the look-ups, each slot fetched a few rows ahead, since
    // nearly every look-up lands on a slot not in the cache.
    struct Slot {
        std::size_t hash;
        quint32 id;
        quint32 size;
    };
    constexpr quint32 kEmpty = std::numeric_limits<quint32>::max();
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kAhead = 8;
    const std::size_t n = list.rows.size();
    DistinctValues distinct;
    distinct.ofRow.resize(n);
    std::vector<Slot> slots(1024, Slot{0, kEmpty, 0});
    std::vector<std::size_t> hashes;  // per distinct value
    std::vector<std::size_t> offsets; // per distinct value, into distinct.bytes
    std::vector<QByteArrayView> blockValues(kBlock);
    std::vector<std::size_t> blockHashes(kBlock);
    const auto insert = [&slots](const Slot& slot) {
        const std::size_t mask = slots.size() - 1;
        std::size_t at = slot.hash & mask;
        while (slots[at].id != kEmpty)
            at = (at + 1) & mask;
        slots[at] = slot;
    };
    for (std::size_t begin = 0; begin < n; begin += kBlock) {
        const std::size_t count = std::min(kBlock, n - begin);
        for (std::size_t j = 0; j < count; ++j) {
            if (j + kAhead < count)
                __builtin_prefetch(list.rows[begin + j + kAhead].path.constData());
            blockValues[j] = valueOf(list.rows[begin + j]);
            blockHashes[j] = qHash(blockValues[j], 0);
        }
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t mask = slots.size() - 1;
            if (j + kAhead < count)
                __builtin_prefetch(&slots[blockHashes[j + kAhead] & mask]);
            const QByteArrayView value = blockValues[j];
            const std::size_t hash = blockHashes[j];
            std::size_t at = hash & mask;
            while (slots[at].id != kEmpty &&
                   (slots[at].hash != hash || slots[at].size != quint32(value.size()) ||
                    (!value.isEmpty() &&
                     std::memcmp(distinct.bytes.constData() + offsets[slots[at].id], value.data(),
                                 std::size_t(value.size())) != 0)))
                at = (at + 1) & mask;
            if (slots[at].id != kEmpty) {
                distinct.ofRow[begin + j] = slots[at].id;
                continue;
            }
            const auto id = quint32(offsets.size());
            offsets.push_back(std::size_t(distinct.bytes.size()));
            distinct.bytes.append(value);
            hashes.push_back(hash);
            distinct.ofRow[begin + j] = id;
            slots[at] = {hash, id, quint32(value.size())};
            if (offsets.size() * 2 > slots.size()) {
                slots.assign(slots.size() * 2, Slot{0, kEmpty, 0});
                for (quint32 v = 0; v < quint32(offsets.size()); ++v) {
                    const std::size_t end = v + 1 < offsets.size()
                                                ? offsets[v + 1]
                                                : std::size_t(distinct.bytes.size());
                    insert({hashes[v], v, quint32(end - offsets[v])});
                }
            }
        }
    }
    distinct.values.reserve(offsets.size());
    for (std::size_t v = 0; v < offsets.size(); ++v) {
        const std::size_t end =
            v + 1 < offsets.size() ? offsets[v + 1] : std::size_t(distinct.bytes.size());
        distinct.values.emplace_back(distinct.bytes.constData() + offsets[v],
                                     qsizetype(end - offsets[v]));
    }
    return distinct;
}

// The rank of each distinct value (by id) in `sorted` order; values that `less` does not tell
// apart share a rank.
struct Ranks {
    std::vector<quint32> ofValue;
    quint32 count = 0;
};

template <typename Less> Ranks rankValues(const std::vector<quint32>& sorted, Less less)
{
    Ranks ranks;
    ranks.ofValue.resize(sorted.size());
    quint32 rank = 0;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        if (k > 0 && less(sorted[k - 1], sorted[k]))
            ++rank;
        ranks.ofValue[sorted[k]] = rank;
    }
    ranks.count = sorted.empty() ? 0 : rank + 1;
    return ranks;
}

// The rows in the order of their values' ranks, in the direction: a counting sort, one pass to
// count and one to place, which keeps rows of one rank in their order.
std::vector<std::size_t> orderByRanks(const DistinctValues& distinct, Ranks ranks,
                                      SortDirection direction)
{
    if (direction == SortDirection::Descending)
        for (quint32& rank : ranks.ofValue)
            rank = ranks.count - 1 - rank;
    std::vector<std::size_t> next(std::size_t(ranks.count) + 1, 0);
    for (quint32 id : distinct.ofRow)
        ++next[std::size_t(ranks.ofValue[id]) + 1];
    for (std::size_t r = 1; r < next.size(); ++r)
        next[r] += next[r - 1];
    std::vector<std::size_t> order(distinct.ofRow.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[next[ranks.ofValue[distinct.ofRow[i]]]++] = i;
    return order;
}

// The first eight bytes of a key as a number; where two such numbers differ, their order is the
// keys' byte order.
quint64 keyPrefix(const QByteArray& key)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, key.constData(), std::size_t(std::min<qsizetype>(key.size(), 8)));
    quint64 prefix = 0;
    for (unsigned char b : bytes)
        prefix = (prefix << 8) | b;
    return prefix;
}

// Names and folders by their keys without regard to case (NameSortKey), as plain bytes.
template <typename ValueOf>
std::vector<std::size_t> orderByName(const ResultList& list, SortDirection direction,
                                     ValueOf valueOf)
{
    const DistinctValues distinct = distinctValues(list, valueOf);
    std::vector<QByteArray> keys;
    keys.reserve(distinct.values.size());
    for (QByteArrayView value : distinct.values)
        keys.push_back(NameSortKey(value));
    struct Keyed {
        quint64 prefix;
        quint32 id;
    };
    std::vector<Keyed> keyed(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        keyed[i] = {keyPrefix(keys[i]), quint32(i)};
    std::sort(keyed.begin(), keyed.end(), [&keys](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return keys[a.id] < keys[b.id];
    });
    std::vector<quint32> sorted(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k)
        sorted[k] = keyed[k].id;
    return orderByRanks(
        distinct, rankValues(sorted, [&keys](quint32 a, quint32 b) { return keys[a] < keys[b]; }),
        direction);
}

// Versions compared part by part as numbers; a row without a version has the empty one.
std::vector<std::size_t> orderByVersion(const ResultList& list, SortDirection direction)
{
    const DistinctValues distinct = distinctValues(list, [](const ResultRow& r) {
        return r.hasVersion ? QByteArrayView(r.version()) : QByteArrayView();
    });
    const auto less = [&distinct](quint32 a, quint32 b) {
        return CompareVersions(distinct.values[a], distinct.values[b]) < 0;
    };
    std::vector<quint32> sorted(distinct.values.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = quint32(i);
    std::stable_sort(sorted.begin(), sorted.end(), less);
    return orderByRanks(distinct, rankValues(sorted, less), direction);
}

// Calls `use` with what gives a row's number in a column of numbers; false for a column of
// texts.
template <typename Use> bool withNumberOf(Column column, Use&& use)
{
    switch (column) {
    case Column::Group: use([](const ResultRow& r) { return qint64(r.group); }); return true;
    case Column::Size: use([](const ResultRow& r) { return r.size; }); return true;
    case Column::Date: use([](const ResultRow& r) { return r.modified; }); return true;
    case Column::Resolution:
        use([](const ResultRow& r) { return qint64(r.pictureWidth()) * r.pictureHeight(); });
        return true;
    case Column::Similarity:
        use([](const ResultRow& r) { return qint64(r.similarity()); });
        return true;
    default: return false;
    }
}

std::vector<std::size_t> orderByColumn(const ResultList& list, Column column,
                                       SortDirection direction)
{
    std::vector<std::size_t> order;
    if (withNumberOf(column, [&](auto valueOf) {
            order = orderByKeys(numberKeys(list, direction, valueOf));
        }))
        return order;
    switch (column) {
    case Column::Name:
        return orderByName(list, direction, [](const ResultRow& r) { return r.name(); });
    case Column::Folder:
        return orderByName(list, direction, [](const ResultRow& r) { return r.folder(); });
    case Column::Version: return orderByVersion(list, direction);
    default: return orderByKeys(std::vector<quint64>(list.rows.size(), 0));
    }
}

// Whether the rows are already in the order a sort by a column of numbers would leave them in
// (it is stable): a search lists its groups in order, and a list of a million rows then needs no
// sort and no memory for one.
bool inNumberOrder(const ResultList& list, Column column, SortDirection direction)
{
    bool inOrder = false;
    withNumberOf(column, [&](auto valueOf) {
        inOrder = std::is_sorted(
            list.rows.begin(), list.rows.end(), [&](const ResultRow& a, const ResultRow& b) {
                return directed(valueOf(a), direction) < directed(valueOf(b), direction);
            });
    });
    return inOrder;
}

// Puts the rows in `order`, moving each once. The rows are read out of order: fetching a few rows
// ahead keeps the memory busy instead of waiting for each row in turn.
void gatherRows(std::vector<ResultRow>& rows, const std::vector<std::size_t>& order)
{
    // In place, one cycle of the permutation at a time: a second array of a million rows would
    // be the largest thing the program ever holds.
    const std::size_t n = order.size();
    std::vector<bool> placed(n, false);
    for (std::size_t start = 0; start < n; ++start) {
        if (placed[start] || order[start] == start) {
            placed[start] = true;
            continue;
        }
        ResultRow first = std::move(rows[start]);
        std::size_t at = start;
        while (order[at] != start) {
            rows[at] = std::move(rows[order[at]]);
            placed[at] = true;
            at = order[at];
        }
        rows[at] = std::move(first);
        placed[at] = true;
    }
}

void recordSort(ResultList& list, Column column, SortDirection direction)
{
    list.sortColumn = column;
    list.sortDirection = direction;
    list.sorted = true;
}

} // namespace

std::vector<std::size_t> SortOrder(const ResultList& list, Column column, SortDirection direction)
{
    if (list.rows.empty())
        return {};
    return orderByColumn(list, column, direction);
}

void ApplySortOrder(ResultList& list, const std::vector<std::size_t>& order, Column column,
                    SortDirection direction)
{
    if (order.size() == list.rows.size())
        gatherRows(list.rows, order);
    recordSort(list, column, direction);
}

SortPlan PlanSort(const ResultList& list, Column column, SortDirection direction)
{
    SortPlan plan;
    plan.order = SortOrder(list, column, direction);
    const std::size_t n = plan.order.size();
    plan.newPlace.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        plan.newPlace[plan.order[k]] = quint32(k);
    // Copies cost a reference count per text; reading the rows out of order is what takes the
    // time, and it happens here instead of on the thread that shows the rows. The rows are
    // fetched a few ahead.
    constexpr std::size_t kAhead = 8;
    plan.sorted.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) {
            const char* ahead = reinterpret_cast<const char*>(&list.rows[plan.order[k + kAhead]]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(ResultRow) - 1);
        }
        plan.sorted.push_back(list.rows[plan.order[k]]);
    }
    return plan;
}

void ApplySortPlan(ResultList& list, SortPlan plan, Column column, SortDirection direction)
{
    if (plan.sorted.size() == list.rows.size()) {
        list.rows.swap(plan.sorted);
        // The old rows only let go of their shares of the texts, but a million of them take
        // 20 ms or more to go through.
        DisposeOfRows(std::move(plan.sorted));
    }
    recordSort(list, column, direction);
}

void SortRows(ResultList& list, Column column, SortDirection direction)
{
    if (inNumberOrder(list, column, direction))
        recordSort(list, column, direction);
    else
        ApplySortOrder(list, SortOrder(list, column, direction), column, direction);
}

void SortForShowing(ResultLists& lists)
{
    SortRows(lists[ListKind::Duplicates], Column::Group, SortDirection::Ascending);
    SortRows(lists[ListKind::SameName], Column::Name, SortDirection::Ascending);
    SortRows(lists[ListKind::ZeroSize], Column::Name, SortDirection::Ascending);
    SortRows(lists[ListKind::Portions], Column::Group, SortDirection::Ascending);
}

} // namespace dedupix
