// SPDX-License-Identifier: MIT
// Whole searches on small trees: what each search type lists, the order of phases and their
// texts, stopping, long runs of one size, and read failures.
#include "elapsed_text.h"
#include "file_details.h"
#include "file_reader.h"
#include "file_stamp.h"
#include "fixture_tree.h"
#include "path_helpers.h"
#include "result_item.h"
#include "row_text.h"
#include "scoped_mount.h"
#include "search_phases.h"
#include "search_run.h"
#include "search_texts.h"
#include "table_builder.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Listens to one search, keeps what it reports, and can ask it to stop at a chosen status text or
// path row. It holds a reference to the control, so the control must be created first and outlive
// it; the tests declare the two in that order.
struct RecordingEvents : SearchRunEvents {
    explicit RecordingEvents(SearchControl& c) : control(c) {}
    void statusText(const QString& text) override
    {
        // The text is kept before the stop is requested, so the status that triggers a stop still
        // stands in the list, ahead of whatever the search reports while it winds down.
        statuses.push_back(text);
        if (stopAtStatus == text)
            control.requestStop();
    }
    void pathRowStarted(int row) override
    {
        // Rows are counted from 0, so the default of -1 matches no row and the search runs on.
        if (stopAtRow == row)
            control.requestStop();
    }
    void found(ListKind list, const FileRecord&) override
    {
        // The template has [value] where the running count stood. Since it goes into a set,
        // thousands of reports with one wording leave a single entry, and a wording that changes
        // midway shows up as a second one.
        templates[list].insert(ProgressTemplate(control.progress()));
    }
    // Each problem as it is met, and the words a front end shows for each row left out.
    void problem(const SearchProblem& problem) override
    {
        // Two kinds of problem arrive here. One concerns a path that could not be read: it belongs
        // to no row (-1) and carries an errno value. The other leaves out a whole path row: it
        // carries the row's number and no errno value.
        if (!problem.leavesOutRow()) {
            EXPECT_EQ(problem.row, -1);
            unreadables.emplace_back(problem.path, problem.error);
            return;
        }
        EXPECT_EQ(problem.error, 0);
        // Both lists grow together, so messages[i] is the wording of skipped[i].
        skipped.push_back(problem);
        messages.push_back(SkippedRowMessage(problem).text);
    }

    SearchControl& control;
    std::vector<std::pair<QByteArray, int>> unreadables;
    QStringList statuses;
    QStringList messages;
    std::vector<SearchProblem> skipped;
    // Kept per list because each search type words its progress differently; a test can then
    // expect exactly one template for the type it looks at.
    std::map<ListKind, std::set<QString>> templates;
    QString stopAtStatus;
    int stopAtRow = -1;
};

// Builds a search with a single path row. The patterns are appended to the folder as they are, so
// the folder must end in "/". The four flags in the braces of `types` stand, in order, for
// zero-size files, duplicates, same names and portions: {false, true, false, false} looks for
// duplicates alone.
SearchCriteria criteriaFor(const QByteArray& folder, SearchTypes types,
                           const QByteArray& patterns = "*.*")
{
    SearchCriteria c;
    c.rows.push_back(PathRow::ofFileSpec(folder + patterns));
    c.types = types;
    return c;
}

