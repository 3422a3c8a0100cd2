// SPDX-License-Identifier: MIT
// The check right before a marked file goes: a search on a small tree, then something changes
// the tree (the seam between the search and the act), then the act. The file must go only while
// it and the copy kept for it are the very files the search saw, and are two files.
#include "content_verify.h"
#include "fixture_tree.h"
#include "marked_files.h"
#include "marked_files_actions.h"
#include "result_sort.h"
#include "search_run.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace dedupix;
using namespace dedupix::test;

namespace {

const QByteArray kContent = patternBytes(30000, 7);

// d/F is marked, k/F is kept; both hold kContent. In the Portions search, k/F also begins p/L.
struct Tree {
    FixtureTree tree;
    QByteArray marked, kept;
    Tree()
    {
        marked = tree.write("d/F", kContent);
        kept = tree.write("k/F", kContent);
    }
    QByteArray path(const QByteArray& relative) const { return tree.path(relative); }

    ResultList search(ListKind listIndex)
    {
        SearchCriteria criteria;
        criteria.rows.push_back(PathRow::ofFileSpec(tree.root() + "*.*"));
        criteria.types = {false, listIndex == ListKind::Duplicates, false,
                          listIndex == ListKind::Portions};
        ResultLists lists;
        SearchControl control;
        SearchRunEvents events;
        RunSearch(criteria, lists, control, events);
        SortForShowing(lists);
        ResultList list = lists[listIndex];
        for (ResultRow& row : list.rows)
            row.marked = row.path == marked;
        return list;
    }
};

// Overwrites the first byte in place and puts the access and modification times back to the
// nanosecond, as `touch -r` or an unpacking tool would: only the change time tells.
void rewriteKeepingTimes(const QByteArray& path)
{
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    const int fd = ::open(path.constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "#", 1, 0), 1);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

void copyTimes(const QByteArray& from, const QByteArray& to)
{
    struct stat st {};
    ASSERT_EQ(::stat(from.constData(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, to.constData(), times, 0), 0);
}

// Replaces `path` by a new file (another inode) of the same content and times.
void replaceBySameContent(const QByteArray& path)
{
    const QByteArray temporary = path + ".new";
    QFile file(QString::fromUtf8(temporary));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kContent);
    file.close();
    copyTimes(path, temporary);
    ASSERT_EQ(::rename(temporary.constData(), path.constData()), 0);
}

void replaceFolderByLink(const QByteArray& folder, const QByteArray& target)
{
    ASSERT_EQ(std::system(("rm -rf '" + folder + "'").constData()), 0);
    ASSERT_EQ(::symlink(target.constData(), folder.constData()), 0);
}

struct Outcome {
    bool acted = false;
    QString reason;
};

Outcome act(const ResultList& list, ListKind listIndex, bool compareBytes = false)
{
    MarkedFilesPlan plan = PlanMarkedFiles(list, listIndex, MarkedRows(list));
    plan.compareBytes = compareBytes;
    EXPECT_EQ(plan.files.size(), 1u);
    Outcome outcome;
    const platform::ActionResult result =
        platform::ActIfAsListed(plan, 0, [&outcome](const QByteArray&) {
            outcome.acted = true;
            return platform::ActionResult{true, {}, {}};
        });
    outcome.reason = result.ok ? QString() : result.error;
    return outcome;
}

// The same checks on the way to a link (dry run: the checks alone).
Outcome link(const ResultList& list, bool compareBytes)
{
    MarkedFilesPlan plan = PlanMarkedFiles(list, ListKind::Duplicates, MarkedRows(list));
    plan.compareBytes = compareBytes;
    const platform::MarkedFileLink result =
        platform::LinkIfAsListed(plan, 0, {platform::LinkKind::Hard, false, true});
    return {result.link.ok, result.link.ok ? QString() : result.link.error};
}

// A list as a result-list file gives it back: no identities.
ResultList asLoaded(ResultList list)
{
    for (ResultRow& row : list.rows)
        row.setStamp(FileStamp{});
    return list;
}

struct RaceCase {
    const char* what;
    std::function<void(Tree&)> change;
    bool acted;
    const char* reason; // the start of the reason, when kept
};

void runCases(const std::vector<RaceCase>& cases, bool loaded, bool compareBytes = false,
              bool linking = false)
{
    for (const RaceCase& c : cases) {
        Tree t;
        ResultList list = t.search(ListKind::Duplicates);
        ASSERT_EQ(list.rows.size(), 2u) << c.what;
        if (loaded)
            list = asLoaded(list);
        c.change(t);
        const Outcome outcome =
            linking ? link(list, compareBytes) : act(list, ListKind::Duplicates, compareBytes);
        EXPECT_EQ(outcome.acted, c.acted) << c.what << ": " << outcome.reason.toStdString();
        if (!c.acted) {
            EXPECT_TRUE(outcome.reason.startsWith(QString::fromUtf8(c.reason)))
                << c.what << ": " << outcome.reason.toStdString();
        }
    }
}

const char* const kNoCopy = "no unmarked copy of it is left as the list shows it";

} // namespace

