// SPDX-License-Identifier: MIT
#include "result_list_file.h"

#include "fixture_tree.h"
#include "local_time_zone.h"
#include "qt_printers.h"
#include "result_rows.h"
#include "row_text.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <tuple>
#include <vector>

namespace dedupix {

// Readable failure output for row comparisons.
void PrintTo(const ResultRow& row, std::ostream* out)
{
    *out << '{' << row.path.toStdString() << " | " << row.group << " | " << row.size << " | "
         << DateCellText(row.modified).toStdString() << " | "
         << (row.hasVersion ? "version " : "no version ") << row.version().toStdString()
         << (row.marked ? " | marked" : "") << '}';
}

namespace {

using test::FixtureTree;

// Lines of a small file, joined with CR LF by ExampleBytes(); "·" in the comments is a blank.
const std::vector<QByteArray> kExampleLines = {
    "1.2.0",
    "True",
    "True",
    "True",
    "False",
    " 0 ",
    " 0 ",
    " 1 ",
    " 2 ",
    "/home/u/*.*|-Yes|-|-|-",
    "/media/photos/*.jpg|-No|-10|-|-",
    " 4 ",
    " 0 ",
    "",
    " 2 ",
    "Ver",
    "a.dll|-/home/u/app/|-         0|-      2048|-2003/07/02 14:05:09|-5.01.2600.00|-"
    "0005000126000000|-False",
    "a.dll|-/media/old/|-         0|-      2048|-2002/01/15 09:00:00|-5.01.2600.00|-"
    "0005000126000000|-True",
    " 0 ",
    "",
    " 0 ",
    "",
};

// Puts the line end after the last line too, so a joined file ends in one. A test that needs an
// unterminated last line has to cut it off itself, and appending an empty line adds one more line
// end, which the loader counts as a further line.
QByteArray JoinLines(const std::vector<QByteArray>& lines, const QByteArray& lineEnd)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + lineEnd;
    return bytes;
}

// The saver's output is compared with these bytes, so the lines have to stay written out by hand:
// made with the saver, they would follow a change of the format instead of catching it. CR LF is
// the line end the saver writes; the loader takes a bare LF as well.
QByteArray ExampleBytes()
{
    return JoinLines(kExampleLines, "\r\n");
}

// The path is folder and name simply put together, so the folder has to end in "/". An empty date
// stands for 1899/12/30 00:00:00, the value that an empty date cell of a file is read as.
ResultRow Row(const QByteArray& name, const QByteArray& folder, qint64 group, qint64 size,
              const QByteArray& date, bool marked)
{
    ResultRow row = test::MakeRow(folder + name, group, size,
                                  date.isEmpty() ? "1899/12/30 00:00:00" : date.constData());
    row.marked = marked;
    return row;
}

// The key is made from the version when the list is written.
ResultRow VersionRow(ResultRow row, const QByteArray& version)
{
    // Set even for an empty version, so that a row with an empty version cell differs from one
    // that has no version at all. In the example the version 5.01.2600.00 gives the key cell
    // 0005000126000000: its four parts, each filled up to four digits.
    row.hasVersion = true;
    row.setVersion(version);
    return row;
}

// The session that ExampleBytes() holds.
SearchSession ExampleSession()
{
    SearchSession session;
    session.criteria.types = {true, true, true, false};
    session.criteria.options = {false, false, true, false};
    PathRow photos = PathRow::ofFileSpec("/media/photos/*.jpg");
    photos.subFolders = false;
    // The limit is held in bytes and written in KB: 10 * 1024 = 10240 bytes become the "10" of the
    // second path row. The limit that is not set there is an empty cell.
    photos.minimumSize = 10 * 1024;
    session.criteria.rows = {PathRow::ofFileSpec("/home/u/*.*"), photos};
    ResultList& versions = session.lists[ListKind::Duplicates];
    // The tag is the "Ver" line before the rows. It decides the shape of each row in that list: 8
    // fields with it, the version and its key among them, and 7 without it.
    versions.tag = kVersionFlag;
    versions.rows = {
        VersionRow(Row("a.dll", "/home/u/app/", 0, 2048, "2003/07/02 14:05:09", false),
                   "5.01.2600.00"),
        VersionRow(Row("a.dll", "/media/old/", 0, 2048, "2002/01/15 09:00:00", true),
                   "5.01.2600.00"),
    };
    return session;
}

// A file that can't be opened gives a marker text instead of empty bytes, so a comparison fails
// with a message that says why and a missing file is never taken for an empty one.
QByteArray ReadBytes(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read>");
}

// The session is kept beside the message because a failed load can still leave something in it:
// the tests check which parts were read before the failure.
struct Loaded {
    ResultFileMessage message;
    SearchSession session;
};

// Writes the bytes to a file of a fresh tree and loads that into a new session, so whatever the
// session holds afterwards beyond its defaults came from the bytes. Without a progress function an
// empty one is handed on.
Loaded LoadBytes(const QByteArray& bytes, const LoadProgressFn& progress = {})
{
    FixtureTree tree;
    Loaded loaded;
    loaded.message = LoadResultList(QFile::decodeName(tree.write("list.Dedupix", bytes)),
                                    loaded.session, progress);
    return loaded;
}

// Compares rows and tags list by list, so a failure names the list. Colours are left out on
// purpose: they are not part of the file, and the round-trip test checks them by itself.
void ExpectSameLists(const ResultLists& actual, const ResultLists& expected, const char* what)
{
    for (ListKind i : kAllLists) {
        EXPECT_EQ(actual[i].rows, expected[i].rows) << what << ", list " << ListNumber(i);
        EXPECT_EQ(actual[i].tag, expected[i].tag) << what << ", list " << ListNumber(i);
    }
}

// The fixed start of the loader's failure messages; the description begins with the error number.
// The blank before the line break belongs to the text, since the tests compare whole messages.
QString FailureText(const QString& description)
{
    return QStringLiteral("Loading result list failed. \r\nError : #") + description;
}

// ---- Writing --------------------------------------------------------------------------------

TEST(SaveResultList, WritesTheExactLines)
{
    // Saves the example with two additions that must leave no trace. The file announces 4 lists,
    // so the fifth, the read errors, has no place in it, and the bytes must equal the example as
    // if neither addition had been made.
    FixtureTree tree;
    SearchSession session = ExampleSession();
    // Neither the read-error list nor the version display option belongs in the file.
    session.lists[ListKind::ReadErrors].rows = {Row("x", "/unreadable/", 0, 0, "", false)};
    // This option only concerns the display. If it were written, the three option lines of the
    // example would no longer match.
    session.criteria.options.showFileVersion = true;

    const ResultFileMessage message =
        SaveResultList(QFile::decodeName(tree.path("out.Dedupix")), session);

    EXPECT_TRUE(message.ok);
    EXPECT_TRUE(message.text.isEmpty());
    EXPECT_EQ(ReadBytes(tree.path("out.Dedupix")), ExampleBytes());
}

TEST(SaveResultList, RoundTripKeepsEveryWrittenCell)
{
    // Uses values at the edges of what the cells can hold. The path row's limits, 2048 and -1024,
    // are multiples of 1024, so the KB cells hold them without loss, and the byte \xe9 alone is
    // not valid UTF-8, which shows that paths travel as bytes and not as decoded text.
    SearchSession session;
    session.criteria.types = {false, true, false, true};
    session.criteria.options = {true, true, false, false};
    session.criteria.rows = {PathRow::ofFileSpec("/home/u/*.*"),
                             PathRow{"/data/caf\xe9/",
                                     {"*.txt", "*.doc"},
                                     false,
                                     2048,
                                     -1024,
                                     QDateTime(QDate(2003, 7, 2), QTime(14, 5, 9))},
                             PathRow::ofFileSpec("/odd/")};
    session.lists[ListKind::ZeroSize].rows = {
        Row("empty", "/tmp/", 0, 0, "2020/01/01 00:00:00", true)};
    // The size 123456789012 does not fit in 32 bits (4294967296 is already too much), so it proves
    // that the size cell is wider than the group and count cells. The second row has an empty
    // version under the version tag, which must come back as a version and not as none.
    ResultList& duplicates = session.lists[ListKind::Duplicates];
    duplicates.tag = kVersionFlag;
    duplicates.rows = {
        VersionRow(Row("a.dll", "/x/", 1, 123456789012, "2003/07/02 14:05:09", false),
                   "5.01.2600.00"),
        VersionRow(Row("b.txt", "/y/", 1, 123456789012, "2003/07/02 14:05:09", true), ""),
    };
    session.lists[ListKind::SameName].rows = {
        Row("caf\xe9.txt", "/m\xff/", 2, 7, "1999/12/31 23:59:59", false),
        Row("a|b-c", "/p|/", 2, 9, "1999/12/31 23:59:59", true), // "|" and "-" alone are fine
    };
    // A stale tag on an empty list is kept as it is.
    session.lists[ListKind::Portions].tag = kVersionFlag;
    // Group colours are not written: the reader leaves them empty.
    SearchSession shown = session;
    // Only the copy that is saved gets colours; the loaded lists are compared with the session
    // that has none. Setting them on both would hide whether the saver leaves them out.
    shown.lists[ListKind::SameName].colours.names = {{"a|b-c", 3}};

    FixtureTree tree;
    const QString fileName = QFile::decodeName(tree.path("round.Dedupix"));
    ASSERT_TRUE(SaveResultList(fileName, shown).ok);
    SearchSession loaded;
    const ResultFileMessage message = LoadResultList(fileName, loaded);

    EXPECT_TRUE(message.ok) << message.text.toStdString();
    EXPECT_EQ(loaded.criteria, session.criteria);
    ExpectSameLists(loaded.lists, session.lists, "round trip");
    // Needs its own check, because the comparison of the lists above looks at rows and tags only.
    EXPECT_TRUE(loaded.lists[ListKind::SameName].colours.empty());
}

// Reference rows, exclusions and their options need the extended format, which this build reads
// back whole and which a build that knows only the older one refuses by its version line.
TEST(SaveResultList, ExtendedCriteriaAndReferenceRowsRoundTrip)
{
    // Starts from the example and adds things the older format has no place for: two options,
    // exclusions, a reference path row, limits in bytes and a reference result row. The lines are
    // checked first and the loaded session second, so an error made alike by saver and loader
    // would still show.
    SearchSession session = ExampleSession();
    session.criteria.options.oneFileSystem = true;
    session.criteria.options.onlyWithReference = true;
    session.criteria.exclusions = {"node_modules", "*/build/*", "caf\xe9"};
    session.criteria.rows[0].reference = true;
    // 1500 bytes is not a whole number of KB, so this row needs its limits written in bytes,
    // marked by the word "Bytes" as a sixth field. The maximum of 0 is written as "0" and so stays
    // apart from an unset limit, which is an empty cell.
    PathRow bytes = PathRow::ofFileSpec("/data/*.*");
    bytes.byteLimits = true;
    bytes.minimumSize = 1500;
    bytes.maximumSize = 0;
    session.criteria.rows.append(bytes);
    ResultList& duplicates = session.lists[ListKind::Duplicates];
    duplicates.rows[0].reference = true;

    FixtureTree tree;
    const QString fileName = QFile::decodeName(tree.path("extended.Dedupix"));
    ASSERT_TRUE(SaveResultList(fileName, session).ok);
    // Splitting at LF leaves the CR at the end of each line, which is why the expected texts below
    // end in "\r". The last line end also gives one empty element after the last line.
    const QList<QByteArray> lines = ReadBytes(tree.path("extended.Dedupix")).split('\n');
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines[0], "1.3.0\r");
    // The CR has to come off before comparing, or the two would differ by it alone, whatever the
    // version number.
    EXPECT_NE(lines[0].chopped(1), kResultListFormatVersion);
    const std::vector<QByteArray> criteria(lines.begin() + 8, lines.begin() + 17);
    EXPECT_EQ(criteria,
              (std::vector<QByteArray>{" 1 \r", " 1 \r", " 3 \r", "node_modules\r", "*/build/*\r",
                                       "caf\xe9\r", " 3 \r", "/home/u/*.*|-Yes|-|-|-|-Reference\r",
                                       "/media/photos/*.jpg|-No|-10|-|-|-\r"}));
    EXPECT_EQ(lines[17], "/data/*.*|-Yes|-1500|-0|-|-Bytes\r");
    // The first duplicate row stands at 16 in the example. Six lines are added before the path
    // rows (two options, the count and three exclusions) and one path row more, so it moves to 16
    // + 7 = 23. Its reference word is a further field at the end, after the mark.
    EXPECT_TRUE(lines[23].endsWith("|-Reference\r")) << lines[23].constData();

