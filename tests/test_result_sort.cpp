// SPDX-License-Identifier: MIT
// Sorting a result list by a column.
#include "result_sort.h"

#include "file_details.h"
#include "name_compare.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace dedupix {
namespace {

ResultRow VersionRow(const QByteArray& name, const QByteArray& version)
{
    ResultRow r;
    r.path = "/v/" + name;
    r.hasVersion = true;
    r.setVersion(version);
    return r;
}

std::vector<QByteArray> Names(const ResultList& list)
{
    std::vector<QByteArray> names;
    for (const ResultRow& r : list.rows)
        names.push_back(r.name().toByteArray());
    return names;
}

TEST(SortRows, VersionColumnOrdersPartByPartAsNumbers)
{
    ResultList list;
    ResultRow withoutCell;
    withoutCell.path = "/v/no cell"; // a list whose versions were never shown on this row
    list.rows = {VersionRow("win10", "10.00.19041.01"),
                 VersionRow("none", ""),
                 VersionRow("win8", "6.03.9600.00"),
                 VersionRow("old10", "10.00.9600.00"),
                 withoutCell,
                 VersionRow("1.10", "1.10"),
                 VersionRow("1.2", "1.2"),
                 VersionRow("1.02", "1.02")};

    SortRows(list, Column::Version, SortDirection::Ascending);
    // Rows without a version first; equal versions keep their order.
    EXPECT_EQ(Names(list), (std::vector<QByteArray>{"none", "no cell", "1.2", "1.02", "1.10",
                                                    "win8", "old10", "win10"}));
    EXPECT_EQ(list.sortColumn, Column::Version);
    EXPECT_TRUE(list.sorted);

    SortRows(list, Column::Version, SortDirection::Descending);
    EXPECT_EQ(Names(list), (std::vector<QByteArray>{"win10", "old10", "win8", "1.10", "1.2", "1.02",
                                                    "none", "no cell"}));
    // The cells stay with their rows.
    EXPECT_EQ(list.rows[0].version(), QByteArray("10.00.19041.01"));
}

// The plain way to the same order: a stable sort of the rows by each row's key. SortRows takes a
// faster way and must give exactly this order.
void ReferenceSort(ResultList& list, Column column, SortDirection direction)
{
    const auto less = [column](const ResultRow& a, const ResultRow& b) {
        switch (column) {
        case Column::Name: return NameSortKey(a.name()) < NameSortKey(b.name());
        case Column::Folder: return NameSortKey(a.folder()) < NameSortKey(b.folder());
        case Column::Group: return a.group < b.group;
        case Column::Size: return a.size < b.size;
        case Column::Date: return a.modified < b.modified;
        case Column::Version:
            return CompareVersions(a.hasVersion ? a.version() : QByteArray(),
                                   b.hasVersion ? b.version() : QByteArray()) < 0;
        default: return false;
        }
    };
    std::stable_sort(list.rows.begin(), list.rows.end(),
                     [&](const ResultRow& a, const ResultRow& b) {
                         return direction == SortDirection::Ascending ? less(a, b) : less(b, a);
                     });
}

ResultRow Row(const QByteArray& path, qint64 size, qint64 modified, qint32 group,
              const char* version = nullptr)
{
    ResultRow r;
    r.path = path;
    r.size = size;
    r.modified = modified;
    r.group = group;
    r.hasVersion = version != nullptr;
    r.setVersion(version ? QByteArray(version) : QByteArray());
    return r;
}

// Rows whose every column has ties, letter case, non-ASCII and undecodable names, keys that
// agree in their first bytes, and numbers from the negative to the very large; then many more
// drawn from small pools, so that ties abound.
ResultList TrickyRows()
{
    ResultList list;
    list.rows = {
        Row("/b/IMG.jpg", 10, 100, 2, "1.2"),
        Row("/a/img.JPG", 10, kUnknownDate, 1, "1.02"),
        Row("/A/img.jpg", -1, 100, 2, ""),
        Row("/a/\xc3\x84rger.txt", 0, -5, 0),
        Row("/a/\xc3\xa4rger.txt", qint64(1) << 40, 7, 3, "10.0.19041.1"),
        Row("/a/\xff.bin", 3, 7, 3, "6.3.9600.0"),
        Row("/a/\xfe.bin", 3, std::numeric_limits<qint64>::max(), 1),
        Row("/photos/2023/holiday_0002.jpg", 5, 100, 2, "1.10"),
        Row("/photos/2023/holiday_0001.jpg", 5, 99, 2, "1.2"),
        Row("/photos/2023/Holiday_0001.jpg", 4, 99, 4),
        Row("/photos/2023/holiday_0001.jpeg", 4, 98, 4, "1.2"),
        Row("/photos/2023/holiday/x", 4, 98, 4),
        Row("/x", std::numeric_limits<qint64>::min(), 0, -3),
    };
    std::mt19937 random(7);
    const QList<QByteArray> folders{"/p/", "/P/", "/p/q/", "/photos/2023/", "/\xc3\xa9t\xc3\xa9/"};
    const QList<QByteArray> names{"a.jpg",
                                  "A.JPG",
                                  "b",
                                  "holiday_0001.jpg",
                                  "holiday_0001.JPG",
                                  "\xc3\x89t\xc3\xa9.png",
                                  "\xc3\xa9t\xc3\xa9.png",
                                  "\x80"};
    const std::vector<const char*> versions{nullptr, "", "1.2", "1.02", "2.0.1", "10.0"};
    // More rows than the sort takes in one block, and more distinct names than its first table
    // holds, many of them told apart by letter case only.
    for (int i = 0; i < 5000; ++i) {
        const auto pick = [&random](auto size) { return std::size_t(random() % size); };
        const qint64 bits = qint64(random() % 60);
        const QByteArray name = pick(2) == 0 ? names[qsizetype(pick(names.size()))]
                                             : (pick(2) == 0 ? "File" : "file") +
                                                   QByteArray::number(int(pick(1500))) +
                                                   (pick(2) == 0 ? ".jpg" : ".JPG");
        list.rows.push_back(Row(folders[qsizetype(pick(folders.size()))] + name,
                                (qint64(random()) << bits) % (qint64(1) << 50) - 50,
                                qint64(pick(40)) * 86'400 - 20 * 86'400, qint32(pick(500)),
                                versions[pick(versions.size())]));
    }
    return list;
}

TEST(SortRows, EveryColumnAndDirectionGiveThePlainStableSortsOrder)
{
    const ResultList tricky = TrickyRows();
    for (SortDirection direction : {SortDirection::Ascending, SortDirection::Descending}) {
        for (Column column : kAllColumns) {
            SCOPED_TRACE(testing::Message()
                         << "column " << int(column) << " direction " << int(direction));
            ResultList fast = tricky;
            ResultList plain = tricky;
            SortRows(fast, column, direction);
            ReferenceSort(plain, column, direction);
            EXPECT_TRUE(fast.rows == plain.rows);
            EXPECT_TRUE(fast.sorted);
            EXPECT_EQ(fast.sortColumn, column);
            EXPECT_EQ(fast.sortDirection, direction);
        }
    }
}

TEST(SortRows, SortsOneAfterTheOtherKeepTheOrderOfTies)
{
    // Each sort starts from the order the one before left: ties must keep it, in both ways to
    // sort (at once, and planned on another thread and then applied).
    ResultList fast = TrickyRows();
    ResultList planned = fast;
    ResultList plain = fast;
    constexpr SortDirection kUp = SortDirection::Ascending, kDown = SortDirection::Descending;
    for (const auto& [column, direction] :
         {std::pair{Column::Name, kUp}, std::pair{Column::Size, kDown},
          std::pair{Column::Folder, kDown}, std::pair{Column::Group, kUp},
          std::pair{Column::Version, kDown}, std::pair{Column::Date, kUp},
          std::pair{Column::Name, kDown}}) {
        SCOPED_TRACE(testing::Message()
                     << "column " << int(column) << " direction " << int(direction));
        SortRows(fast, column, direction);
        ApplySortPlan(planned, PlanSort(planned, column, direction), column, direction);
        ReferenceSort(plain, column, direction);
        ASSERT_TRUE(fast.rows == plain.rows);
        ASSERT_TRUE(planned.rows == plain.rows);
    }
}

TEST(SortRows, APlanForOtherRowsLeavesTheRowsAsTheyAre)
{
    ResultList list = TrickyRows();
    const ResultList before = list;
    SortPlan plan = PlanSort(before, Column::Name, SortDirection::Ascending);
    list.rows.pop_back();
    const std::vector<ResultRow> rows = list.rows;
    ApplySortPlan(list, std::move(plan), Column::Name, SortDirection::Ascending);
    EXPECT_TRUE(list.rows == rows);
}

} // namespace
} // namespace dedupix
