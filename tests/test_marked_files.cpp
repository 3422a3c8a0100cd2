// SPDX-License-Identifier: MIT
// Marked rows: finding them, the display list and confirmation texts, the failure message and
// what is left of a list after some rows are gone.
#include "marked_files.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace dedupix {
namespace {

// Only path and mark are set. Tests that need a group, size, inode or version fill them in
// afterwards; the others keep their defaults.
ResultRow Row(const QByteArray& name, bool marked = false, const QByteArray& folder = "/data/")
{
    ResultRow r;
    r.path = folder + name;
    r.marked = marked;
    return r;
}

// Names count from 1 while row indexes count from 0, so row 0 is /data/f1.
ResultList ListOf(int count)
{
    ResultList list;
    for (int i = 1; i <= count; ++i)
        list.rows.push_back(Row("f" + QByteArray::number(i), true));
    return list;
}

std::vector<std::size_t> AllRows(const ResultList& list)
{
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        rows.push_back(i);
    return rows;
}

TEST(MarkedRows, FindsMarkedRowsAfterUnmarkedOnes)
{
    ResultList list;
    list.rows = {Row("a"), Row("b"), Row("c", true), Row("d"), Row("e", true)};
    // Indexes into the list, counted from 0 and in ascending order.
    EXPECT_EQ(MarkedRows(list), (std::vector<std::size_t>{2, 4}));
    EXPECT_TRUE(MarkedRows(ResultList()).empty());
}

TEST(DisplayList, ListsAtMost25PathsThenAndMore)
{
    const struct {
        int count;
        // 25 is the edge: a list of exactly that length is shown whole and without the extra line,
        // while 26 rows give 25 paths and the line.
        bool more;
    } cases[] = {{1, false}, {25, false}, {26, true}, {30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        QString expected;
        for (int i = 1; i <= std::min(c.count, 25); ++i)
            expected += QStringLiteral("/data/f%1\r\n").arg(i);
        if (c.more)
            expected += QStringLiteral("and more ...\r\n");
        const ResultList list = ListOf(c.count);
        EXPECT_EQ(DisplayList(list, AllRows(list)), expected);
    }
}

TEST(DisplayList, ShowsOnlyTheGivenRowsWithDecodedPaths)
{
    ResultList list;
    // Paths are raw bytes: c3 a9 and c3 bc are the UTF-8 forms of the two accented letters, which
    // have to arrive in the text as one character each.
    list.rows = {Row("skip"), Row("caf\xc3\xa9.txt", true, "/m\xc3\xbcsic/"), Row("b.txt", true)};
    EXPECT_EQ(DisplayList(list, {1, 2}),
              QStringLiteral("/m\u00fcsic/caf\u00e9.txt\r\n/data/b.txt\r\n"));
    // Rows 1 and 2 are marked, yet nothing is listed: the given indexes decide, not the marks.
    EXPECT_EQ(DisplayList(list, {}), QString());
}

TEST(Confirmation, Texts)
{
    // The list already ends each path with a line break, so the confirmations append it as it is.
    const QString list = QStringLiteral("/data/a\r\n/data/b\r\n");
    EXPECT_EQ(DeleteConfirmation(list),
              QStringLiteral("Confirm to delete selected files?\r\n\r\n/data/a\r\n/data/b\r\n"));
    EXPECT_EQ(MoveConfirmation(QStringLiteral("/backup/old"), list),
              QStringLiteral("Confirm to move selected files to '/backup/old'?\r\n\r\n"
                             "/data/a\r\n/data/b\r\n"));
}

TEST(RemoveRows, RemovesExactlyThoseRowsAndKeepsTheOthersWithTheirMarks)
{
    ResultList list;
    list.rows = {Row("a", true), Row("b"), Row("c", true), Row("d"), Row("e", true), Row("f")};
    list.rows[3].setVersion("1.2");
    list.rows[3].inode = 2;
    // A copy of the whole row, taken before the removal moves it from index 3 to 1, to show that
    // the version and inode move along with it.
    const ResultRow d = list.rows[3];

    // Indexes refer to the list as it was before the call. Rows a, b and e go, leaving c, d and f;
    // erasing one by one in the given order would take f away with the second 4.
    RemoveRows(list, {4, 0, 4, 1}); // any order, repeats and all

    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0], Row("c", true));
    EXPECT_EQ(list.rows[1], d);
    EXPECT_EQ(list.rows[2], Row("f"));