// The paths of a list relative to `root`, and for grouped lists the groups as sets.
QList<QByteArray> pathsOf(const ResultList& list, const QByteArray& root)
{
    // Cuts off as many bytes as the root has, without checking that the path begins with it. A
    // path spelled differently from the root therefore comes out visibly garbled and fails the
    // comparison.
    QList<QByteArray> paths;
    for (const ResultRow& row : list.rows)
        paths.push_back(row.path.mid(root.size()));
    // Sorted by bytes, so a test does not depend on the order of rows in the list.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Drops the group numbers and keeps who belongs with whom: rows a:4, b:4, c:7, d:7 become {{a, b},
// {c, d}}. As these are sets, a path listed twice in a group counts once, so a test that cares
// about repeated rows must check the number of rows as well.
std::set<std::set<QByteArray>> groupsOf(const ResultList& list, const QByteArray& root)
{
    std::map<qint32, std::set<QByteArray>> byNumber;
    for (const ResultRow& row : list.rows)
        byNumber[row.group].insert(row.path.mid(root.size()));
    std::set<std::set<QByteArray>> groups;
    for (auto& [number, members] : byNumber)
        groups.insert(members);
    return groups;
}

// Ten files that give every search type something to find and something to leave out. Tests rely
// on the count of ten, on two empty files and on one group of three duplicates, so a file added
// here changes their expectations.
struct Sample {
    FixtureTree tree;
    Sample()
    {
        // The second argument of patternBytes selects the content: the same number gives the same
        // bytes. At 10,000 bytes the photos are also too short to take part in the search for
        // portions, which starts at 20,480.
        const QByteArray dup = patternBytes(10000, 1);
        tree.write("one/photo.jpg", dup);
        tree.write("two/copy of photo.jpg", dup);
        tree.write("three/photo-2.jpg", dup);
        tree.write("two/other.jpg", patternBytes(10000, 2)); // same size, other content
        // The names differ in case alone and the contents in length, so this pair belongs in the
        // same-name list and in no other.
        tree.write("one/Notes.TXT", "first");
        tree.write("two/notes.txt", "second, longer");
        tree.write("one/empty", "");
        tree.write("two/empty too", "");
        // The first 60,000 bytes of a 120,000-byte file: a portion, but no duplicate, since the
        // sizes differ.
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
    EXPECT_EQ(pathsOf(lists[ListKind::ZeroSize], root),
              (QList<QByteArray>{"one/empty", "two/empty too"}));
    // two/other.jpg has the size of the three photos but must stay out: equal size alone makes no
    // group.
    EXPECT_EQ(groupsOf(lists[ListKind::Duplicates], root),
              (std::set<std::set<QByteArray>>{
                  {"one/photo.jpg", "three/photo-2.jpg", "two/copy of photo.jpg"}}));
    EXPECT_EQ(pathsOf(lists[ListKind::SameName], root),
              (QList<QByteArray>{"one/Notes.TXT", "two/notes.txt"}));
    EXPECT_EQ(groupsOf(lists[ListKind::Portions], root),
              (std::set<std::set<QByteArray>>{{"one/movie.part", "two/movie.full"}}));
    EXPECT_TRUE(lists[ListKind::ReadErrors].rows.empty());

    // Values: the group number is a table index, no version cell.
    const ResultRow& row = lists[ListKind::Duplicates].rows.front();
    // The three photos are the only duplicates, so whichever of them comes first has 10,000 bytes.
    EXPECT_EQ(row.size, 10000);
    // The table holds the ten files of the sample, so an index into it lies between 0 and 9. Which
    // one it is depends on the order of the table, which this test leaves open.
    EXPECT_GE(row.group, 0);
    EXPECT_LT(row.group, 10);
    EXPECT_FALSE(row.hasVersion);
    // Zero-size files form no groups, and -1 marks that.
    EXPECT_EQ(lists[ListKind::ZeroSize].rows.front().group, -1);
    EXPECT_NE(row.modified, kUnknownDate);
}

TEST(Search, PhasesReportTheirTextsInOrder)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(s.tree.root(), {true, true, true, true}), lists, control, events);
    // The completion text contains the time the search took, which differs from run to run; it is
    // replaced by "T" before the texts are compared.
    for (QString& status : events.statuses)
        status = WithoutElapsedTime(status);
    // Same names are searched before duplicates, although the flags name duplicates first. The
    // zero-size list has no status of its own. The stopping tests depend on this order.
    EXPECT_EQ(events.statuses,
              (QStringList{QStringLiteral("Start ..."), QStringLiteral("Loading files ..."),
                           QStringLiteral("Searching same file name  ..."),
                           QStringLiteral("Searching duplicated files ..."),
                           QStringLiteral("Searching file portions ..."),
                           QStringLiteral("Completed in T, searching 10 files.")}));
    EXPECT_EQ(
        events.templates[ListKind::Duplicates],
        (std::set<QString>{QStringLiteral(
            "Showing search result - duplicate files... processing [value] of 10 files...")}));
    EXPECT_EQ(events.templates[ListKind::SameName],
              (std::set<QString>{
                  QStringLiteral("Search files with same name in [value] of 10 files...")}));
    EXPECT_EQ(events.templates[ListKind::Portions],
              (std::set<QString>{QStringLiteral(
                  "Showing search result - file portions... [value] of 10 files...")}));
    // Once the search has returned, the control must show no progress and hold no counter, so
    // nothing is left of the last phase.
    EXPECT_FALSE(control.progressShown);
    EXPECT_FALSE(control.counter());
}

TEST(Search, OverlappingRowsAndPatternsCountEachFileOnce)
{
    FixtureTree tree;
    tree.write("a.txt", "1");
    tree.write("b.dat", "22");
    tree.write("c.log", "333");
    SearchCriteria c = criteriaFor(tree.root(), {false, true, false, false});
    // Every file this row can find is also found by the first one, so the total must stay at 3.
    // The pattern *.DAT has to match b.dat despite its case and the spaces after the semicolon.
    c.rows.push_back(PathRow::ofFileSpec(tree.root() + "*.txt;  *.DAT"));
    c.rows.back().subFolders = false;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    EXPECT_EQ(RunSearch(c, lists, control, events).filesSearched, 3);

    SearchCriteria onlyPatterns;
    onlyPatterns.rows.push_back(PathRow::ofFileSpec(tree.root() + "*.txt; *.dat"));
    // c.log matches neither pattern, hence 2. The run uses the same control and lists as the one
    // before, so a finished search must leave them fit for another.
    EXPECT_EQ(RunSearch(onlyPatterns, lists, control, events).filesSearched, 2);
}

TEST(Search, EmptyFilesAreListedOnlyWhenAsked)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    // With the zero-size type off, the two empty files have no list to go to. They are equal in
    // size and content, so they could pass for duplicates, and the row count below shows that they
    // do not.
    RunSearch(criteriaFor(s.tree.root(), {false, true, false, false}), lists, control, events);
    EXPECT_TRUE(lists[ListKind::ZeroSize].rows.empty());
    EXPECT_EQ(lists[ListKind::Duplicates].rows.size(), 3u); // the empty files are not duplicates
}

TEST(Search, StopDuringCollectionFindsNothing)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    // Row 0 is the only row, so the stop is requested as collection begins and no file is counted.
    events.stopAtRow = 0;
    ResultLists lists;
    const auto outcome =
        RunSearch(criteriaFor(s.tree.root(), {true, true, true, true}), lists, control, events);
    EXPECT_EQ(outcome.filesSearched, 0);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(WithoutElapsedTime(outcome.completionText),
              QStringLiteral("Stopped after T, searching 0 files; the lists are incomplete."));
    // Compared with the elapsed time still in it: the last status must be the very text the
    // outcome carries, not merely one of the same form.
    EXPECT_EQ(events.statuses.back(), outcome.completionText); // the status line says so too
    for (const ResultList& list : lists)
        EXPECT_TRUE(list.rows.empty());
}

