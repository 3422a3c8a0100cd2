// Whole searches on small trees: what each search type lists, the order of phases and their
// texts, stopping, long runs of one size, and read failures.
#include "file_reader.h"
#include "fixture_tree.h"
#include "result_item.h"
#include "search_driver.h"
#include "search_phases.h"
#include "table_builder.h"

#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

struct RecordingEvents : SearchEvents {
    explicit RecordingEvents(SearchControl& c) : control(c) {}
    void statusText(const QString& text) override
    {
        statuses.push_back(text);
        if (stopAtStatus == text)
            control.StopSrch = true;
    }
    void pathRowStarted(int row) override
    {
        if (stopAtRow == row)
            control.StopSrch = true;
    }
    void rowAdded(int list, const ResultRow&) override
    {
        templates[list].insert(control.progressMsg());
    }
    void message(const SearchMessage& m) override { messages.push_back(m.text); }

    SearchControl& control;
    QStringList statuses;
    QStringList messages;
    std::map<int, std::set<QString>> templates;
    QString stopAtStatus;
    int stopAtRow = -1;
};

SearchCriteria criteriaFor(const QByteArray& folder, std::array<bool, 4> types,
                           const QByteArray& patterns = "*.*")
{
    SearchCriteria c;
    c.rows.push_back(PathRow::make(folder + patterns, true, "", "", ""));
    c.types = types;
    return c;
}

// The paths of a list relative to `root`, and for grouped lists the groups as sets.
QList<QByteArray> pathsOf(const ResultList& list, const QByteArray& root)
{
    QList<QByteArray> paths;
    for (const ResultRow& row : list.rows)
        paths.push_back(row.path().mid(root.size()));
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::set<std::set<QByteArray>> groupsOf(const ResultList& list, const QByteArray& root)
{
    std::map<QByteArray, std::set<QByteArray>> byNumber;
    for (const ResultRow& row : list.rows)
        byNumber[row.group].insert(row.path().mid(root.size()));
    std::set<std::set<QByteArray>> groups;
    for (auto& [number, members] : byNumber)
        groups.insert(members);
    return groups;
}

struct Sample {
    FixtureTree tree;
    Sample()
    {
        const QByteArray dup = patternBytes(10000, 1);
        tree.write("one/photo.jpg", dup);
        tree.write("two/copy of photo.jpg", dup);
        tree.write("three/photo-2.jpg", dup);
        tree.write("two/other.jpg", patternBytes(10000, 2)); // same size, other content
        tree.write("one/Notes.TXT", "first");
        tree.write("two/notes.txt", "second, longer");
        tree.write("one/empty", "");
        tree.write("two/empty too", "");
        const QByteArray big = patternBytes(120000, 3);
        tree.write("one/movie.part", big.left(60000));
        tree.write("two/movie.full", big);
    }
};

} // namespace

TEST(Search, EachTypeFillsItsList)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    const auto outcome =
        RunSearch(criteriaFor(s.tree.root(), {true, true, true, true}), lists, control, events);
    const QByteArray root = s.tree.root();

    EXPECT_EQ(outcome.filesSearched, 10);
    EXPECT_EQ(pathsOf(lists[ZeroSizeList], root),
              (QList<QByteArray>{"one/empty", "two/empty too"}));
    EXPECT_EQ(groupsOf(lists[DuplicatesList], root),
              (std::set<std::set<QByteArray>>{
                  {"one/photo.jpg", "three/photo-2.jpg", "two/copy of photo.jpg"}}));
    EXPECT_EQ(pathsOf(lists[SameNameList], root),
              (QList<QByteArray>{"one/Notes.TXT", "two/notes.txt"}));
    EXPECT_EQ(groupsOf(lists[PortionsList], root),
              (std::set<std::set<QByteArray>>{{"one/movie.part", "two/movie.full"}}));
    EXPECT_TRUE(lists[ReadErrorsList].rows.empty());

    // Cells: padded numbers, the group number is a table index, no version cell.
    const ResultRow& row = lists[DuplicatesList].rows.front();
    EXPECT_EQ(row.size, QByteArray("     10000"));
    EXPECT_EQ(row.group.size(), 10);
    EXPECT_GE(row.group.trimmed().toInt(), 0);
    EXPECT_LT(row.group.trimmed().toInt(), 10);
    EXPECT_FALSE(row.hasVersion);
    EXPECT_EQ(lists[ZeroSizeList].rows.front().group, QByteArray("        -1"));
    EXPECT_EQ(row.date.size(), 19);
}

