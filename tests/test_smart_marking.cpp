// SPDX-License-Identifier: MIT
// Smart marking: the check, the folder and pattern rules, the keep and group rules and their
// order, grouping, name patterns, the folder tree and the version fill.
#include "smart_marking.h"

#include "file_details.h"
#include "fixture_tree.h"
#include "qt_printers.h"
#include "result_rows.h"
#include "result_sort.h"

#include <gtest/gtest.h>

#include <vector>

namespace dedupix {
namespace {

using test::FixtureTree;

// Path is folder and name joined as they stand, so a folder must end in "/". Rows made with the
// defaults share date and size, so they tie under a date or size rule and the earliest row wins.
ResultRow Row(const QByteArray& name, qint64 group, const QByteArray& date = "2024/01/01 00:00:00",
              qint64 size = 100, const QByteArray& folder = "/data/")
{
    return test::MakeRow(folder + name, group, size, date.constData());
}

// Takes the row by value and hands back a marked copy, so a marked row can be written inline in a
// row list.
ResultRow Marked(ResultRow r)
{
    r.marked = true;
    return r;
}

// Reads the marks in the list's present order. After a call that sorts the list, the expected
// values must follow the sorted order, not the order in which the test added the rows.
std::vector<bool> Marks(const ResultList& list)
{
    std::vector<bool> marks;
    for (const ResultRow& r : list.rows)
        marks.push_back(r.marked);
    return marks;
}

std::vector<QByteArray> Names(const ResultList& list)
{
    std::vector<QByteArray> names;
    for (const ResultRow& r : list.rows)
        names.push_back(r.name().toByteArray());
    return names;
}

// Settings with every rule off, so a test turns on only what it looks at.
SmartMarkingSettings NoRules()
{
    // Only these two fields are switched off by hand. The remaining rules rely on the defaults of
    // SmartMarkingSettings being off, so a rule that defaults to on must be reset here too, or it
    // will mark rows in tests that look at something else.
    SmartMarkingSettings s;
    s.keepAtLeastOne = false;
    s.keepDate = 0;
    return s;
}

// ---- The check ------------------------------------------------------------------------------

TEST(CheckSmartMarking, KeepRuleNeedsADateOrAVersionChoice)
{
    // Two rows expect something other than the pairing of switch and choice: {true, 0, 0} asks for
    // a keep rule but names neither date nor version, and {false, 0, 0} shows that missing choices
    // do not matter while the switch is off.
    struct Case {
        bool keepAtLeastOne;
        int keepDate;
        int keepVersion;
        bool message;
    } cases[] = {
        {true, 0, 0, true},  {true, 1, 0, false}, {true, 2, 0, false},
        {true, 0, 1, false}, {true, 0, 2, false}, {false, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Starts from the plain defaults rather than NoRules, so all three fields the check
        // depends on are assigned from the case.
        SmartMarkingSettings s;
        s.keepAtLeastOne = c.keepAtLeastOne;
        s.keepDate = c.keepDate;
        s.keepVersion = c.keepVersion;
        const std::optional<Message> message = CheckSmartMarking(s);
        // An assertion rather than an expectation: the first case that differs ends the test, and
        // the three printed values tell which one it was.
        ASSERT_EQ(message.has_value(), c.message)
            << c.keepAtLeastOne << ' ' << c.keepDate << ' ' << c.keepVersion;
        if (message) {
            EXPECT_EQ(message->icon, Message::Icon::Information);
            EXPECT_EQ(message->text, QStringLiteral("You have select keep at least one file, "
                                                    "please select either by date or version."));
            EXPECT_EQ(message->caption, QStringLiteral("Dedupix"));
        }
    }
}

// ---- One group ------------------------------------------------------------------------------

TEST(MarkGroup, KeepsTheLowestOrHighestKeyAndTheEarliestRowOnTies)
{
    // The keys are text and are loaded into the size, date or version of the rows, depending on
    // the column. The value in kept is the index of the one row that must end up unmarked. For
    // sizes 2048, 10000 and 512 the highest is row 1; compared as text, "512" would win and row 2
    // would be kept.
    struct Case {
        const char* what;
        MarkColumn column;
        std::vector<QByteArray> keys;
        bool keepLowest;
        std::size_t kept;
    } cases[] = {
        // Sizes compare as numbers, also past the ten characters of the padded cell.
        {"lowest size", MarkColumn::Size, {"2048", "10000", "512"}, true, 2},
        {"highest size", MarkColumn::Size, {"2048", "10000", "512"}, false, 1},
        {"highest size of eleven digits",
         MarkColumn::Size,
         {"9999999999", "10000000000", "512"},
         false,
         1},
        {"lowest size of eleven digits",
         MarkColumn::Size,
         {"10000000000", "9999999999", "99999999999"},
         true,
         1},
        {"lowest date",
         MarkColumn::Date,
         {"2003/01/05 00:00:00", "2002/12/31 23:59:59", "2003/03/01 00:00:00"},
         true,
         1},
        {"highest date",
         MarkColumn::Date,
         {"2003/01/05 00:00:00", "2002/12/31 23:59:59", "2003/03/01 00:00:00"},
         false,
         2},
        // Versions compare part by part as numbers: 19041 is higher than 9600.
        {"lowest version",
         MarkColumn::Version,
         {"10.00.19041.01", "6.03.9600.00", "10.00.9600.00"},
         true,
         1},
        {"highest version",
         MarkColumn::Version,
         {"10.00.9600.00", "10.00.19041.01", "6.03.9600.00"},
         false,
         1},
        {"no version is lowest", MarkColumn::Version, {"1.00.0000", "", "0.00.0000"}, true, 1},
        {"no version is never highest", MarkColumn::Version, {"", "0.00.0000"}, false, 1},
        {"equal versions, lowest", MarkColumn::Version, {"1.02", "1.02", "1.2"}, true, 0},
        {"equal versions, highest", MarkColumn::Version, {"1.02", "1.02", "1.2"}, false, 0},
        {"tie after the first", MarkColumn::Size, {"900", "100", "100"}, true, 1},
        {"tie for highest",
         MarkColumn::Date,
         {"2001/01/01 00:00:00", "2005/01/01 00:00:00", "2005/01/01 00:00:00"},
         false,
         1},
    };
    for (const Case& c : cases) {
        // With every row marked beforehand, both modes must end alike: keep only clears the kept
        // row, and the group rule clears it and marks the others, which are marked already. The
        // next test covers where the two modes differ.
        for (bool keepOnly : {false, true}) {
            ResultList list;
            for (const QByteArray& key : c.keys) {
                ResultRow r = Marked(Row("f", 1));
                // Set for every column, so an empty version key counts as a known lack of a
                // version, the same state FillVersions leaves behind for a file that has none.
                r.hasVersion = true;
                if (c.column == MarkColumn::Size)
                    r.size = key.toLongLong();
                else if (c.column == MarkColumn::Date)
                    r.modified = test::Date(key.constData());
                else
                    r.setVersion(key);
                list.rows.push_back(r);
            }
            // Both bounds are inclusive, so the last index is the row count minus one.
            MarkGroup(list, 0, list.rows.size() - 1, c.column, c.keepLowest, keepOnly);
            // Start with all rows marked and clear the kept one. For {"900", "100", "100"} with
            // the lowest kept, that gives true, false, true: row 1 wins the tie over row 2.
            std::vector<bool> expected(c.keys.size(), true);
            expected[c.kept] = false;
            EXPECT_EQ(Marks(list), expected) << c.what << (keepOnly ? ", keep only" : "");
        }
    }
}

TEST(MarkGroup, KeepOnlyLeavesTheOtherMarksAndGroupRuleSetsThem)
{
    // Row 3 has the earliest date of all but lies outside the range 0 to 2 used below. If the
    // range were ignored, row 3 would be kept instead of row 1, and row 1 would not be cleared.
    const QByteArray dates[] = {"2003/01/05 00:00:00", "2002/12/31 00:00:00", "2003/03/01 00:00:00",
                                "2001/01/01 00:00:00"};
    ResultList list;
    for (const QByteArray& date : dates)
        list.rows.push_back(Row("f", 1, date));
    // One mark on the row that will be kept and one on a row that loses, while row 0 loses without
    // a mark. This mix is what tells clearing apart from setting.
    list.rows[1].marked = true;
    list.rows[2].marked = true;

    // Rows 1 to 2 only: the rows outside the range keep their marks in both cases.
    ResultList keepOnly = list;
    // Row 1 is the earliest in the range and loses its mark. Row 0 is later but stays unmarked,
    // because keep only does not set marks.
    MarkGroup(keepOnly, 0, 2, MarkColumn::Date, true, true);
    EXPECT_EQ(Marks(keepOnly), (std::vector<bool>{false, false, true, false}));

    ResultList group = list;
    // Same range and same winner, but now the losing row 0 gains a mark. Row 2 had one already,
    // and row 3 is not touched.
    MarkGroup(group, 0, 2, MarkColumn::Date, true, false);
    EXPECT_EQ(Marks(group), (std::vector<bool>{true, false, true, false}));
}

// ---- Groups of a list -----------------------------------------------------------------------

TEST(MarkGroups, GroupsAreRunsOfEqualNumbersAfterSortingAndSingleRowsAreUntouched)
{
    // Group 2 occurs once in the middle, group 4 once at the end; both keep their marks.
    ResultList list;
    // The groups are interleaved on purpose: without sorting, no two neighbouring rows share a
    // number and there would be no run to find. "d" is marked and "b" is not, so both states of a
    // single row are checked.
    list.rows = {Row("c1", 3, "2003/01/01 00:00:00"), Marked(Row("d", 4)),
                 Row("a1", 1, "2002/01/01 00:00:00"), Row("b", 2),
                 Row("c2", 3, "2001/01/01 00:00:00"), Row("a2", 1, "2001/01/01 00:00:00"),
                 Row("a3", 1, "2003/01/01 00:00:00")};
    int groups = 0;
    // The keep-lowest flag comes before the column here, while MarkGroup takes it after the
    // column. The callback runs once per group of two or more rows.
    MarkGroups(list, ListKind::Duplicates, true, MarkColumn::Date, false, [&] { ++groups; });

    // Rows of the same group stay in the order they were added, so a1 precedes a2 although a2 is
    // older. The tie rule of MarkGroup, earliest row wins, depends on this order.
    EXPECT_EQ(Names(list), (std::vector<QByteArray>{"a1", "a2", "a3", "b", "c1", "c2", "d"}));
    EXPECT_EQ(Marks(list), (std::vector<bool>{true, false, true, false, true, false, true}));
    EXPECT_EQ(groups, 2);
    // The sort is recorded in the list itself, so its sort state agrees with the new row order.
    EXPECT_TRUE(list.sorted);
    EXPECT_EQ(list.sortColumn, Column::Group);
    EXPECT_EQ(list.sortDirection, SortDirection::Ascending);
}

TEST(MarkGroups, LastRowAloneAndLastGroupEndingAtTheEnd)
{
    struct Case {
        const char* what;
        // Group numbers by row, already ascending, so sorting leaves the rows where they are and
        // the expected marks can be read by index.
        std::vector<qint64> groups;
        std::vector<bool> expected; // sizes rise with the row, the largest is kept
        int groupCount;
    } cases[] = {
        {"last row alone", {1, 1, 2}, {true, false, false}, 1},
        {"group at the end", {1, 2, 2}, {false, true, false}, 1},
        {"one group", {5, 5, 5}, {true, true, false}, 1},
        {"no groups", {1, 2, 3}, {false, false, false}, 0},
        {"one row", {1}, {false}, 0},
    };
    for (const Case& c : cases) {
        ResultList list;
        // Sizes are 100, 101, 102 and so on, so the last row of a run is its largest. For groups
        // {1, 2, 2} row 2 with size 102 is kept, row 1 is marked and row 0 is alone.
        for (std::size_t i = 0; i < c.groups.size(); ++i)
            list.rows.push_back(Row("f", c.groups[i], "2024/01/01 00:00:00", 100 + qint64(i)));
        int groups = 0;
        MarkGroups(list, ListKind::Portions, false, MarkColumn::Size, false, [&] { ++groups; });
        EXPECT_EQ(Marks(list), c.expected) << c.what;
        EXPECT_EQ(groups, c.groupCount) << c.what;
    }

    // An empty list must come back without a callback, and without the search for runs reaching
    // for a first or last row.
    ResultList empty;
    int groups = 0;
    MarkGroups(empty, ListKind::Duplicates, true, MarkColumn::Size, false, [&] { ++groups; });
    EXPECT_EQ(groups, 0);
}

TEST(MarkGroups, SameNameListGroupsByNameWhateverTheGroupCells)
{
    ResultList list;
    // The group cells point the wrong way: README.TXT shares 5 with b.txt, but its partner is
    // readme.txt with 7. Grouping by the cell would pair the wrong rows.
    list.rows = {Row("README.TXT", 5, "2003/01/01 00:00:00"),
                 Row("b.txt", 5, "2001/01/01 00:00:00"),
                 Row("readme.txt", 7, "2002/01/01 00:00:00")};
    MarkGroups(list, ListKind::SameName, true, MarkColumn::Date, false);

    // Names are ordered and matched without regard to case. The two readme rows compare equal and
    // keep their order, then the older one from 2002 stays unmarked and the 2003 one is marked.
    EXPECT_EQ(Names(list), (std::vector<QByteArray>{"b.txt", "README.TXT", "readme.txt"}));
    EXPECT_EQ(Marks(list), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(list.sortColumn, Column::Name);
}

TEST(MarkGroups, OtherListsGroupByTheGroupCellNotTheName)
{
    ResultList zeroSize;
    for (const char* date : {"2003/01/01 00:00:00", "2001/01/01 00:00:00", "2002/01/01 00:00:00"}) {
        ResultRow r = Row("x", 0, date);
        // All rows carry -1, and that still counts as an equal number: the three rows form one
        // group, and row 1 with the 2001 date is kept.
        r.group = -1;
        zeroSize.rows.push_back(r);
    }
    MarkGroups(zeroSize, ListKind::ZeroSize, true, MarkColumn::Date, false);
    EXPECT_EQ(Marks(zeroSize), (std::vector<bool>{true, false, true}));

    // Same names in different groups are no group in the duplicates list.
    ResultList duplicates;
    // The dates differ, so if the equal names made these a group, the 2003 row would be marked. As
    // two groups of one row each they are left alone.
    duplicates.rows = {Row("same", 1, "2003/01/01 00:00:00"),
                       Row("same", 2, "2001/01/01 00:00:00")};
    MarkGroups(duplicates, ListKind::Duplicates, true, MarkColumn::Date, false);
    EXPECT_EQ(Marks(duplicates), (std::vector<bool>{false, false}));
}

// ---- The whole command ----------------------------------------------------------------------

TEST(RunSmartMarking, FolderRuleComparesFoldersExactly)
{
    // The expected marks follow the rows a to e below. The last one is true throughout because "e"
    // is marked beforehand and lies in none of the folders: the rule adds marks and does not clear
    // any.
    struct Case {
        const char* what;
        QList<QByteArray> folders;
        bool subFolders;
        std::vector<bool> expected;
    } cases[] = {
        {"with sub-folders", {"/data/"}, true, {true, true, false, false, true}},
        {"without sub-folders", {"/data/"}, false, {true, false, false, false, true}},
        {"letter case counts", {"/Data/"}, true, {false, false, false, true, true}},
        {"several folders", {"/database/", "/data/old/"}, false, {false, true, true, false, true}},
        {"no folder", {}, true, {false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        ResultList list;
        // Each row has its own group number. "/database/" begins with the same letters as
        // "/data/", so it shows that the closing slash takes part in the comparison when
        // sub-folders are included.
        list.rows = {Row("a", 1, "2024/01/01 00:00:00", 1, "/data/"),
                     Row("b", 2, "2024/01/01 00:00:00", 1, "/data/old/"),
                     Row("c", 3, "2024/01/01 00:00:00", 1, "/database/"),
                     Row("d", 4, "2024/01/01 00:00:00", 1, "/Data/"),
                     Marked(Row("e", 5, "2024/01/01 00:00:00", 1, "/other/"))};
        SmartMarkingSettings s = NoRules();
        s.selectedFolders = c.folders;
        s.subFolders = c.subFolders;
        RunSmartMarking(list, ListKind::Duplicates, s);
        EXPECT_EQ(Marks(list), c.expected) << c.what;
    }
}

TEST(RunSmartMarking, PatternRuleSplitsAtSemicolonsAndIgnoresCase)
{
    // Parts are trimmed and empty ones are dropped: " *.jpg ; *.gif;" becomes "*.jpg" and "*.gif",
    // which mark a.jpg, B.JPG and c.Gif. A broken part does not spoil its neighbours, so
    // "[x;*.png" still marks d.png.
    struct Case {
        const char* patterns;
        std::vector<bool> expected;
    } cases[] = {
        {" *.jpg ; *.gif;", {true, true, true, false, false}},
        {"", {false, false, false, false, false}},
        {" ; ;;", {false, false, false, false, false}},
        {"*", {true, true, true, true, true}},
        {"[x;*.png", {false, false, false, true, false}}, // the broken part matches nothing
        {"NOTES", {false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        ResultList list;
        list.rows = {Row("a.jpg", 1), Row("B.JPG", 2), Row("c.Gif", 3), Row("d.png", 4),
                     Row("notes", 5)};
        SmartMarkingSettings s = NoRules();
        s.patterns = QString::fromUtf8(c.patterns);
        RunSmartMarking(list, ListKind::Duplicates, s);
        EXPECT_EQ(Marks(list), c.expected) << c.patterns;
    }
}

TEST(RunSmartMarking, NonAsciiNamesAreMatchedAsText)
{
    ResultList list;
    // In UTF-8 each accented letter takes two bytes. Matched byte by byte, the "?" of the pattern
    // would cover only half of the second letter and the match would fail.
    list.rows = {Row("\xc3\x89t\xc3\xa9.txt", 1), Row("ete.txt", 2)}; // "Été.txt"
    SmartMarkingSettings s = NoRules();
    // The lower-case letter must match the capital in the name, so case is ignored beyond ASCII
    // too. The accent still counts, which is why "ete.txt" stays unmarked.
    s.patterns = QStringLiteral("\u00e9t?.txt");
    RunSmartMarking(list, ListKind::Duplicates, s);
    EXPECT_EQ(Marks(list), (std::vector<bool>{true, false}));
}

// One group of three rows where every choice keeps a different row than its opposite.
ResultList ThreeWayGroup()
{
    // By date r1 is the latest and r2 the earliest; by size r2 is the largest and r0 the smallest;
    // by version r0 is the highest and r1 the lowest. Changing a value here shifts the expected
    // marks of every case in the next test.
    ResultList list;
    list.rows = {Row("r0", 1, "2002/01/01 00:00:00", 10), Row("r1", 1, "2003/01/01 00:00:00", 20),
                 Row("r2", 1, "2001/01/01 00:00:00", 30)};
    // Highest, lowest, middle; the zero-filled keys of these versions would order them otherwise.
    const QByteArray versions[] = {"10.00.19041.01", "10.00.9600.00", "10.00.10240.00"};
    // Compared as plain text, "10.00.9600.00" would be the highest and "10.00.10240.00" the
    // lowest, so r1 and r2 would be kept where r0 and r1 are right.
    for (std::size_t i = 0; i < 3; ++i) {
        list.rows[i].hasVersion = true;
        list.rows[i].setVersion(versions[i]);
    }
    return list;
}

TEST(RunSmartMarking, EveryChoiceOfEveryRule)
{
    struct Case {
        const char* what;
        // A plain function pointer, which only a lambda without captures converts to, so each case
        // must work on the settings passed in alone.
        void (*set)(SmartMarkingSettings&);
        // The one false among the group rules is the row left over. A group rule marks what it
        // names and spares the opposite extreme: byDate 1 marks newer files, so the oldest row r2
        // stays unmarked.
        std::vector<bool> expected;
    } cases[] = {
        {"Newer File", [](SmartMarkingSettings& s) { s.byDate = 1; }, {true, true, false}},
        {"Older File", [](SmartMarkingSettings& s) { s.byDate = 2; }, {true, false, true}},
        {"Largest File", [](SmartMarkingSettings& s) { s.bySize = 1; }, {false, true, true}},
        {"Smallest File", [](SmartMarkingSettings& s) { s.bySize = 2; }, {true, true, false}},
        {"Newer Version", [](SmartMarkingSettings& s) { s.byVersion = 1; }, {true, false, true}},
        {"Older Version", [](SmartMarkingSettings& s) { s.byVersion = 2; }, {false, true, true}},
        // The keep rules only clear: with nothing marked before, nothing is marked after.
        {"Keep Newest Files alone",
         [](SmartMarkingSettings& s) {
             s.keepAtLeastOne = true;
             s.keepDate = 1;
         },
         {false, false, false}},
        // Keep rules keep what they name: r1 has the latest date, r2 the earliest, r0 the
        // highest version and r1 the lowest.
        {"Keep Newest Files after *",
         [](SmartMarkingSettings& s) {
             s.patterns = QStringLiteral("*");
             s.keepAtLeastOne = true;
             s.keepDate = 1;
         },
         {true, false, true}},
        {"Keep Oldest Files after *",
         [](SmartMarkingSettings& s) {
             s.patterns = QStringLiteral("*");
             s.keepAtLeastOne = true;
             s.keepDate = 2;
         },
         {true, true, false}},
        {"Keep Newest Version after *",
         [](SmartMarkingSettings& s) {
             s.patterns = QStringLiteral("*");
             s.keepAtLeastOne = true;
             s.keepVersion = 1;
         },
         {false, true, true}},
        {"Keep Oldest Version after *",
         [](SmartMarkingSettings& s) {
             s.patterns = QStringLiteral("*");
             s.keepAtLeastOne = true;
             s.keepVersion = 2;
         },
         {true, false, true}},
        {"keep choices without keep at least one",
         [](SmartMarkingSettings& s) {
             // NoRules left keepAtLeastOne off, so the two choices below have no effect and all
             // three marks set by the pattern remain.
             s.patterns = QStringLiteral("*");
             s.keepDate = 1;
             s.keepVersion = 2;
         },
         {true, true, true}},
        // Each step works on the marks the one before left: the last group rule decides.
        {"date rule then size rule",
         [](SmartMarkingSettings& s) {
             // The date rule leaves true, true, false. The size rule then clears r0, the smallest,
             // and marks r1 and r2, so the date result is overwritten completely.
             s.byDate = 1;
             s.bySize = 1;
         },
         {false, true, true}},
        {"size rule then version rule",
         [](SmartMarkingSettings& s) {
             // The size rule spares r2, then the version rule spares r0 and marks r2 again, giving
             // false, true, true.
             s.bySize = 2;
             s.byVersion = 2;
         },
         {false, true, true}},
        {"keep rules then a group rule",
         [](SmartMarkingSettings& s) {
             // "*" marks all three rows, keeping the newest date clears r1 and keeping the newest
             // version clears r0. The size rule runs last, marks both again and clears r2, the
             // largest.
             s.patterns = QStringLiteral("*");
             s.keepAtLeastOne = true;
             s.keepDate = 1;
             s.keepVersion = 1;
             s.bySize = 2;
         },
         {true, true, false}},
        // Both keep rules clear one row each, so two rows of the group stay unmarked.
        {"keep by date and by version",
         [](SmartMarkingSettings& s) {
             // The date choice clears r1 and the version choice clears r0, leaving only r2 marked.
             // The second keep rule picks its row from the whole group, not just from the rows
             // still marked.
             s.patterns = QStringLiteral("*");
             s.keepAtLeastOne = true;
             s.keepDate = 1;
             s.keepVersion = 1;
         },
         {false, false, true}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because a run changes the marks and the next case must start
        // with none.
        ResultList list = ThreeWayGroup();
        SmartMarkingSettings s = NoRules();
        c.set(s);
        RunSmartMarking(list, ListKind::Duplicates, s);
        EXPECT_EQ(Marks(list), c.expected) << c.what;
    }
}

TEST(RunSmartMarking, NewerFileKeepsTheOldestAndOlderFileTheNewest)
{
    struct Case {
        int byDate;
        std::vector<bool> expected;
    } cases[] = {{1, {true, true, false}}, {2, {true, false, true}}};
    for (const Case& c : cases) {
        ResultList list;
        // The oldest row has the largest month and day, 12/31, so only a comparison that puts the
        // year first picks "c". Choice 1 spares "c", choice 2 spares "b".
        list.rows = {Row("a", 1, "2003/01/05 00:00:00"), Row("b", 1, "2003/03/01 00:00:00"),
                     Row("c", 1, "2002/12/31 00:00:00")};
        SmartMarkingSettings s = NoRules();
        s.byDate = c.byDate;
        RunSmartMarking(list, ListKind::Duplicates, s);
        EXPECT_EQ(Marks(list), c.expected) << c.byDate;
    }
}

TEST(RunSmartMarking, KeepNewestFilesWithEveryNameClearsTheLatestRowOfEachGroup)
{
    ResultList list;
    list.rows = {Row("a1", 1, "2003/01/05 10:00:00"), Row("b1", 2, "2010/06/01 00:00:00"),
                 Row("a2", 1, "2003/03/01 10:00:00"), Row("a3", 1, "2002/12/31 10:00:00"),
                 Row("c", 3, "2001/01/01 00:00:00"),  Row("b2", 2, "2010/05/01 00:00:00")};
    SmartMarkingSettings s = NoRules();
    // The pattern marks all six rows first. The keep rule can only clear, so without this step
    // there would be nothing for it to act on.
    s.patterns = QStringLiteral("*");
    s.keepAtLeastOne = true;
    s.keepDate = 1;
    int groups = 0;
    RunSmartMarking(list, ListKind::Duplicates, s, [&] { ++groups; });

    EXPECT_EQ(Names(list), (std::vector<QByteArray>{"a1", "a2", "a3", "b1", "b2", "c"}));
    // "c" is alone in its group: no rule of a group touches it, so the pattern's mark stays.
    EXPECT_EQ(Marks(list), (std::vector<bool>{true, false, true, false, true, true}));
    EXPECT_EQ(groups, 2);
}

TEST(RunSmartMarking, AfterGroupRunsForEveryGroupOfEveryRule)
{
    ResultList list;
    // Two groups of two rows and a single row. Dates and sizes are all equal, so a group is
    // reported even when its rows tie.
    list.rows = {Row("a", 1), Row("b", 1), Row("c", 2), Row("d", 2), Row("e", 3)};
    SmartMarkingSettings s = NoRules();
    s.keepAtLeastOne = true;
    s.keepDate = 2;
    s.byDate = 1;
    s.bySize = 2;
    int groups = 0;
    RunSmartMarking(list, ListKind::Duplicates, s, [&] { ++groups; });
    // Three rules are on, keep by date, by date and by size, and each passes over groups 1 and 2:
    // 3 times 2 is 6. The single row "e" adds nothing.
    EXPECT_EQ(groups, 6);
}

// ---- Name patterns --------------------------------------------------------------------------

TEST(MatchesMarkPattern, WholeNameMatchIgnoringCase)
{
    // The pattern must cover the name from end to end, so "a*b*c" fails on "aXXcYYb": nothing is
    // left for the final "c". Inside brackets "*" and "#" stand for themselves, a closing "-" is
    // literal and a leading "!" negates the set.
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*", "anything.txt", true},
        {"*.*", "a.b", true},
        {"*.*", "readme", false},
        {"*.*", ".profile", true},
        {"*.JPG", "Photo.jpg", true},
        {"photo.jpg", "PHOTO.JPG", true},
        {"a.c", "abc", false}, // the full stop is itself
        {"a*", "a", true},
        {"*a", "ba", true},
        {"*a", "ab", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXcYYb", false},
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"??.txt", "ab.txt", true},
        {"??.txt", "a.txt", false},
        {"img#", "img7", true},
        {"img#", "imgx", false},
        {"img##", "img7", false},
        {"[abc].txt", "b.txt", true},
        {"[abc].txt", "d.txt", false},
        {"[ABC].txt", "b.txt", true},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "ax", false},
        {"[a-cx-z]", "y", true},
        {"[a-]", "-", true},
        {"[*]", "*", true},
        {"[*]", "a", false},
        {"[#]", "#", true},
        {"[#]", "1", false},
        {"file[", "file[", false}, // an unclosed "[" matches nothing, not even itself
        {"[abc", "a", false},
        {"*[", "x", false},
        {"name", "names", false},
        {"names", "name", false},
        {"", "", true},
        // Backtracking over many "*" must not explode.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         false},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMarkPattern(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)),
                  c.matches)
            << '"' << c.pattern << "\" vs \"" << c.name << '"';
}

TEST(MatchesMarkPattern, OneCharacterIsOneCodePoint)
{
    // U+1F600 takes two UTF-16 units; "?" stands for the whole character.
    EXPECT_TRUE(MatchesMarkPattern(u"a?.txt", QString::fromUtf8("a\xf0\x9f\x98\x80.txt")));
    // The two bytes form one capital letter, which the lower-case letter in the brackets matches:
    // ignoring case applies inside a set as well.
    EXPECT_TRUE(MatchesMarkPattern(u"[\u00e9]", QString::fromUtf8("\xc3\x89"))); // "É"
}

// ---- The folder tree ------------------------------------------------------------------------

TEST(CollectFolders, EachFolderThenItsAncestorsInTheOrderFirstMet)
{
    ResultList list;
    list.rows = {Row("x", 1, "2024/01/01 00:00:00", 1, "/a/b/"),
                 Row("y", 1, "2024/01/01 00:00:00", 1, "/a/b/"),
                 Row("z", 2, "2024/01/01 00:00:00", 1, "/a/c/")};
    // The first row adds "/a/b/", "/a/" and "/". The second row's folder is known already, and the
    // third adds only "/a/c/" because its parent "/a/" is there.
    EXPECT_EQ(CollectFolders(list), (QList<QByteArray>{"/a/b/", "/a/", "/", "/a/c/"}));
    EXPECT_TRUE(CollectFolders(ResultList{}).isEmpty());
}

TEST(AddFolderTree, StopsAtTheFirstFolderAlreadyThere)
{
    // "/" is not added: the walk stops at "/a/", which is there already.
    QList<QByteArray> folders = {"/a/"};
    // Walks upward from the given folder, adding each one until it meets a known folder. Stopping
    // early relies on a known folder having its ancestors listed too, which holds for lists built
    // by this function but not for the hand-made one here.
    AddFolderTree("/a/b/c/", folders);
    EXPECT_EQ(folders, (QList<QByteArray>{"/a/", "/a/b/c/", "/a/b/"}));

    // Folders are compared exactly.
    AddFolderTree("/A/", folders);
    // "/A/" differs from "/a/" by case, so it is added and the walk goes on up to "/", which was
    // still absent.
    EXPECT_EQ(folders, (QList<QByteArray>{"/a/", "/a/b/c/", "/a/b/", "/A/", "/"}));

    QList<QByteArray> none;
    // Without a slash there is no folder to cut out, so the list stays empty.
    AddFolderTree("no-slash", none);
    EXPECT_TRUE(none.isEmpty());
}

// ---- Versions -------------------------------------------------------------------------------

TEST(FillVersions, FilesWithoutAVersionGetAnEmptyCellAndTheListItsFlag)
{
    FixtureTree tree;
    tree.write("a.txt", "plain text");
    // Starts with the two letters that open a Windows executable, but no valid header follows. The
    // reader must treat this as a file without a version.
    tree.write("sub/b.dll", "MZ but not really");
    ResultList list;
    // Row joins folder and name directly, so these rows point at the files just written. The third
    // one, "gone.exe", was not written and stands for a file that has vanished since the search.
    list.rows = {Row("a.txt", 1, "2024/01/01 00:00:00", 10, tree.root()),
                 Row("b.dll", 1, "2024/01/01 00:00:00", 17, tree.path("sub/")),
                 Row("gone.exe", 2, "2024/01/01 00:00:00", 0, tree.root())};
    // An old value must be replaced by the empty one, not left in place because the file yields
    // nothing.
    list.rows[0].setVersion("stale");
    std::vector<qint64> progress;
    FillVersions(list, [&](qint64 done) { progress.push_back(done); });

    for (const ResultRow& r : list.rows) {
        EXPECT_TRUE(r.hasVersion) << r.path.constData();
        EXPECT_TRUE(r.version().isEmpty()) << r.path.constData();
    }
    // Progress is the running count of finished rows, reported once per row, and the missing file
    // counts like the others.
    EXPECT_EQ(progress, (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(list.tag, kVersionFlag);
    EXPECT_TRUE(list.hasVersionFlag());
}

} // namespace
} // namespace dedupix