TEST(Search, StopBeforeTheDuplicatesComparisonKeepsZeroSizeRows)
{
    Sample s;
    SearchControl control;
    RecordingEvents events(control);
    // Must equal the announced text to the last character, otherwise the search would run to its
    // end. By the time this phase is announced, the zero-size and same-name lists have been
    // filled.
    events.stopAtStatus = QStringLiteral("Searching duplicated files ...");
    ResultLists lists;
    const auto outcome =
        RunSearch(criteriaFor(s.tree.root(), {true, true, true, false}), lists, control, events);
    // The count is 0 although two lists have rows: it does not tell how many files were collected.
    // Stopped later, in the middle of the comparison, a search reports its files, as the next test
    // shows.
    EXPECT_EQ(outcome.filesSearched, 0);
    EXPECT_EQ(lists[ListKind::ZeroSize].rows.size(), 2u);
    EXPECT_EQ(lists[ListKind::SameName].rows.size(), 2u);
    EXPECT_TRUE(lists[ListKind::Duplicates].rows.empty());
}

TEST(Search, StopDuringDuplicatesListsWhatWasFound)
{
    FixtureTree tree;
    // Gives two runs of three files each, one of 10-byte and one of 23-byte files. The run of
    // small files is compared first, which is why its group is the one that survives the stop.
    for (int k = 0; k < 3; ++k) {
        tree.write("small" + QByteArray::number(k), "same small");
        tree.write("large" + QByteArray::number(k), "same but larger content");
    }
    SearchControl control;
    RecordingEvents events(control);
    // The comparison of the second run asks to stop as it opens its first file (each file was
    // opened once before, when the heads of all files were read): the first run stays listed;
    // the second, whose comparison was cut short, lists nothing.
    control.threads = 1;
    // A negative offset means that the file is being opened, other offsets that it is being read.
    // The test for it comes first in the condition, so reads do not raise the count, and "second
    // time" means the second opening.
    std::map<QByteArray, int> opened;
    control.seams.readFault = [&](const QByteArray& path, std::int64_t offset) {
        if (offset < 0 && ++opened[path] == 2 && path.contains("large"))
            control.requestStop();
        // No fault is wanted: the hook merely watches the files being opened, and false lets the
        // operation go ahead.
        return false;
    };
    ResultLists lists;
    const auto outcome =
        RunSearch(criteriaFor(tree.root(), {false, true, false, false}), lists, control, events);
    EXPECT_EQ(outcome.filesSearched, 6);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(WithoutElapsedTime(outcome.completionText),
              QStringLiteral("Stopped after T, searching 6 files; the lists are incomplete."));
    EXPECT_EQ(groupsOf(lists[ListKind::Duplicates], tree.root()),
              (std::set<std::set<QByteArray>>{{"small0", "small1", "small2"}}));
}

TEST(Search, LongRunsOfOneSizeAreComparedWhole)
{
    // 600 identical files among 300 others of the same size, spread through the run: one group
    // of 600 however long the run, numbered with the table index of its first file.
    FixtureTree tree;
    // For k = 1, 4, 7 and so on the content gets a number of its own from 101 up, which never
    // meets the shared 99. That makes 300 single files and 600 alike, with every single file lying
    // between two of the alike ones.
    for (int k = 0; k < 900; ++k) {
        const QByteArray content =
            k % 3 == 1 ? patternBytes(4096, 100 + unsigned(k)) : patternBytes(4096, 99);
        // Starting at 1000 gives each name four digits, so sorting by name keeps the files in the
        // order they were made and the mixture stays spread out.
        tree.write(QByteArray::number(1000 + k), content);
    }
    tree.write("small/a", "12345");
    tree.write("small/b", "12345");
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, true, false, false}), lists, control, events);
    // A group of 600 split into parts would show here as several sizes instead of one. The pair in
    // small/ shows that an ordinary group beside the long run is still found.
    std::multiset<std::size_t> sizes;
    for (const auto& group : groupsOf(lists[ListKind::Duplicates], tree.root()))
        sizes.insert(group.size());
    EXPECT_EQ(sizes, (std::multiset<std::size_t>{2, 600}));
    EXPECT_TRUE(lists[ListKind::ReadErrors].rows.empty());
}

// The last listing gives the table's records back as it lists them, a step of rows at a time:
// every row still carries its own file's path, size and stamp. With portions to search after
// it, the duplicates listing keeps the table, so the two lists must agree.
TEST(Search, TheLastListingGivesTheTableBackYetListsEveryFileAsItWas)
{
    // Pairs and files of sizes of their own in turn, so that memory given back lies both between
    // groups and ahead of the first; 5,200 rows, so that it is given back several times while the
    // list is made, not only ahead of its first row.
    FixtureTree tree;
    // Pair k has 20 + 2k bytes and its single neighbour 21 + 2k: 20, 20, 21, 22, 22, 23 and so on.
    // Each pair thus has a size of its own, with one unlisted file between it and the next pair.
    for (int k = 0; k < 2600; ++k) {
        const QByteArray content = patternBytes(20 + 2 * k, 1000 + unsigned(k));
        tree.write("a/" + QByteArray::number(k), content);
        tree.write("b/" + QByteArray::number(k), content);
        tree.write("u/" + QByteArray::number(k), patternBytes(21 + 2 * k, 7));
    }
    const QByteArray root = tree.root();
    std::map<bool, ResultList> duplicates;
    // The flag decides whether duplicates is the last listing. With false the table may be given
    // back while the rows are made; with true it is still needed for portions.
    for (const bool portionsAfter : {false, true}) {
        SCOPED_TRACE(portionsAfter ? "portions after" : "duplicates last");
        SearchControl control;
        RecordingEvents events(control);
        ResultLists lists;
        RunSearch(criteriaFor(root, {false, true, false, portionsAfter}, "*"), lists, control,
                  events);
        const ResultList& list = lists[ListKind::Duplicates];
        // An assertion that ends the test, as the checks below mean little if rows are missing.
        ASSERT_EQ(list.rows.size(), 5200u);
        for (const ResultRow& row : list.rows) {
            // The path is looked up on disk again and the row held against what is found there. A
            // row that took its path from another pair would have the wrong size; the two files of
            // one pair share their size, so the stamp is compared too.
            struct stat st {};
            ASSERT_EQ(::stat(row.path.constData(), &st), 0) << row.path.constData();
            EXPECT_EQ(row.size, st.st_size);
            EXPECT_EQ(row.stamp(), StampOf(st));
        }
        EXPECT_EQ(groupsOf(list, root).size(), 2600u);
        duplicates[portionsAfter] = list;
    }
    // Compares the rows one by one and in order, so both ways of listing must agree on the
    // sequence and on the group numbers, not just on the set of files.
    EXPECT_EQ(duplicates[false].rows, duplicates[true].rows);
}