    SearchSession loaded;
    const ResultFileMessage message = LoadResultList(fileName, loaded);
    EXPECT_TRUE(message.ok) << message.text.toStdString();
    EXPECT_EQ(loaded.criteria, session.criteria);
    ExpectSameLists(loaded.lists, session.lists, "extended round trip");

    // Without any of them the file is the older format, line for line.
    SearchSession plain = ExampleSession();
    // Writes over the longer extended file under the same name, so the comparison also shows that
    // nothing of the earlier content stays behind the shorter one.
    ASSERT_TRUE(SaveResultList(fileName, plain).ok);
    EXPECT_EQ(ReadBytes(tree.path("extended.Dedupix")), ExampleBytes());
}

TEST(LoadResultList, ExtendedFormatRefusesAnUnknownRowKind)
{
    std::vector<QByteArray> lines = kExampleLines;
    lines[0] = "1.3.0";
    lines.insert(lines.begin() + 8, {" 0 ", " 0 ", " 0 "});
    lines[12] = "/home/u/*.*|-Yes|-|-|-|-Original";
    const Loaded loaded = LoadBytes(JoinLines(lines, "\r\n"));
    EXPECT_FALSE(loaded.message.ok);
    EXPECT_EQ(loaded.message.text,
              FailureText(QStringLiteral("1015 Line 13: Reference or Bytes was expected as the "
                                         "kind of a search path row, found \"Original\".")));
}

