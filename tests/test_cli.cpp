// SPDX-License-Identifier: MIT
// dedupix-cli end to end: options, output, saving, warnings and Ctrl+C.
#include "cli_json.h"
#include "cli_options.h"
#include "cli_process.h"
#include "cli_report.h"
#include "cli_run.h"
#include "elapsed_text.h"
#include "fixture_tree.h"
#include "local_time_zone.h"
#include "qt_printers.h"
#include "result_list_file.h"
#include "row_text.h"
#include "schema_check.h"
#include "unprivileged.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Runs dedupix-cli on small trees and checks its exit code, standard output and standard error.
// Tests of whole runs start a child process through runCli(), tests of option parsing call
// cli::ParseCommandLine() directly, and the interrupt tests call cli::RunCli() in this process so
// that a signal can be raised at a known phase. DatedTree gives its files one fixed modification
// time, which makes complete outputs comparable. The JSON helpers rebuild the text output from the
// document, so that the two formats check each other.
CliRun runCli(const QStringList& args,
              const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return RunCliProcess(args, env);
}

// Decodes UTF-8, which replaces a byte such as \xff. A file with such a name is therefore reached
// by searching the folder above it, not by passing its own path through here.
QString arg(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// A tree whose files all carry one known date, so that the output is fixed.
struct DatedTree {
    FixtureTree tree;
    DatedTree()
    {
        const QDateTime when(QDate(2003, 7, 2), QTime(14, 5, 9));
        // The three texts are one duplicate group of 12 bytes each. one.txt and One.TXT differ
        // only in case, which makes them a same-name pair, and the files in c/ and d/ are empty
        // for the zero-size list. Tests below count on these numbers.
        for (const char* name : {"a/one.txt", "b/two.txt", "b/One.TXT", "c/empty1", "d/empty2"}) {
            tree.write(name, QByteArray(name).startsWith("c/") || QByteArray(name).startsWith("d/")
                                 ? QByteArray()
                                 : QByteArray("same content"));
            // Set after the write, because writing gives the file the current time.
            tree.setModified(name, when);
        }
    }
};

} // namespace

// Wrong usage ends with exit code 2 and leaves standard output empty, so a script reading the
// results does not take a message for data. Cases such as a lone --max-kb end right after the
// option, where no argument is left to be its value.
TEST(Cli, BadInputGivesAClearMessageAndExitCode2)
{
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {{}, "Name at least one folder to search."},
        {{QStringLiteral("--min-kb"), QStringLiteral("ten"), QStringLiteral("/tmp")},
         "--min-kb takes a whole number of KB; 'ten' is not one."},
        {{QStringLiteral("--max-kb")}, "--max-kb needs a number of KB."},
        {{QStringLiteral("--min-kb"), QStringLiteral("5"), QStringLiteral("--max-kb"),
          QStringLiteral("1"), QStringLiteral("/tmp")},
         "Max File Size(1) must be greater than Min File Size(5)."},
        {{QStringLiteral("--since"), QStringLiteral("someday"), QStringLiteral("/tmp")},
         "'someday' is not a date."},
        {{QStringLiteral("-t"), QStringLiteral("dup,bogus"), QStringLiteral("/tmp")},
         "Unknown search type 'bogus'"},
        {{QStringLiteral("--frobnicate"), QStringLiteral("/tmp")},
         "Unknown option '--frobnicate'."},
        {{QStringLiteral("--format"), QStringLiteral("xml"), QStringLiteral("/tmp")},
         "Unknown format 'xml': use text, json, csv or fdupes."},
        {{QStringLiteral("-0"), QStringLiteral("/tmp")}, "-0 needs --format fdupes."},
        {{QStringLiteral("--output")}, "--output needs a file name."},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        // Matched as a part of standard error, so text around the message does not matter.
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Help that was asked for is a result: it goes to standard output with exit code 0.
    const CliRun help = runCli({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: dedupix-cli [options] FOLDER..."));
}

TEST(Cli, AValueFollowsItsOptionOrAnEqualsSign)
{
    const auto parse = [](std::vector<QByteArray> args) {
        return cli::ParseCommandLine(args, "/");
    };
    // The same options written both ways give the same options.
    const cli::CliParseResult spaced =
        parse({"--types", "dup,name", "--pattern", "*.jpg", "--format", "json", "--threads", "3",
               "--keep", "oldest", "/m"});
    const cli::CliParseResult joined = parse({"--types=dup,name", "--pattern=*.jpg",
                                              "--format=json", "--threads=3", "--keep=oldest",
                                              "/m"});
    // ASSERT and not EXPECT, because the lines below dereference options that are empty after a
    // parsing error.
    ASSERT_TRUE(spaced.options) << spaced.error.toStdString();
    ASSERT_TRUE(joined.options) << joined.error.toStdString();
    EXPECT_EQ(joined.options->criteria, spaced.options->criteria);
    // Fixed values are checked as well: comparing the two spellings with each other would also
    // pass if both lost the value.
    EXPECT_EQ(joined.options->format, cli::OutputFormat::Json);
    EXPECT_EQ(joined.options->threads, 3);
    EXPECT_EQ(joined.options->acting.keepDate, spaced.options->acting.keepDate);
    EXPECT_EQ(joined.options->criteria.rows.at(0).patterns, QList<QByteArray>{"*.jpg"});
    // "=" inside a value stays in it; after "--" nothing is split.
    const cli::CliParseResult equals = parse({"--pattern=a=b.txt", "--", "--types=dup"});
    ASSERT_TRUE(equals.options) << equals.error.toStdString();
    EXPECT_EQ(equals.options->criteria.rows.at(0).patterns, QList<QByteArray>{"a=b.txt"});
    // Relative folders are resolved against the "/" that parse() hands over, so --types=dup, an
    // ordinary name after "--", becomes "/--types=dup/" with the closing slash folders carry.
    EXPECT_EQ(equals.options->folders, std::vector<QByteArray>{"/--types=dup/"});
    // -V alone gives options although no folder is named, while an empty command line is refused
    // in the test above.
    EXPECT_TRUE(parse({"-V"}).options->version);

    // 0 and 65 lie just outside the thread range at either end. An empty text after "=" still
    // counts as a value: "--types=" is read as the type '' and refused as unknown, whereas
    // "--threads" with nothing after it gets the message that quotes no value.
    struct Refused {
        std::vector<QByteArray> args;
        const char* message;
    } const refused[] = {
        {{"--hidden=yes", "/m"}, "--hidden takes no value."},
        {{"--threads=0", "/m"}, "--threads takes a number from 1 to 64; '0' is not one."},
        {{"--threads", "65", "/m"}, "--threads takes a number from 1 to 64; '65' is not one."},
        {{"--threads"}, "--threads takes a number from 1 to 64."},
        {{"--types=", "/m"}, "Unknown search type ''"},
        {{"--frob=1", "/m"}, "Unknown option '--frob=1'."},
    };
    for (const Refused& r : refused) {
        const cli::CliParseResult parsed = parse(r.args);
        EXPECT_FALSE(parsed.options) << r.message;
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(r.message))) << parsed.error.toStdString();
    }
}