// Large files whose heads are equal have their ends compared before they are read through: a
// pair differing in its last byte costs two heads and two tails, while files differing anywhere
// else, or alike, are still read through and grouped only when every byte is equal.
TEST(Search, LargeFilesDifferingAtTheEndAreToldApartByTheirTails)
{
    constexpr int kSize = 1 << 20;
    struct Case {
        const char* name;
        int differsAt; // -1: the same bytes
        bool grouped;
        bool readThrough;
    };
    // The two files always have the same size and the same beginning. Offsets 1,048,575 and
    // 1,048,476 lie within the last 4,096 bytes and are settled by the tails; offset 524,288 lies
    // in neither head nor tail.
    const Case cases[] = {
        {"the same bytes", -1, true, true},
        {"the last byte", kSize - 1, false, false},
        {"a byte 100 from the end", kSize - 100, false, false},
        {"a byte in the middle", kSize / 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        const QByteArray content = patternBytes(kSize, 7);
        QByteArray other = content;
        // XOR with a value other than zero changes any byte, so the files are sure to differ here
        // whatever the pattern holds.
        if (c.differsAt >= 0)
            other[c.differsAt] = char(other[c.differsAt] ^ 0x5a);
        tree.write("a.bin", content);
        tree.write("b.bin", other);
        SearchControl control;
        RecordingEvents events(control);
        ResultLists lists;
        // The counter is a running total that earlier searches have already raised, so the cost of
        // this one is the difference between two readings.
        const std::uint64_t before = FileReader::bytesReadSoFar();
        RunSearch(criteriaFor(tree.root(), {false, true, false, false}), lists, control, events);
        const std::uint64_t read = FileReader::bytesReadSoFar() - before;
        EXPECT_EQ(lists[ListKind::Duplicates].rows.size(), c.grouped ? 2u : 0u);
        // The lower bound is 1,048,576 bytes. The pair that differs in the middle reaches it with
        // half of each file, 2 x 524,288, if reading stops at the difference. The upper bound is
        // 16,384 bytes: two heads and two tails of 4,096 each.
        if (c.readThrough)
            EXPECT_GE(read, 2u * kSize / 2);
        else
            EXPECT_LE(read, 4u * 4096) << "bytes read";
    }
}

TEST(Search, PortionsAreWholeBeginningsOfLargerFiles)
{
    // Files from 20,480 bytes on are portions exactly when all of their bytes begin the larger
    // file; equal sizes never are.
    FixtureTree tree;
    const QByteArray big = patternBytes(300000, 4);
    tree.write("whole", big);
    tree.write("begins/30000", big.left(30000));
    // The smallest size that counts as a portion. Its counterpart "too small" is one byte shorter
    // and must be missing from the result, although its bytes begin the larger files just as well.
    tree.write("begins/20480", big.left(20480));
    tree.write("begins/150000", big.left(150000));
    tree.write("same size", big);
    // Agrees with the whole file for 120,000 bytes and then differs in one. It has the size of
    // begins/150000, so neither of the two can be a portion of the other.
    tree.write("differs/after 100000", [&] {
        QByteArray bytes = big.left(150000);
        bytes[120000] = 'x';
        return bytes;
    }());
    tree.write("differs/last byte", [&] {
        QByteArray bytes = big.left(60000);
        bytes[59999] = 'x';
        return bytes;
    }());
    tree.write("too small", big.left(20479));
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, false, false, true}), lists, control, events);
    // The group is joined through its small members. begins/20480 and begins/30000 end before
    // bytes 59,999 and 120,000, where the two "differs" files depart, so they begin those files as
    // well as the whole one and draw all of them into one group.
    EXPECT_EQ(groupsOf(lists[ListKind::Portions], tree.root()),
              (std::set<std::set<QByteArray>>{{"begins/20480", "begins/30000", "begins/150000",
                                               "whole", "same size", "differs/after 100000",
                                               "differs/last byte"}}));

    // Without the first file, the 150,000-byte file that differs after 100,000 bytes is no
    // portion of the whole one.
    ::unlink(tree.path("begins/20480").constData());
    ::unlink(tree.path("begins/30000").constData());
    // With the small links gone, neither "differs" file begins a larger file or is begun by a
    // smaller one, so both drop out. "same size" stays: it equals the whole file, and
    // begins/150000 is a portion of both.
    RunSearch(criteriaFor(tree.root(), {false, false, false, true}), lists, control, events);
    EXPECT_EQ(groupsOf(lists[ListKind::Portions], tree.root()),
              (std::set<std::set<QByteArray>>{{"begins/150000", "whole", "same size"}}));
}