// A name that holds "|-" or a line break would be read back as other fields or lines. Such rows
// are dropped and named while the rest is saved, and the save still counts as successful; the
// caller learns of the loss only from the message and its two lists.
TEST(SaveResultList, LeavesOutRowsThatBreakTheLineFormatAndNamesThem)
{
    struct Case {
        const char* what;
        SearchSession session;
        QList<QByteArray> files;    // left out, in this order
        QList<QByteArray> pathRows; // left out
        QString named;              // a line of the message
    };
    // Puts each given row in front of the rows the example already has. If one slipped through, it
    // would change the count and shift the lines after it, so the comparison with the example
    // bytes would fail.
    auto withRows = [](std::initializer_list<std::pair<ListKind, ResultRow>> rows) {
        SearchSession session = ExampleSession();
        for (const auto& [list, row] : rows)
            session.lists[list].rows.insert(session.lists[list].rows.begin(), row);
        return session;
    };
    SearchSession badPathRow = ExampleSession();
    // A path row breaks the format in the same way as a result row but is reported in a list of
    // its own, so the callers can tell a lost search path from a lost result.
    badPathRow.criteria.rows.append(PathRow::ofFileSpec("/home/a|-b/*.*"));
    // Shared by several cases, so that the very same path can stand in two lists. It must then be
    // reported once, at the place where it is met first: the zero-size list comes before the
    // same-name list.
    const ResultRow separatorName = Row("bad|-name.txt", "/h/", 0, 0, "", false);
    const Case cases[] = {
        {"separator in a name",
         withRows({{ListKind::ZeroSize, separatorName}}),
         {"/h/bad|-name.txt"},
         {},
         QStringLiteral("/h/bad|-name.txt")},
        {"separator in a folder",
         withRows({{ListKind::SameName, Row("n", "/h|-x/", 0, 0, "", false)}}),
         {"/h|-x/n"},
         {},
         QStringLiteral("/h|-x/n")},
        {"line feed in a name",
         withRows({{ListKind::Portions, Row("line\nbreak", "/h/", 0, 0, "", false)}}),
         {"/h/line\nbreak"},
         {},
         QStringLiteral("/h/line\\nbreak")},
        {"carriage return in a folder",
         withRows({{ListKind::ZeroSize, Row("n", "/h\r/", 0, 0, "", false)}}),
         {"/h\r/n"},
         {},
         QStringLiteral("/h\\r/n")},
        {"line feed in a version cell",
         withRows(
             {{ListKind::Duplicates, VersionRow(Row("v.dll", "/h/", 0, 0, "", false), "1\n2")}}),
         {"/h/v.dll"},
         {},
         QStringLiteral("/h/v.dll")},
        {"one file in two lists is named once, every file is named",
         withRows({{ListKind::ZeroSize, separatorName},
                   {ListKind::SameName, separatorName},
                   {ListKind::SameName, Row("x\ny", "/h/", 0, 0, "", false)}}),
         {"/h/bad|-name.txt", "/h/x\ny"},
         {},
         QStringLiteral("/h/x\\ny")},
        {"separator in a path row",
         badPathRow,
         {},
         {"/home/a|-b/*.*"},
         QStringLiteral("/home/a|-b/*.*")},
    };
    for (const Case& c : cases) {
        FixtureTree tree;
        // The file exists beforehand, so the test also shows that leaving out rows does not keep
        // the old content in place.
        const QByteArray earlier = tree.write("out.Dedupix", "earlier content\r\n");

        const ResultFileMessage message = SaveResultList(QFile::decodeName(earlier), c.session);

        // The file is the example, as if the rows were never there.
        EXPECT_TRUE(message.ok) << c.what << ": " << message.text.toStdString();
        EXPECT_EQ(ReadBytes(earlier), ExampleBytes()) << c.what;
        EXPECT_EQ(message.leftOutFiles, c.files) << c.what;
        EXPECT_EQ(message.leftOutPathRows, c.pathRows) << c.what;
        EXPECT_EQ(message.caption, QStringLiteral("Dedupix")) << c.what;
        // Looks for a whole line of the text, not a part of one. That works only because control
        // characters are shown escaped: a name with a raw line feed would be split over two lines
        // and found in neither.
        EXPECT_TRUE(message.text.split(QLatin1Char('\n')).contains(c.named))
            << c.what << ": " << message.text.toStdString();
    }
}