    RemoveRows(list, {});
    EXPECT_EQ(list.rows.size(), 3u);
    RemoveRows(list, {0, 1, 2});
    EXPECT_TRUE(list.rows.empty());
}

TEST(FailureMessage, NamesEachFileWithItsReason)
{
    EXPECT_EQ(FailureMessage(QStringLiteral("deleted"),
                             {{"/data/a", QStringLiteral("Cannot move to the Trash: Busy")},
                              {"/data/caf\xc3\xa9", QStringLiteral("Cannot move: Gone")}}),
              QStringLiteral("These files could not be deleted and are still in the list:\r\n"
                             "/data/a: Cannot move to the Trash: Busy\r\n"
                             "/data/caf\u00e9: Cannot move: Gone\r\n"));
    // Without failures there is no message, not even the heading.
    EXPECT_EQ(FailureMessage(QStringLiteral("moved"), {}), QString());
}

TEST(FailureMessage, ListsAtMost25FilesThenAndMore)
{
    std::vector<std::pair<QByteArray, QString>> failures;
    QString expected =
        QStringLiteral("These files could not be moved and are still in the list:\r\n");
    // The 26th failure gets no line of its own; the closing line stands for it.
    for (int i = 1; i <= 26; ++i) {
        failures.emplace_back("/f" + QByteArray::number(i), QStringLiteral("why"));
        if (i <= 25)
            expected += QStringLiteral("/f%1: why\r\n").arg(i);
    }
    expected += QStringLiteral("and more ...\r\n");
    EXPECT_EQ(FailureMessage(QStringLiteral("moved"), failures), expected);
}