TEST(Search, LongRunsOfOneHeadAreComparedForPortions)
{
    // 260 files with one head, each the beginning of the next larger one, except that every
    // tenth has another byte at 25,000: those begin one another only.
    FixtureTree tree;
    const QByteArray content = patternBytes(30300, 4);
    std::set<QByteArray> plain, changed;
    for (int k = 0; k < 260; ++k) {
        // Sizes run from 30,000 to 30,259, each occurring once, so any two files with the same
        // byte at 25,000 are in the relation of portion and whole.
        QByteArray bytes = content.left(30000 + k);
        const QByteArray name = "p" + QByteArray::number(k);
        // Holds for k = 5, 15, ... 255, which makes 26 changed files and leaves 234 plain ones.
        // The changed byte lies inside even the shortest file, so no file of one kind can begin a
        // file of the other.
        if (k % 10 == 5) {
            bytes[25000] = char(bytes[25000] ^ 1);
            changed.insert(name);
        } else {
            plain.insert(name);
        }
        tree.write(name, bytes);
    }
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, false, false, true}), lists, control, events);
    EXPECT_EQ(groupsOf(lists[ListKind::Portions], tree.root()),
              (std::set<std::set<QByteArray>>{plain, changed}));
}

TEST(Search, PortionsGoOnPastFilesThatCannotBeRead)
{
    FixtureTree tree;
    const QByteArray big = patternBytes(300000, 5);
    tree.write("a", big.left(100000));
    // write returns the full path, which is the form in which the read hook is given its paths.
    const QByteArray headless = tree.write("b", big.left(120000));
    const QByteArray failing = tree.write("c", big.left(200000));
    tree.write("d", big);
    // b's head cannot be read; c fails in the middle of its comparison.
    SearchControl control;
    // b can be opened but fails at its first read. c gives up its head and fails from byte 65,536
    // on, before the 100,000 bytes of "a" have been compared with it. So "a" is proved a portion
    // of d alone.
    control.seams.readFault = [&](const QByteArray& p, std::int64_t offset) {
        return (p == headless && offset == 0) || (p == failing && offset >= 65536);
    };
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, false, false, true}), lists, control, events);
    EXPECT_EQ(groupsOf(lists[ListKind::Portions], tree.root()),
              (std::set<std::set<QByteArray>>{{"a", "d"}}));
    EXPECT_EQ(pathsOf(lists[ListKind::ReadErrors], tree.root()), (QList<QByteArray>{"b", "c"}));
    // Read failures belong in their list; a message would mean that a whole path row had been left
    // out.
    EXPECT_TRUE(events.messages.isEmpty());
}

TEST(Search, FilesGoneSinceTheWalkAreListedWithTheZeroSizeFiles)
{
    FixtureTree tree;
    tree.write("a", "same content");
    const QByteArray gone = tree.write("b", "same content");
    tree.write("c", "same content");
    SearchControl control;
    // Offset -1 is the opening of the file, so b was found by the walk but disappears before its
    // content is compared. Returning false injects no error: the search has to cope with a file
    // that is really gone.
    control.seams.readFault = [&](const QByteArray& p, std::int64_t offset) {
        if (p == gone && offset == -1)
            ::unlink(gone.constData());
        return false;
    };
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {true, true, false, false}), lists, control, events);
    EXPECT_EQ(groupsOf(lists[ListKind::Duplicates], tree.root()),
              (std::set<std::set<QByteArray>>{{"a", "c"}}));
    // Must hold before rows[0] is touched, hence an assertion that ends the test.
    ASSERT_EQ(pathsOf(lists[ListKind::ZeroSize], tree.root()), (QList<QByteArray>{"b"}));
    // Size -1 tells a vanished file from an empty one, which would have 0 in the same list.
    EXPECT_EQ(lists[ListKind::ZeroSize].rows[0].size, -1);
    EXPECT_EQ(lists[ListKind::ZeroSize].rows[0].group, -1);
    EXPECT_TRUE(lists[ListKind::ReadErrors].rows.empty());
}

TEST(Search, ReadErrorsAreListedOnce)
{
    FixtureTree tree;
    const QByteArray content = patternBytes(30000, 6);
    const QByteArray failing = tree.write("a/fails", content);
    tree.write("b/same", content);
    const QByteArray headless = tree.write("c/unique", patternBytes(40000, 7));
    // "fails" cannot be read at all; "unique" opens but its first bytes cannot be read.
    SearchControl control;
    // The first condition ignores the offset, so a/fails is refused from its opening on. The
    // second lets c/unique be opened and refuses the read at 0.
    control.seams.readFault = [&](const QByteArray& p, std::int64_t offset) {
        return p == failing || (p == headless && offset == 0);
    };
    RecordingEvents events(control);
    ResultLists lists;
    // Duplicates and portions are both asked for, so two phases may run into the same unreadable
    // file; it must still get one row.
    RunSearch(criteriaFor(tree.root(), {false, true, false, true}), lists, control, events);
    EXPECT_EQ(pathsOf(lists[ListKind::ReadErrors], tree.root()),
              (QList<QByteArray>{"a/fails", "c/unique"}));
    // Read errors carry -3, unlike the -1 of zero-size files.
    EXPECT_EQ(lists[ListKind::ReadErrors].rows[0].group, -3);
    // b/same is readable, but its only possible partner is not, and a group of one is not listed.
    EXPECT_TRUE(lists[ListKind::Duplicates].rows.empty());
}

