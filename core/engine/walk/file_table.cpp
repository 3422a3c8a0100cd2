// SPDX-License-Identifier: MIT
#include "file_table.h"

#include "name_compare.h"
#include "path_helpers.h"

#include <cstring>
#include <utility>

namespace dedupix {

namespace {

// Sorts a range of the file table in place and hands out the heads stored beside it. QuickSort
// picks one of two adapters, one that moves records alone and one that moves heads along with
// them, and hoareSort drives either through the same four calls. Each partition round must begin
// with takePivot, because the comparisons run against the adapter's own copy, which later swaps
// cannot change.
const FileHead& zeroHead()
{
    static const FileHead zeros{};
    return zeros;
}

// (l + r) / 2 as a real number, rounded half to even.
std::int64_t pivotIndex(std::int64_t l, std::int64_t r)
{
    const std::int64_t sum = l + r;
    std::int64_t half = sum / 2;
    // An odd sum puts the middle at a half, and truncation has already gone down, so only an odd
    // result steps up: 3 gives 1, then 2, while 5 gives 2 and stays.
    if (sum % 2 != 0 && half % 2 != 0)
        ++half;
    return half;
}

} // namespace

const unsigned char* FileTable::headAt(std::size_t index) const
{
    return index >= headsFrom && index - headsFrom < heads.size() ? heads[index - headsFrom].data()
                                                                  : zeroHead().data();
}

int CompareRecords(const FileRecord& p, const FileRecord& q, CompareKey key)
{
    switch (key) {
    case CompareKey::BySize: return p.Size < q.Size ? -1 : (p.Size == q.Size ? 0 : 1);
    case CompareKey::ByFileName:
        return CompareNamesIgnoringCase(FileNameView(p.Path()), FileNameView(q.Path()));
    default: return 0;
    }
}

int CompareHeads(const unsigned char* p, std::int64_t pSize, const unsigned char* q,
                 std::int64_t qSize)
{
    const int c = std::memcmp(p, q, kHeadSize);
    // memcmp promises only a sign, and the sorts test for exactly -1, so the result is reduced to
    // -1 or 1 here.
    if (c != 0)
        return c < 0 ? -1 : 1;
    return pSize < qSize ? -1 : (pSize == qSize ? 0 : 1);
}

namespace {

// Comparing with the pivot and swapping, by records alone.
struct RecordSort {
    FileRecords& rec;
    CompareKey key;
    FileRecord pivot{};
    void takePivot(std::int64_t k) { pivot = rec[std::size_t(k)]; }
    bool belowPivot(std::int64_t k) const
    {
        return CompareRecords(rec[std::size_t(k)], pivot, key) == -1;
    }
    bool abovePivot(std::int64_t k) const
    {
        return CompareRecords(pivot, rec[std::size_t(k)], key) == -1;
    }
    void swap(std::int64_t a, std::int64_t b)
    {
        std::swap(rec[std::size_t(a)], rec[std::size_t(b)]);
    }
};

// The same by heads, which move with their records.
struct HeadSort {
    FileTable& table;
    FileHead pivotHead{};
    std::int64_t pivotSize = 0;
    // Has no fallback to zeros, so a range sorted by head must lie wholly within the entries whose
    // heads were read.
    FileHead& headAt(std::int64_t k) { return table.heads[std::size_t(k) - table.headsFrom]; }
    void takePivot(std::int64_t k)
    {
        pivotHead = headAt(k);
        pivotSize = table[std::size_t(k)].Size;
    }
    bool belowPivot(std::int64_t k)
    {
        return CompareHeads(headAt(k).data(), table[std::size_t(k)].Size, pivotHead.data(),
                            pivotSize) == -1;
    }
    bool abovePivot(std::int64_t k)
    {
        return CompareHeads(pivotHead.data(), pivotSize, headAt(k).data(),
                            table[std::size_t(k)].Size) == -1;
    }
    void swap(std::int64_t a, std::int64_t b)
    {
        std::swap(table[std::size_t(a)], table[std::size_t(b)]);
        std::swap(headAt(a), headAt(b));
    }
};

template <class Sort> void hoareSort(Sort& sort, std::int64_t l, std::int64_t r)
{
    // The two halves are independent, so sorting the smaller one by recursion and the larger one
    // in this loop gives the same order with a stack depth of log n.
    while (l < r) {
        std::int64_t i = l;
        std::int64_t j = r;
        sort.takePivot(pivotIndex(l, r));
        while (j >= i) {
            while (i < r && sort.belowPivot(i))
                ++i;
            while (j > l && sort.abovePivot(j))
                --j;
            // Equality counts too: when both scans stop on one entry, the self-swap moves i and j
            // past each other, and without it the outer loop would never end.
            if (j >= i) {
                sort.swap(i, j);
                ++i;
                --j;
            }
        }
        // Sizes 3, 1, 2 take pivot 1 and become 1, 3, 2 with i = 1 and j = 0, so only the right
        // part 1..2 remains.
        const bool leftPart = l < j;
        const bool rightPart = i < r;
        if (leftPart && rightPart) {
            if (j - l < r - i) {
                hoareSort(sort, l, j);
                l = i;
            } else {
                hoareSort(sort, i, r);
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

} // namespace

// Both ends are inclusive, and a range with l >= r is left untouched. Indexes are signed because j
// can drop to -1.
void QuickSort(FileTable& table, std::int64_t l, std::int64_t r, CompareKey key)
{
    if (key == CompareKey::ByHead) {
        HeadSort sort{table};
        hoareSort(sort, l, r);
        return;
    }
    RecordSort sort{table.records, key};
    hoareSort(sort, l, r);
}

} // namespace dedupix