TEST(SaveResultList, VersionCellsOfAListWithoutTheFlagAreNotChecked)
{
    // They are not written, so they cannot break the file.
    SearchSession session;
    // The list has no version tag, so its rows are written without the version cell, and the "|-"
    // in "1|-2" never reaches the file. Checking the cell regardless would drop a row that can be
    // saved whole.
    session.lists[ListKind::ZeroSize].rows = {VersionRow(Row("a", "/h/", 0, 0, "", false), "1|-2")};
    FixtureTree tree;
    EXPECT_TRUE(SaveResultList(QFile::decodeName(tree.path("out.Dedupix")), session).ok);
}

// The expected reason is taken from strerror when the test runs and not written out, so the check
// does not depend on the system's language. The saver must not make the missing folder either,
// which the last line shows by the absence of the file.
TEST(SaveResultList, FolderThatDoesNotExistFailsWithTheSystemText)
{
    FixtureTree tree;
    const QString fileName = QFile::decodeName(tree.path("missing/out.Dedupix"));

    const ResultFileMessage message = SaveResultList(fileName, ExampleSession());

    EXPECT_FALSE(message.ok);
    EXPECT_EQ(message.caption, QStringLiteral("Dedupix"));
    EXPECT_TRUE(message.text.contains(fileName)) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(QString::fromLocal8Bit(std::strerror(ENOENT))))
        << message.text.toStdString();
    EXPECT_FALSE(QFile::exists(fileName));
}

// ---- Reading --------------------------------------------------------------------------------

TEST(LoadResultList, ReadsTheExampleWithEitherLineEnd)
{
    // Two announced lists, the file ending right after the last row without its line end.
    std::vector<QByteArray> twoLists(kExampleLines.begin(), kExampleLines.begin() + 18);
    // The 18 lines end with the second duplicate row. Announcing 2 lists in place of 4 makes this
    // a complete file, and since the lists not announced are empty in the example too, the same
    // session is expected.
    twoLists[11] = " 2 ";
    QByteArray unterminated = JoinLines(twoLists, "\r\n");
    // Takes off the final CR LF, two bytes. The loader has to take the end of the file as the end
    // of that row.
    unterminated.chop(2);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"CR LF", ExampleBytes()},
        {"LF", JoinLines(kExampleLines, "\n")},
        {"last line without line end", unterminated},
    };
    for (const Case& c : cases) {
        const Loaded loaded = LoadBytes(c.bytes);
        EXPECT_TRUE(loaded.message.ok) << c.what << ": " << loaded.message.text.toStdString();
        EXPECT_EQ(loaded.session.criteria, ExampleSession().criteria) << c.what;
        ExpectSameLists(loaded.session.lists, ExampleSession().lists, c.what);
    }
}

// The example's criteria and one list of the rows given (without versions).
QByteArray FileWithRows(const std::vector<QByteArray>& rows)
{
    // The first 14 lines reach up to the empty tag of the zero-size list, so the given rows become
    // the second list, the duplicates. The count is made from the rows, as too high or too low a
    // number would make the loader fail.
    std::vector<QByteArray> lines(kExampleLines.begin(), kExampleLines.begin() + 14);
    lines.push_back(' ' + QByteArray::number(qsizetype(rows.size())) + ' ');
    // The empty tag means no versions: rows given here need 7 fields, such as
    // "a|-/f/|-1|-2|-2023/07/01 12:00:00|-|-False", with the key cell left empty.
    lines.push_back("");
    lines.insert(lines.end(), rows.begin(), rows.end());
    for (const char* line : {" 0 ", "", " 0 ", ""})
        lines.push_back(line);
    return JoinLines(lines, "\r\n");
}

// The loader's dates must equal what ParseDateCell gives for the same text, also where local time
// jumps. In this zone 02:30 on 2023/03/26 does not exist and 02:30 on 2023/10/29 comes twice, so a
// shortcut that adds the time of day to a known midnight would be an hour off after the change.
TEST(LoadResultList, DatesAreEachCellsLocalTimeAcrossClockChanges)
{
    // Cells on the days the clocks change, the skipped and the repeated hour among them, each
    // read twice: once when its day is new, once when it is known.
    const test::LocalTimeZone berlin("Europe/Berlin");
    // The dates are not in order: one day is left and another read in between, so a day remembered
    // from an earlier row can't be used for a different one unnoticed.
    const std::vector<QByteArray> dates{
        "2023/03/26 01:59:59", "2023/03/26 02:30:00", "2023/03/26 03:00:00",
        "2023/03/25 23:59:59", "2023/10/29 02:30:00", "2023/10/29 01:59:59",
        "2023/10/29 03:00:00", "2023/07/01 12:00:00", "1899/12/30 00:00:00"};
    std::vector<QByteArray> rows;
    for (int pass = 0; pass < 2; ++pass)
        for (const QByteArray& date : dates)
            rows.push_back("a|-/f/|-1|-2|-" + date + "|-|-False");
    const Loaded loaded = LoadBytes(FileWithRows(rows));
    ASSERT_TRUE(loaded.message.ok) << loaded.message.text.toStdString();
    const std::vector<ResultRow>& read = loaded.session.lists[ListKind::Duplicates].rows;
    // Has to stop the test on failure: the loop below relates row i to date i modulo 9, so with
    // the two passes row 9 is compared with date 0 again.
    ASSERT_EQ(read.size(), rows.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].modified, ParseDateCell(dates[i % dates.size()])) << i;
}

