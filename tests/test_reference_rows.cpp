// SPDX-License-Identifier: MIT
// Reference rows: the files of the user's originals are listed, never marked and never acted
// on, by any rule, command or loaded list; groups made only of them are left out.
#include "cli_process.h"
#include "fixture_tree.h"
#include "marked_files.h"
#include "reference_groups.h"
#include "result_list_file.h"
#include "result_presentation.h"
#include "result_rows.h"
#include "smart_marking.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace dedupix;
using namespace dedupix::test;

namespace {

QString arg(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

ResultRow Ref(ResultRow row)
{
    row.reference = true;
    return row;
}

std::vector<QByteArray> PathsOf(const ResultList& list)
{
    std::vector<QByteArray> paths;
    for (const ResultRow& row : list.rows)
        paths.push_back(row.path);
    return paths;
}

// ref/ holds the originals: x.txt (a copy of it in copies/ twice) and a pair of its own.
// copies/ also holds a pair that no original has.
struct ReferenceTree {
    FixtureTree tree;
    ReferenceTree()
    {
        const std::map<QByteArray, std::pair<QByteArray, int>> files = {
            {"ref/x.txt", {"alpha", 2001}},        {"ref/own1.txt", {"charlie", 2002}},
            {"ref/own2.txt", {"charlie", 2003}},   {"copies/x.txt", {"alpha", 2003}},
            {"copies/sub/x.txt", {"alpha", 2002}}, {"copies/z1.txt", {"delta!", 2004}},
            {"copies/z2.txt", {"delta!", 2005}},
        };
        for (const auto& [name, file] : files) {
            tree.write(name, file.first);
            tree.setModified(name, QDateTime(QDate(file.second, 1, 1), QTime(12, 0)));
        }
        tree.mkdir("data");
        tree.mkdir("home");
    }
    CliRun run(QStringList args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), arg(tree.path("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), arg(tree.path("data")));
        return RunCliProcess(args, env);
    }
    QStringList search(QStringList options) const
    {
        return QStringList{QStringLiteral("-t"), QStringLiteral("dup"),
                           QStringLiteral("--reference"), arg(tree.path("ref"))} +
               options + QStringList{arg(tree.path("copies"))};
    }
};

} // namespace

TEST(ReferenceGroups, GroupsOfOnlyReferencesOrWithoutOneWhenAskedAreLeftOut)
{
    ResultLists lists;
    lists[ListKind::Duplicates].rows = {
        Ref(MakeRow("/r/a", 1)), MakeRow("/c/a", 1),       // a copy of an original
        Ref(MakeRow("/r/b", 2)), Ref(MakeRow("/r/b2", 2)), // originals only
        MakeRow("/c/c", 3),      MakeRow("/c/c2", 3),      // no original
    };
    // Same names by name, whatever the letter case.
    lists[ListKind::SameName].rows = {Ref(MakeRow("/r/Name.txt")), MakeRow("/c/name.TXT"),
                                      Ref(MakeRow("/r/only")), Ref(MakeRow("/r2/only"))};
    lists[ListKind::ZeroSize].rows = {Ref(MakeRow("/r/empty")), MakeRow("/c/empty")};
    lists[ListKind::ReadErrors].rows = {Ref(MakeRow("/r/unreadable"))};

    ResultLists all = lists;
    KeepGroupsForReferences(all, false);
    EXPECT_EQ(PathsOf(all[ListKind::Duplicates]),
              (std::vector<QByteArray>{"/r/a", "/c/a", "/c/c", "/c/c2"}));
    EXPECT_EQ(PathsOf(all[ListKind::SameName]),
              (std::vector<QByteArray>{"/r/Name.txt", "/c/name.TXT"}));
    EXPECT_EQ(PathsOf(all[ListKind::ZeroSize]), (std::vector<QByteArray>{"/c/empty"}));
    EXPECT_EQ(all[ListKind::ReadErrors].rows.size(), 1u);

    KeepGroupsForReferences(lists, true);
    EXPECT_EQ(PathsOf(lists[ListKind::Duplicates]), (std::vector<QByteArray>{"/r/a", "/c/a"}));
    EXPECT_EQ(PathsOf(lists[ListKind::SameName]),
              (std::vector<QByteArray>{"/r/Name.txt", "/c/name.TXT"}));
    EXPECT_TRUE(lists[ListKind::ZeroSize].rows.empty());
    EXPECT_EQ(lists[ListKind::ReadErrors].rows.size(), 1u);
}

TEST(ReferenceMarks, NoMarkingReachesAReferenceRow)
{
    const ResultList start = [] {
        ResultList list;
        list.rows = {Ref(MakeRow("/r/a", 1, 10, "2020/01/01 00:00:00")),
                     MakeRow("/c/a", 1, 10, "2021/01/01 00:00:00"),
                     MakeRow("/c/b", 1, 10, "2019/01/01 00:00:00")};
        return list;
    }();
    const auto referenceMarked = [](const ResultList& list) {
        for (const ResultRow& row : list.rows)
            if (row.reference && row.marked)
                return true;
        return false;
    };
    ResultList list = start;
    SetAllMarks(list, true);
    EXPECT_FALSE(referenceMarked(list));
    EXPECT_TRUE(list.rows[1].marked && list.rows[2].marked);

    list = start;
    MarkSelected(list, {{0, 2}});
    EXPECT_FALSE(referenceMarked(list));

    // Every smart-marking rule, each way round.
    for (int choice = 1; choice <= 2; ++choice) {
        SmartMarkingSettings byDate;
        byDate.byDate = choice;
        SmartMarkingSettings bySize;
        bySize.bySize = choice;
        SmartMarkingSettings byFolder;
        byFolder.selectedFolders = {"/r/", "/c/"};
        byFolder.subFolders = true;
        SmartMarkingSettings byPattern;
        byPattern.patterns = QStringLiteral("*");
        SmartMarkingSettings keepNewest;
        keepNewest.patterns = QStringLiteral("*");
        keepNewest.keepAtLeastOne = true;
        keepNewest.keepDate = choice;
        for (const SmartMarkingSettings& settings :
             {byDate, bySize, byFolder, byPattern, keepNewest}) {
            list = start;
            RunSmartMarking(list, ListKind::Duplicates, settings);
            EXPECT_FALSE(referenceMarked(list)) << choice;
            // The reference file is the copy the group keeps, so the rules that mark a group
            // mark both copies, whichever way they keep.
            if (&settings != &byFolder) {
                EXPECT_TRUE(list.rows[1].marked && list.rows[2].marked) << choice;
            }
        }
    }

    // A reference row that comes marked (a list edited by hand) is still not acted on.
    list = start;
    list.rows[0].marked = true;
    list.rows[1].marked = true;
    EXPECT_EQ(MarkedRows(list), (std::vector<std::size_t>{1}));
    // The group keeps its reference file: marking every other copy loses no content.
    list.rows[2].marked = true;
    EXPECT_TRUE(RowsLosingContent(list, ListKind::Duplicates, MarkedRows(list)).empty());
}

TEST(ReferenceRows, EveryRuleAndCommandLeavesTheReferenceFilesAlone)
{
    ReferenceTree t;
    const QByteArray ref = t.tree.path("ref/");

    // Listed and shown as references; the originals' own pair is not listed.
    const CliRun report = t.run(t.search({}));
    ASSERT_EQ(report.exitCode, 0) << report.err.constData();
    EXPECT_TRUE(report.out.contains(ref + "x.txt\t(reference)\n")) << report.out.constData();
    EXPECT_FALSE(report.out.contains("own1")) << report.out.constData();
    EXPECT_TRUE(report.out.contains("z1.txt")) << report.out.constData();
    const CliRun only = t.run(t.search({QStringLiteral("--only-with-reference")}));
    ASSERT_EQ(only.exitCode, 0) << only.err.constData();
    EXPECT_TRUE(only.out.contains("copies/x.txt")) << only.out.constData();
    EXPECT_FALSE(only.out.contains("z1.txt")) << only.out.constData();

    const QStringList rules[] = {
        {QStringLiteral("--keep"), QStringLiteral("newest")},
        {QStringLiteral("--keep"), QStringLiteral("oldest")},
        {QStringLiteral("--mark"), QStringLiteral("newer")},
        {QStringLiteral("--mark"), QStringLiteral("older")},
        {QStringLiteral("--mark-folder"), arg(ref)},
        {QStringLiteral("--mark-folder"), arg(t.tree.root())},
        {QStringLiteral("--mark-pattern"), QStringLiteral("*.txt")},
    };
    for (const QStringList& rule : rules) {
        const CliRun run = t.run(
            t.search(rule + QStringList{QStringLiteral("--trash"), QStringLiteral("--dry-run")}));
        EXPECT_EQ(run.exitCode, 0) << qPrintable(rule.join(u' ')) << run.err.constData();
        EXPECT_FALSE(run.out.contains(ref)) << qPrintable(rule.join(u' ')) << run.out.constData();
    }

    // Acting for real, with the all-copies guard off: every copy goes, every original stays.
    const QByteArray saved = t.tree.path("list.Dedupix");
    const CliRun trash = t.run(t.search(
        {QStringLiteral("--mark-pattern"), QStringLiteral("*"), QStringLiteral("--trash"),
         QStringLiteral("--allow-losing-all-copies"), QStringLiteral("--save"), arg(saved)}));
    EXPECT_EQ(trash.exitCode, 0) << trash.err.constData();
    for (const char* name : {"ref/x.txt", "ref/own1.txt", "ref/own2.txt"})
        EXPECT_TRUE(QFile::exists(arg(t.tree.path(name)))) << name;
    for (const char* name : {"copies/x.txt", "copies/sub/x.txt", "copies/z1.txt"})
        EXPECT_FALSE(QFile::exists(arg(t.tree.path(name)))) << name;

    // The saved list keeps the reference row, and a loaded list marks it no more than a search.
    SearchSession session;
    ASSERT_TRUE(LoadResultList(arg(saved), session).ok);
    // z2.txt, the newest of the pair without an original, was kept as its group's copy.
    const ResultList& left = session.lists[ListKind::Duplicates];
    ASSERT_EQ(PathsOf(left),
              (std::vector<QByteArray>{ref + "x.txt", t.tree.path("copies/z2.txt")}));
    EXPECT_TRUE(left.rows[0].reference && !left.rows[1].reference);
    EXPECT_TRUE(session.criteria.rows[0].reference);
    t.tree.write("copies/x.txt", "alpha");
    const CliRun loaded =
        t.run({QStringLiteral("--load"), arg(saved), QStringLiteral("--mark-pattern"),
               QStringLiteral("*"), QStringLiteral("--trash"),
               QStringLiteral("--allow-losing-all-copies")});
    EXPECT_TRUE(QFile::exists(arg(ref + "x.txt"))) << loaded.out.constData();
}

TEST(ReferenceRows, AFileReachedThroughBothKindsOfRowIsAReference)
{
    ReferenceTree t;
    // copies/ is a reference row and its sub-folder a plain one: every file below copies/ is an
    // original, so its own pair is left out and ref/'s files are the copies.
    const CliRun run = t.run({QStringLiteral("-t"), QStringLiteral("dup"),
                              QStringLiteral("--reference"), arg(t.tree.path("copies")),
                              arg(t.tree.path("copies/sub")), arg(t.tree.path("ref"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_TRUE(run.out.contains(t.tree.path("copies/sub/x.txt") + "\t(reference)\n"))
        << run.out.constData();
    EXPECT_TRUE(run.out.contains(t.tree.path("ref/own1.txt") + '\n')) << run.out.constData();
    EXPECT_FALSE(run.out.contains("z1.txt")) << run.out.constData();
}

TEST(ReferenceRows, CommandLineRefusesReferencesAlone)
{
    ReferenceTree t;
    const CliRun alone = t.run({QStringLiteral("--reference"), arg(t.tree.path("ref"))});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_TRUE(alone.err.contains("besides the --reference folders")) << alone.err.constData();
    const CliRun onlyWithout =
        t.run({QStringLiteral("--only-with-reference"), arg(t.tree.path("copies"))});
    EXPECT_EQ(onlyWithout.exitCode, 2);
    EXPECT_TRUE(onlyWithout.err.contains("--only-with-reference needs a --reference folder"))
        << onlyWithout.err.constData();
}