TEST(Search, PhasesReportTheirTextsInOrder)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(s.tree.root(), {true, true, true, true}), lists, control, events);
    EXPECT_EQ(events.statuses,
              (QStringList{QStringLiteral("Start ..."), QStringLiteral("Loading files ..."),
                           QStringLiteral("Searching same file name  ..."),
                           QStringLiteral("Searching duplicated files ..."),
                           QStringLiteral("Searching file portions ..."),
                           QStringLiteral("Completed in 0 seconds, searching 10 files.")}));
    EXPECT_EQ(
        events.templates[DuplicatesList],
        (std::set<QString>{QStringLiteral(
            "Showing search result - duplicate files... processing [value] of 10 files...")}));
    EXPECT_EQ(events.templates[SameNameList],
              (std::set<QString>{
                  QStringLiteral("Search files with same name in [value] of 10 files...")}));
    EXPECT_EQ(events.templates[PortionsList],
              (std::set<QString>{QStringLiteral(
                  "Showing search result - file portions... [value] of 10 files...")}));
    EXPECT_FALSE(control.tmrProgressEnabled);
    EXPECT_FALSE(control.counter());
}

TEST(Search, OverlappingRowsAndPatternsCountEachFileOnce)
{
    FixtureTree tree;
    tree.write("a.txt", "1");
    tree.write("b.dat", "22");
    tree.write("c.log", "333");
    SearchCriteria c = criteriaFor(tree.root(), {false, true, false, false});
    c.rows.push_back(PathRow::make(tree.root() + "*.txt;  *.DAT", false, "", "", ""));
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    EXPECT_EQ(RunSearch(c, lists, control, events).filesSearched, 3);

    SearchCriteria onlyPatterns;
    onlyPatterns.rows.push_back(PathRow::make(tree.root() + "*.txt; *.dat", true, "", "", ""));
    EXPECT_EQ(RunSearch(onlyPatterns, lists, control, events).filesSearched, 2);
}

TEST(Search, EmptyFilesAreListedOnlyWhenAsked)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(s.tree.root(), {false, true, false, false}), lists, control, events);
    EXPECT_TRUE(lists[ZeroSizeList].rows.empty());
    EXPECT_EQ(lists[DuplicatesList].rows.size(), 3u); // the empty files are not duplicates
}

TEST(Search, StopDuringCollectionFindsNothing)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    events.stopAtRow = 0;
    ResultLists lists;
    const auto outcome =
        RunSearch(criteriaFor(s.tree.root(), {true, true, true, true}), lists, control, events);
    EXPECT_EQ(outcome.filesSearched, 0);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.completionText, QStringLiteral("Completed in 0 seconds, searching 0 files."));
    for (const ResultList& list : lists)
        EXPECT_TRUE(list.rows.empty());
}

TEST(Search, StopBeforeTheDuplicatesComparisonKeepsZeroSizeRows)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    events.stopAtStatus = QStringLiteral("Searching duplicated files ...");
    ResultLists lists;
    const auto outcome =
        RunSearch(criteriaFor(s.tree.root(), {true, true, true, false}), lists, control, events);
    EXPECT_EQ(outcome.filesSearched, 0);
    EXPECT_EQ(lists[ZeroSizeList].rows.size(), 2u);
    EXPECT_EQ(lists[SameNameList].rows.size(), 2u);
    EXPECT_TRUE(lists[DuplicatesList].rows.empty());
}

TEST(Search, StopDuringDuplicatesListsWhatWasFound)
{
    FixtureTree tree;
    for (int k = 0; k < 3; ++k) {
        tree.write("small" + QByteArray::number(k), "same small");
        tree.write("large" + QByteArray::number(k), "same but larger content");
    }
    SearchControl control;
    RecordingEvents events(control);
    // The first read of the comparisons asks to stop: that run is still compared, no later one.
    FileReader::setFaultForTests([&control](const QByteArray&, std::int64_t) {
        control.StopSrch = true;
        return false;
    });
    ResultLists lists;
    const auto outcome =
        RunSearch(criteriaFor(tree.root(), {false, true, false, false}), lists, control, events);
    FileReader::setFaultForTests({});
    EXPECT_EQ(outcome.filesSearched, 6);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(groupsOf(lists[DuplicatesList], tree.root()),
              (std::set<std::set<QByteArray>>{{"small0", "small1", "small2"}}));
}

TEST(Search, LongRunsOfOneSizeCompareTheirFirstAndLast251Files)
{
    FixtureTree tree;
    for (int k = 0; k < 600; ++k)
        tree.write(QByteArray::number(1000 + k), "identical");
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, true, false, false}), lists, control, events);
    std::map<QByteArray, int> sizes;
    for (const ResultRow& row : lists[DuplicatesList].rows)
        ++sizes[row.group];
    EXPECT_EQ(sizes, (std::map<QByteArray, int>{{"         0", 251}, {"       349", 251}}));

    FixtureTree shorter;
    for (int k = 0; k < 300; ++k)
        shorter.write(QByteArray::number(1000 + k), "identical");
    RunSearch(criteriaFor(shorter.root(), {false, true, false, false}), lists, control, events);
    sizes.clear();
    for (const ResultRow& row : lists[DuplicatesList].rows)
        ++sizes[row.group];
    // The second window (files 50 to 300) leaves files 50 to 251 in the first group.
    EXPECT_EQ(sizes, (std::map<QByteArray, int>{{"         0", 251}, {"       251", 49}}));
}