TEST(LoadResultList, ReadsLinesLongerThanItsLineBuffer)
{
    // The folder alone has 9002 bytes with its slashes, and the name adds 204. The short row after
    // it matters as much: it shows that reading goes on at the right byte once the long line is
    // done.
    const QByteArray folder = '/' + QByteArray(9000, 'f') + '/';
    const QByteArray name = QByteArray(200, 'n') + ".txt";
    const Loaded loaded =
        LoadBytes(FileWithRows({name + "|-" + folder + "|-7|-8|-2023/07/01 12:00:00|-|-True",
                                "b|-/f/|-7|-9|-2023/07/01 12:00:00|-|-False"}));
    ASSERT_TRUE(loaded.message.ok) << loaded.message.text.toStdString();
    const std::vector<ResultRow>& read = loaded.session.lists[ListKind::Duplicates].rows;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].path, folder + name);
    EXPECT_TRUE(read[0].marked);
    EXPECT_EQ(read[1].path, QByteArray("/f/b"));
    EXPECT_EQ(read[1].size, 9);
}

TEST(LoadResultList, FlagsAndOptionsAcceptWordsInAnyCaseAndNumbers)
{
    // The words are taken in any letter case, and a number counts as true unless it is 0, so "-2"
    // is true and "0" is false. Blanks around the option numbers may be missing, as in "-1" and
    // "0", though the saver writes them.
    std::vector<QByteArray> lines = kExampleLines;
    std::tie(lines[1], lines[2], lines[3], lines[4]) =
        std::tuple<QByteArray, QByteArray, QByteArray, QByteArray>{"false", "TRUE", "0", "-2"};
    std::tie(lines[5], lines[6], lines[7]) =
        std::tuple<QByteArray, QByteArray, QByteArray>{" 7 ", "-1", "0"};
    // The mark of a result row follows the same rule as the search types, so "1" marks the row
    // that the example leaves unmarked.
    lines[16].replace("|-False", "|-1");

    const Loaded loaded = LoadBytes(JoinLines(lines, "\r\n"));

    ASSERT_TRUE(loaded.message.ok) << loaded.message.text.toStdString();
    const SearchTypes types{false, true, false, true};
    EXPECT_EQ(loaded.session.criteria.types, types);
    EXPECT_EQ(loaded.session.criteria.options, (SearchOptions{true, true, false, false}));
    EXPECT_TRUE(loaded.session.lists[ListKind::Duplicates].rows[0].marked);
}

// The version is compared exactly, so even a blank after a known number is refused. The message
// has its own text and caption, without an error number, and the criteria stay at their defaults:
// nothing after the first line may be taken from a format that is not known.
TEST(LoadResultList, UnsupportedVersionStopsBeforeTheCriteria)
{
    for (const QByteArray& firstLine : {QByteArray("1.1.0"), QByteArray("1.2.0 ")}) {
        std::vector<QByteArray> lines = kExampleLines;
        lines[0] = firstLine;
        lines[1] = "False";

        const Loaded loaded = LoadBytes(JoinLines(lines, "\r\n"));

        EXPECT_FALSE(loaded.message.ok);
        EXPECT_EQ(loaded.message.text,
                  QStringLiteral("File version ") + QString::fromLatin1(firstLine) +
                      QStringLiteral(" not supported. Result list can't be read."));
        EXPECT_EQ(loaded.message.caption, QStringLiteral("Incorrect version"));
        EXPECT_EQ(loaded.session.criteria, SearchCriteria{});
    }
}

TEST(LoadResultList, FileEndingAfterThePathRowsKeepsWhatWasRead)
{
    const std::vector<QByteArray> lines(kExampleLines.begin(), kExampleLines.begin() + 11);

    const Loaded loaded = LoadBytes(JoinLines(lines, "\r\n"));

    EXPECT_FALSE(loaded.message.ok);
    EXPECT_EQ(loaded.message.caption, QStringLiteral("Failed"));
    EXPECT_EQ(loaded.message.text,
              FailureText(QStringLiteral(
                  "1001 Line 12: the file ends here, but more lines were expected.")));
    EXPECT_EQ(loaded.session.criteria, ExampleSession().criteria);
}