TEST(Search, EachRowsLimitsReachTheWalk)
{
    FixtureTree tree;
    tree.write("one", QByteArray(1024, 'a'));
    tree.write("three", QByteArray(3 * 1024, 'b'));
    tree.write("sub/three", QByteArray(3 * 1024, 'c'));
    const QDateTime since(QDate(2010, 1, 1), QTime(12, 0));
    // One second before the limit, while "three" lies exactly on it: together they show that the
    // limit includes its own second.
    tree.setModified("one", since.addSecs(-1));
    tree.setModified("three", since);
    tree.setModified("sub/three", since.addYears(5));
    // An empty optional means that this limit is not set. The sizes are exclusive here: a minimum
    // of 1,024 leaves out the file of exactly 1,024 bytes, and a maximum of 3,072 both files of
    // 3,072. Negative maxima differ: -1,024 counts as no limit, -2,048 as one that no file can
    // meet.
    struct Case {
        const char* what;
        bool subFolders;
        std::optional<qint64> minimumSize, maximumSize;
        std::optional<QDateTime> modifiedSince;
        qint64 found;
    } const cases[] = {
        {"no limits", true, {}, {}, {}, 3},
        {"no sub-folders", false, {}, {}, {}, 2},
        {"more than 1 KB", true, 1024, {}, {}, 2},
        {"less than 3 KB", true, {}, 3 * 1024, {}, 1},
        {"between 0 and 4 KB, this folder", false, 0, 4 * 1024, {}, 2},
        {"a maximum of -1 KB limits nothing", true, {}, -1024, {}, 3},
        {"a maximum of -2 KB takes nothing", true, {}, -2048, {}, 0},
        {"modified since, the second itself included", true, {}, {}, since, 2},
    };
    for (const Case& c : cases) {
        PathRow row = PathRow::ofFileSpec(tree.root() + "*");
        row.subFolders = c.subFolders;
        row.minimumSize = c.minimumSize;
        row.maximumSize = c.maximumSize;
        row.modifiedSince = c.modifiedSince;
        SearchCriteria criteria;
        criteria.rows = {row};
        // Control, events and lists are made anew for each case, so no message or row from one
        // case can reach the next.
        SearchControl control;
        RecordingEvents events(control);
        ResultLists lists;
        EXPECT_EQ(RunSearch(criteria, lists, control, events).filesSearched, c.found) << c.what;
        EXPECT_TRUE(events.messages.isEmpty()) << c.what;
    }
}

TEST(Search, ExclusionsByteLimitsAndOneFileSystemReachEveryWalk)
{
    FixtureTree tree;
    // Every file is filled with the same letter, so files of equal size are duplicates. Whatever
    // is missing from the groups was therefore kept out by a filter and not by its content.
    tree.write("a/keep.txt", QByteArray(100, 'k'));
    tree.write("a/skip.tmp", QByteArray(100, 'k'));
    tree.write("a/cache/c.txt", QByteArray(100, 'k'));
    tree.write("b/keep.txt", QByteArray(100, 'k'));
    tree.write("b/cache/c.txt", QByteArray(100, 'k'));
    tree.write("b/small.txt", QByteArray(99, 'k'));
    tree.write("b/large.txt", QByteArray(101, 'k'));
    // Runs one search with fresh state and returns its duplicate groups. It also checks that no
    // row was skipped and no path unreadable, so a file missing from the result cannot be
    // explained by a failure.
    auto search = [&tree](const SearchCriteria& criteria) {
        SearchControl control;
        RecordingEvents events(control);
        ResultLists lists;
        RunSearch(criteria, lists, control, events);
        EXPECT_TRUE(events.messages.isEmpty());
        EXPECT_TRUE(events.unreadables.empty());
        return groupsOf(lists[ListKind::Duplicates], tree.root());
    };
    SearchCriteria criteria;
    criteria.types = {false, true, false, false};
    // Two rows and two patterns: the exclusions hold in every walk.
    PathRow a = PathRow::ofFileSpec(tree.root() + "a/*.txt;*.tmp");
    PathRow b = PathRow::ofFileSpec(tree.root() + "b/*.*");
    // In contrast to rows without this flag, whose limits are exclusive. Under exclusive limits,
    // 100 to 100 would let nothing through, so b/keep.txt in the result shows that they are
    // inclusive.
    b.byteLimits = true; // exactly 100 bytes, both limits inclusive
    b.minimumSize = 100;
    b.maximumSize = 100;
    criteria.rows = {a, b};
    // "CACHE" has to match the folders named cache whatever the case, and it keeps out everything
    // below them.
    criteria.exclusions = {"CACHE", "*.tmp"};
    EXPECT_EQ(search(criteria), (std::set<std::set<QByteArray>>{{"a/keep.txt", "b/keep.txt"}}));

    // Another file system below a row's folder is searched unless told not to.
    tree.mkdir("b/mnt");
    // Declared after the tree and so destroyed before it: the mount's object is gone by the time
    // the tree's turn comes. The part that needs no mount has been checked already, so a skip
    // below loses only the rest.
    const ScopedMount tmpfs("tmpfs", tree.path("b/mnt"), "tmpfs", 0, "size=1m");
    if (!tmpfs.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << tmpfs.error();
    // Written after mounting, so the file lies on the tmpfs and not in the folder beneath it.
    tree.write("b/mnt/keep.txt", QByteArray(100, 'k'));
    EXPECT_EQ(search(criteria),
              (std::set<std::set<QByteArray>>{{"a/keep.txt", "b/keep.txt", "b/mnt/keep.txt"}}));
    criteria.options.oneFileSystem = true;
    EXPECT_EQ(search(criteria), (std::set<std::set<QByteArray>>{{"a/keep.txt", "b/keep.txt"}}));
}

// A row's stamp is what acting on it later checks the file against: each must name its own
// file, device and all, on whichever file system the walk met it, and in whatever order.
TEST(Search, EveryRowCarriesTheStampOfItsOwnFileOnEveryFileSystem)
{
    FixtureTree tree;
    const QByteArray same(100, 's');
    tree.write("a/one.txt", same);
    tree.write("m/two.txt", same);
    tree.write("z/three.txt", same);
    // Same size as the others but different content, so it is met by the walk and compared, yet
    // never listed.
    tree.write("z/alone.txt", QByteArray(100, 'o'));
    tree.mkdir("m/mnt");
    const ScopedMount tmpfs("tmpfs", tree.path("m/mnt"), "tmpfs", 0, "size=1m");
    // Without a mount the test goes on with one device; the skip comes at the end, after the
    // stamps of the three remaining files have been checked.
    if (tmpfs.mounted()) {
        tree.write("m/mnt/four.txt", same);
        tree.write("m/mnt/alone.txt", QByteArray(100, 'x'));
    }
    SearchControl control;
    control.threads = 1; // the walk meets the devices in turn: the tree's, the mount's, the tree's
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, true, false, false}), lists, control, events);
    const ResultList& duplicates = lists[ListKind::Duplicates];
    ASSERT_EQ(duplicates.rows.size(), tmpfs.mounted() ? 4u : 3u);
    std::set<std::uint64_t> devices;
    for (const ResultRow& row : duplicates.rows) {
        SCOPED_TRACE(row.path.constData());
        // Reads the stamp from disk again through the row's own path, so a row that carries the
        // device of the folder visited before would not match.
        const std::optional<FileStamp> now = ReadStamp(row.path);
        ASSERT_TRUE(now);
        EXPECT_EQ(row.stamp(), *now);
        devices.insert(now->device);
    }
    if (!tmpfs.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here, so one device only: " << tmpfs.error();
    EXPECT_EQ(devices.size(), 2u);
}

