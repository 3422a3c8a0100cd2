// SPDX-License-Identifier: MIT
// dedupix-cli marking and acting: the rows each marking option leaves unmarked, --load, the dry
// run, the Trash, moving, the all-copies guard, the re-check before each file and the exit codes.
#include "cli_marking.h"
#include "cli_options.h"
#include "cli_process.h"
#include "cli_run.h"
#include "extent_map.h"
#include "fixture_tree.h"
#include "result_list_file.h"
#include "result_rows.h"

#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Fixture paths are byte arrays while process arguments are QStrings. The decoding is UTF-8, so a
// fixture name has to be valid UTF-8 to reach the program unchanged.
QString arg(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// Noon on the first of January keeps two different years far apart, so neither the time zone nor a
// coarse file time can change which file counts as newer.
QDateTime day(int year)
{
    return QDateTime(QDate(year, 1, 1), QTime(12, 0));
}

// Two duplicate groups below files/, with dates that differ within each group:
//   x: a/x.txt 2001, b/x.txt 2003, c/sub/x.txt 2002 (content "alpha")
//   y: a/y.txt 2005, b/y.txt 2004 (content "bravo!")
// The Trash is in the tree too, and HOME, so that no test reaches the user's own.
struct Fixture {
    FixtureTree tree;
    Fixture()
    {
        // The date is set after the content because writing a file sets its modification time to
        // the present. The order of the map does not matter, since the rules under test compare
        // dates.
        for (const auto& [name, year] : std::map<QByteArray, int>{
                 {"a/x.txt", 2001}, {"b/x.txt", 2003}, {"c/sub/x.txt", 2002}}) {
            tree.write("files/" + name, "alpha");
            tree.setModified("files/" + name, day(year));
        }
        for (const auto& [name, year] :
             std::map<QByteArray, int>{{"a/y.txt", 2005}, {"b/y.txt", 2004}}) {
            tree.write("files/" + name, "bravo!");
            tree.setModified("files/" + name, day(year));
        }
        // These folders lie beside files/, so a search of files/ does not meet what ends up in
        // them. They start empty and therefore add nothing to a snapshot, which records files.
        tree.mkdir("data");
        tree.mkdir("home");
        tree.mkdir("dest");
    }
    QByteArray file(const QByteArray& name) const { return tree.path("files/" + name); }
    QString files() const { return arg(tree.path("files")); }

    // Runs the real program as a child process. The system environment is kept and two variables
    // are replaced: the desktop Trash lives below XDG_DATA_HOME, so trashed files land in
    // data/Trash inside the tree, where snapshot() finds them.
    CliRun run(QStringList args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), arg(tree.path("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), arg(tree.path("data")));
        return RunCliProcess(args, env);
    }

    // Every file below the tree's root (Trash included) with its content.
    std::map<QByteArray, QByteArray> snapshot() const
    {
        // Keys are absolute paths, so comparing two snapshots shows a file that was added,
        // removed, renamed or rewritten. It does not show dates, empty folders or whether two
        // names are hard links to one file; tests that care about links look at the inode or link
        // count as well.
        std::map<QByteArray, QByteArray> found;
        // Hidden files are included so that a stray dot file also counts as a change. Links to
        // folders are not entered, but a link to a file is listed and read through to its target's
        // content.
        QDirIterator it(arg(tree.root()), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            found[QFile::encodeName(f.fileName())] = f.readAll();
        }
        return found;
    }

    // Saves the lists of a search with exactly the rows at `marked` (paths) marked.
    QString savedWithMarks(const std::set<QByteArray>& marked) const
    {
        // The list is made by a real search, loaded, given its marks and written back over the
        // same file. That file is at the root of the tree, outside files/, and a second call in
        // one test replaces it.
        const QByteArray saved = tree.path("marks.Dedupix");
        const CliRun search = run({QStringLiteral("-t"), QStringLiteral("dup"),
                                   QStringLiteral("--save"), arg(saved), files()});
        // The checks here are EXPECT and not ASSERT because a fatal assertion returns without a
        // value, which a function returning QString does not allow.
        EXPECT_EQ(search.exitCode, 0) << search.err.constData();
        SearchSession session;
        // Each mark is assigned, not just switched on, so no mark from elsewhere survives. A path
        // in the set that has no row is ignored without a message; callers must spell paths as the
        // search reports them.
        EXPECT_TRUE(LoadResultList(arg(saved), session).ok);
        for (ResultRow& row : session.lists[ListKind::Duplicates].rows)
            row.marked = marked.count(row.path) > 0;
        EXPECT_TRUE(SaveResultList(arg(saved), session).ok);
        return arg(saved);
    }
};

// The paths of lines that start with `prefix`, in their order.
std::vector<QByteArray> pathsOf(const QByteArray& out, const QByteArray& prefix)
{
    // The text after the prefix is taken whole, so for a "moved " line it is the source, the arrow
    // and the target together. The empty piece after the final newline does not match a prefix and
    // drops out. Repeated lines are kept.
    std::vector<QByteArray> paths;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith(prefix))
            paths.push_back(line.mid(prefix.size()));
    }
    return paths;
}

// For comparisons where the order of the output is not part of the promise. It also hides repeats,
// so a caller that cares about them has to count lines as well.
std::set<QByteArray> asSet(const std::vector<QByteArray>& paths)
{
    return {paths.begin(), paths.end()};
}

} // namespace