TEST(LoadResultList, MalformedLinesFailNamingTheLine)
{
    struct Case {
        const char* what;
        int line;         // 0-based index into kExampleLines
        QByteArray text;  // replaces that line
        QString expected; // the message after "Error : #"
    };
    // The "-" before a cell belongs to the separator, so "|-2147483648" is the positive number
    // 2147483648, one more than a signed 32-bit number holds. The group and count 4294967296 are 2
    // to the power of 32 and would become 0 if they were cut to 32 bits. The result rows here need
    // 8 fields because their list has the version tag; the one with 6 is refused before its cells
    // are read.
    const Case cases[] = {
        {"count not a number", 8, " two ",
         QStringLiteral("1002 Line 9: a whole number was expected, found \" two \".")},
        {"count beyond 32 bits", 14, " 4294967296 ",
         QStringLiteral("1002 Line 15: a whole number was expected, found \" 4294967296 \".")},
        {"option not a number", 6, "yes",
         QStringLiteral("1002 Line 7: a whole number was expected, found \"yes\".")},
        {"search type not a flag", 3, "Maybe",
         QStringLiteral("1003 Line 4: True or False was expected, found \"Maybe\".")},
        {"empty flag", 1, "",
         QStringLiteral("1003 Line 2: True or False was expected, found \"\".")},
        {"row mark not a flag", 17, "a.dll|-/m/|-0|-1|-2003/07/02 14:05:09|-v|-k|-Ja",
         QStringLiteral("1003 Line 18: True or False was expected, found \"Ja\".")},
        {"group not a number", 17, "a.dll|-/m/|-one|-1|-2003/07/02 14:05:09|-v|-k|-True",
         QStringLiteral("1002 Line 18: a whole number was expected, found \"one\".")},
        {"group beyond 32 bits", 17, "a.dll|-/m/|-4294967296|-1|-2003/07/02 14:05:09|-v|-k|-True",
         QStringLiteral("1002 Line 18: a group number was expected, found \"4294967296\".")},
        {"size not a number", 17, "a.dll|-/m/|-0|-12 KB|-2003/07/02 14:05:09|-v|-k|-True",
         QStringLiteral("1002 Line 18: a whole number was expected, found \"12 KB\".")},
        {"date not a date", 17, "a.dll|-/m/|-0|-1|-2003-07-02|-v|-k|-True",
         QStringLiteral("1010 Line 18: a date \"yyyy/MM/dd HH:mm:ss\" was expected, found "
                        "\"2003-07-02\".")},
        {"date out of range", 17, "a.dll|-/m/|-0|-1|-2003/13/02 14:05:09|-v|-k|-True",
         QStringLiteral("1010 Line 18: a date \"yyyy/MM/dd HH:mm:ss\" was expected, found "
                        "\"2003/13/02 14:05:09\".")},
        {"row with too few fields", 17, "a.dll|-/m/|-0|-1|-d|-True",
         QStringLiteral("1004 Line 18: a result row of 8 fields separated by \"|-\" was "
                        "expected, found 6.")},
        {"search path size not a number", 9, "/home/u/*.*|-Yes|-ten|-|-",
         QStringLiteral("1013 Line 10: a size in KB was expected in a search path row, found "
                        "\"ten\".")},
        {"search path size beyond 32 bits", 9, "/home/u/*.*|-Yes|-|-2147483648|-",
         QStringLiteral("1013 Line 10: a size in KB was expected in a search path row, found "
                        "\"2147483648\".")},
        {"search path date in another form", 9, "/home/u/*.*|-Yes|-|-|-2 Jul 2003",
         QStringLiteral("1014 Line 10: a date \"yyyy-MM-dd\" or \"yyyy-MM-dd HH:mm:ss\" was "
                        "expected in a search path row, found \"2 Jul 2003\".")},
        {"search path date past the month's end", 9, "/home/u/*.*|-Yes|-|-|-2003-02-30",
         QStringLiteral("1014 Line 10: a date \"yyyy-MM-dd\" or \"yyyy-MM-dd HH:mm:ss\" was "
                        "expected in a search path row, found \"2003-02-30\".")},
        {"more lists than exist", 11, " 6 ",
         QStringLiteral("1005 Line 12: 6 result lists are announced, but only 5 exist.")},
    };
    for (const Case& c : cases) {
        std::vector<QByteArray> lines = kExampleLines;
        lines[c.line] = c.text;

        const Loaded loaded = LoadBytes(JoinLines(lines, "\r\n"));

        EXPECT_FALSE(loaded.message.ok) << c.what;
        EXPECT_EQ(loaded.message.caption, QStringLiteral("Failed")) << c.what;
        EXPECT_EQ(loaded.message.text, FailureText(c.expected)) << c.what;
    }
}

// Covers files that could be read with some leniency but that the saver can't have made. Reading
// them leniently would give rows that stand for something else, so the load fails and names the
// line.
TEST(LoadResultList, RefusesWhatTheSaverNeverWrites)
{
    constexpr int kAppended = -1;
    struct Case {
        const char* what;
        int line;         // 0-based index into kExampleLines, or kAppended after the last
        QByteArray text;  // replaces that line
        QString expected; // the message after "Error : #"
    };
    const QByteArray row = "a.dll|-/m/|-0|-1|-2003/07/02 14:05:09|-v|-k|-True";
    const Case cases[] = {
        {"lone CR in a name", 16, "a\rb|-/m/|-0|-1|-2003/07/02 14:05:09|-v|-k|-True",
         QStringLiteral("1011 Line 17: a carriage return stands inside the line "
                        "\"a\\x0db|-/m/|-0|-1|-2003/07/02 14:05:09|-v|-k|-True\".")},
        {"lone CR in a folder", 17, "a|-/m\r/|-0|-1|-2003/07/02 14:05:09|-v|-k|-True",
         QStringLiteral("1011 Line 18: a carriage return stands inside the line "
                        "\"a|-/m\\x0d/|-0|-1|-2003/07/02 14:05:09|-v|-k|-True\".")},
        {"lone CR in a list flag", 15, "Ver\rx",
         QStringLiteral("1011 Line 16: a carriage return stands inside the line \"Ver\\x0dx\".")},
        {"lone CR in a search path", 9, "/home/u/*.*\r|-Yes|-|-|-",
         QStringLiteral("1011 Line 10: a carriage return stands inside the line "
                        "\"/home/u/*.*\\x0d|-Yes|-|-|-\".")},
        {"CR in a flag", 1, "True\rx",
         QStringLiteral("1003 Line 2: True or False was expected, found \"True\\x0dx\".")},
        {"\"|-\" inside a name", 16, "a|-b|-/m/|-0|-1|-2003/07/02 14:05:09|-v|-k|-True",
         QStringLiteral("1004 Line 17: a result row of 8 fields separated by \"|-\" was "
                        "expected, found 9.")},
        {"\"|-\" inside a search path", 9, "/home/u/|-x/*.*|-Yes|-|-|-",
         QStringLiteral("1004 Line 10: a search path row of at most 5 fields separated by "
                        "\"|-\" was expected, found 6.")},
        {"tab in a date cell", 17, "a|-/m/|-0|-1|-2003/07/02\t14:05:09|-v|-k|-True",
         QStringLiteral("1010 Line 18: a date \"yyyy/MM/dd HH:mm:ss\" was expected, found "
                        "\"2003/07/02\\t14:05:09\".")},
        {"day past the month's end", 17, "a|-/m/|-0|-1|-2003/04/31 14:05:09|-v|-k|-True",
         QStringLiteral("1010 Line 18: a date \"yyyy/MM/dd HH:mm:ss\" was expected, found "
                        "\"2003/04/31 14:05:09\".")},
        {"plus sign in a number cell", 17, "a|-/m/|-+1|-1|-2003/07/02 14:05:09|-v|-k|-True",
         QStringLiteral("1002 Line 18: a whole number was expected, found \"+1\".")},
        {"tab in a count", 14, " 2\t",
         QStringLiteral("1002 Line 15: a whole number was expected, found \" 2\\t\".")},
        {"negative row count", 14, " -1 ",
         QStringLiteral("1002 Line 15: a count of 0 or more was expected, found \" -1 \".")},
        {"negative path count", 8, "-2",
         QStringLiteral("1002 Line 9: a count of 0 or more was expected, found \"-2\".")},
        {"negative list count", 11, "-1",
         QStringLiteral("1002 Line 12: a count of 0 or more was expected, found \"-1\".")},
        {"a count larger than its rows", 12, " 1 ",
         QStringLiteral("1004 Line 15: a result row of 7 fields separated by \"|-\" was "
                        "expected, found 1.")},
        {"a row after the last list", kAppended, row,
         QStringLiteral("1012 Line 23: the file goes on after its last list.")},
        {"an empty line after the last list", kAppended, "",
         QStringLiteral("1012 Line 23: the file goes on after its last list.")},
    };
    for (const Case& c : cases) {
        std::vector<QByteArray> lines = kExampleLines;
        if (c.line == kAppended)
            lines.push_back(c.text);
        else
            lines[std::size_t(c.line)] = c.text;

        const Loaded loaded = LoadBytes(JoinLines(lines, "\r\n"));

        EXPECT_FALSE(loaded.message.ok) << c.what;
        EXPECT_EQ(loaded.message.text, FailureText(c.expected)) << c.what;
    }
}