TEST(Search, FoldersAreCleanedAndTheProtectedFolderStaysOutUnderAnySpelling)
{
    FixtureTree tree;
    const QByteArray root = tree.root();
    tree.write("sys/lib/core.so", "same");
    tree.write("home/a.txt", "same");
    tree.write("home/b.txt", "same");
    // Three spellings of the root. For a root /t/ they are /t/home/../, /t//./ and /t/sys/../. The
    // last passes through the protected folder by name but does not lie in it, so the row must be
    // searched and not skipped.
    for (const QByteArray& folder :
         {root + "home/../", root.chopped(1) + "//./", root + "sys/../"}) {
        SCOPED_TRACE(folder.constData());
        SearchControl control;
        control.seams.protectedFolder = root + "sys"; // written without "/", like /usr
        RecordingEvents events(control);
        ResultLists lists;
        SearchCriteria c = criteriaFor(folder, {false, true, false, false});
        // Only the two files in home count; the one in sys is left out of the walk, not merely out
        // of the list.
        EXPECT_EQ(RunSearch(c, lists, control, events).filesSearched, 2);
        // pathsOf cuts the root off: an uncleaned folder would show in what is left.
        EXPECT_EQ(pathsOf(lists[ListKind::Duplicates], root),
                  (QList<QByteArray>{"home/a.txt", "home/b.txt"}));

        // The same search again without protection: the third file proves that the setting had
        // kept it out, and not the spelling of the folder.
        c.options.protectWindowsFolder = false;
        EXPECT_EQ(RunSearch(c, lists, control, events).filesSearched, 3);
    }
}

TEST(Search, FoldersTheWalkCannotReadAreReportedOnceWithTheirReason)
{
    const TreeWithLockedFolder fixture;
    const FixtureTree& tree = fixture.tree;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    // Two patterns and a second row: three walks meet the folder.
    SearchCriteria c = criteriaFor(tree.root(), {false, true, false, false}, "*.txt;*.TXT");
    c.rows.push_back(c.rows.front());
    {
        // The superuser can read a locked folder, so the search runs as another user. The inner
        // scope ends that right after the search, and the checks below run with the former rights
        // again.
        const AsUnprivilegedUser nobody;
        if (!nobody.failure().isEmpty())
            GTEST_SKIP() << nobody.failure().toStdString();
        RunSearch(c, lists, control, events);
    }
    // Three walks meet the folder, but it gets one row and, further down, one event.
    ASSERT_EQ(lists[ListKind::ReadErrors].rows.size(), 1u);
    const ResultRow& row = lists[ListKind::ReadErrors].rows.front();
    // A folder is listed with a "/" at its end, which tells it from a file.
    EXPECT_EQ(row.path, tree.path("locked/"));
    EXPECT_EQ(row.readErrorText(), QString::fromLocal8Bit(std::strerror(EACCES)));
    EXPECT_EQ(row.group, -3);
    EXPECT_EQ(events.unreadables,
              (std::vector<std::pair<QByteArray, int>>{{tree.path("locked/"), EACCES}}));
    EXPECT_TRUE(events.messages.isEmpty());
    // One unreadable folder does not end the walk: the duplicates beside it are still found.
    EXPECT_EQ(pathsOf(lists[ListKind::Duplicates], tree.root()),
              (QList<QByteArray>{"open/a.txt", "open/b.txt"}));
}