// The dry run's lines are the marked files; the rows each option leaves unmarked are the rest.
TEST(CliMarking, EachOptionMarksAllButTheRowsItKeeps)
{
    // A single fixture serves the whole table, which works because each run is a dry run and
    // leaves the files and their dates as they were.
    Fixture f;
    // The expectations follow from the dates. Among the x files b (2003) is newest and a (2001)
    // oldest; among the y files a (2005) is newest and b (2004) oldest. Marking folders a and b
    // therefore gives a/x.txt and b/y.txt, as b/x.txt and a/y.txt are the newest of their groups.
    // The pattern "Y.*" matches both y.txt files whatever the case, and a/y.txt is again the one
    // that stays.
    const struct Case {
        QStringList options;
        std::set<QByteArray> marked; // relative to files/
    } cases[] = {
        {{QStringLiteral("--keep"), QStringLiteral("newest")},
         {"a/x.txt", "c/sub/x.txt", "b/y.txt"}},
        {{QStringLiteral("--keep"), QStringLiteral("oldest")},
         {"b/x.txt", "c/sub/x.txt", "a/y.txt"}},
        // "Newer File" keeps the oldest of each group and marks the newer ones.
        {{QStringLiteral("--mark"), QStringLiteral("newer")},
         {"b/x.txt", "c/sub/x.txt", "a/y.txt"}},
        {{QStringLiteral("--mark"), QStringLiteral("older")},
         {"a/x.txt", "c/sub/x.txt", "b/y.txt"}},
        // The group rule decides over the keep rule.
        {{QStringLiteral("--mark"), QStringLiteral("older"), QStringLiteral("--keep"),
          QStringLiteral("oldest")},
         {"a/x.txt", "c/sub/x.txt", "b/y.txt"}},
        // Folders with their sub-folders; the newest of each group stays unmarked.
        {{QStringLiteral("--mark-folder"), f.files() + QStringLiteral("/c")}, {"c/sub/x.txt"}},
        {{QStringLiteral("--mark-folder"), f.files() + QStringLiteral("/./a/"),
          QStringLiteral("--mark-folder"), f.files() + QStringLiteral("/b")},
         {"a/x.txt", "b/y.txt"}},
        {{QStringLiteral("--mark-folder"), f.files() + QStringLiteral("/a"),
          QStringLiteral("--keep"), QStringLiteral("oldest")},
         {"a/y.txt"}},
        {{QStringLiteral("--mark-pattern"), QStringLiteral("Y.*")}, {"b/y.txt"}},
        {{QStringLiteral("--mark-pattern"), QStringLiteral("*.txt"), QStringLiteral("--keep"),
          QStringLiteral("oldest")},
         {"b/x.txt", "c/sub/x.txt", "a/y.txt"}},
    };
    for (const Case& c : cases) {
        const CliRun run =
            f.run(QStringList{QStringLiteral("-t"), QStringLiteral("dup"),
                              QStringLiteral("--trash"), QStringLiteral("--dry-run")} +
                  c.options + QStringList{f.files()});
        // The options are joined for the failure messages, since the cases share the same
        // assertions and would otherwise look alike.
        const QString what = c.options.join(u' ');
        ASSERT_EQ(run.exitCode, 0) << qPrintable(what) << run.err.constData();
        std::set<QByteArray> expected;
        for (const QByteArray& name : c.marked)
            expected.insert(f.file(name));
        EXPECT_EQ(asSet(pathsOf(run.out, "would trash ")), expected) << qPrintable(what);
        // The set comparison cannot notice a file named twice or an extra line of another kind.
        // Counting newlines does: standard output must hold exactly one line for each expected
        // file.
        EXPECT_EQ(run.out.count('\n'), qsizetype(expected.size())) << qPrintable(what);
    }
}

// Checks the size rules on files that are beginnings of one another, and the guard that holds back
// a file whose loss would lose bytes.
TEST(CliMarking, SizeRulesOnThePortionsList)
{
    Fixture f;
    // The three files are the first 20480, the first 30000 and all 40000 bytes of one pattern, so
    // each shorter file begins the longer ones. The groups are short with middle and long, and
    // middle with long. If long goes, the 40000 - 30000 = 10000 bytes after the end of middle are
    // gone, which is the number in the expected message.
    const QByteArray content = patternBytes(40000, 7);
    f.tree.write("files/p/short", content.left(20480));
    f.tree.write("files/p/middle", content.left(30000));
    f.tree.write("files/p/long", content);
    // Only the largest file holds every byte of a portion group: marking it loses bytes, so it
    // stays unless that is allowed.
    const struct {
        const char* rule;
        // Tells whether --allow-losing-all-copies is added. The same "larger" rule runs both ways,
        // so the first two cases differ in nothing but the guard: without the option long is kept
        // back and the exit code is 1, with it long is listed too and the code is 0.
        bool allowLosing;
        std::set<QByteArray> marked;
        int exitCode;
    } cases[] = {{"larger", false, {"p/middle"}, 1},
                 {"larger", true, {"p/middle", "p/long"}, 0},
                 {"smaller", false, {"p/short", "p/middle"}, 0}};
    for (const auto& c : cases) {
        // Searching files/p alone keeps the x and y groups of the fixture out of the result.
        QStringList args = {QStringLiteral("-t"),      QStringLiteral("portions"),
                            QStringLiteral("--list"),  QStringLiteral("portions"),
                            QStringLiteral("--mark"),  QString::fromLatin1(c.rule),
                            QStringLiteral("--trash"), QStringLiteral("--dry-run"),
                            arg(f.tree.path("files/p"))};
        if (c.allowLosing)
            args << QStringLiteral("--allow-losing-all-copies");
        const CliRun run = f.run(args);
        ASSERT_EQ(run.exitCode, c.exitCode) << run.err.constData();
        // Exit code 1 means that something marked was held back, and the reason must then be on
        // standard error. A dry run says "would keep" where a real run says "kept".
        if (c.exitCode == 1) {
            EXPECT_TRUE(run.err.contains("dedupix-cli: would keep " + f.file("p/long") +
                                         ": the largest file holds 10000 bytes no other file "
                                         "has\n"))
                << run.err.constData();
        }
        std::set<QByteArray> expected;
        for (const QByteArray& name : c.marked)
            expected.insert(f.file(name));
        // A portion group holds a file and each larger file it begins; a file can be in more
        // than one group, so it may be named more than once.
        EXPECT_EQ(asSet(pathsOf(run.out, "would trash ")), expected)
            << c.rule << run.out.constData();
    }
}

