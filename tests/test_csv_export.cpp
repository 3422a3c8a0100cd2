// SPDX-License-Identifier: MIT
// The result list as comma-separated values: the exact text and writing it to a file.
#include "csv_export.h"

#include "fixture_tree.h"
#include "qt_printers.h"
#include "result_presentation.h"
#include "result_rows.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

namespace dedupix {
namespace {

using test::FixtureTree;

using Visible = std::array<bool, kColumnCount>;
// The columns every list but the similar pictures' can show.
constexpr Visible kAllVisible = {true, true, true, true, true, true, false, false};

// The path is folder and name joined as they stand, so a folder has to end in "/": Row("a.txt")
// gets the path "/data/a.txt". Names are raw bytes and need not be valid UTF-8. The version is set
// together with hasVersion, because the last field depends on both.
ResultRow Row(const QByteArray& name, const QByteArray& folder = "/data/", qint64 group = 1,
              qint64 size = 2048)
{
    ResultRow r = test::MakeRow(folder + name, group, size, "2003/07/02 14:05:09");
    r.hasVersion = true;
    r.setVersion("5.01.2600.00");
    return r;
}

// Turns the designed widths into visibility flags: a width above zero means shown, and zero means
// hidden.
Visible DesignedVisibility(ListKind listIndex)
{
    const std::array<int, kColumnCount> widths = DesignedColumnWidths(listIndex);
    Visible visible{};
    for (std::size_t k = 0; k < widths.size(); ++k)
        visible[k] = widths[k] > 0;
    return visible;
}

// The whole text is compared byte by byte. The first name shows a quote being doubled, so
// a"b,c.txt becomes "a""b,c.txt". The second keeps its bare line feed inside the quotes, while
// rows end in a carriage return and a line feed.
TEST(CsvText, ExactBytesWithQuotesCommasLineBreaksAndRawNames)
{
    ResultList list;
    // The bytes ff and fe are not valid UTF-8 and must come out unchanged. This row also brings a
    // second folder, another group and size 0, which is written as a plain 0.
    list.rows = {Row("a\"b,c.txt"), Row("two\nlines.txt"), Row("\xff\xfe.bin", "/other/", 2, 0)};
    list.rows[1].setVersion({}); // a file without a version: an empty last field
    // Without hasVersion the line stops after the date, with no comma behind it. The row before,
    // with an empty version, does end in a comma.
    list.rows[2].hasVersion = false;
    list.rows[2].setVersion({});
    // The mark must leave no trace in the text.
    list.rows[2].marked = true;
    QStringList captions = ColumnCaptions(ListKind::Duplicates);
    // A caption may carry a mark in front of its name. The expected header has plain "Size
    // (Bytes)", so the mark must be cut off.
    captions[3] = QStringLiteral("v Size (Bytes)");

    EXPECT_EQ(CsvText(list, captions, kAllVisible),
              QByteArray("Name,In Folder,Duplicate #,Size (Bytes),Date Modified,File version\r\n"
                         "\"a\"\"b,c.txt\",\"/data/\",1,2048,2003/07/02 14:05:09,5.01.2600.00\r\n"
                         "\"two\nlines.txt\",\"/data/\",1,2048,2003/07/02 14:05:09,\r\n"
                         "\"\xff\xfe.bin\",\"/other/\",2,0,2003/07/02 14:05:09\r\n"));
}

// Each case changes one cell of an ordinary row and compares the whole text, which also proves
// that the neighbouring cells stay as they were.
TEST(CsvText, CellsThatASpreadsheetWouldEvaluateBecomeText)
{
    struct Case {
        const char* what;
        int field; // index of the cell in the line
        std::function<void(ResultRow&)> change;
        QByteArray written;
    };
    // The returned lambda copies the name, since it runs after the caller's temporary is gone.
    // Only the name part of the path changes, so the folder cell stays "/data/".
    const auto named = [](const QByteArray& name) {
        return [name](ResultRow& r) { r.path = "/data/" + name; };
    };
    // A leading apostrophe makes the cell text, and it goes inside the quotes: =HYPERLINK("x")
    // becomes "'=HYPERLINK(""x"")". A folder loses its leading blanks first, so "  @x/" gives
    // "'@x/". The version is written without quotes and gets a bare apostrophe. Group and size are
    // numbers, so -1 passes unchanged.
    const Case cases[] = {
        {"formula name", 0, named("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\""},
        {"plus", 0, named("+1+2.txt"), "\"'+1+2.txt\""},
        {"minus", 0, named("-rf.txt"), "\"'-rf.txt\""},
        {"name that looks like a number is still text", 0, named("-1"), "\"'-1\""},
        {"at", 0, named("@SUM(A1).txt"), "\"'@SUM(A1).txt\""},
        {"tab", 0, named("\tx"), "\"'\tx\""},
        {"carriage return", 0, named("\rx"), "\"'\rx\""},
        {"only the first character counts", 0, named("a=b-c.txt"), "\"a=b-c.txt\""},
        {"folder", 1, [](ResultRow& r) { r.path = "=1+1/a.txt"; }, "\"'=1+1/\""},
        {"folder after its blanks", 1, [](ResultRow& r) { r.path = "  @x/a.txt"; }, "\"'@x/\""},
        {"group of a file in no group stays a number", 2, [](ResultRow& r) { r.group = -1; }, "-1"},
        {"size of a vanished file stays a number", 3, [](ResultRow& r) { r.size = -1; }, "-1"},
        {"version", 5, [](ResultRow& r) { r.setVersion("-1.2"); }, "'-1.2"},
    };
    for (const Case& c : cases) {
        ResultList list;
        list.rows = {Row("a.txt")};
        c.change(list.rows[0]);
        // The cells of the unchanged row as they appear in the file, quotes included. What a case
        // expects therefore replaces a whole cell with its quotes.
        QList<QByteArray> fields = {"\"a.txt\"", "\"/data/\"",          "1",
                                    "2048",      "2003/07/02 14:05:09", "5.01.2600.00"};
        fields[c.field] = c.written;
        EXPECT_EQ(CsvText(list, ColumnCaptions(ListKind::Duplicates), kAllVisible),
                  "Name,In Folder,Duplicate #,Size (Bytes),Date Modified,File version\r\n" +
                      fields.join(',') + "\r\n")
            << c.what;
    }
}

// A hidden column must vanish from the header and from the row alike, without leaving an empty
// field. Name and folder are written even when their flags are false.
TEST(CsvText, HiddenColumnsLeaveHeaderAndRowsAligned)
{
    struct Case {
        const char* what;
        // The cases list six flags. The remaining elements of the array are value-initialized to
        // false, so the last columns stay hidden.
        Visible visible;
        const char* expected;
    } cases[] = {
        {"date hidden",
         {true, true, true, true, false, true},
         "Name,In Folder,Duplicate #,Size (Bytes),File version\r\n"
         "\"a.txt\",\"/data/\",7,2048,5.01.2600.00\r\n"},
        // Every row carries its folder, so the header keeps "In Folder" too.
        {"folder hidden",
         {true, false, true, false, false, false},
         "Name,In Folder,Duplicate #\r\n\"a.txt\",\"/data/\",7\r\n"},
        {"name hidden",
         {false, true, false, false, true, false},
         "Name,In Folder,Date Modified\r\n\"a.txt\",\"/data/\",2003/07/02 14:05:09\r\n"},
    };
    for (const Case& c : cases) {
        ResultList list;
        list.rows = {Row("a.txt", "/data/", 7)};
        QStringList captions = ColumnCaptions(ListKind::Duplicates);
        // A mark on the first caption as well: the header still has to begin with plain "Name".
        captions[0] = QStringLiteral("^ Name");
        EXPECT_EQ(CsvText(list, captions, c.visible), QByteArray(c.expected)) << c.what;
    }
}

// A list without rows still gives its header line. The expected texts are looked up by list kind,
// so their order must follow the order of the lists.
TEST(CsvText, HeadersOfTheDesignedColumnsAndAnEmptyList)
{
    const PerList<const char*> expected = {
        "Name,In Folder,Date Modified\r\n",
        "Name,In Folder,Duplicate #,Size (Bytes),Date Modified,File version\r\n",
        "Name,In Folder,Size (Bytes),Date Modified,File version\r\n",
        "Name,In Folder,Duplicate #,Size (Bytes),Date Modified,File version\r\n",
        "Name,In Folder,Size (Bytes),Date Modified,File version\r\n",
        "Name,In Folder,Duplicate #,Size (Bytes),Date Modified,File version,Resolution,"
        "Similarity\r\n",
    };
    for (ListKind list : kAllLists)
        EXPECT_EQ(CsvText(ResultList{}, ColumnCaptions(list), DesignedVisibility(list)),
                  QByteArray(expected[list]))
            << ListNumber(list);
}

// ---- Writing the file -----------------------------------------------------------------------

QByteArray ReadAll(const QByteArray& path)
{
    // An unreadable file gives a text of its own, so that it cannot pass for an empty one in a
    // comparison.
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Builds the message from the errno value and the system's own wording, so the tests hold in any
// language. On Linux ENOENT gives "#2 " followed by the text of strerror.
QString FailureText(int error)
{
    return QStringLiteral("Result list export failed. File may already opened by other programs. "
                          "If so, close it.\r\nError : #") +
           QString::number(error) + QLatin1Char(' ') + QString::fromLocal8Bit(std::strerror(error));
}

// Twenty rows come to well over a thousand bytes, far more than the size limit used below to make
// a write fail.
ResultList SmallList()
{
    ResultList list;
    for (int i = 0; i < 20; ++i)
        list.rows.push_back(Row("file" + QByteArray::number(i) + ".txt", "/data/", i));
    return list;
}

// The file is compared with CsvText as a whole, so any remainder of the earlier content behind the
// new text would show.
TEST(ExportCsv, ReplacesAnEarlierFileWithTheText)
{
    FixtureTree tree;
    const QByteArray path = tree.write("out.csv", "an earlier, longer file than the new one\r\n"
                                                  "an earlier, longer file than the new one\r\n");
    ResultList list;
    list.rows = {Row("a.txt")};
    const Visible visible = DesignedVisibility(ListKind::ZeroSize);

    const CsvResult result =
        ExportCsv(QFile::decodeName(path), list, ColumnCaptions(ListKind::ZeroSize), visible);

    EXPECT_TRUE(result.ok) << result.text.toStdString();
    EXPECT_EQ(ReadAll(path), CsvText(list, ColumnCaptions(ListKind::ZeroSize), visible));
}

TEST(ExportCsv, FolderThatDoesNotExistFails)
{
    FixtureTree tree;
    const QString fileName = QFile::decodeName(tree.path("missing/out.csv"));

    const CsvResult result =
        ExportCsv(fileName, SmallList(), ColumnCaptions(ListKind::Duplicates), kAllVisible);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, FailureText(ENOENT));
    EXPECT_EQ(result.caption, QStringLiteral("Failed"));
    // The failed export must not have created the file.
    EXPECT_FALSE(QFile::exists(fileName));
}

// Limits the size of the files this process writes, so that a write fails even for root.
class FileSizeLimit {
public:
    // Lowers the soft limit and leaves the hard one alone, since a process without privileges can
    // raise its soft limit again only up to the hard one. The old values are saved before anything
    // changes.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN); // fail with EFBIG instead of dying
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal handler. The other way round, a write in between could
    // end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }
    // A copy would restore the saved values a second time, perhaps while another limit is in
    // force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

TEST(ExportCsv, FailedWriteLeavesTheEarlierFileAsItWas)
{
    FixtureTree tree;
    const QByteArray earlier = "earlier export\r\n";
    const QByteArray path = tree.write("out.csv", earlier);
    const ResultList list = SmallList();
    // If the text fitted into 100 bytes, the export would succeed and the test would prove
    // nothing.
    ASSERT_GT(CsvText(list, ColumnCaptions(ListKind::Duplicates), kAllVisible).size(), 100);

    CsvResult result;
    {
        // The limit holds for the whole process, so the block ends right after the export and the
        // checks below run without it.
        FileSizeLimit limit(100);
        result = ExportCsv(QFile::decodeName(path), list, ColumnCaptions(ListKind::Duplicates),
                           kAllVisible);
    }

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, FailureText(EFBIG));
    EXPECT_EQ(result.caption, QStringLiteral("Failed"));
    // The earlier text survives only if the new one is written elsewhere first and put in place
    // when complete.
    EXPECT_EQ(ReadAll(path), earlier);
    // No temporary file is left behind either.
    EXPECT_EQ(QDir(QFile::decodeName(tree.root())).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("out.csv")});
}

} // namespace
} // namespace dedupix
