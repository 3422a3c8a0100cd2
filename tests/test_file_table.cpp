// SPDX-License-Identifier: MIT
// Sorting the file table: the exact order of equal records decides which file anchors a group.
#include "file_table.h"
#include "table_builder.h"

#include <gtest/gtest.h>

#include <random>

using namespace dedupix;

namespace {

FileTable tableOfSizes(const std::vector<int>& sizes)
{
    FileTable t;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const QByteArray name(1, char('a' + k));
        const QByteArrayView stored = t.paths.add("/x/", name);
        FileRecord r;
        r.pathData = stored.data();
        r.pathLength = std::uint32_t(stored.size());
        r.Size = sizes[k];
        t.records.push_back(r);
    }
    return t;
}

QByteArray order(const FileTable& t)
{
    QByteArray letters;
    for (const FileRecord& r : t.records)
        letters += r.Path().back();
    return letters;
}

} // namespace

TEST(QuickSort, KeepsTheExactOrderOfEqualRecords)
{
    // Expected orders worked out by hand for the Hoare partition with the pivot at (l + r) / 2
    // rounded half to even; a pivot rounded down gives another order for each of these.
    struct Case {
        std::vector<int> sizes;
        const char* expected;
    } cases[] = {
        {{1, 1}, "ba"}, // two equal records are exchanged
        {{1, 3, 2, 2}, "adcb"},
        {{2, 1, 2, 1}, "bdca"},
        {{2, 2, 1, 3}, "cabd"},
        {{3, 1, 2, 1}, "bdca"},
        {{2, 2, 1, 1, 2, 1, 2}, "dfcagbe"},
    };
    for (const Case& c : cases) {
        FileTable t = tableOfSizes(c.sizes);
        QuickSort(t, 0, std::int64_t(t.size()) - 1, CompareKey::BySize);
        EXPECT_EQ(order(t), QByteArray(c.expected));
    }
}

TEST(QuickSort, SortsLargeTablesWithManyEqualKeys)
{
    std::mt19937 random(7);
    std::vector<int> sizes(20000);
    for (int& s : sizes)
        s = int(random() % 50);
    FileTable t = tableOfSizes(sizes);
    QuickSort(t, 0, std::int64_t(t.size()) - 1, CompareKey::BySize);
    for (std::size_t k = 1; k < t.size(); ++k)
        ASSERT_LE(t[k - 1].Size, t[k].Size);
}

TEST(CompareRecords, NamesIgnoreCaseAndHeadsFallBackToSize)
{
    FileTable t;
    for (const char* path : {"/a/Readme.TXT", "/b/readme.txt", "/c/zeta", "/d/\xff"}) {
        const QByteArrayView stored = t.paths.add(QByteArray(path), {});
        FileRecord r;
        r.pathData = stored.data();
        r.pathLength = std::uint32_t(stored.size());
        t.records.push_back(r);
    }
    EXPECT_EQ(CompareRecords(t[0], t[1], CompareKey::ByFileName), 0);
    EXPECT_EQ(CompareRecords(t[1], t[2], CompareKey::ByFileName), -1);
    EXPECT_EQ(CompareRecords(t[2], t[1], CompareKey::ByFileName), 1);
    EXPECT_EQ(CompareRecords(t[0], t[1], CompareKey(7)), 0);

    FileHead ones;
    ones.fill(1);
    FileHead later = ones;
    later[399] = 2;
    EXPECT_EQ(CompareHeads(ones.data(), 100, ones.data(), 50), 1); // equal heads: by size
    EXPECT_EQ(CompareHeads(ones.data(), 100, later.data(), 50), -1);
    t.heads = {ones};
    t.headsFrom = 1;
    EXPECT_EQ(t.headAt(1)[0], 1);
    EXPECT_EQ(t.headAt(0)[0], 0) << "no head reads as zeros";
    EXPECT_EQ(t.headAt(2)[0], 0);
}

// Sorting by heads moves each head with its record, orders by head and then size, and leaves
// equal records in the order the sort by size leaves them.
TEST(QuickSort, ByHeadMovesTheHeadsWithTheirRecords)
{
    const std::vector<int> sizes = {9, 2, 2, 1, 1, 2, 1, 2, 5};
    const std::vector<unsigned char> firstBytes = {0, 7, 3, 7, 3, 3, 7, 3, 0};
    FileTable t = tableOfSizes(sizes);
    t.headsFrom = 1;
    for (std::size_t k = 1; k < t.size(); ++k) {
        FileHead head{};
        head[0] = firstBytes[k];
        head[1] = static_cast<unsigned char>(t[k].Path().back()); // which record it is
        t.heads.push_back(head);
    }
    QuickSort(t, 1, std::int64_t(t.size()) - 1, CompareKey::ByHead);
    EXPECT_EQ(order(t).front(), 'a') << "outside the range";
    for (std::size_t k = 1; k < t.size(); ++k) {
        EXPECT_EQ(t.headAt(k)[1], static_cast<unsigned char>(t[k].Path().back())) << k;
        if (k > 1) {
            EXPECT_LE(CompareHeads(t.headAt(k - 1), t[k - 1].Size, t.headAt(k), t[k].Size), 0) << k;
        }
    }
    // With every head alike the sort is the one by size.
    FileTable alike = tableOfSizes(sizes);
    alike.headsFrom = 1;
    alike.heads.assign(alike.size() - 1, FileHead{});
    FileTable bySize = tableOfSizes(sizes);
    QuickSort(alike, 1, std::int64_t(alike.size()) - 1, CompareKey::ByHead);
    QuickSort(bySize, 1, std::int64_t(bySize.size()) - 1, CompareKey::BySize);
    EXPECT_EQ(order(alike), order(bySize));
}

TEST(FileRecords, GrowKeepingEveryRecordAndCopyWhole)
{
    FileRecords records;
    EXPECT_TRUE(records.empty());
    // Past the size the allocator maps on its own, where growing remaps instead of copying.
    constexpr std::int64_t count = 300000;
    for (std::int64_t k = 0; k < count; ++k)
        records.emplace_back().Size = k;
    EXPECT_EQ(records.front().Group, NoGroup) << "a new record has its defaults";
    FileRecords copy = records;
    FileRecords moved = std::move(records);
    EXPECT_TRUE(records.empty()); // NOLINT(bugprone-use-after-move): a moved-from array is empty
    ASSERT_EQ(copy.size(), std::size_t(count));
    ASSERT_EQ(moved.size(), std::size_t(count));
    for (std::int64_t k = 0; k < count; ++k)
        ASSERT_TRUE(copy[std::size_t(k)].Size == k && moved[std::size_t(k)].Size == k) << k;
    copy.clear();
    EXPECT_TRUE(copy.empty());
    copy.push_back(moved.back());
    EXPECT_EQ(copy.back().Size, count - 1);
    // An element of the array itself, added as the array grows and moves.
    for (int k = 0; k < 40; ++k)
        copy.push_back(copy.front());
    for (const FileRecord& r : copy)
        ASSERT_EQ(r.Size, count - 1);
}
