// SPDX-License-Identifier: MIT
#include "file_table.h"

#include "name_compare.h"
#include "path_helpers.h"

#include <cstring>
#include <utility>

namespace dedupix {

namespace {

// Orders the records of a search's table by size, file name or head bytes. QuickSort partitions
// them in place and leaves each decision to CompareRecords, which for the head key fetches the
// bytes through headOf. A record without a head is compared as this shared block of zeros.
const FileHead& zeroHead()
{
    static const FileHead zeros{};
    return zeros;
}

// (l + r) / 2 as a real number, rounded half to even.
std::int64_t pivotIndex(std::int64_t l, std::int64_t r)
{
    // 0 and 3 give 1.5, so 2; 0 and 5 give 2.5, also 2. The choice of pivot affects the order
    // equal records end in.
    const std::int64_t sum = l + r;
    std::int64_t half = sum / 2;
    if (sum % 2 != 0 && half % 2 != 0)
        ++half;
    return half;
}

} // namespace

const unsigned char* FileTable::headOf(const FileRecord& r) const
{
    return r.head >= 0 ? heads[std::size_t(r.head)].data() : zeroHead().data();
}

int CompareRecords(const FileTable& table, const FileRecord& p, const FileRecord& q, CompareKey key)
{
    switch (key) {
    case CompareKey::BySize: return p.Size < q.Size ? -1 : (p.Size == q.Size ? 0 : 1);
    case CompareKey::ByFileName:
        return CompareNamesIgnoringCase(FileNameView(p.Path()), FileNameView(q.Path()));
    case CompareKey::ByHead: {
        const int c = std::memcmp(table.headOf(p), table.headOf(q), kHeadSize);
        if (c < 0)
            return -1;
        if (c > 0)
            return 1;
        // Equal heads are ordered by size, so 0 here means that both agree.
        return CompareRecords(table, p, q, CompareKey::BySize);
    }
    default: return 0;
    }
}

void QuickSort(FileTable& table, std::int64_t l, std::int64_t r, CompareKey key)
{
    auto& rec = table.records;
    // The two halves are independent, so sorting the smaller one by recursion and the larger one
    // in this loop gives the same order with a stack depth of log n.
    while (l < r) {
        std::int64_t i = l;
        std::int64_t j = r;
        // A copy, since the swaps below may move the record it came from.
        const FileRecord pivot = rec[std::size_t(pivotIndex(l, r))];
        while (j >= i) {
            // Stops at records equal to the pivot too, so these are swapped as well.
            while (i < r && CompareRecords(table, rec[std::size_t(i)], pivot, key) == -1)
                ++i;
            while (j > l && CompareRecords(table, pivot, rec[std::size_t(j)], key) == -1)
                --j;
            // Needed for i == j as well: the swap changes nothing, but without the two steps the
            // loop would not end.
            if (j >= i) {
                std::swap(rec[std::size_t(i)], rec[std::size_t(j)]);
                ++i;
                --j;
            }
        }
        const bool leftPart = l < j;
        const bool rightPart = i < r;
        if (leftPart && rightPart) {
            if (j - l < r - i) {
                QuickSort(table, l, j, key);
                l = i;
            } else {
                QuickSort(table, i, r, key);
                r = j;
            }
        } else if (leftPart) {
            r = j;
        } else if (rightPart) {
            l = i;
        } else {
            break;
        }
    }
}

} // namespace dedupix