TEST(ActTimeChecks, AfterASearchAnythingButTheFilesTheSearchSawKeepsTheFile)
{
    const std::vector<RaceCase> cases = {
        {"nothing changed", [](Tree&) {}, true, ""},
        {"keeper rewritten in place, times set back",
         [](Tree& t) { rewriteKeepingTimes(t.kept); }, false, kNoCopy},
        {"marked file rewritten in place, times set back",
         [](Tree& t) { rewriteKeepingTimes(t.marked); }, false, "it changed since the search"},
        {"keeper replaced by another file of the same content and times",
         [](Tree& t) { replaceBySameContent(t.kept); }, false, kNoCopy},
        {"keeper turned into a symlink to the marked file",
         [](Tree& t) {
             ASSERT_EQ(::unlink(t.kept.constData()), 0);
             ASSERT_EQ(::symlink(t.marked.constData(), t.kept.constData()), 0);
         },
         false, kNoCopy},
        {"keeper deleted", [](Tree& t) { ASSERT_EQ(::unlink(t.kept.constData()), 0); }, false,
         kNoCopy},
        {"marked file's folder replaced by a link to the keeper's",
         [](Tree& t) { replaceFolderByLink(t.path("d"), t.path("k")); }, false,
         "another file has taken its name since the search"},
    };
    runCases(cases, /*loaded=*/false);
    // Comparing again reads the same verdicts, and passes the untouched pair.
    runCases(cases, /*loaded=*/false, /*compareBytes=*/true);
    // Replacing the file with a link checks the same way.
    runCases(cases, /*loaded=*/false, /*compareBytes=*/false, /*linking=*/true);
}

TEST(ActTimeChecks, ALinkedRowIsAnotherNameOfItsKeptFileAndNeverItsOwnCopy)
{
    Tree t;
    ResultList list = t.search(ListKind::Duplicates);
    ASSERT_EQ(list.rows.size(), 2u);
    MarkedFilesPlan plan = PlanMarkedFiles(list, ListKind::Duplicates, MarkedRows(list));
    const std::vector<platform::MarkedFileLink> links =
        platform::LinkMarkedFiles(plan, {platform::LinkKind::Hard, false, false});
    ASSERT_EQ(links.size(), 1u);
    ASSERT_TRUE(links[0].link.ok) << links[0].link.error.toStdString();
    platform::ApplyLinks(list, plan, links);
    // The row stays, unmarked, as another name of the kept file, which took its new stamp.
    ASSERT_EQ(list.rows.size(), 2u);
    for (const ResultRow& row : list.rows) {
        EXPECT_FALSE(row.marked);
        EXPECT_EQ(row.stamp(), ReadStamp(row.path)) << row.path.constData();
        EXPECT_EQ(row.link, row.path == t.marked ? LinkState::HardLink : LinkState::None);
    }
    for (ResultRow& row : list.rows)
        row.marked = row.path == t.marked;
    // Deleting one name of a file whose other name is its only "copy" is refused...
    EXPECT_TRUE(act(list, ListKind::Duplicates)
                    .reason.contains(QStringLiteral("the same file under another name")));
    // ...and linking it again has nothing left to do.
    plan = PlanMarkedFiles(list, ListKind::Duplicates, MarkedRows(list));
    const platform::MarkedFileLink again =
        platform::LinkIfAsListed(plan, 0, {platform::LinkKind::Hard, false, false});
    EXPECT_TRUE(again.link.ok) << again.link.error.toStdString();
    EXPECT_TRUE(again.link.alreadyLinked);
}