TEST(LoadResultList, QuotesAtMost80EscapedBytesOfABadLine)
{
    // A terminal escape and a line far longer than a message can show, first as the version,
    // then as a count.
    const QByteArray longLine = "\x1b]0;owned\x07" + QByteArray(5 * 1024 * 1024, 'x');
    // The escape sequence is 10 bytes, so 70 of the x's fill the 80 bytes quoted. The limit counts
    // the bytes of the line and not the characters shown: the two control bytes take four
    // characters each, and the dots come on top.
    const QString shown = QStringLiteral("\\x1b]0;owned\\x07") + QString(70, QLatin1Char('x')) +
                          QStringLiteral("...");
    std::vector<QByteArray> lines = kExampleLines;
    lines[0] = longLine;
    const Loaded version = LoadBytes(JoinLines(lines, "\r\n"));
    EXPECT_EQ(version.message.text,
              QStringLiteral("File version ") + shown +
                  QStringLiteral(" not supported. Result list can't be read."));

    lines = kExampleLines;
    lines[8] = longLine;
    const Loaded count = LoadBytes(JoinLines(lines, "\r\n"));
    EXPECT_EQ(count.message.text,
              FailureText(QStringLiteral("1002 Line 9: a whole number was expected, found \"") +
                          shown + QStringLiteral("\".")));
}

// The loader joins folder and name into one path, on which marks and commands later act. It must
// therefore refuse a pair whose joined path would lead to a file other than the one the two cells
// show. The checks look at the text alone, so the files need not exist.
TEST(LoadResultList, RefusesRowsWhosePathLeadsToAnotherFile)
{
    struct Case {
        QByteArray name, folder;
        QString expected; // the message after "Error : #"; empty when the row loads
    };
    // The lengths are given because a plain literal would end at its NUL: 13 + 1 + 4 = 18 bytes
    // for the name and 21 + 1 + 1 = 23 for the folder. Names fail with 1007 and folders with 1008.
    // Dots inside a folder are let through, as "/home/u/../v/" shows.
    const Case cases[] = {
        // The delete would act on /home/u/important.doc.
        {QByteArray("important.doc\0.jpg", 18), "/home/u/",
         QStringLiteral("1007 Line 17: the name \"important.doc\\x00.jpg\" is not a file name: "
                        "it holds a NUL character.")},
        {"", "/home/u/",
         QStringLiteral("1007 Line 17: the name \"\" is not a file name: it is empty.")},
        {"../etc/passwd", "/home/u/",
         QStringLiteral("1007 Line 17: the name \"../etc/passwd\" is not a file name: it holds "
                        "\"/\".")},
        {".", "/home/u/",
         QStringLiteral("1007 Line 17: the name \".\" is not a file name: \".\" and \"..\" are "
                        "folders.")},
        {"..", "/home/u/",
         QStringLiteral("1007 Line 17: the name \"..\" is not a file name: \".\" and \"..\" are "
                        "folders.")},
        {QByteArray("x.jpg"), QByteArray("/home/u/important.doc\0/", 23),
         QStringLiteral("1008 Line 17: the folder \"/home/u/important.doc\\x00/\" holds a NUL "
                        "character.")},
        {"a.dll", "home/u/",
         QStringLiteral("1008 Line 17: the folder \"home/u/\" is not an absolute path ending in "
                        "\"/\".")},
        {"a.dll", "/home/u",
         QStringLiteral("1008 Line 17: the folder \"/home/u\" is not an absolute path ending in "
                        "\"/\".")},
        {"a.dll", "",
         QStringLiteral("1008 Line 17: the folder \"\" is not an absolute path ending in \"/\".")},
        // Odd but real names and folders load.
        {"...", "/", {}},
        {".hidden", "/home/u/../v/", {}},
        {"back\\slash ", "/tab\tfolder/", {}},
    };
    for (const Case& c : cases) {
        std::vector<QByteArray> lines = kExampleLines;
        lines[16] = c.name + "|-" + c.folder +
                    "|-         0|-      2048|-2003/07/02 14:05:09|-5.01.2600.00|-"
                    "0005000126000000|-False";

        const Loaded loaded = LoadBytes(JoinLines(lines, "\r\n"));

        // Made from the whole byte arrays and not from constData(), which would end the text at
        // the NUL in two of the cases.
        const std::string what = c.name.toStdString() + " in " + c.folder.toStdString();
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(loaded.message.ok) << what << ": " << loaded.message.text.toStdString();
            EXPECT_EQ(loaded.session.lists[ListKind::Duplicates].rows.at(0).path,
                      c.folder + c.name);
            continue;
        }
        EXPECT_FALSE(loaded.message.ok) << what;
        EXPECT_EQ(loaded.message.caption, QStringLiteral("Failed")) << what;
        EXPECT_EQ(loaded.message.text, FailureText(c.expected)) << what;
        // The refused row is the first of its list, so nothing may be there: a row is added only
        // after its name and folder have passed.
        EXPECT_TRUE(loaded.session.lists[ListKind::Duplicates].rows.empty()) << what;
    }
}