TEST(Cli, ByteSizesExclusionsAndOneFileSystemAreRead)
{
    // Adds a folder to each command line, since a search without one is refused.
    const auto parse = [](std::vector<QByteArray> args) {
        args.push_back("/m");
        return cli::ParseCommandLine(args, "/");
    };
    constexpr qint64 K = 1024;
    // K, M and G are powers of 1024 in upper or lower case, and blanks around the value are
    // dropped: " 5KiB " is 5 * 1024 = 5120. 8589934591G is the largest whole number of G that
    // fits, because 8589934592 is 2^33, and 2^33 * 2^30 = 2^63 is one more than a qint64 holds. An
    // empty optional means no limit, which is not the same as a limit of 0.
    struct Case {
        std::vector<QByteArray> args;
        std::optional<qint64> minimum, maximum;
    } const cases[] = {
        {{"--min-size", "100"}, 100, {}},
        {{"--min-size=1k"}, K, {}},
        {{"--max-size", "2M"}, {}, 2 * K * K},
        {{"--max-size=3g"}, {}, 3 * K * K * K},
        {{"--min-size", " 5KiB "}, 5 * K, {}},
        {{"--min-size", "1mib", "--max-size", "1MiB"}, K * K, K * K}, // equal: both inclusive
        {{"--min-size", "0", "--max-size", "0"}, 0, 0},
        {{"--max-size", "9223372036854775807"}, {}, std::numeric_limits<qint64>::max()},
        {{"--max-size", "8589934591G"}, {}, 8589934591 * K * K * K},
        {{"--min-size", "1", "--min-size", "7"}, 7, {}}, // the last one counts
    };
    for (const Case& c : cases) {
        const cli::CliParseResult parsed = parse(c.args);
        ASSERT_TRUE(parsed.options) << c.args[0].constData() << parsed.error.toStdString();
        const PathRow& row = parsed.options->criteria.rows.at(0);
        // True as soon as one limit is given in bytes. The sizes themselves are held in bytes
        // either way, as the KB case below shows: --min-kb 1 gives 1024 with byteLimits false.
        EXPECT_TRUE(row.byteLimits) << c.args[1].constData();
        EXPECT_EQ(row.minimumSize, c.minimum) << c.args[1].constData();
        EXPECT_EQ(row.maximumSize, c.maximum) << c.args[1].constData();
    }

    const cli::CliParseResult kb = parse({"--min-kb", "1", "--max-kb", "9"});
    ASSERT_TRUE(kb.options);
    EXPECT_FALSE(kb.options->criteria.rows.at(0).byteLimits); // KB keep their meaning
    EXPECT_EQ(kb.options->criteria.rows.at(0).minimumSize, K);

    const cli::CliParseResult excluded =
        parse({"--exclude", "node_modules", "--exclude=*/build/*", "--exclude", " *.tmp ", "-x"});
    ASSERT_TRUE(excluded.options) << excluded.error.toStdString();
    // Repeated exclusions add up in the order given, unlike a repeated --min-size, where the last
    // one counts. Blanks around a pattern are cut, so " *.tmp " arrives as "*.tmp".
    EXPECT_EQ(excluded.options->criteria.exclusions,
              (QList<QByteArray>{"node_modules", "*/build/*", "*.tmp"}));
    EXPECT_TRUE(excluded.options->criteria.options.oneFileSystem);
    EXPECT_TRUE(parse({"--one-file-system"}).options->criteria.options.oneFileSystem);
    EXPECT_FALSE(parse({}).options->criteria.options.oneFileSystem);
    EXPECT_TRUE(parse({}).options->criteria.exclusions.isEmpty());

    // Text that is no size and a size beyond 2^63 - 1 get different endings, "is not one" and "is
    // too large". The two limits are compared in bytes but reported as typed: 2K is 2048, so a
    // maximum of 2047 is one byte too small.
    struct Refused {
        std::vector<QByteArray> args;
        const char* message;
    } const refused[] = {
        {{"--min-size", "abc"},
         "--min-size takes a number of bytes with an optional K, M or G; 'abc' is not one."},
        {{"--max-size=-5"},
         "--max-size takes a number of bytes with an optional K, M or G; '-5' is not one."},
        {{"--min-size", "1.5K"}, "'1.5K' is not one."},
        {{"--min-size", "10T"}, "'10T' is not one."},
        {{"--min-size", "K"}, "'K' is not one."},
        {{"--min-size="}, "'' is not one."},
        {{"--max-size", "8589934592G"},
         "--max-size takes a number of bytes with an optional K, M or G; '8589934592G' is too "
         "large."},
        {{"--min-size", "9223372036854775808"}, "'9223372036854775808' is too large."},
        {{"--min-size", "2K", "--max-size", "2047"},
         "--max-size (2047) is smaller than --min-size (2K)."},
        {{"--max-kb", "9", "--min-size", "1", "--min-kb", "2"},
         "--max-kb and --min-size cannot be used together: give the limits in KB with --min-kb "
         "and --max-kb, or in bytes with --min-size and --max-size."},
        {{"--exclude="}, "--exclude needs a pattern."},
        {{"--exclude", "  "}, "--exclude needs a pattern."},
        {{"--exclude", "src/build"},
         "--exclude 'src/build' can never match: a pattern with \"/\" is matched against the "
         "whole path, which begins with \"/\"; write '*/src/build', or a name without \"/\"."},
        {{"-x=1"}, "Unknown option '-x=1'."},
        {{"--one-file-system=yes"}, "--one-file-system takes no value."},
    };
    for (const Refused& r : refused) {
        const cli::CliParseResult parsed = parse(r.args);
        EXPECT_FALSE(parsed.options) << r.message;
        EXPECT_TRUE(parsed.error.contains(QString::fromUtf8(r.message)))
            << parsed.error.toStdString();
    }
    // Calls the parser directly, because parse() would add "/m" at the end and --max-size would
    // take that for its value.
    const cli::CliParseResult missing = cli::ParseCommandLine({"/m", "--max-size"}, "/");
    EXPECT_EQ(missing.error, QStringLiteral("--max-size needs a number of bytes."));
    // A loaded list was searched already: the walk's options have nothing to do.
    for (const std::vector<QByteArray>& withLoad :
         {std::vector<QByteArray>{"--load", "/l.Dedupix", "--exclude", "*.tmp"},
          std::vector<QByteArray>{"--load", "/l.Dedupix", "-x"},
          std::vector<QByteArray>{"--load", "/l.Dedupix", "--min-size", "1"}})
        EXPECT_EQ(
            cli::ParseCommandLine(withLoad, "/").error,
            QStringLiteral("--load takes the lists from the file: search options do not apply."));
}