TEST(ActTimeChecks, ALoadedListIsComparedByteForByteAndOneFileIsNeverItsOwnCopy)
{
    runCases(
        {
            {"nothing changed", [](Tree&) {}, true, ""},
            {"keeper rewritten in place, times set back",
             [](Tree& t) { rewriteKeepingTimes(t.kept); }, false, "its content differs from"},
            {"marked file rewritten in place, times set back",
             [](Tree& t) { rewriteKeepingTimes(t.marked); }, false, "its content differs from"},
            {"keeper's folder replaced by a link to the marked file's folder",
             [](Tree& t) { replaceFolderByLink(t.path("k"), t.path("d")); }, false,
             "its unmarked copy"},
        },
        /*loaded=*/true);

    // A keeper row that names the marked file again, however spelled.
    for (const QByteArray& spelling : {QByteArray("d//F"), QByteArray("k/../d/F")}) {
        Tree t;
        ResultList list = asLoaded(t.search(ListKind::Duplicates));
        for (ResultRow& row : list.rows) {
            if (!row.marked)
                row.path = t.path(spelling);
        }
        const Outcome outcome = act(list, ListKind::Duplicates);
        EXPECT_FALSE(outcome.acted) << spelling.constData();
        EXPECT_TRUE(outcome.reason.contains(QStringLiteral("is the same file under another name")))
            << outcome.reason.toStdString();
    }
}

TEST(ActTimeChecks, APortionGoesOnlyWhileALargerFileBeginsWithIt)
{
    for (const bool loaded : {false, true}) {
        for (const bool changeStart : {false, true}) {
            Tree t;
            ASSERT_EQ(::unlink(t.kept.constData()), 0);
            t.kept = t.tree.write("p/L", kContent + "and more bytes after it");
            ResultList list = t.search(ListKind::Portions);
            ASSERT_EQ(list.rows.size(), 2u);
            if (loaded)
                list = asLoaded(list);
            if (changeStart)
                rewriteKeepingTimes(t.kept);
            const Outcome outcome = act(list, ListKind::Portions);
            EXPECT_EQ(outcome.acted, !changeStart)
                << "loaded " << loaded << ": " << outcome.reason.toStdString();
        }
    }
}

TEST(ContentVerify, OutcomesOfTheByteComparison)
{
    FixtureTree tree;
    const QByteArray a = tree.write("a", "same bytes");
    const QByteArray b = tree.write("b", "same bytes");
    const QByteArray longer = tree.write("c", "same bytes and more");
    const QByteArray other = tree.write("d", "some bytes");
    ASSERT_EQ(::link(a.constData(), tree.path("hard").constData()), 0);
    using O = ContentCheck::Outcome;
    struct Case {
        QByteArray first, second;
        std::int64_t length;
        O outcome;
    } const cases[] = {
        {a, b, 10, O::Equal},
        {a, longer, 10, O::Equal}, // a portion of the longer file
        {longer, a, 19, O::Differ}, // the second is too short to hold it
        {a, other, 10, O::Differ},
        {a, tree.path("hard"), 10, O::SameFile},
        {a, tree.path("missing"), 10, O::Failed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareLeadingBytes(c.first, c.second, c.length).outcome, c.outcome)
            << c.first.constData() << " " << c.second.constData();
}