TEST(Search, PortionsOfLongRunsNeedAComparedBlock)
{
    // 251 files with one head, the smallest of 30,000 bytes: no block lies below the smallest
    // file, so nothing is compared and nothing may be grouped.
    FixtureTree tree;
    const QByteArray content = patternBytes(30300, 4);
    for (int k = 0; k < 251; ++k)
        tree.write("p" + QByteArray::number(k), content.left(30000 + k));
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, false, false, true}), lists, control, events);
    EXPECT_TRUE(lists[PortionsList].rows.empty());
}

TEST(Search, PairwisePortionsComparison)
{
    FixtureTree tree;
    const QByteArray big = patternBytes(120000, 5);
    const QByteArray x = tree.write("x", big.left(60000));
    const QByteArray y = tree.write("y", big);
    const QByteArray z = tree.write("z", big.left(50001));
    SearchCriteria criteria;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;

    FileTable table = MakeTable({x, y});
    SearchContext ctx{criteria, table, lists, control, events, 2};
    CompFileCnt2(ctx, 0, 1);
    EXPECT_EQ(Groups(table), (std::vector<std::int32_t>{0, 0}));

    FileTable uncompared = MakeTable({z, y}); // 50,001 bytes: no block to compare
    SearchContext ctx2{criteria, uncompared, lists, control, events, 2};
    CompFileCnt2(ctx2, 0, 1);
    EXPECT_EQ(Groups(uncompared), (std::vector<std::int32_t>{NoGroup, NoGroup}));

    FileReader::setFaultForTests([y](const QByteArray& p, std::int64_t) { return p == y; });
    FileTable failing = MakeTable({x, y});
    SearchContext ctx3{criteria, failing, lists, control, events, 2};
    CompFileCnt2(ctx3, 0, 1);
    FileReader::setFaultForTests({});
    EXPECT_EQ(Groups(failing), (std::vector<std::int32_t>{NoGroup, NoGroup}));
    ASSERT_EQ(events.messages.size(), 1);
    EXPECT_TRUE(events.messages[0].contains(QString::fromUtf8(y)));
}

TEST(Search, ReadErrorsAreListedOnce)
{
    FixtureTree tree;
    const QByteArray content = patternBytes(30000, 6);
    const QByteArray failing = tree.write("a/fails", content);
    tree.write("b/same", content);
    const QByteArray headless = tree.write("c/unique", patternBytes(40000, 7));
    // "fails" cannot be read at all; "unique" opens but its first bytes cannot be read.
    FileReader::setFaultForTests([&](const QByteArray& p, std::int64_t offset) {
        return p == failing || (p == headless && offset == 0);
    });
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, true, false, true}), lists, control, events);
    FileReader::setFaultForTests({});
    EXPECT_EQ(pathsOf(lists[ReadErrorsList], tree.root()),
              (QList<QByteArray>{"a/fails", "c/unique"}));
    EXPECT_EQ(lists[ReadErrorsList].rows[0].group, QByteArray("        -3"));
    EXPECT_TRUE(lists[DuplicatesList].rows.empty());
}

TEST(Search, BadRowsAreReportedAndSkipped)
{
    FixtureTree tree;
    tree.write("a", "1");
    SearchCriteria c;
    c.rows.push_back(PathRow::make(tree.root() + "*.*", true, "ten", "", ""));
    c.rows.push_back(PathRow::make(tree.root() + "*.*", true, "", "", "someday"));
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    EXPECT_EQ(RunSearch(c, lists, control, events).filesSearched, 0);
    EXPECT_EQ(events.messages.size(), 2);
}

TEST(Search, VersionsOptionFillsTheVersionCellAndFlag)
{
    Sample s;
    SearchCriteria c = criteriaFor(s.tree.root(), {false, true, false, false});
    c.options.showFileVersion = true;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(c, lists, control, events);
    ASSERT_FALSE(lists[DuplicatesList].rows.empty());
    EXPECT_TRUE(lists[DuplicatesList].hasVersionFlag());
    EXPECT_TRUE(lists[DuplicatesList].rows[0].hasVersion);
    EXPECT_TRUE(lists[DuplicatesList].rows[0].version.isEmpty());
    EXPECT_FALSE(lists[SameNameList].hasVersionFlag());
}

TEST(Search, RowsOfHugeFilesShowTheirWholeSize)
{
    FixtureTree tree;
    const QByteArray big = tree.write("big.img", "");
    ASSERT_EQ(::truncate(big.constData(), qint64(5) << 30), 0);
    FileTable table = MakeTable({big});
    const ResultRow row = MakeResultRow(table[0], false);
    EXPECT_EQ(row.size, QByteArray("5368709120"));
    EXPECT_EQ(PadNumber(123456789012), QByteArray("123456789012"));
}
