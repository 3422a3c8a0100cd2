// SPDX-License-Identifier: MIT
// Path rows through the result-list file: the rows the window's Add and the command line make are
// saved as the lines below, and such a file loads and saves again to the same bytes.
#include "cli_options.h"
#include "criteria_rules.h"
#include "fixture_tree.h"
#include "qt_printers.h"
#include "result_list_file.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace dedupix {
namespace {

using test::FixtureTree;

// Pins the exact bytes in which path rows are saved, by comparing a whole expected file with what
// a save writes. Rows come from typed window texts, from parsed command-line arguments or from a
// loaded file, and end up in a SearchCriteria. SavedBytes writes that to a new tree and reads it
// back, while FileWithPathRows builds the expectation around the given row lines. The window cases
// serve twice, as the result of a save and as the input of a load, so a change to one affects both
// tests.
QByteArray FileWithPathRows(const std::vector<QByteArray>& rowLines)
{
    // These lines must equal what a save writes for criteria in which nothing but the rows was
    // set.
    QByteArray bytes = "1.2.0\r\nTrue\r\nTrue\r\nTrue\r\nFalse\r\n 0 \r\n 0 \r\n 1 \r\n";
    // The count stands between two spaces, so two rows give " 2 ".
    bytes += ' ' + QByteArray::number(qsizetype(rowLines.size())) + " \r\n";
    for (const QByteArray& line : rowLines)
        bytes += line + "\r\n";
    // Four empty lists close the file, each a zero count and a blank line, because SavedBytes puts
    // no results in its session.
    bytes += " 4 \r\n";
    for (int list = 0; list < 4; ++list)
        bytes += " 0 \r\n\r\n";
    return bytes;
}

QByteArray ReadBytes(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    // The marker equals no expected file, so a failed open shows up in the comparison instead of
    // passing as empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read>");
}

QByteArray SavedBytes(const SearchCriteria& criteria)
{
    FixtureTree tree;
    SearchSession session;
    session.criteria = criteria;
    const QByteArray path = tree.path("saved.Dedupix");
    // An ASSERT would not compile here, as it returns without a value from a function that returns
    // bytes. After a failed save the read below still runs.
    EXPECT_TRUE(SaveResultList(QFile::decodeName(path), session).ok);
    return ReadBytes(path);
}

CriteriaInput Typed(const char* folder, const char* patterns, bool subFolders, const char* minSize,
                    const char* maxSize, const char* date)
{
    return CriteriaInput{
        QString::fromUtf8(folder),  QString::fromUtf8(patterns), subFolders,
        QString::fromUtf8(minSize), QString::fromUtf8(maxSize),  QString::fromUtf8(date)};
}

// What the Add command writes for the texts typed into the boxes, as saved by the program that
// came before the rows were typed values.
struct WindowCase {
    // In the saved line each cell after the first has its own leading "-": an empty limit is a
    // lone "-", and -2147483648 becomes "--2147483648". A folder typed without its last slash
    // gains one, the spaces between patterns stay, and a time of midnight is left out.
    CriteriaInput typed;
    QByteArray line;
} const kWindowCases[] = {
    {Typed("/home/u", "*.*", true, "", "", ""), "/home/u/*.*|-Yes|-|-|-"},
    {Typed("/media/photos/", "*.jpg; *.gif", false, "10", "2000", "2 Jul 2003"),
     "/media/photos/*.jpg; *.gif|-No|-10|-2000|-2003-07-02"},
    {Typed("/srv/a b", "*.txt;*.doc;  x*", true, "0", "2147483647", "2003-07-02 14:05"),
     "/srv/a b/*.txt;*.doc;  x*|-Yes|-0|-2147483647|-2003-07-02 14:05:00"},
    {Typed("/srv/", "*", true, "-2147483648", "", "Dec 31 1999 23:59:59"),
     "/srv/*|-Yes|--2147483648|-|-1999-12-31 23:59:59"},
    {Typed("/caf\xc3\xa9/", "\xc3\xa9*.*", false, "", "5", "2003/07/02 00:00"),
     "/caf\xc3\xa9/\xc3\xa9*.*|-No|-|-5|-2003-07-02"},
};

TEST(PathRowFile, RowsAddedInTheWindowAreSavedAsTheseLines)
{
    for (const WindowCase& c : kWindowCases) {
        const AddRowResult added = BuildPathRow(c.typed, {});
        // Ends the test here if no row was built, since the row is dereferenced below.
        ASSERT_TRUE(added.row) << c.line.constData();
        SearchCriteria criteria;
        criteria.rows = {*added.row};
        EXPECT_EQ(SavedBytes(criteria), FileWithPathRows({c.line})) << c.line.constData();
    }
}

TEST(PathRowFile, RowsOfTheCommandLineAreSavedAsTheseLines)
{
    struct Case {
        // The last case gives "-1" as the value of an option: it must be read as a number, not as
        // another option, and is saved as "--1".
        std::vector<QByteArray> args;
        std::vector<QByteArray> lines;
    } const cases[] = {
        {{"/home/u", "/srv/"}, {"/home/u/*.*|-Yes|-|-|-", "/srv/*.*|-Yes|-|-|-"}},
        {{"--no-subfolders", "-p", "*.jpg; *.gif", "--min-kb", " 10 ", "--max-kb", "2000",
          "--since", "2 Jul 2003", "/m"},
         {"/m/*.jpg; *.gif|-No|-10|-2000|-2003-07-02"}},
        {{"--since", "2003-07-02 14:05", "--min-kb", "-1", "/m"},
         {"/m/*.*|-Yes|--1|-|-2003-07-02 14:05:00"}},
    };
    for (const Case& c : cases) {
        const cli::CliParseResult parsed = cli::ParseCommandLine(c.args, "/");
        ASSERT_TRUE(parsed.options) << parsed.error.toStdString();
        // Only the path rows are compared: the command line's search types are its own.
        SearchCriteria criteria;
        criteria.rows = parsed.options->criteria.rows;
        EXPECT_EQ(SavedBytes(criteria), FileWithPathRows(c.lines)) << c.lines[0].constData();
    }
}

TEST(PathRowFile, AFileOfSuchRowsLoadsAndSavesToTheSameBytes)
{
    std::vector<QByteArray> lines;
    for (const WindowCase& c : kWindowCases)
        lines.push_back(c.line);
    lines.push_back("/m/*.*|-Yes|--1|-|-2003-07-02 14:05:00");
    // The folder's 0xE9 bytes are not valid UTF-8, so this row survives only if paths stay bytes
    // through both load and save.
    lines.push_back("/non-utf8/\xe9t\xe9/*.*|-No|-1|-2|-2020-02-29");
    const QByteArray bytes = FileWithPathRows(lines);
    FixtureTree tree;
    SearchSession loaded;
    const ResultFileMessage message =
        LoadResultList(QFile::decodeName(tree.write("in.Dedupix", bytes)), loaded);
    ASSERT_TRUE(message.ok) << message.text.toStdString();
    // The comparison covers the whole file, so the lines before the rows must survive the load as
    // well.
    EXPECT_EQ(SavedBytes(loaded.criteria), bytes);
}

TEST(PathRowFile, CellsMissingFromAnEditedRowReadAsEmpty)
{
    const QByteArray bytes = FileWithPathRows({"/odd/", "/a/*.txt; *.doc|-Yes", "/b/*|-Yes|-5"});
    FixtureTree tree;
    SearchSession loaded;
    const ResultFileMessage message =
        LoadResultList(QFile::decodeName(tree.write("in.Dedupix", bytes)), loaded);
    ASSERT_TRUE(message.ok) << message.text.toStdString();
    // A missing subfolder cell reads as false and a missing limit as no limit, not as 0. An absent
    // pattern still gives one empty pattern. Patterns are split at the semicolon alone, so "
    // *.doc" keeps its space, and the 5 KB in the last row becomes 5120 bytes.
    const QList<PathRow> expected = {
        PathRow{"/odd/", {""}, false, {}, {}, {}},
        PathRow{"/a/", {"*.txt", " *.doc"}, true, {}, {}, {}},
        PathRow{"/b/", {"*"}, true, 5 * 1024, {}, {}},
    };
    EXPECT_EQ(loaded.criteria.rows, expected);
    // Saved again, every row has its five cells.
    EXPECT_EQ(
        SavedBytes(loaded.criteria),
        FileWithPathRows({"/odd/|-No|-|-|-", "/a/*.txt; *.doc|-Yes|-|-|-", "/b/*|-Yes|-5|-|-"}));
}

} // namespace
} // namespace dedupix