TEST(Search, RowsInTheProtectedFolderOrATrashAreSkippedWithTheReason)
{
    FixtureTree tree;
    tree.write("sys/lib/a.txt", "same");
    tree.write("sys/lib/b.txt", "same");
    tree.write(".Trash-1000/files/a.txt", "same");
    tree.write(".Trash-1000/files/b.txt", "same");
    // A link from outside into the protected folder. A row that names it must be judged by where
    // it leads, not by how it is written.
    ASSERT_EQ(::symlink(tree.path("sys/lib").constData(), tree.path("lib-link").constData()), 0);
    // %1 is filled with the folder ending in "/", although the seam below is given it without one.
    const QString protectedText =
        QStringLiteral(") lies in the protected system folder %1. To search it, uncheck Protect "
                       "Windows Folder. The row is skipped.")
            .arg(QString::fromUtf8(tree.path("sys/")));
    const QString trashText = QStringLiteral(") is a Trash folder or lies in one; Trash folders "
                                             "are never searched. The row is skipped.");
    // `protect` is the setting of the search. It decides the rows in sys and lib-link, while the
    // last Trash row is refused even with protection off. An empty message means that the row is
    // searched and its files are counted.
    struct Case {
        QByteArray folder;
        QString message; // after "Path row 1 (<folder>*.*"
        bool protect;
        int filesSearched;
    } cases[] = {
        {"sys/", protectedText, true, 0},      {"sys/lib/", protectedText, true, 0},
        {"lib-link/", protectedText, true, 0}, {"lib-link/", {}, false, 2},
        {".Trash-1000/", trashText, true, 0},  {".Trash-1000/files/", trashText, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folder.constData());
        SearchControl control;
        control.seams.protectedFolder = tree.path("sys");
        RecordingEvents events(control);
        ResultLists lists;
        SearchCriteria c = criteriaFor(tree.path(k.folder), {false, true, false, false});
        c.options.protectWindowsFolder = k.protect;
        // The Trash folder's name begins with a dot. With hidden files included, the zero count
        // cannot come from its being hidden.
        c.options.hiddenFiles = true;
        const SearchOutcome outcome = RunSearch(c, lists, control, events);
        EXPECT_EQ(outcome.filesSearched, k.filesSearched);
        // The outcome keeps what the events heard, for a window to tell after the search.
        ASSERT_EQ(outcome.skippedRows.size(), events.skipped.size());
        for (std::size_t i = 0; i < events.skipped.size(); ++i) {
            EXPECT_EQ(outcome.skippedRows[i].row, events.skipped[i].row);
            EXPECT_EQ(outcome.skippedRows[i].path, events.skipped[i].path);
            EXPECT_EQ(outcome.skippedRows[i].kind, events.skipped[i].kind);
        }
        if (k.message.isEmpty()) {
            EXPECT_TRUE(events.messages.isEmpty());
        } else {
            // The text counts rows from 1 for the reader, while the report checked below counts
            // from 0, so row 0 is "Path row 1".
            EXPECT_EQ(events.messages, QStringList{QStringLiteral("Path row 1 (") +
                                                   QString::fromUtf8(tree.path(k.folder)) +
                                                   QStringLiteral("*.*") + k.message});
            // The engine's own report: which row, as written, and why.
            ASSERT_EQ(events.skipped.size(), 1u);
            EXPECT_EQ(events.skipped[0].row, 0);
            EXPECT_EQ(events.skipped[0].path, tree.path(k.folder) + "*.*");
            EXPECT_EQ(events.skipped[0].kind, k.message == trashText
                                                  ? SearchProblem::Kind::RowInTrash
                                                  : SearchProblem::Kind::RowInProtectedFolder);
        }
    }
}

TEST(Search, FilesBelowPathsLongerThanPathMaxAreComparedAndDated)
{
    FixtureTree tree;
    // The path is longer than a system call accepts in one piece, so opening or stating these
    // files by their full path would fail with ENAMETOOLONG.
    const QByteArray deep = deepFolders();
    const QByteArray same = patternBytes(30000, 5);
    tree.write(deep + "a.bin", same);
    tree.write(deep + "b.bin", same);
    tree.write(deep + "c.bin", patternBytes(30000, 6)); // same size, other content
    // Guards the test itself: on a shorter path it would pass without having tried anything
    // special.
    ASSERT_GT(tree.path(deep).size(), PATH_MAX);
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(criteriaFor(tree.root(), {false, true, false, false}), lists, control, events);

    EXPECT_EQ(groupsOf(lists[ListKind::Duplicates], tree.root()),
              (std::set<std::set<QByteArray>>{{deep + "a.bin", deep + "b.bin"}}));
    EXPECT_TRUE(lists[ListKind::ReadErrors].rows.empty());
    for (const ResultRow& row : lists[ListKind::Duplicates].rows) {
        struct stat st {};
        // Plain lstat would refuse a path of this length, so the helper is needed to get a date to
        // compare with.
        ASSERT_TRUE(lstatAnyDepth(row.path, &st));
        EXPECT_EQ(row.modified, st.st_mtim.tv_sec);
    }
}

TEST(Search, VersionsOptionFillsTheVersionCellAndFlag)
{
    Sample s;
    SearchCriteria c = criteriaFor(s.tree.root(), {false, true, false, false});
    // The option adds a version cell to listed rows. The sample's photos have no version, so the
    // cell must be present and yet empty: hasVersion tells that it was asked for, not that
    // something was found.
    c.options.showFileVersion = true;
    SearchControl control;
    RecordingEvents events(control);
    ResultLists lists;
    RunSearch(c, lists, control, events);
    ASSERT_FALSE(lists[ListKind::Duplicates].rows.empty());
    EXPECT_TRUE(lists[ListKind::Duplicates].hasVersionFlag());
    EXPECT_TRUE(lists[ListKind::Duplicates].rows[0].hasVersion);
    EXPECT_TRUE(lists[ListKind::Duplicates].rows[0].version().isEmpty());
    // The same-name list was not asked for here, so it must not claim the column.
    EXPECT_FALSE(lists[ListKind::SameName].hasVersionFlag());
}

TEST(Search, RowsOfHugeFilesShowTheirWholeSize)
{
    FixtureTree tree;
    const QByteArray big = tree.write("big.img", "");
    // Extends the file without writing data, so it takes up hardly any space where sparse files
    // are supported. 5 << 30 is 5,368,709,120, more than 32 bits can hold; a size cut to 32 bits
    // anywhere on the way would come out as 1,073,741,824.
    ASSERT_EQ(::truncate(big.constData(), qint64(5) << 30), 0);
    // The table and row are built directly, without a search, so no attempt is made to read the 5
    // GB.
    FileTable table = MakeTable({big});
    const ResultRow row = MakeResultRow(table, table[0], false);
    EXPECT_EQ(row.size, qint64(5) << 30);
    EXPECT_EQ(CellText(row, Column::Size), QByteArray("5368709120"));
    // Numbers are padded on the left to ten characters: -1 gets eight spaces, and the size above
    // fits exactly. A longer number is kept whole and not cut to the width.
    EXPECT_EQ(PadNumber(123456789012), QByteArray("123456789012"));
    EXPECT_EQ(PadNumber(-1), QByteArray("        -1"));
}