TEST(GroupsLosingEveryCopy, GroupsWithNoRowLeftOut)
{
    // Groups 1 (a, b, c), 2 (d, e) and 3 (f, alone since its copies went earlier).
    ResultList list;
    // The position in this array is the row index that the cases below use.
    const std::pair<const char*, qint32> rows[] = {{"a", 1}, {"b", 1}, {"c", 1},
                                                   {"d", 2}, {"e", 2}, {"f", 3}};
    for (const auto& [name, group] : rows) {
        list.rows.push_back(Row(name));
        list.rows.back().group = group;
    }
    struct Case {
        const char* what;
        ListKind listIndex;
        std::vector<std::size_t> chosen;
        // Expected in the order of the list, one index per group.
        std::vector<std::size_t> losing; // the first row of each group that loses every copy
    };
    // In the second case rows 0, 1 and 2 are the whole of group 1, while row 4 leaves d behind in
    // group 2, so only row 0 is reported. Row 5 is the only one of its group, and choosing it
    // loses that group. For SameName the same whole group loses nothing, because its rows are not
    // copies of each other.
    const Case cases[] = {
        {"one of each group", ListKind::Duplicates, {0, 3}, {}},
        {"all of group 1", ListKind::Duplicates, {0, 1, 2, 4}, {0}},
        {"the last copy left of a group", ListKind::Duplicates, {5}, {5}},
        {"every row", ListKind::Portions, {0, 1, 2, 3, 4, 5}, {0, 3, 5}},
        {"lists without copies", ListKind::SameName, {0, 1, 2}, {}},
        {"nothing chosen", ListKind::Duplicates, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupsLosingEveryCopy(list, c.listIndex, c.chosen), c.losing) << c.what;

    // The indexes passed here are taken as the losing rows themselves, one per group. That makes
    // three groups and three paths, although b, c and e were not passed.
    const QString question =
        LosingEveryCopyQuestion(list, ListKind::Duplicates, {0, 3, 5}, QStringLiteral("moved"));
    EXPECT_EQ(question, QStringLiteral("The marked files are every copy of 3 group(s): after "
                                       "they are moved, no copy of these files is left:\r\n\r\n"
                                       "/data/a\r\n/data/d\r\n/data/f\r\n\r\nGo on all the same?"));
}

// In the Portions list only the largest file holds every byte: it is the copy that must stay.
TEST(RowsLosingContent, PortionsCountTheLargestFileAsTheCopy)
{
    // Group 1: a 100, b 60, c 100 (two largest); group 2: d 10, e 50.
    ResultList list;
    // Equal sizes at the top of group 1 test that either of the two may serve as the copy that
    // stays.
    const std::tuple<const char*, qint32, qint64> rows[] = {
        {"a", 1, 100}, {"b", 1, 60}, {"c", 1, 100}, {"d", 2, 10}, {"e", 2, 50}};
    for (const auto& [name, group, size] : rows) {
        list.rows.push_back(Row(name));
        list.rows.back().group = group;
        list.rows.back().size = size;
    }
    struct Case {
        const char* what;
        std::vector<std::size_t> chosen;
        std::vector<std::size_t> losing;
    };
    // With a and b chosen, c still holds 100 bytes and nothing is lost. With a and c chosen, only
    // b with 60 is left, so both are reported. When the whole of group 2 is chosen, only e is
    // reported, as d was not the copy that counts.
    const Case cases[] = {
        {"the smaller files", {1, 3}, {}},
        {"one of two largest", {0, 1}, {}},
        {"both largest", {0, 2}, {0, 2}},
        {"the largest alone", {4}, {4}},
        {"all of a group", {3, 4}, {4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowsLosingContent(list, ListKind::Portions, c.chosen), c.losing) << c.what;
    // Rows 0 and 2 belong to one group, so only the first of them appears.
    EXPECT_EQ(GroupsLosingEveryCopy(list, ListKind::Portions, {0, 2, 4}),
              (std::vector<std::size_t>{0, 4}));
    // 100 - 60 = 40: the size is compared with the next smaller one. c has the same 100 bytes and
    // does not bring the difference down to 0.
    EXPECT_EQ(LosingContentReason(list, ListKind::Portions, 0),
              QStringLiteral("the largest file holds 40 bytes no other file has"));
    // Here it is 50 - 10 = 40.
    EXPECT_EQ(LosingContentReason(list, ListKind::Portions, 4),
              QStringLiteral("the largest file holds 40 bytes no other file has"));
    // In this list the reason follows the path in brackets; only that line is checked, not the
    // whole question.
    EXPECT_TRUE(LosingEveryCopyQuestion(list, ListKind::Portions, {4}, QStringLiteral("deleted"))
                    .contains(QStringLiteral(
                        "/data/e (the largest file holds 40 bytes no other file has)\r\n")));

    // A marked smaller file is held by an unmarked larger one; the largest marked is not.
    list.rows[4].marked = true;
    list.rows[3].marked = true;
    list.rows[1].marked = true;
    // keepersOf counts by position in the plan and not by row: 0 is b from row 1, 1 is d from row
    // 3 and 2 is e from row 4.
    const MarkedFilesPlan plan = PlanMarkedFiles(list, ListKind::Portions, {1, 3, 4});
    ASSERT_EQ(plan.files.size(), 3u);
    EXPECT_EQ(plan.keepersOf(0).size(), 2u); // a and c hold b
    EXPECT_TRUE(plan.keepersOf(1).empty());  // nothing of group 2 is left unmarked
    EXPECT_TRUE(plan.keepersOf(2).empty());
}

} // namespace
} // namespace dedupix
