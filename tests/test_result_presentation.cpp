// SPDX-License-Identifier: MIT
// How the result lists are shown: captions, column layout, sort arrows, group colours, the list in
// front, marks, the status line and the progress display.
#include "qt_printers.h"
#include "result_presentation.h"
#include "search_texts.h"

#include "file_details.h"
#include "result_rows.h"

#include <QLocale>

#include <algorithm>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace dedupix {
namespace {

// Builds a row under "/data/" with a fixed date, so rows from this helper differ only in what a
// test passes in. Group and size default to 0 for tests where they play no part.
ResultRow row(const QByteArray& name, qint64 group = 0, qint64 size = 0)
{
    return test::MakeRow("/data/" + name, group, size, "2024/05/15 10:00:00");
}

// The colour each row is shown in, in list `listIndex`.
std::vector<int> colours(const ResultList& list, ListKind listIndex)
{
    // The colours are asked for row by row in the list's current order, so position n of the
    // result belongs to row n. After a reorder, the same call shows whether the colours moved with
    // their rows.
    std::vector<int> out;
    for (const ResultRow& r : list.rows)
        out.push_back(GroupColour(list, listIndex, r));
    return out;
}

// Makes one row for each group number given, in that order. Name and size are the same throughout,
// so a difference in colour can only come from the group number or the position.
ResultList groupedList(std::initializer_list<qint64> groups)
{
    ResultList list;
    for (qint64 g : groups)
        list.rows.push_back(row("same.txt", g, 10));
    return list;
}

TEST(TabCaption, ReplacesTheCountAfterTheFirstParenthesis)
{
    // The text is cut at the first parenthesis and the new count is put there: "Same Name(1)(2)"
    // with 4 rows becomes "Same Name(4)". A space before the parenthesis stays, as in "Portions
    // (2)", and a caption without a parenthesis simply gets the count added. The last case needs a
    // count wider than 32 bits.
    struct Case {
        const char* caption;
        qint64 rows;
        const char* expected;
    } cases[] = {
        {"Duplicates(12)", 3, "Duplicates(3)"},
        {"Zero Size", 0, "Zero Size(0)"},
        {"Report - read errors(7)", 7, "Report - read errors(7)"},
        {"Same Name(1)(2)", 4, "Same Name(4)"},
        {"Portions (old)", 2, "Portions (2)"},
        {"(9)", 1, "(1)"},
        {"Duplicates", 5'000'000'000, "Duplicates(5000000000)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabCaption(QString::fromUtf8(c.caption), c.rows), QString::fromUtf8(c.expected))
            << c.caption;
}

TEST(Columns, CaptionsAndDesignedWidthsPerList)
{
    const QStringList common = {QStringLiteral("Name"),          QStringLiteral("In Folder"),
                                QStringLiteral("Duplicate #"),   QStringLiteral("Size (Bytes)"),
                                QStringLiteral("Date Modified"), QStringLiteral("File version"),
                                QStringLiteral("Resolution"),    QStringLiteral("Similarity")};
    QStringList zeroSize = common;
    // The zero-size list spells this one caption with a capital V; the other seven are shared.
    zeroSize[5] = QStringLiteral("File Version");
    EXPECT_EQ(ColumnCaptions(ListKind::ZeroSize), zeroSize);
    for (ListKind list : kAllLists) {
        if (list == ListKind::ZeroSize)
            continue;
        EXPECT_EQ(ColumnCaptions(list), common) << ListNumber(list);
    }

    // Only the similar pictures show their resolution and similarity.
    using W = std::array<int, kColumnCount>;
    // A width of 0 keeps a column out of view while it still holds its place, so column numbers
    // mean the same in each list. Here only name, folder and date have a width.
    EXPECT_EQ(DesignedColumnWidths(ListKind::ZeroSize), (W{1440, 3000, 0, 0, 1440, 0, 0, 0}));
    EXPECT_EQ(DesignedColumnWidths(ListKind::Duplicates),
              (W{1440, 3000, 1200, 1000, 1440, 1440, 0, 0}));
    // Unlike the duplicates, this list gives "Duplicate #" no width; the read errors below do the
    // same.
    EXPECT_EQ(DesignedColumnWidths(ListKind::SameName), (W{1440, 3000, 0, 1000, 1440, 1440, 0, 0}));
    EXPECT_EQ(DesignedColumnWidths(ListKind::Portions),
              (W{1440, 3000, 1200, 1000, 1440, 1440, 0, 0}));
    EXPECT_EQ(DesignedColumnWidths(ListKind::ReadErrors),
              (W{1440, 3000, 0, 1000, 1440, 1440, 0, 0}));
    EXPECT_EQ(DesignedColumnWidths(ListKind::SimilarPictures),
              (W{1440, 3000, 1200, 1000, 1440, 1440, 1200, 1000}));
}

TEST(SortArrow, ReplacesAnyOldArrow)
{
    // An arrow is taken off as two characters, the sign and the one after it. That is why
    // "version" loses "ve" and becomes "rsion", while "V Name" is left whole. An empty caption
    // still gets an arrow and its space.
    struct Case {
        const char* caption;
        const char* without;
        const char* ascending;
        const char* descending;
    } cases[] = {
        {"Name", "Name", "^ Name", "v Name"},
        {"^ Name", "Name", "^ Name", "v Name"},
        {"v Size (Bytes)", "Size (Bytes)", "^ Size (Bytes)", "v Size (Bytes)"},
        // Only "^" and a lower-case "v" count as an arrow, whatever follows them.
        {"V Name", "V Name", "^ V Name", "v V Name"},
        {"version", "rsion", "^ rsion", "v rsion"},
        {"", "", "^ ", "v "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString caption = QString::fromUtf8(c.caption);
        // The three checks start from the same caption, so a new arrow has to replace an old one
        // of either direction and not pile up in front of it.
        EXPECT_EQ(HeaderWithoutArrow(caption), QString::fromUtf8(c.without));
        EXPECT_EQ(HeaderWithArrow(caption, SortDirection::Ascending),
                  QString::fromUtf8(c.ascending));
        EXPECT_EQ(HeaderWithArrow(caption, SortDirection::Descending),
                  QString::fromUtf8(c.descending));
    }
}

TEST(GroupColours, NumberedListsChangeColourWithTheGroupCell)
{
    for (ListKind listIndex :
         {ListKind::Duplicates, ListKind::Portions, ListKind::SimilarPictures}) {
        SCOPED_TRACE(ListNumber(listIndex));
        // The colour steps on when the group changes and does not come from the group number
        // itself: groups 1, 4 and 9 get colours 0, 1 and 2.
        ResultList list = groupedList({1, 1, 4, 4, 4, 9});
        ColorGroups(list, listIndex);
        EXPECT_EQ(colours(list, listIndex), (std::vector<int>{0, 0, 1, 1, 1, 2}));

        // Six colours, then round again.
        list = groupedList({1, 2, 3, 4, 5, 6, 7, 7});
        ColorGroups(list, listIndex);
        EXPECT_EQ(colours(list, listIndex), (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 0}));

        // The name plays no part here.
        list = groupedList({3, 3});
        // Two different names in group 3 must still share colour 0, because these lists go by the
        // group number alone.
        list.rows[1].path = "/data/other.doc";
        ColorGroups(list, listIndex);
        EXPECT_EQ(colours(list, listIndex), (std::vector<int>{0, 0}));
    }
}

TEST(GroupColours, FinishedSearchesShowEveryGroupedListColoured)
{
    ResultLists lists;
    // Groups 2, 1, 2 are brought into the order 1, 2, 2 before colouring, which gives 0, 1, 1.
    // Colouring them where they stood would give the first and last row the same colour.
    lists[ListKind::Duplicates] = groupedList({2, 1, 2});
    lists[ListKind::SimilarPictures] = groupedList({7, 7, 3});
    // This name would sort ahead of "same.txt", so a sort by name would move the row and the path
    // check below would notice. A sort by group would put group 3 first and turn the colours into
    // 0, 1, 1.
    lists[ListKind::SimilarPictures].rows[1].path = "/data/a-smaller-copy.jpg";
    PrepareForShowing(lists);
    EXPECT_EQ(colours(lists[ListKind::Duplicates], ListKind::Duplicates),
              (std::vector<int>{0, 1, 1}));
    // Similar pictures keep the search's order: the best picture of each group first.
    const ResultList& similar = lists[ListKind::SimilarPictures];
    EXPECT_EQ(similar.rows[1].path, "/data/a-smaller-copy.jpg");
    EXPECT_EQ(colours(similar, ListKind::SimilarPictures), (std::vector<int>{0, 0, 1}));
}

TEST(GroupColours, SameNameListGroupsByNameIgnoringCase)
{
    ResultList list;
    // The group numbers are set to mislead: the three readme rows have different ones but must
    // share a colour, while readme.txt, the setup rows and zeta share number 3 but must not.
    list.rows = {row("Readme.txt", 1), row("README.TXT", 2), row("readme.txt", 3),
                 row("setup.exe", 3),  row("Setup.EXE", 3),  row("zeta", 3)};
    ColorGroups(list, ListKind::SameName);
    EXPECT_EQ(colours(list, ListKind::SameName), (std::vector<int>{0, 0, 0, 1, 1, 2}));
}

TEST(GroupColours, StayWithTheGroupWhenTheRowsMoveOrARowIsRenamed)
{
    // Coloured in the order shown, then sorted by another column: each row keeps its colour.
    ResultList numbered = groupedList({2, 2, 5, 8, 8});
    // Groups 2, 5 and 8 get colours 0, 1 and 2 here. The list is not coloured again after the
    // reversal, so the colours must be found by group and not by position.
    ColorGroups(numbered, ListKind::Duplicates);
    std::reverse(numbered.rows.begin(), numbered.rows.end());
    EXPECT_EQ(colours(numbered, ListKind::Duplicates), (std::vector<int>{2, 2, 1, 0, 0}));

    ResultList names;
    names.rows = {row("a.txt"), row("A.TXT"), row("b.txt"), row("B.txt")};
    // The a rows get colour 0 and the b rows colour 1. After the reversal the order is B.txt,
    // b.txt, A.TXT, a.txt.
    ColorGroups(names, ListKind::SameName);
    std::reverse(names.rows.begin(), names.rows.end());
    EXPECT_EQ(colours(names, ListKind::SameName), (std::vector<int>{1, 1, 0, 0}));

    // A row renamed to a name no group has keeps its colour; to a name a group has, it takes
    // that group's, as its row shows it.
    const ResultRow before = names.rows[0];
    names.rows[0].path = "/data/new.txt";
    CarryGroupColour(names, ListKind::SameName, before, names.rows[0]);
    EXPECT_EQ(GroupColour(names, ListKind::SameName, names.rows[0]), 1);
    // A freshly made row with the new name in other letter case finds colour 1 too, so the carried
    // colour is kept under the name, ignoring case, and not with the one row.
    EXPECT_EQ(GroupColour(names, ListKind::SameName, row("NEW.TXT")), 1);
    const ResultRow other = names.rows[3];
    // The former a.txt, colour 0, now bears the name of row 1, which has colour 1. It joins that
    // colour, while A.TXT in row 2 keeps 0.
    names.rows[3].path = "/data/b.TXT";
    CarryGroupColour(names, ListKind::SameName, other, names.rows[3]);
    EXPECT_EQ(colours(names, ListKind::SameName), (std::vector<int>{1, 1, 0, 1}));
}

TEST(GroupColours, SingleRowsAndUngroupedListsKeepTheirColour)
{
    for (ListKind listIndex : {ListKind::Duplicates, ListKind::SameName, ListKind::Portions}) {
        // A list of one row has nothing to tell apart, so its row reports -1, meaning no group
        // colour. A group of one inside a longer list does get a colour, as group 9 does in the
        // first colour test.
        ResultList single = groupedList({5});
        ColorGroups(single, listIndex);
        EXPECT_EQ(colours(single, listIndex), (std::vector<int>{-1})) << ListNumber(listIndex);
    }
    // These two lists are not grouped, so ColorGroups leaves them at -1 even when the rows carry
    // different group numbers.
    for (ListKind listIndex : {ListKind::ZeroSize, ListKind::ReadErrors}) {
        ResultList list = groupedList({1, 2, 3});
        ColorGroups(list, listIndex);
        EXPECT_EQ(colours(list, listIndex), (std::vector<int>{-1, -1, -1}))
            << ListNumber(listIndex);
    }
}

TEST(FrontList, CurrentIfFilledElseTheLastFilledSearchList)
{
    // The current list stays in front if it has rows. Otherwise the last filled search list takes
    // over: with zero-size and same-name rows found, an empty duplicates list gives way to the
    // same-name list. If no search list has rows, the current one stays, even when empty.
    struct Case {
        ListKind current;
        std::vector<ListKind> filled;
        ListKind expected;
    } cases[] = {
        {ListKind::Duplicates,
         {ListKind::ZeroSize, ListKind::Duplicates, ListKind::Portions},
         ListKind::Duplicates},
        {ListKind::Duplicates, {ListKind::ZeroSize, ListKind::SameName}, ListKind::SameName},
        {ListKind::ZeroSize,
         {ListKind::Duplicates, ListKind::SameName, ListKind::Portions},
         ListKind::Portions},
        {ListKind::SameName, {}, ListKind::SameName},
        // The read-error report stays in front when it is there already, but never comes forward.
        {ListKind::ReadErrors, {ListKind::ReadErrors}, ListKind::ReadErrors},
        {ListKind::ZeroSize, {ListKind::ReadErrors}, ListKind::ZeroSize},
        {ListKind::ReadErrors, {ListKind::ZeroSize, ListKind::ReadErrors}, ListKind::ReadErrors},
        {ListKind::ReadErrors, {ListKind::ZeroSize}, ListKind::ZeroSize},
    };
    for (const Case& c : cases) {
        // Fresh lists for each case, so that rows from an earlier case cannot count as filled. One
        // row is enough to fill a list.
        ResultLists lists;
        for (ListKind i : c.filled)
            lists[i].rows.push_back(row("a"));
        EXPECT_EQ(FrontListAfterShowing(c.current, lists), c.expected)
            << "current " << ListNumber(c.current);
    }
}

TEST(Marks, SetAllAndMarkSelected)
{
    ResultList list;
    list.rows = {row("a"), row("b"), row("c"), row("d"), row("e")};
    list.rows[2].marked = true; // marked but not selected: stays marked

    // Runs as the view gives them; a run past the end stops at the last row.
    MarkSelected(list, {{1, 1}, {3, 9}});
    std::vector<bool> marked;
    for (const ResultRow& r : list.rows)
        marked.push_back(r.marked);
    EXPECT_EQ(marked, (std::vector<bool>{false, true, true, true, true}));

    SetAllMarks(list, true);
    for (const ResultRow& r : list.rows)
        EXPECT_TRUE(r.marked);
    SetAllMarks(list, false);
    for (const ResultRow& r : list.rows)
        EXPECT_FALSE(r.marked);
}

TEST(ListCounts, RecountsOnlyWhatIsAskedFor)
{
    ResultList list;
    list.rows = {row("a", 1, 1024), row("b", 1, 512), row("c", 2, 5'000'000'000),
                 row("d", 2, 3'000'000'000)};
    // Rows 0, 1 and 3 are marked, which adds up to 1024 + 512 + 3,000,000,000 = 3,000,001,536
    // bytes. The selection covers rows 2 and 3, so row 3 counts towards both totals.
    list.rows[0].marked = true;
    list.rows[1].marked = true;
    list.rows[3].marked = true;
    const RowRuns selected{{2, 3}};

    // The sevens match none of the expected results. A field still at 7 was left alone, and a
    // recount that added to the old value would be off by 7.
    const ListStats stale{7, 7, 7, 7};
    ListStats stats = stale;
    CountMarks(list, stats);
    EXPECT_EQ(stats.markedCount, 3);
    EXPECT_EQ(stats.markedBytes, 3'000'001'536.0);
    EXPECT_EQ(stats.selectedCount, 7);
    EXPECT_EQ(stats.selectedBytes, 7);

    stats = stale;
    CountSelection(list, selected, stats);
    EXPECT_EQ(stats.selectedCount, 2);
    EXPECT_EQ(stats.selectedBytes, 8'000'000'000); // beyond 32 bits
    EXPECT_EQ(stats.markedCount, 7);
    EXPECT_EQ(stats.markedBytes, 7.0);

    // Nothing marked or selected any more: both recounts start from zero.
    SetAllMarks(list, false);
    CountMarks(list, stats);
    CountSelection(list, {}, stats);
    EXPECT_EQ(stats.markedCount, 0);
    EXPECT_EQ(stats.markedBytes, 0.0);
    EXPECT_EQ(stats.selectedCount, 0);
    EXPECT_EQ(stats.selectedBytes, 0);
}

TEST(StatusLine, MarkedSelectedAndTotal)
{
    ResultList list;
    for (int i = 0; i < 40; ++i)
        list.rows.push_back(row("f", i / 2, 100));
    // The two marked rows make 1024 + 512 = 1536 bytes, shown as 1.50 KB. Row 1 is also the
    // selected one, and its 512 bytes stay below the step to KB.
    list.rows[0].size = 1024;
    list.rows[0].marked = true;
    list.rows[1].size = 512;
    list.rows[1].marked = true;
    ListStats stats;
    CountMarks(list, stats);
    CountSelection(list, {{1, 1}}, stats);
    // The size text uses the system's decimal sign, so the expected text takes it from there too;
    // a fixed point would fail on a machine set to a decimal comma.
    const QString point = QLocale::system().decimalPoint();
    EXPECT_EQ(StatusLineText(stats, qint64(list.rows.size())),
              QStringLiteral("2 files (1") + point +
                  QStringLiteral("50 KB) marked, 1 files (512 Bytes) selected, out of 40 files."));

    // With no rows the line still appears in full, with zeros in each place.
    EXPECT_EQ(
        StatusLineText(ListStats{}, 0),
        QStringLiteral("0 files (0 Bytes) marked, 0 files (0 Bytes) selected, out of 0 files."));
}

TEST(Progress, TextFillsInTheCounter)
{
    // Each "[value]" is replaced, including a second one. Without a counter it becomes empty text,
    // which leaves two spaces in "Comparing  files". The match needs the exact lower-case word and
    // the closing bracket, and a message without it passes through unchanged.
    struct Case {
        const char* msg;
        std::optional<qint64> counter;
        const char* expected;
    } cases[] = {
        {"Comparing [value] files", 5, "Comparing 5 files"},
        {"Comparing [value] files", std::nullopt, "Comparing  files"},
        {"[value] of [value]", 12'345'678'901, "12345678901 of 12345678901"},
        {"Left as it is: [Value] [value", 3, "Left as it is: [Value] [value"},
        {"Searching /data/*.*", 0, "Searching /data/*.*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressText(QString::fromUtf8(c.msg), c.counter), QString::fromUtf8(c.expected))
            << c.msg;
}

TEST(Progress, BarIsAWholePercentWithinRange)
{
    // The percentage is rounded, so 2 of 3 gives 67, and then held within 0 to 100: 300 of 250
    // would be 120 and shows 100, -5 shows 0. Without a counter, or with an item count of zero or
    // less, there is no percentage and the result is empty, which differs from 0.
    struct Case {
        std::optional<qint64> counter;
        qint64 items;
        std::optional<int> expected;
    } cases[] = {
        {25, 250, 10},
        {0, 250, 0},
        {250, 250, 100},
        {2, 3, 67},
        {1, 8, 12}, // 12.5: halves go to the even neighbour
        {3, 8, 38}, // 37.5
        {5'000'000'000, 10'000'000'000, 50},
        {300, 250, 100},
        {-5, 250, 0},
        {std::nullopt, 250, std::nullopt},
        {5, 0, std::nullopt},
        {5, -1, std::nullopt},
    };
    // A missing counter appears as -1 in the failure message only; the call itself receives the
    // empty value.
    for (const Case& c : cases)
        EXPECT_EQ(ProgressBarValue(c.counter, c.items), c.expected)
            << c.counter.value_or(-1) << " of " << c.items;
}

} // namespace
} // namespace dedupix
