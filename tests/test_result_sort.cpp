// Sorting a result list by a column.
#include "result_sort.h"

#include "file_details.h"
#include "qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace dedupix {
namespace {

ResultRow VersionRow(const QByteArray& name, const QByteArray& version)
{
    ResultRow r;
    r.path = "/v/" + name;
    r.hasVersion = true;
    r.version = version;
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

    SortRows(list, VersionColumn, 0);
    // Rows without a version first; equal versions keep their order.
    EXPECT_EQ(Names(list), (std::vector<QByteArray>{"none", "no cell", "1.2", "1.02", "1.10",
                                                    "win8", "old10", "win10"}));
    EXPECT_EQ(list.sortColumn, VersionColumn - 1);
    EXPECT_TRUE(list.sorted);

    SortRows(list, VersionColumn, 1);
    EXPECT_EQ(Names(list), (std::vector<QByteArray>{"win10", "old10", "win8", "1.10", "1.2", "1.02",
                                                    "none", "no cell"}));
    // The cells stay with their rows.
    EXPECT_EQ(list.rows[0].version, QByteArray("10.00.19041.01"));
}

} // namespace
} // namespace dedupix