// Calls the loader on the paths directly, since LoadBytes can only make regular files. What is at
// the path has to be found out before reading. A folder is reported with the system's own error
// number and text, the other two kinds with 1009.
TEST(LoadResultList, RefusesFifosDevicesAndFoldersWithoutReading)
{
    FixtureTree tree;
    const QByteArray fifo = tree.path("pipe.Dedupix");
    // Stops the test if the pipe can't be made, as the first case would otherwise check a missing
    // file.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0) << std::strerror(errno);
    const QByteArray folder = tree.mkdir("folder.Dedupix");
    struct Case {
        QByteArray path;
        QString expected; // the message after "Error : #"
    };
    const Case cases[] = {
        // Opened for reading, a FIFO would wait for a writer that never comes.
        {fifo, QStringLiteral("1009 ") + QFile::decodeName(fifo) +
                   QStringLiteral(" is a named pipe (FIFO), not a result-list file.")},
        {"/dev/null", QStringLiteral("1009 /dev/null is a device, not a result-list file.")},
        {folder, QString::number(EISDIR) + QLatin1Char(' ') +
                     QString::fromLocal8Bit(std::strerror(EISDIR)) + QStringLiteral(" (") +
                     QFile::decodeName(folder) + QLatin1Char(')')},
    };
    for (const Case& c : cases) {
        SearchSession session;
        const ResultFileMessage message = LoadResultList(QFile::decodeName(c.path), session);
        EXPECT_FALSE(message.ok) << c.path.constData();
        EXPECT_EQ(message.caption, QStringLiteral("Failed")) << c.path.constData();
        EXPECT_EQ(message.text, FailureText(c.expected)) << c.path.constData();
    }
}

// The system's error number takes the place of the loader's own four-digit ones, followed by its
// text and the file name in brackets.
TEST(LoadResultList, MissingFileReportsTheSystemError)
{
    FixtureTree tree;
    const QString fileName = QFile::decodeName(tree.path("none.Dedupix"));
    SearchSession session;

    const ResultFileMessage message = LoadResultList(fileName, session);

    EXPECT_FALSE(message.ok);
    EXPECT_EQ(message.caption, QStringLiteral("Failed"));
    EXPECT_EQ(message.text, FailureText(QString::number(ENOENT) + QLatin1Char(' ') +
                                        QString::fromLocal8Bit(std::strerror(ENOENT)) +
                                        QStringLiteral(" (") + fileName + QLatin1Char(')')));
}

// The saver writes 4 lists, but the loader accepts a fifth and puts it into the read errors. The
// three added lines are its count, its empty tag and one row of 7 fields, whose empty date cell
// must equal the date that Row gives for an empty text.
TEST(LoadResultList, FiveAnnouncedListsFillTheReadErrorList)
{
    std::vector<QByteArray> lines = kExampleLines;
    lines[11] = " 5 ";
    for (const QByteArray& line : {QByteArray(" 1 "), QByteArray(""),
                                   QByteArray("x|-/r/|-         0|-         0|-|-|-False")})
        lines.push_back(line);

    const Loaded loaded = LoadBytes(JoinLines(lines, "\r\n"));

    ASSERT_TRUE(loaded.message.ok) << loaded.message.text.toStdString();
    ASSERT_EQ(loaded.session.lists[ListKind::ReadErrors].rows.size(), 1u);
    EXPECT_EQ(loaded.session.lists[ListKind::ReadErrors].rows[0], Row("x", "/r/", 0, 0, "", false));
}

TEST(LoadResultList, ReportsProgressAfterEveryRow)
{
    std::vector<QByteArray> lines = kExampleLines;
    lines[18] = " 1 "; // list 2 gets one row
    // Goes in behind the count at index 18 and the tag at 19, so it has to be put at 20; the last
    // list's count and tag move down by two lines' worth of place to follow it, at 21 and 22.
    lines.insert(lines.begin() + 20, "b|-/f/|-         1|-         5|-2001/01/01 00:00:00|-|-True");
    struct Call {
        ListKind list;
        qint64 rowsRead, rowCount;
        QString message;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

    // The function is called once for each row, after it has been read, with the list, the rows
    // read so far and the announced count. Lists without rows cause no call, so only three calls
    // are expected: two for the duplicates and one for the same names.
    const Loaded loaded = LoadBytes(
        JoinLines(lines, "\r\n"), [&](ListKind list, qint64 read, qint64 count, const QString& m) {
            calls.push_back({list, read, count, m});
        });

    ASSERT_TRUE(loaded.message.ok) << loaded.message.text.toStdString();
    // "[value]" is literally part of the text; the number that belongs there comes as a separate
    // argument. The messages number the lists from 1, so the list called 2 in the comment above is
    // "3 of 4" here, and the count of lists keeps a blank on either side.
    const QString second =
        QStringLiteral("Loading result list 2 of  4  - processing [value] of 2 files...");
    const QString third =
        QStringLiteral("Loading result list 3 of  4  - processing [value] of 1 files...");
    const std::vector<Call> expected = {{ListKind::Duplicates, 1, 2, second},
                                        {ListKind::Duplicates, 2, 2, second},
                                        {ListKind::SameName, 1, 1, third}};
    EXPECT_TRUE(calls == expected) << calls.size() << " calls";
}

} // namespace
} // namespace dedupix