TEST(Cli, ExclusionsAndByteLimitsShapeTheSearch)
{
    DatedTree t;
    t.tree.write("e/copy.txt", "same content");    // 12 bytes, as the pair in a/ and b/
    t.tree.write("e/longer.txt", "same content!"); // 13
    t.tree.write("f/longer.txt", "same content!");
    t.tree.write("e/skip/copy.txt", "same content"); // in an excluded folder
    const QStringList search = {
        QStringLiteral("-t"),         QStringLiteral("dup,zero"),  QStringLiteral("--exclude"),
        QStringLiteral("B"),          QStringLiteral("--exclude"), QStringLiteral("*/e/skip"),
        QStringLiteral("--min-size"), QStringLiteral("12"),        QStringLiteral("--max-size"),
        QStringLiteral("12"),         arg(t.tree.root())};
    const CliRun run = runCli(search);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_FALSE(run.out.contains("Zero Size")) << run.out.constData();
    EXPECT_TRUE(run.out.startsWith("Duplicates(2)\n")) << run.out.constData();
    EXPECT_TRUE(run.out.contains(t.tree.path("a/one.txt")));
    EXPECT_TRUE(run.out.contains(t.tree.path("e/copy.txt")));
    // Counts the files that passed the exclusions and limits, not all the files in the tree.
    EXPECT_TRUE(run.err.contains("searching 2 files.")) << run.err.constData();

    const CliRun json =
        runCli(QStringList{QStringLiteral("--format=json"), QStringLiteral("-x")} + search);
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonObject criteria =
        QJsonDocument::fromJson(json.out).object()[QStringLiteral("criteria")].toObject();
    // The document repeats the patterns as they were typed, "B" included, and in their order.
    EXPECT_EQ(criteria[QStringLiteral("exclusions")].toArray(),
              (QJsonArray{QStringLiteral("B"), QStringLiteral("*/e/skip")}));
    EXPECT_EQ(criteria[QStringLiteral("options")][QStringLiteral("oneFileSystem")],
              QJsonValue(true));
    const QJsonObject row = criteria[QStringLiteral("paths")][0].toObject();
    EXPECT_EQ(row[QStringLiteral("minBytes")], QJsonValue(12));
    EXPECT_EQ(row[QStringLiteral("maxBytes")], QJsonValue(12));
    // A row with byte limits fills minBytes and maxBytes and leaves minKb null, so a reader of the
    // document can tell which unit was used.
    EXPECT_EQ(row[QStringLiteral("minKb")], QJsonValue(QJsonValue::Null));
}

TEST(Cli, PrintsEachListWithItsGroups)
{
    DatedTree t;
    // No -t is given, so this also fixes which lists a plain search of this tree prints.
    const CliRun run = runCli({arg(t.tree.root())});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QByteArray r = t.tree.root();
    const QByteArray date = "2003/07/02 14:05:09  ";
    // A row is the group number and the size, each padded on the left to 10 places, then the date
    // and the path, with two blanks between columns. Zero-size and same-name rows show -1 as their
    // group. The single duplicate group here has the number 2, so group numbers need not start at
    // 0 or 1. An empty line ends each list.
    const QByteArray expected = "Zero Size(2)\n"
                                "        -1           0  " +
                                date + r +
                                "c/empty1\n"
                                "        -1           0  " +
                                date + r +
                                "d/empty2\n"
                                "\n"
                                "Duplicates(3)\n"
                                "         2          12  " +
                                date + r +
                                "b/two.txt\n"
                                "         2          12  " +
                                date + r +
                                "b/One.TXT\n"
                                "         2          12  " +
                                date + r +
                                "a/one.txt\n"
                                "\n"
                                "Same Name(2)\n"
                                "        -1          12  " +
                                date + r +
                                "a/one.txt\n"
                                "        -1          12  " +
                                date + r +
                                "b/One.TXT\n"
                                "\n";
    EXPECT_EQ(run.out, expected);
    // The elapsed time changes from run to run, so T stands in its place before the comparison.
    EXPECT_TRUE(WithoutElapsedTime(run.err).contains("Completed in T, searching 5 files."));
}