// Covers both directions of the list file: marks made by options are written to it, and marks read
// from it are what later rules start from.
TEST(CliMarking, LoadedMarksAreTheStartAndMarksAreSaved)
{
    Fixture f;
    // Marks set by an option are in the saved file.
    const QByteArray saved = f.tree.path("keep.Dedupix");
    // No action is given, so this run marks and saves without touching a file.
    const CliRun marking =
        f.run({QStringLiteral("-t"), QStringLiteral("dup"), QStringLiteral("--keep"),
               QStringLiteral("newest"), QStringLiteral("--save"), arg(saved), f.files()});
    ASSERT_EQ(marking.exitCode, 0) << marking.err.constData();
    SearchSession session;
    ASSERT_TRUE(LoadResultList(arg(saved), session).ok);
    std::set<QByteArray> marked;
    // The saved list holds the unmarked rows too, so the marks have to be picked out before
    // comparing.
    for (const ResultRow& row : session.lists[ListKind::Duplicates].rows) {
        if (row.marked)
            marked.insert(row.path);
    }
    EXPECT_EQ(marked,
              (std::set<QByteArray>{f.file("a/x.txt"), f.file("c/sub/x.txt"), f.file("b/y.txt")}));

    // The file is used by each case below. The runs are dry and do not save, so every case starts
    // from the same single mark on a/x.txt.
    const QString file = f.savedWithMarks({f.file("a/x.txt")});
    // In the second case the pattern marks both y.txt files and the keep rule then clears a/y.txt,
    // the newer one; a/x.txt is not the newest of its group, so its loaded mark stays. In the
    // third case the one mark is cleared and nothing new is marked, so the expected output is
    // empty and the run still succeeds.
    const struct {
        QStringList options;
        std::set<QByteArray> marked;
    } cases[] = {
        {{}, {"a/x.txt"}},
        // The rules add to the loaded marks; the keep rule clears the newest of each group.
        {{QStringLiteral("--mark-pattern"), QStringLiteral("y.txt")}, {"a/x.txt", "b/y.txt"}},
        // After a load --keep alone only clears: a/x.txt is the oldest of its group.
        {{QStringLiteral("--keep"), QStringLiteral("oldest")}, {}},
    };
    for (const auto& c : cases) {
        const CliRun run =
            f.run(QStringList{QStringLiteral("--load"), file, QStringLiteral("--trash"),
                              QStringLiteral("--dry-run")} +
                  c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        std::set<QByteArray> expected;
        for (const QByteArray& name : c.marked)
            expected.insert(f.file(name));
        EXPECT_EQ(asSet(pathsOf(run.out, "would trash ")), expected)
            << qPrintable(c.options.join(u' '));
    }
}

// Runs both the Trash and the move as dry runs against one snapshot, taken before either of them.
TEST(CliActions, DryRunPrintsWhatWouldBeDoneAndChangesNothing)
{
    Fixture f;
    const auto before = f.snapshot();
    const CliRun trash = f.run({QStringLiteral("-t"), QStringLiteral("dup"),
                                QStringLiteral("--keep"), QStringLiteral("newest"),
                                QStringLiteral("--trash"), QStringLiteral("--dry-run"), f.files()});
    ASSERT_EQ(trash.exitCode, 0) << trash.err.constData();
    EXPECT_EQ(pathsOf(trash.out, "would trash ").size(), 3u);
    // The sizes are those of the marked files: "alpha" twice is 10 bytes and "bravo!" is 6, which
    // makes 16.
    EXPECT_EQ(trash.summary(), "Would move 3 files (16 Bytes) to the Trash.");

    // The slash at the end matters for the comparisons below, because the program prints the
    // folder with one.
    const QByteArray dest = f.tree.path("dest/");
    const CliRun move =
        f.run({QStringLiteral("-t"), QStringLiteral("dup"), QStringLiteral("--mark-pattern"),
               QStringLiteral("y.txt"), QStringLiteral("--move-to"), arg(dest),
               QStringLiteral("--dry-run"), f.files()});
    ASSERT_EQ(move.exitCode, 0) << move.err.constData();
    // The pattern matches both y.txt files, but a/y.txt is the newest and stays, so this is the
    // whole output. A dry run names the target folder; a real move names the file it made there.
    EXPECT_EQ(move.out, "would move " + f.file("b/y.txt") + " -> " + dest + '\n');
    EXPECT_EQ(move.summary(), "Would move 1 file (6 Bytes) to " + dest + '.');
    // The snapshot covers data/ and dest/ as well, so a file that had been put into the Trash or
    // the target folder would show here.
    EXPECT_EQ(f.snapshot(), before);
}

// Follows one real run through its effects: the output lines, the files on disk, the saved list
// and the report.
TEST(CliActions, TrashTakesTheMarkedFilesAndTheSavedListLosesTheirRows)
{
    Fixture f;
    const QByteArray saved = f.tree.path("after.Dedupix");
    const QByteArray report = f.tree.path("report.txt");
    const CliRun run =
        f.run({QStringLiteral("-t"), QStringLiteral("dup"), QStringLiteral("--keep"),
               QStringLiteral("newest"), QStringLiteral("--trash"), QStringLiteral("--save"),
               arg(saved), QStringLiteral("--output"), arg(report), f.files()});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const std::set<QByteArray> gone = {f.file("a/x.txt"), f.file("c/sub/x.txt"), f.file("b/y.txt")};
    EXPECT_EQ(asSet(pathsOf(run.out, "trashed ")), gone);
    // Neither the summary nor the report may appear on standard output, which is left to one line
    // for each file acted on.
    EXPECT_EQ(run.out.count('\n'), 3);
    EXPECT_EQ(run.summary(), "Moved 3 files (16 Bytes) to the Trash.");
    // In the Trash, not deleted; the kept copies are where they were.
    const auto now = f.snapshot();
    std::size_t trashed = 0;
    for (const auto& [path, content] : now) {
        EXPECT_FALSE(gone.count(path)) << path.constData();
        // The comparison counts as 1 or 0. Counting below files/ leaves out the information files
        // that a desktop Trash keeps beside the trashed ones.
        trashed += path.startsWith(f.tree.path("data/Trash/files/"));
    }
    EXPECT_EQ(trashed, 3u);
    EXPECT_TRUE(now.count(f.file("b/x.txt")) && now.count(f.file("a/y.txt")));

    // Saving happens after the action. The rows of the trashed files are gone, and what remains is
    // the kept row of each group, although neither group now has a second file.
    SearchSession session;
    ASSERT_TRUE(LoadResultList(arg(saved), session).ok);
    std::set<QByteArray> rows;
    for (const ResultRow& row : session.lists[ListKind::Duplicates].rows)
        rows.insert(row.path);
    EXPECT_EQ(rows, (std::set<QByteArray>{f.file("b/x.txt"), f.file("a/y.txt")}));
    // The report of the lists goes to --output only, and shows them after acting too.
    EXPECT_TRUE(now.at(report).startsWith("Duplicates(2)\n")) << now.at(report).constData();
}

// The guard decides for each group on its own: a group marked in full is left alone while the rest
// of the run goes ahead.
TEST(CliActions, GroupThatWouldLoseEveryCopyIsKeptUnlessAllowed)
{
    Fixture f;
    const std::set<QByteArray> everyX = {f.file("a/x.txt"), f.file("b/x.txt"),
                                         f.file("c/sub/x.txt")};
    std::set<QByteArray> marked = everyX;
    // The y group still has a/y.txt unmarked, so b/y.txt may go. This shows that holding back the
    // x files does not stop the whole run.
    marked.insert(f.file("b/y.txt"));
    const QString file = f.savedWithMarks(marked);

    // Exit code 1 here stands for a run that did part of its work: one file trashed, three kept
    // back.
    const CliRun guarded = f.run({QStringLiteral("--load"), file, QStringLiteral("--trash")});
    EXPECT_EQ(guarded.exitCode, 1) << guarded.err.constData();
    EXPECT_EQ(guarded.out, "trashed " + f.file("b/y.txt") + '\n');
    std::set<QByteArray> named;
    for (const QByteArray& line : guarded.err.split('\n')) {
        const QByteArray reason = ": it would leave no copy of its group";
        if (line.startsWith("dedupix-cli: kept ") && line.endsWith(reason))
            named.insert(line.mid(18, line.size() - 18 - reason.size()));
    }
    EXPECT_EQ(named, everyX) << guarded.err.constData();
    EXPECT_EQ(guarded.summary(), "Moved 1 file (6 Bytes) to the Trash; 3 files kept back.");
    for (const QByteArray& path : everyX)
        EXPECT_TRUE(QFile::exists(arg(path)));

    // The first run did not save, so the list file still has b/y.txt marked although that file is
    // in the Trash by now. That row cannot be carried out, which gives exit code 1 even though the
    // three x files go.
    const CliRun allowed = f.run({QStringLiteral("--load"), file, QStringLiteral("--trash"),
                                  QStringLiteral("--allow-losing-all-copies")});
    EXPECT_EQ(allowed.exitCode, 1) << "b/y.txt went already: " << allowed.err.constData();
    EXPECT_EQ(asSet(pathsOf(allowed.out, "trashed ")), everyX);
    for (const QByteArray& path : everyX)
        EXPECT_FALSE(QFile::exists(arg(path)));
}

// The list describes the files as they were when it was saved, so each one is compared with the
// disk again before it is touched. Both ways of being out of date are tried in one run.
TEST(CliActions, FileChangedSinceTheSearchOrWithoutItsKeptCopyStays)
{
    Fixture f;
    const QString file = f.savedWithMarks({f.file("a/x.txt"), f.file("b/y.txt")});
    // a/x.txt changes; b/y.txt loses the copy it was kept for.
    f.tree.write("files/a/x.txt", "alpha, changed");
    // a/y.txt was the single unmarked row of its group. With it gone, b/y.txt is the last copy,
    // although b/y.txt itself has not changed.
    ASSERT_TRUE(QFile::remove(arg(f.file("a/y.txt"))));
    // Taken after the two changes above, so that the final comparison shows what the run did and
    // not what the test did.
    const auto before = f.snapshot();
    const CliRun run = f.run({QStringLiteral("--load"), file, QStringLiteral("--trash")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    EXPECT_TRUE(run.err.contains("dedupix-cli: kept " + f.file("a/x.txt") +
                                 ": it changed since the search\n"))
        << run.err.constData();
    EXPECT_TRUE(run.err.contains("dedupix-cli: kept " + f.file("b/y.txt") +
                                 ": no unmarked copy of it is left as the list shows it\n"))
        << run.err.constData();
    EXPECT_EQ(run.summary(), "Moved 0 files (0 Bytes) to the Trash; 2 files kept back.");
    EXPECT_EQ(f.snapshot(), before);
}

// The reproduction from the field: after the search a folder became a link to its sibling, so
// the marked b/x.txt is a/x.txt, its kept copy, under another name.
TEST(CliActions, ALoadedListNeverTrashesAFileThatIsItsOwnKeptCopy)
{
    Fixture f;
    // b/y.txt is marked and a/y.txt is the one copy kept for it.
    const QString file = f.savedWithMarks({f.file("b/y.txt")});
    // The path is put between single quotes for the shell, which holds as long as the temporary
    // path contains no single quote itself.
    ASSERT_EQ(std::system(("rm -rf '" + f.file("b") + "'").constData()), 0);
    // From here on b/y.txt leads to a/y.txt. The two paths still differ and the content still
    // matches, so comparing names and bytes would find a kept copy; trashing the marked name would
    // take away that very copy.
    ASSERT_EQ(::symlink(f.file("a").constData(), f.file("b").constData()), 0);
    const auto before = f.snapshot();
    const CliRun run = f.run({QStringLiteral("--load"), file, QStringLiteral("--trash")});
    EXPECT_EQ(run.exitCode, 1) << run.err.constData();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
    // The check stops at the colon: what counts is that the file is kept and named, not the
    // wording of the reason.
    EXPECT_TRUE(run.err.contains("dedupix-cli: kept " + f.file("b/y.txt") + ": "))
        << run.err.constData();
    EXPECT_EQ(f.snapshot(), before);
}

// Groups found with --fuzzy may hold files that differ: acting on them needs --allow-fuzzy,
// in the run that searched and with a list loaded from its file.
TEST(CliActions, FuzzyGroupsAreActedOnOnlyWhenAllowed)
{
    Fixture f;
    const QByteArray saved = f.tree.path("fuzzy.Dedupix");
    // The search part and the acting part are separate lists so that the same action can be
    // combined first with a search and then with a loaded file.
    const QStringList search = {QStringLiteral("-t"), QStringLiteral("dup"),
                                QStringLiteral("--fuzzy"), QStringLiteral("--save"), arg(saved),
                                f.files()};
    const auto before = f.snapshot();
    const QStringList act = {QStringLiteral("--keep"), QStringLiteral("newest"),
                             QStringLiteral("--trash"), QStringLiteral("--dry-run")};
    // Leaving out the permission is treated as bad input: exit code 2, with the needed option
    // named on standard error and nothing on standard output.
    const CliRun refused = f.run(search + act);
    EXPECT_EQ(refused.exitCode, 2) << refused.err.constData();
    EXPECT_TRUE(refused.err.contains("--allow-fuzzy")) << refused.err.constData();
    EXPECT_TRUE(refused.out.isEmpty());
    // This run also writes the list that is loaded below, so it has to come before those checks.
    const CliRun allowed = f.run(search + act + QStringList{QStringLiteral("--allow-fuzzy")});
    EXPECT_EQ(allowed.exitCode, 0) << allowed.err.constData();
    EXPECT_EQ(pathsOf(allowed.out, "would trash ").size(), 3u) << allowed.out.constData();

    const QStringList load = {QStringLiteral("--load"), arg(saved)};
    // The loaded run does not mention --fuzzy, so the refusal can only come from what the list
    // file itself records about its search.
    EXPECT_EQ(f.run(load + act).exitCode, 2);
    EXPECT_EQ(f.run(load + act + QStringList{QStringLiteral("--allow-fuzzy")}).exitCode, 0);
    EXPECT_EQ(f.run({QStringLiteral("--verify"), f.files()}).exitCode, 2);
    const auto after = f.snapshot();
    EXPECT_EQ(after.size(), before.size() + 1); // the saved list, nothing else
}

// A name already taken in the target folder must lead to a new name, not to an overwritten file or
// a failed run.
TEST(CliActions, MoveNeverReplacesAFileInTheFolder)
{
    Fixture f;
    const QByteArray taken = f.tree.write("dest/y.txt", "was here first");
    const CliRun run = f.run({QStringLiteral("-t"), QStringLiteral("dup"),
                              QStringLiteral("--mark-pattern"), QStringLiteral("y.txt"),
                              QStringLiteral("--move-to"), arg(f.tree.path("dest")), f.files()});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The number goes before the extension and starts at 2, the file already there counting as the
    // first.
    const QByteArray moved = f.tree.path("dest/y (2).txt");
    EXPECT_EQ(run.out, "moved " + f.file("b/y.txt") + " -> " + moved + '\n');
    // The folder was given without a slash at the end, yet it is printed with one.
    EXPECT_EQ(run.summary(), "Moved 1 file (6 Bytes) to " + f.tree.path("dest/") + '.');
    const auto now = f.snapshot();
    EXPECT_EQ(now.at(taken), "was here first");
    EXPECT_EQ(now.at(moved), "bravo!");
    EXPECT_FALSE(now.count(f.file("b/y.txt")));
}

// Each case must stop with a message before any work is done. One snapshot around the whole table
// is enough to show that none of them left a trace.
TEST(CliActions, BadInputGivesAMessageAndExitCode2AndTouchesNothing)
{
    Fixture f;
    const auto before = f.snapshot();
    const QString trash = QStringLiteral("--trash");
    const QString keep = QStringLiteral("--keep");
    const QString newest = QStringLiteral("newest");
    const struct {
        QStringList args;
        // Compared with contains(), so an entry may be just the telling part of a longer message.
        // The two --load cases name a file that does not exist and still expect a message about
        // the options, which shows that the options are checked before the list is read.
        const char* message;
    } cases[] = {
        {{trash, QStringLiteral("--move-to"), arg(f.tree.path("dest")), keep, newest, f.files()},
         "--trash, --move-to and --link cannot go together."},
        {{QStringLiteral("--link"), QStringLiteral("hard"), trash, keep, newest, f.files()},
         "--trash, --move-to and --link cannot go together."},
        {{QStringLiteral("--dry-run"), keep, newest, f.files()},
         "--dry-run needs --trash, --move-to or --link."},
        {{QStringLiteral("--allow-losing-all-copies"), f.files()},
         "--allow-losing-all-copies needs --trash, --move-to or --link."},
        {{QStringLiteral("--link"), QStringLiteral("soft"), keep, newest, f.files()},
         "--link takes shared, hard or symbolic, not 'soft'."},
        {{QStringLiteral("--link"), QStringLiteral("hard"), QStringLiteral("--absolute"), keep,
          newest, f.files()},
         "--absolute needs --link symbolic."},
        {{QStringLiteral("--link"), QStringLiteral("hard"), QStringLiteral("-t"),
          QStringLiteral("dup,name"), QStringLiteral("--list"), QStringLiteral("name"),
          QStringLiteral("--mark-pattern"), QStringLiteral("*"), f.files()},
         "--link replaces duplicates: it works on the dup list only."},
        {{QStringLiteral("--link"), QStringLiteral("hard"),
          QStringLiteral("--allow-losing-all-copies"), keep, newest, f.files()},
         "--allow-losing-all-copies does not apply."},
        {{QStringLiteral("--link"), QStringLiteral("hard"), f.files()},
         "--link acts on marked files"},
        {{QStringLiteral("--move-to"), arg(f.tree.path("no/such")), keep, newest, f.files()},
         "--move-to: folder '"},
        {{trash, f.files()}, "--trash acts on marked files"},
        {{keep, QStringLiteral("latest"), f.files()}, "--keep takes newest, oldest"},
        {{QStringLiteral("--mark"), QStringLiteral("bigger"), f.files()}, "--mark takes newer"},
        {{QStringLiteral("--list"), QStringLiteral("all"), f.files()}, "--list takes zero, dup"},
        {{QStringLiteral("--list"), QStringLiteral("portions"), keep, newest, f.files()},
         "--list portions needs that search type"},
        {{QStringLiteral("--mark"), QStringLiteral("larger"), trash, f.files()},
         "--mark larger and --mark smaller work on the Portions list only"},
        {{keep, QStringLiteral("newest-version"), trash, f.files()},
         "The version rules need file versions: add --versions."},
        {{QStringLiteral("--load"), arg(f.tree.path("x.Dedupix")), f.files()},
         "--load takes the lists from the file: name no folders."},
        {{QStringLiteral("--load"), arg(f.tree.path("x.Dedupix")), QStringLiteral("-p"),
          QStringLiteral("*.txt")},
         "search options do not apply."},
    };
    // The checks in the loop are not fatal, so one failing case does not hide the ones after it.
    for (const auto& c : cases) {
        const CliRun run = f.run(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.message << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
        EXPECT_TRUE(run.out.isEmpty()) << c.message;
    }
    // A file that cannot be read: the reader's own message.
    const CliRun missing =
        f.run({QStringLiteral("--load"), arg(f.tree.path("none.Dedupix")), trash});
    EXPECT_EQ(missing.exitCode, 2);
    // The same missing file is loaded here in the test to get the expected text, so the test does
    // not depend on the system's wording. It is converted to the local encoding before the
    // comparison with standard error.
    SearchSession ignored;
    const QString reason = LoadResultList(arg(f.tree.path("none.Dedupix")), ignored).text;
    EXPECT_TRUE(missing.err.contains(reason.toLocal8Bit())) << missing.err.constData();
    EXPECT_EQ(f.snapshot(), before);
}

// Calls the program's entry function inside the test process, because the hook that raises the
// signal cannot be handed to a child process.
TEST(CliActions, InterruptStopsBetweenFilesAndSaysWhatWasLeft)
{
    Fixture f;
    // A real SIGINT right after the first of three files.
    cli::CliSeams seams;
    int files = 0;
    // The hook runs after a file has been dealt with. raise() returns after the signal's handler
    // has run, so the interrupt is already noted when the second file would be next. RunCli must
    // have its handler in place by then, as an unhandled SIGINT would end the test process.
    seams.afterFile = [&files] {
        if (++files == 1)
            std::raise(SIGINT);
    };
    // Temporary files take the place of standard output and standard error; readBackAndClose()
    // below gives their content for the same checks as for a child process.
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const QByteArray dest = f.tree.path("dest/");
    const int code =
        cli::RunCli({"-t", "dup", "--keep", "oldest", "--move-to", dest, f.tree.path("files")}, "/",
                    out, err, seams);
    const CliRun run{code, readBackAndClose(out), readBackAndClose(err)};
    // 130 is the usual shell code for a program ended by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(run.exitCode, 130) << run.err.constData();
    // The hook ran once, so no second file was begun. Of the three marked files one was moved,
    // which leaves the two that the summary names.
    EXPECT_EQ(files, 1);
    EXPECT_EQ(pathsOf(run.out, "moved ").size(), 1u) << run.out.constData();
    EXPECT_TRUE(run.summary().endsWith("; stopped, 2 files left as they were."))
        << run.err.constData();
    EXPECT_EQ(f.snapshot().size(), 5u); // the five files, one of them moved
}

// The version rules, on rows whose version cells are filled as "Show file version" fills them:
// the same name in three folders, three versions.
TEST(CliMarking, VersionRulesKeepTheNewestOrOldestVersion)
{
    const struct Case {
        std::vector<QByteArray> options;
        std::set<QByteArray> marked;
    } cases[] = {
        {{"--keep", "newest-version"}, {"/a/app.exe", "/c/APP.EXE"}},
        {{"--keep", "oldest-version"}, {"/b/app.exe", "/c/APP.EXE"}},
        // "Newer Version" keeps the oldest version of each group and marks the newer ones.
        {{"--mark", "newer-version"}, {"/b/app.exe", "/c/APP.EXE"}},
        {{"--mark", "older-version"}, {"/a/app.exe", "/c/APP.EXE"}},
    };
    for (const Case& c : cases) {
        std::vector<QByteArray> args = {"-t", "name", "--versions", "--list", "name"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("/");
        // Only the parser and the marking step run here. The rows are made by hand and their paths
        // need not exist, so no files with real version data are required.
        const cli::CliParseResult parsed = cli::ParseCommandLine(args, "/");
        ASSERT_TRUE(parsed.options) << parsed.error.toStdString();

        ResultLists lists;
        // A reference into lists: the rows added through it are the ones ApplyMarking() works on,
        // and the marks are read back through it afterwards.
        ResultList& names = lists[ListKind::SameName];
        names.tag = kVersionFlag;
        const std::pair<const char*, const char*> rows[] = {
            {"/a/app.exe", "1.0.0.1"}, {"/b/app.exe", "2.0.0.0"}, {"/c/APP.EXE", "1.5.0.0"}};
        for (const auto& [path, version] : rows) {
            ResultRow row = test::MakeRow(path);
            row.hasVersion = true;
            row.setVersion(version);
            names.rows.push_back(row);
        }
        const auto error = cli::ApplyMarking(parsed.options->acting, lists);
        ASSERT_FALSE(error) << error->toStdString();
        std::set<QByteArray> marked;
        for (const ResultRow& row : names.rows) {
            if (row.marked)
                marked.insert(row.path);
        }
        EXPECT_EQ(marked, c.marked) << c.options[0].constData() << ' ' << c.options[1].constData();
    }
}

namespace {

// lstat() looks at the name itself and does not follow a symbolic link, which is what lets callers
// tell a link from a file. If the call fails, the failure is recorded and the zeroed structure is
// returned.
struct stat lstatOf(const QByteArray& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
    return st;
}

} // namespace

// x.txt: a/ (2001, the oldest, kept), b/ and c/sub/ marked; y.txt: b/ (2004, kept), a/ marked.
TEST(CliActions, LinksReplaceEachMarkedFileAndKeepEveryName)
{
    const struct {
        const char* kind;
        bool absolute;
    } cases[] = {{"hard", false}, {"symbolic", false}, {"symbolic", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.absolute ? " absolute" : ""));
        // Each kind of link needs a new tree, since the real run below changes the files.
        Fixture f;
        QStringList args = {QStringLiteral("-t"),     QStringLiteral("dup"),
                            QStringLiteral("--keep"), QStringLiteral("oldest"),
                            QStringLiteral("--link"), QString::fromLatin1(c.kind)};
        if (c.absolute)
            args << QStringLiteral("--absolute");
        const CliRun dry = f.run(args + QStringList{QStringLiteral("--dry-run"), f.files()});
        ASSERT_EQ(dry.exitCode, 0) << dry.err.constData();
        EXPECT_TRUE(dry.out.startsWith("would link ")) << dry.out.constData();
        EXPECT_FALSE(S_ISLNK(lstatOf(f.file("b/x.txt")).st_mode));
        // A hard link would still look like a regular file, so the link count is checked too: 1
        // means that no second name was made during the dry run.
        EXPECT_EQ(lstatOf(f.file("b/x.txt")).st_nlink, 1u);

        const CliRun run = f.run(args + QStringList{f.files()});
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const std::pair<const char*, const char*> linked[] = {
            {"b/x.txt", "a/x.txt"}, {"c/sub/x.txt", "a/x.txt"}, {"a/y.txt", "b/y.txt"}};
        for (const auto& [name, kept] : linked) {
            EXPECT_TRUE(run.out.contains("linked " + f.file(name) + " -> " + f.file(kept) + '\n'))
                << run.out.constData();
            const struct stat st = lstatOf(f.file(name));
            if (QByteArray(c.kind) == "hard") {
                // Both names are in one tree, so an equal inode number means they are one file.
                // The checks after this concern symbolic links, so a hard link is done here.
                EXPECT_EQ(st.st_ino, lstatOf(f.file(kept)).st_ino) << name;
                continue;
            }
            ASSERT_TRUE(S_ISLNK(st.st_mode)) << name;
            // readlink() does not end the text with a zero byte. The array starts out zeroed and
            // the call may fill one byte less than its size, so the terminator is always there.
            char target[4096] = {};
            ASSERT_GT(::readlink(f.file(name).constData(), target, sizeof target - 1), 0);
            // A relative target starts from the folder of the link, with one step up for each
            // slash in its name: b/x.txt gets "../a/x.txt", while c/sub/x.txt, one folder deeper,
            // gets "../../a/x.txt". With --absolute the full path of the kept file is expected.
            const QByteArray expected = c.absolute ? f.file(kept)
                                        : QByteArray(name).count('/') == 2
                                            ? "../../" + QByteArray(kept)
                                            : "../" + QByteArray(kept);
            EXPECT_EQ(QByteArray(target), expected) << name;
        }
        // Every name still gives its content.
        const auto now = f.snapshot();
        EXPECT_EQ(now.at(f.file("c/sub/x.txt")), "alpha");
        EXPECT_EQ(now.at(f.file("a/y.txt")), "bravo!");
        EXPECT_TRUE(
            run.summary().startsWith("Replaced 3 files with " + QByteArray(c.kind) + " links ("))
            << run.summary().constData();

        if (QByteArray(c.kind) != "hard")
            continue;
        // The names of one file are one file to a new search: nothing is left to free.
        const CliRun again = f.run({QStringLiteral("-t"), QStringLiteral("dup"), f.files()});
        EXPECT_EQ(again.exitCode, 0) << again.err.constData();
        EXPECT_FALSE(again.out.contains("x.txt")) << again.out.constData();
    }
}

// Two cases where linking cannot go ahead: a group without a file to point to, and a file system
// that cannot share data.
TEST(CliActions, LinksNeedAFileToPointToAndSharedDataAFileSystemThatShares)
{
    Fixture f;
    const auto before = f.snapshot();
    // Every file of a group marked: nothing to link them to. The other group is linked.
    const QString file = f.savedWithMarks(
        {f.file("a/x.txt"), f.file("b/x.txt"), f.file("c/sub/x.txt"), f.file("b/y.txt")});
    const CliRun all = f.run({QStringLiteral("--load"), file, QStringLiteral("--link"),
                              QStringLiteral("hard"), QStringLiteral("--dry-run")});
    EXPECT_EQ(all.exitCode, 1);
    // Each of the three x files gets its own message, while the y group still has a/y.txt as its
    // target and is listed as usual.
    EXPECT_EQ(all.err.count(": it would leave no copy of its group"), 3) << all.err.constData();
    EXPECT_EQ(all.out, "would link " + f.file("b/y.txt") + " -> " + f.file("a/y.txt") + '\n');

    // Skipping leaves the test here, after the checks on the marked group have run. The rest
    // expects a refusal, which a file system that can share data would not give.
    if (FileSystemCanShareData(f.tree.root()))
        GTEST_SKIP() << "the temporary folder's file system shares data; the loop-image tests "
                        "cover it";
    const CliRun shared = f.run({QStringLiteral("-t"), QStringLiteral("dup"),
                                 QStringLiteral("--keep"), QStringLiteral("oldest"),
                                 QStringLiteral("--link"), QStringLiteral("shared"), f.files()});
    EXPECT_EQ(shared.exitCode, 2);
    EXPECT_TRUE(shared.err.contains(" cannot share data between files (btrfs and XFS can); "
                                    "--link hard or --link symbolic work there."))
        << shared.err.constData();
    EXPECT_TRUE(shared.out.isEmpty());
    // The result-list file is the only new file.
    auto now = f.snapshot();
    // The list file was saved after the first snapshot was taken, so it has to be removed from the
    // second before the two can be equal.
    now.erase(QFile::encodeName(file));
    EXPECT_EQ(now, before);
    // Equal snapshots would not reveal a hard link, because both names would still give the same
    // content. The link count closes that gap.
    EXPECT_EQ(lstatOf(f.file("b/x.txt")).st_nlink, 1u);
}

// A reference file takes the place of the file that the keep rule would choose.
TEST(CliActions, LinksPointToTheReferenceFileOfTheirGroup)
{
    Fixture f;
    // a/ holds the originals; every file elsewhere is a copy and is linked to them, whatever
    // the rule would have kept.
    const CliRun run = f.run({QStringLiteral("-t"), QStringLiteral("dup"), QStringLiteral("--keep"),
                              QStringLiteral("newest"), QStringLiteral("--link"),
                              QStringLiteral("hard"), QStringLiteral("--reference"),
                              arg(f.file("a")), arg(f.file("b")), arg(f.file("c"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    for (const char* name : {"x.txt", "y.txt"})
        EXPECT_EQ(lstatOf(f.file("b/") + name).st_ino, lstatOf(f.file("a/") + name).st_ino) << name;
    EXPECT_EQ(lstatOf(f.file("c/sub/x.txt")).st_ino, lstatOf(f.file("a/x.txt")).st_ino);
    EXPECT_TRUE(run.summary().startsWith("Replaced 3 files with hard links ("))
        << run.summary().constData();
}
