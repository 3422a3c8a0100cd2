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
    EXPECT_EQ(CompareRecords(t, t[0], t[1], CompareKey::ByFileName), 0);
    EXPECT_EQ(CompareRecords(t, t[1], t[2], CompareKey::ByFileName), -1);
    EXPECT_EQ(CompareRecords(t, t[2], t[1], CompareKey::ByFileName), 1);
    EXPECT_EQ(CompareRecords(t, t[0], t[1], CompareKey(7)), 0);

    t.heads.resize(2);
    t.heads[0].fill(1);
    t.heads[1].fill(1);
    t[0].head = 0;
    t[1].head = 1;
    t[0].Size = 100;
    t[1].Size = 50;
    EXPECT_EQ(CompareRecords(t, t[0], t[1], CompareKey::ByHead), 1); // equal heads: by size
    t.heads[1][399] = 2;
    EXPECT_EQ(CompareRecords(t, t[0], t[1], CompareKey::ByHead), -1);
    EXPECT_EQ(CompareRecords(t, t[2], t[0], CompareKey::ByHead), -1); // no head reads as zeros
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