TEST(Cli, RowOptionsAndTypesShapeTheSearch)
{
    DatedTree t;
    t.tree.write("a/big.txt", QByteArray(3000, 'x'));
    t.tree.write("b/big.txt", QByteArray(3000, 'x'));
    // "*.TXT" matches big.txt although the case differs. --min-kb 1 asks for at least 1024 bytes,
    // which drops the 12-byte files that match the pattern too and leaves the two files of 3000
    // bytes.
    const CliRun run = runCli({QStringLiteral("-t"), QStringLiteral("dup"), QStringLiteral("-p"),
                               QStringLiteral("*.TXT"), QStringLiteral("--min-kb"),
                               QStringLiteral("1"), arg(t.tree.path("a")), arg(t.tree.path("b"))});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Duplicates(2)\n"));
    // The heading, two rows and the empty line that ends the list make four line breaks.
    EXPECT_EQ(run.out.count('\n'), 4);
    EXPECT_TRUE(run.err.contains("searching 2 files."));
}

TEST(Cli, FoldersAreSearchedAndShownClean)
{
    DatedTree t;
    // "c/..//b/./" comes down to "b/": the ".." takes back c, and the doubled slash and the "."
    // drop out.
    const CliRun run =
        runCli({QStringLiteral("-t"), QStringLiteral("dup"), arg(t.tree.path("c/..//b/./"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.out.contains("  " + t.tree.path("b/two.txt") + '\n')) << run.out.constData();
    // Looks at the complete output, so the path of the tree itself must contain neither "/." nor
    // "//".
    EXPECT_FALSE(run.out.contains("/.")) << run.out.constData();
    EXPECT_FALSE(run.out.contains("//")) << run.out.constData();
}

TEST(Cli, MissingFolderWarnsAndFindsNothing)
{
    const CliRun run = runCli({QStringLiteral("/no/such/folder")});
    // A missing folder is a warning, not a usage error: the search still runs, over nothing, and
    // ends with 0. Lists without rows print no heading, which leaves standard output empty.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("warning: folder '/no/such/folder/' does not exist."));
    EXPECT_TRUE(run.err.contains("searching 0 files."));
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(Cli, AFileNamedAsAFolderIsNoFolder)
{
    FixtureTree tree;
    const QByteArray file = tree.write("notes.txt", "text");
    const CliRun run = runCli({arg(file), QStringLiteral("--threads=1")});
    EXPECT_EQ(run.exitCode, 0);
    // The name is quoted as it was given, without the closing slash that the warning about a
    // missing folder shows.
    EXPECT_TRUE(run.err.contains("warning: '" + file + "' is not a folder.")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("searching 0 files."));
}

TEST(Cli, ARowInTheTrashIsSkippedWithALineAndTheOthersAreSearched)
{
    DatedTree t;
    // Has the same content as the files in b/, so it would join their group if its row were
    // searched.
    t.tree.write(".Trash-1000/files/one.txt", "same content");
    const CliRun run = runCli({QStringLiteral("-t"), QStringLiteral("dup"),
                               arg(t.tree.path(".Trash-1000/files")), arg(t.tree.path("b"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Rows are counted from 1 in the message, and the row is shown as its folder followed by the
    // "*.*" that stands for no pattern given.
    EXPECT_TRUE(run.err.contains("dedupix-cli: Dedupix: Path row 1 (" +
                                 t.tree.path(".Trash-1000/files/") +
                                 "*.*) is a Trash folder or lies in one; Trash folders are never "
                                 "searched. The row is skipped.\n"))
        << run.err.constData();
    EXPECT_TRUE(run.out.contains(t.tree.path("b/two.txt"))) << run.out.constData();
    EXPECT_FALSE(run.out.contains(".Trash-1000")) << run.out.constData();
}

TEST(Cli, SavesAResultListThatLoadsBack)
{
    DatedTree t;
    const QByteArray file = t.tree.path("result.Dedupix");
    // "2 Jul 2003" means midnight at the start of that day, so the files dated 14:05:09 on the
    // same day pass the limit.
    const CliRun run =
        runCli({QStringLiteral("--save"), arg(file), QStringLiteral("--no-subfolders"),
                QStringLiteral("--since"), QStringLiteral("2 Jul 2003"), arg(t.tree.path("b"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    SearchSession session;
    ASSERT_TRUE(LoadResultList(arg(file), session).ok);
    ASSERT_EQ(session.criteria.rows.size(), 1);
    PathRow expected = PathRow::ofFileSpec(t.tree.path("b/") + "*.*");
    expected.subFolders = false;
    expected.modifiedSince = QDateTime(QDate(2003, 7, 2), QTime(0, 0));
    // Compares the row as a whole, so a row option that got lost or changed on its way through the
    // file fails here.
    EXPECT_EQ(session.criteria.rows[0], expected);
    // b/ holds two.txt and One.TXT: the same content makes two duplicates, while their names
    // differ and give no same-name rows.
    EXPECT_EQ(session.lists[ListKind::Duplicates].rows.size(), 2u);
    EXPECT_EQ(session.lists[ListKind::SameName].rows.size(), 0u);

    const CliRun failed = runCli(
        {QStringLiteral("--save"), arg(t.tree.path("no/such/x.Dedupix")), arg(t.tree.path("b"))});
    // A save that fails after a proper search ends with 1; 2 is kept for command lines that are
    // refused.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("Cannot save the result list"));
}

TEST(Cli, SaveLeavesOutNamesTheFileCannotHoldAndSaysSo)
{
    DatedTree t;
    // The search finds this file as a third duplicate, but a name with "|" cannot go into the
    // saved list. The run still ends with 0, standard error names the path, and loading gives the
    // other two rows.
    t.tree.write("b/odd|-name.txt", "same content");
    const QByteArray file = t.tree.path("result.Dedupix");
    const CliRun run = runCli({QStringLiteral("--save"), arg(file), arg(t.tree.path("b"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.err.contains("These files are not in the saved result list:\n" +
                                 t.tree.path("b/odd|-name.txt") + '\n'))
        << run.err.constData();
    SearchSession session;
    ASSERT_TRUE(LoadResultList(arg(file), session).ok);
    EXPECT_EQ(session.lists[ListKind::Duplicates].rows.size(), 2u);
}

TEST(Cli, ControlCharactersInPathsAreEscapedOnStandardOutput)
{
    // A backslash is doubled so that a real line break, written as \n, differs from a name that
    // holds a backslash and an n. Control bytes without a short form become \x and two hex digits.
    // The NUL case passes its length of 5, because a QByteArray made from the bare literal would
    // end at the NUL.
    const struct {
        QByteArray text, escaped;
    } cases[] = {
        {"plain/path.txt", "plain/path.txt"},
        {"a\nb", "a\\nb"},
        {"tab\there", "tab\\there"},
        {"back\\slash", "back\\\\slash"},
        {"cr\r", "cr\\x0d"},
        {QByteArray("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"}, // UTF-8 and other high bytes stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeControlBytes(c.text), c.escaped) << c.text.constData();

    // A folder whose name would print a row of its own naming a file outside the search.
    DatedTree t;
    // The slashes make this a chain of nested folders, the first one ending in "2003" and the last
    // one being passwd, and both files lie in that last folder. Printed raw, the line break in the
    // first name would start a line that looks like a row for /etc/passwd.
    const QByteArray forged = "x\n         2          12  2003/07/02 14:05:09  /etc/passwd";
    for (const char* name : {"/a.txt", "/b.txt"}) {
        t.tree.write(forged + name, "other content");
        t.tree.setModified(forged + name, QDateTime(QDate(2003, 7, 2), QTime(14, 5, 9)));
    }
    const CliRun run =
        runCli({QStringLiteral("-t"), QStringLiteral("dup"), arg(t.tree.path(forged))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The two rows, in either order, and nothing else.
    const QByteArray row = "         0          13  2003/07/02 14:05:09  " + t.tree.root() +
                           "x\\n         2          12  2003/07/02 14:05:09  /etc/passwd/";
    // Five pieces are expected: the heading, the two rows, the empty line that ends the list and
    // the empty rest after the last line break. Sorting puts the empty pieces first and the
    // heading last, since a blank sorts before "D". An unescaped line break would give further
    // pieces and fail the comparison.
    QList<QByteArray> lines = run.out.split('\n');
    std::sort(lines.begin(), lines.end());
    const QList<QByteArray> expected = {"", "", row + "a.txt", row + "b.txt", "Duplicates(2)"};
    EXPECT_EQ(lines, expected) << run.out.constData();
}

TEST(Cli, FdupesFormatWithLinesOrNulsToStandardOutputOrAFile)
{
    FixtureTree tree;
    const QByteArray odd = "odd\nname \xff";
    // By first letter or name the files get one of three contents: a1 and a2 are one group, b1,
    // sub/b2 and the odd name are another, and "unique" has no partner and must not appear.
    for (const QByteArray& name : {QByteArray("a1"), QByteArray("a2"), QByteArray("b1"),
                                   QByteArray("sub/b2"), odd, QByteArray("unique")})
        tree.write(name, name.startsWith('a') ? "group a"
                         : name == "unique"   ? "one of a kind"
                                              : "group b, longer");
    // The groups as sets of paths, whatever their order.
    auto groups = [](const QByteArray& out, const QByteArray& pathEnd) {
        // Each path is closed by one end mark and each group by one more, as in a1 NUL a2 NUL NUL.
        // Cutting at the doubled mark therefore leaves paths with single marks between them, and
        // split() gives no empty piece. This holds as long as no path contains the mark itself.
        std::set<std::set<QByteArray>> found;
        const QByteArray groupEnd = pathEnd + pathEnd;
        EXPECT_TRUE(out.endsWith(groupEnd));
        for (QByteArray rest = out; !rest.isEmpty();) {
            const qsizetype end = rest.indexOf(groupEnd);
            std::set<QByteArray> paths;
            for (const QByteArray& path : rest.left(end).split(pathEnd.at(0)))
                paths.insert(path);
            found.insert(paths);
            rest = rest.mid(end + groupEnd.size());
        }
        return found;
    };
    const std::set<std::set<QByteArray>> expected = {
        {tree.path("a1"), tree.path("a2")}, {tree.path("b1"), tree.path("sub/b2"), tree.path(odd)}};

    const CliRun nul = runCli({QStringLiteral("--format"), QStringLiteral("fdupes"),
                               QStringLiteral("-0"), arg(tree.root())});
    ASSERT_EQ(nul.exitCode, 0) << nul.err.constData();
    // With NUL as the mark even the name with a line break stays in one piece, since a file name
    // cannot contain a NUL.
    EXPECT_EQ(groups(nul.out, QByteArray(1, '\0')), expected);

    // Lines: the name with a line break is written as it is, as fdupes writes it.
    const CliRun lines =
        runCli({QStringLiteral("--format"), QStringLiteral("fdupes"), arg(tree.root())});
    ASSERT_EQ(lines.exitCode, 0);
    // One doubled line break closes each of the two groups. groups() would not do here: it would
    // cut the odd name in two at its own line break.
    EXPECT_EQ(lines.out.count("\n\n"), 2) << lines.out.constData();
    EXPECT_TRUE(lines.out.contains(tree.path(odd)));

    // To a file: standard output stays empty and the file holds what it would have shown.
    const QByteArray file = tree.root() + "out/dupes.txt";
    // The folder has to be there first; as the last case shows, a missing one makes the write
    // fail.
    tree.mkdir("out");
    const CliRun toFile =
        runCli({QStringLiteral("--format"), QStringLiteral("fdupes"), QStringLiteral("-0"),
                QStringLiteral("--output"), arg(file), arg(tree.root())});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.constData();
    EXPECT_TRUE(toFile.out.isEmpty());
    QFile written(arg(file));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The two outputs come from separate runs, so this also needs groups and paths to come out in
    // the same order both times.
    EXPECT_EQ(written.readAll(), nul.out);

    // A file that cannot be written: exit code 1, and a message that says why.
    const CliRun failed =
        runCli({QStringLiteral("-o"), arg(tree.root() + "no/such/folder/x"), arg(tree.root())});
    // The search itself was in order, so this is 1 and not the 2 of a refused command line.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains("Cannot write " + tree.root() + "no/such/folder/x"))
        << failed.err.constData();
}

namespace {

// A path of the JSON document: text, or the bytes as numbers.
QByteArray jsonPath(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toUtf8();
    // A path that is not valid UTF-8 comes as an array of byte values: "/b/\xff/" is 47, 98, 47,
    // 255, 47, and char(255) gives the byte \xff back.
    QByteArray bytes;
    for (const QJsonValue& byte : value.toArray())
        bytes += char(byte.toInt());
    return bytes;
}

// A value of another shape gives an empty array instead of an error, so callers check sizes or
// contents to notice a missing group.
QJsonArray filesOf(const QJsonValue& group)
{
    return group.toObject()[QStringLiteral("files")].toArray();
}

// The text output made again from the JSON document: the same lists, groups and rows.
QByteArray textFromJson(const QJsonObject& document)
{
    QByteArray out;
    for (const QJsonValue& listValue : document[QStringLiteral("lists")].toArray()) {
        const QJsonObject list = listValue.toObject();
        // The text output has no heading for an empty list, while the document still holds the
        // list with a count of 0.
        if (list[QStringLiteral("fileCount")].toInt() == 0)
            continue;
        out += list[QStringLiteral("caption")].toString().toUtf8() + '(' +
               QByteArray::number(list[QStringLiteral("fileCount")].toInt()) + ")\n";
        const QJsonArray groups = list[QStringLiteral("groups")].toArray();
        for (qsizetype g = 0; g < groups.size(); ++g) {
            // The empty line stands between groups; the one after the last group is added below
            // and ends the list.
            if (g > 0)
                out += '\n';
            for (const QJsonValue& fileValue : filesOf(groups[g])) {
                const QJsonObject file = fileValue.toObject();
                // Built from the numeric members, with modifiedSeconds instead of the ISO text in
                // "modified", so that the date takes the same form as in the text output. The path
                // is first turned back into its raw bytes and then escaped, because the document
                // holds it unescaped.
                out += PadNumber(file[QStringLiteral("group")].toInteger()) + "  " +
                       PadNumber(file[QStringLiteral("size")].toInteger()) + "  " +
                       DateCellText(file[QStringLiteral("modifiedSeconds")].toInteger()) + "  " +
                       EscapeControlBytes(jsonPath(file[QStringLiteral("path")])) +
                       (file[QStringLiteral("reference")].toBool() ? "\t(reference)\n" : "\n");
            }
        }
        out += '\n';
    }
    return out;
}

// A set leaves the order out of the comparison, and a path listed twice would count once.
std::set<QByteArray> pathsOf(const QJsonArray& files)
{
    std::set<QByteArray> paths;
    for (const QJsonValue& file : files)
        paths.insert(jsonPath(file[QStringLiteral("path")]));
    return paths;
}

} // namespace

TEST(Cli, JsonWritesEachPathRowFromItsValues)
{
    // A POSIX rule for local time: one hour ahead of UTC, and two from the last Sunday of March to
    // the last Sunday of October. With it the July date below is written with +02:00 whatever zone
    // the machine is in.
    LocalTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    SearchSession session;
    session.criteria.rows = {
        PathRow{"/a/",
                {"*.txt", " *.doc"},
                false,
                10 * 1024,
                {},
                QDateTime(QDate(2003, 7, 2), QTime(14, 5, 9))},
        // A negative limit limits nothing: null, as the schema wants 0 or more.
        PathRow{"/b/\xff/", {"*.*"}, true, -1024, 0, {}},
    };
    const QJsonArray paths = QJsonDocument::fromJson(cli::ReportJson(session, std::nullopt))
                                 .object()[QStringLiteral("criteria")][QStringLiteral("paths")]
                                 .toArray();
    ASSERT_EQ(paths.size(), 2);
    const QJsonObject first = paths[0].toObject();
    EXPECT_EQ(jsonPath(first[QStringLiteral("folder")]), "/a/");
    // The patterns are joined by "; " into one text, with the blank before "*.doc" dropped.
    EXPECT_EQ(first[QStringLiteral("patterns")].toString(), QStringLiteral("*.txt; *.doc"));
    EXPECT_EQ(first[QStringLiteral("subFolders")], QJsonValue(false));
    // The row holds bytes and the document KB: 10 * 1024 becomes 10.
    EXPECT_EQ(first[QStringLiteral("minKb")], QJsonValue(10));
    EXPECT_EQ(first[QStringLiteral("maxKb")], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(first[QStringLiteral("modifiedSince")].toString(),
              QStringLiteral("2003-07-02T14:05:09+02:00"));
    const QJsonObject second = paths[1].toObject();
    // The byte \xff makes this folder travel as an array of numbers, which jsonPath() puts
    // together again.
    EXPECT_EQ(jsonPath(second[QStringLiteral("folder")]), "/b/\xff/");
    EXPECT_EQ(second[QStringLiteral("subFolders")], QJsonValue(true));
    EXPECT_EQ(second[QStringLiteral("minKb")], QJsonValue(QJsonValue::Null));
    // A maximum of 0 is a real limit and stays 0, unlike the missing maximum of the first row,
    // which is null.
    EXPECT_EQ(second[QStringLiteral("maxKb")], QJsonValue(0));
    EXPECT_EQ(second[QStringLiteral("modifiedSince")], QJsonValue(QJsonValue::Null));
}

TEST(Cli, JsonFollowsItsSchemaAndHoldsWhatTheTextShows)
{
    DatedTree t;
    FixtureTree& tree = t.tree;
    const QByteArray odd = "odd\nname \xff.txt";
    // Joins the group of the three dated texts as a fourth file. It gets no fixed date, so it is
    // the newest of them, which the marking run at the end relies on.
    tree.write(odd, "same content");
    const QByteArray big = patternBytes(40000, 7);
    tree.write("big.bin", big);
    tree.write("head.bin", big.left(30000)); // a portion of big.bin
    tree.write("originals/big.bin", big);
    // With every kind of criterion, so that the schema checks each member.
    const QStringList search = {
        QStringLiteral("-t"),        QStringLiteral("zero,dup,name,portions,similar"),
        QStringLiteral("--exclude"), QStringLiteral("*.nothing"),
        QStringLiteral("-x"),        QStringLiteral("--min-size"),
        QStringLiteral("0"),         QStringLiteral("--reference"),
        arg(tree.path("originals")), arg(tree.root())};

    const CliRun json =
        runCli(QStringList{QStringLiteral("--format"), QStringLiteral("json")} + search);
    // The exit code is checked before the document, so that a failed run shows its own message and
    // not a complaint from the validator.
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    EXPECT_EQ(test::SchemaViolations(json.out), QString());

    QJsonParseError error{};
    const QJsonObject document = QJsonDocument::fromJson(json.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const CliRun text = runCli(search);
    ASSERT_EQ(text.exitCode, 0);
    // Rebuilding the complete text catches a list, group or row that one of the outputs lacks. As
    // the two come from separate runs, their order has to agree as well.
    EXPECT_EQ(textFromJson(document), text.out);

    // The name that is not UTF-8 comes back byte for byte.
    const QJsonArray lists = document[QStringLiteral("lists")].toArray();
    const QJsonArray dups =
        lists[ListNumber(ListKind::Duplicates)].toObject()[QStringLiteral("groups")].toArray();
    // Indexing follows, so the number of groups must be right first: the 12-byte texts come as
    // group 0 and the two copies of big.bin as group 1.
    ASSERT_EQ(dups.size(), 2);
    // The copy of big.bin among the originals is its group's reference.
    EXPECT_EQ(pathsOf(filesOf(dups[1])),
              (std::set<QByteArray>{tree.path("big.bin"), tree.path("originals/big.bin")}));
    // The condition is true for one of the two files, so this checks both that the original is
    // flagged and that the other copy is not.
    for (const QJsonValue& file : filesOf(dups[1]))
        EXPECT_EQ(file[QStringLiteral("reference")].toBool(),
                  jsonPath(file[QStringLiteral("path")]).contains("/originals/"));
    EXPECT_EQ(pathsOf(filesOf(dups[0])),
              (std::set<QByteArray>{tree.path("a/one.txt"), tree.path("b/two.txt"),
                                    tree.path("b/One.TXT"), tree.path(odd)}));
    const QJsonArray portions =
        lists[ListNumber(ListKind::Portions)].toObject()[QStringLiteral("groups")].toArray();
    ASSERT_EQ(portions.size(), 1);
    // Both full copies share the group with head.bin, which holds their first 30000 of 40000
    // bytes.
    EXPECT_EQ(pathsOf(filesOf(portions[0])),
              (std::set<QByteArray>{tree.path("big.bin"), tree.path("originals/big.bin"),
                                    tree.path("head.bin")}));
    const QString modified = filesOf(dups[0])[0][QStringLiteral("modified")].toString();
    // Only the local date and time are compared, since the offset after them depends on the
    // machine's zone. The first row must be one of the dated files, not the odd name with its
    // current time.
    EXPECT_TRUE(modified.startsWith(QStringLiteral("2003-07-02T14:05:09")))
        << modified.toStdString();
    EXPECT_FALSE(filesOf(dups[0])[0][QStringLiteral("marked")].toBool());

    const QJsonObject criteria = document[QStringLiteral("criteria")].toObject();
    EXPECT_EQ(criteria[QStringLiteral("types")].toArray().size(), 5);
    // The --reference folders are the first path rows.
    EXPECT_EQ(jsonPath(criteria[QStringLiteral("paths")][0][QStringLiteral("folder")]),
              tree.path("originals/"));
    EXPECT_TRUE(criteria[QStringLiteral("paths")][0][QStringLiteral("reference")].toBool());
    EXPECT_EQ(jsonPath(criteria[QStringLiteral("paths")][1][QStringLiteral("folder")]),
              tree.root());
    // Five files of DatedTree and four written here. originals/big.bin lies below both path rows
    // but counts once.
    EXPECT_EQ(document[QStringLiteral("search")][QStringLiteral("filesSearched")].toInt(), 9);
    // Counts files, not groups: four texts and two copies of big.bin.
    EXPECT_EQ(document[QStringLiteral("counts")][QStringLiteral("dup")].toInt(), 6);

    // Marks set by the marking options are in the document: all but one file of the group.
    const CliRun marked = runCli(QStringList{QStringLiteral("--keep"), QStringLiteral("newest"),
                                             QStringLiteral("--format"), QStringLiteral("json")} +
                                 search);
    ASSERT_EQ(marked.exitCode, 0) << marked.err.constData();
    const QJsonArray markedFiles =
        filesOf(QJsonDocument::fromJson(marked.out)
                    .object()[QStringLiteral("lists")][ListNumber(ListKind::Duplicates)]
                    .toObject()[QStringLiteral("groups")][0]);
    // The first group has four files, and keeping the newest leaves the odd name unmarked and
    // marks the three from 2003.
    EXPECT_EQ(std::count_if(
                  markedFiles.begin(), markedFiles.end(),
                  [](const QJsonValue& file) { return file[QStringLiteral("marked")].toBool(); }),
              3);
}

TEST(Cli, FoldersThatCannotBeReadAreReportedInEveryOutput)
{
    const TreeWithLockedFolder fixture;
    const FixtureTree& tree = fixture.tree;
    QString failure;
    // Mode 000 does not stop root, so as root the program is started through setpriv. For an
    // ordinary user the launcher is empty and the program starts directly, which is why the
    // failure text, not an empty launcher, decides about skipping.
    const QStringList launcher = UnprivilegedLauncher(&failure);
    if (!failure.isEmpty())
        GTEST_SKIP() << failure.toStdString();
    const QByteArray locked = tree.path("locked/");
    // Takes the system's own wording for the error instead of a fixed English text.
    const QByteArray reason = std::strerror(EACCES);

    const CliRun text =
        RunCliProcess({arg(tree.root())}, QProcessEnvironment::systemEnvironment(), launcher);
    // An unreadable folder is a finding and not a failure: the run ends with 0 and the folder gets
    // a row in a list of its own.
    ASSERT_EQ(text.exitCode, 0) << text.err.constData();
    EXPECT_TRUE(text.out.contains("Report - read errors(1)\n")) << text.out.constData();
    EXPECT_TRUE(text.out.contains(locked + '\t' + reason + '\n')) << text.out.constData();
    // Standard error names it once, as it goes.
    const QByteArray line = "dedupix-cli: cannot read '" + locked + "': " + reason + '\n';
    EXPECT_EQ(text.err.count(line), 1) << text.err.constData();

    const CliRun json =
        RunCliProcess({QStringLiteral("--format"), QStringLiteral("json"), arg(tree.root())},
                      QProcessEnvironment::systemEnvironment(), launcher);
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    const QJsonArray errors =
        filesOf(QJsonDocument::fromJson(json.out)
                    .object()[QStringLiteral("lists")][ListNumber(ListKind::ReadErrors)]
                    .toObject()[QStringLiteral("groups")][0]);
    ASSERT_EQ(errors.size(), 1) << json.out.constData();
    // The text output puts a tab between path and reason; here they are separate members, with the
    // same closing slash on the folder.
    EXPECT_EQ(jsonPath(errors[0][QStringLiteral("path")]), locked);
    EXPECT_EQ(errors[0][QStringLiteral("reason")].toString().toUtf8(), reason);
}

TEST(Cli, TheProtectedFolderIsRefusedByAnyPathUnlessProtectionIsOff)
{
    FixtureTree tree;
    ASSERT_EQ(::symlink("/usr/share", tree.path("to-share").constData()), 0);
    // Three ways into the same place: by its name, through "..", and through a link from a folder
    // outside it. The last one is caught only if the check looks at where a path leads and not at
    // how it is spelled.
    for (const QString& folder : {QStringLiteral("/usr"), QStringLiteral("/home/../usr"),
                                  QString::fromUtf8(tree.path("to-share"))}) {
        const CliRun run = runCli({QStringLiteral("-t"), QStringLiteral("zero"), folder});
        // Refused like a wrong command line, before there is anything to print.
        EXPECT_EQ(run.exitCode, 2) << folder.toStdString();
        EXPECT_TRUE(run.err.contains("lies in the protected system folder /usr; add --no-protect "
                                     "to search it."))
            << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST(Cli, CsvIsTheDuplicatesListAsTheWindowExportsIt)
{
    DatedTree t;
    t.tree.write("=sum.txt", "same content");
    t.tree.setModified("=sum.txt", QDateTime(QDate(2003, 7, 2), QTime(14, 5, 9)));
    const CliRun csv =
        runCli({QStringLiteral("--format"), QStringLiteral("csv"), arg(t.tree.root())});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    const QByteArray r = t.tree.root();
    // Lines end in CR LF. Splitting at LF leaves the CR on each line, which is why the expected
    // texts end in \r, and adds an empty piece at the end: the header, four rows and that piece
    // make 6.
    QList<QByteArray> lines = csv.out.split('\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.takeFirst(),
              "Name,In Folder,Duplicate #,Size (Bytes),Date Modified,File version\r");
    EXPECT_EQ(lines.takeLast(), "");
    // A name a spreadsheet would take for a formula gets an apostrophe.
    const std::set<QByteArray> rows(lines.begin(), lines.end());
    const QByteArray cells = ",2,12,2003/07/02 14:05:09\r";
    EXPECT_EQ(rows, (std::set<QByteArray>{"\"'=sum.txt\",\"" + r + '"' + cells,
                                          "\"two.txt\",\"" + r + "b/\"" + cells,
                                          "\"One.TXT\",\"" + r + "b/\"" + cells,
                                          "\"one.txt\",\"" + r + "a/\"" + cells}));
}

namespace {

// Runs the command line in this process and interrupts it with a real SIGINT when the
// portions phase starts, so that the stop is heard at a known point.
CliRun runInterrupted(const QStringList& args)
{
    // Asking for portions makes sure that the phase awaited below is reached. The duplicates are
    // found before it, so their list is already filled when the signal comes.
    std::vector<QByteArray> argv = {"-t", "dup,portions"};
    for (const QString& a : args)
        argv.push_back(QFile::encodeName(a));
    cli::CliSeams seams;
    // Called from within the search. raise() returns after the signal handler has run, so the stop
    // is known before the phase goes on. A handler must be in place by then, as the default action
    // of SIGINT would end the test process.
    seams.onStatus = [](const QString& status, SearchControl&) {
        if (status == QStringLiteral("Searching file portions ..."))
            std::raise(SIGINT);
    };
    // RunCli() writes to the streams it is given, so its output can be collected without
    // redirecting that of the test program.
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const int code = cli::RunCli(argv, "/", out, err, seams);
    return CliRun{code, readBackAndClose(out), readBackAndClose(err)};
}

} // namespace

TEST(Cli, InterruptStopsTheSearchAndReportsWhatWasFound)
{
    DatedTree t;
    const CliRun run = runInterrupted({arg(t.tree.root())});
    // 128 plus 2, the number of SIGINT, as shells report a program ended by that signal.
    EXPECT_EQ(run.exitCode, 130) << run.err.constData();
    // The stop came after this list was complete, so all three files are still printed.
    EXPECT_TRUE(run.out.startsWith("Duplicates(3)\n"));
    EXPECT_TRUE(WithoutElapsedTime(run.err).contains(
        "Stopped after T, searching 5 files; the lists are incomplete."))
        << run.err.constData();
}

TEST(Cli, InterruptedSearchLeavesAnEarlierSavedFileAsItWas)
{
    DatedTree t;
    // The file that --save names exists beforehand, so a write after the stop would show as
    // changed content.
    const QByteArray file = t.tree.write("result.Dedupix", "an earlier result list\r\n");
    const CliRun run = runInterrupted({QStringLiteral("--save"), arg(file), arg(t.tree.root())});
    EXPECT_EQ(run.exitCode, 130) << run.err.constData();
    EXPECT_TRUE(run.err.contains("The search was stopped; " + file + " was not written."))
        << run.err.constData();
    QFile saved(arg(file));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Opened without text translation, so the \r\n is compared byte for byte too.
    EXPECT_EQ(saved.readAll(), "an earlier result list\r\n");
}
