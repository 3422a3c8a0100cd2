// SPDX-License-Identifier: MIT
// The command line's content cache: kept under $XDG_CACHE_HOME/dedupix/ unless --no-cache, emptied
// by --clear-cache (alone or before a search), and a damaged one is said, moved aside and never
// changes what is found.
#include "cli_process.h"
#include "fixture_tree.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Runs the command line against a small tree of three files, two of them identical, with
// XDG_CACHE_HOME pointed at a temporary folder. GoogleTest builds a new fixture for each test, so
// no test sees a cache left by another.
class CliCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path());
        // Both photo files share these bytes and other.raw has the same length but another
        // pattern, so one group of duplicates is expected.
        const QByteArray big = patternBytes(200000, 3);
        tree.write("a/photo.raw", big);
        tree.write("b/photo copy.raw", big);
        tree.write("b/other.raw", patternBytes(200000, 4));
    }
    QString cacheFile() const
    {
        return m_home.filePath(QStringLiteral("dedupix/content-cache.sqlite"));
    }
    CliRun run(QStringList args) const
    {
        // The tree's root goes last, after the options. The list is taken by value, so the
        // caller's copy stays as it was.
        return RunCliProcess(args << QString::fromUtf8(tree.root()), m_env);
    }

    FixtureTree tree;
    QTemporaryDir m_home;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
};

TEST_F(CliCache, ASearchKeepsItsCacheUnlessToldAndTheResultsStayTheSame)
{
    // This run has to come first: the check that no cache file exists means something only before
    // a caching run has made one. Its output is the baseline for the searches below.
    const CliRun without =
        run({QStringLiteral("--no-cache"), QStringLiteral("--format"), QStringLiteral("fdupes")});
    ASSERT_EQ(without.exitCode, 0) << without.err.constData();
    EXPECT_FALSE(QFile::exists(cacheFile()));
    EXPECT_TRUE(without.out.contains("photo copy.raw"));

    // The first pass starts with no cache file and the second finds the one left behind, so
    // filling and reusing are both held to the baseline.
    for (int search = 0; search < 2; ++search) {
        const CliRun with = run({QStringLiteral("--format"), QStringLiteral("fdupes")});
        ASSERT_EQ(with.exitCode, 0) << with.err.constData();
        EXPECT_EQ(with.out, without.out) << "search " << search;
        EXPECT_TRUE(QFile::exists(cacheFile()));
    }

    // Emptied alone: nothing searched, nothing printed.
    const CliRun cleared = RunCliProcess({QStringLiteral("--clear-cache")}, m_env);
    // The process was started without run(), which would have added the tree and made this a
    // search.
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err.constData();
    EXPECT_TRUE(cleared.out.isEmpty());
    EXPECT_FALSE(QFile::exists(cacheFile()));
}

TEST_F(CliCache, TrustingTheCacheGroupsWithoutReadingAndSaysSo)
{
    const QStringList json{QStringLiteral("--format"), QStringLiteral("json")};
    // Nothing is stored yet, so this run reports 0 groups from the cache; it also fills the cache
    // that the trusted run needs to report 1.
    const CliRun first = run(json);
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_TRUE(first.out.contains("\"groupsFromCache\": 0")) << first.out.constData();
    const CliRun trusted = run(QStringList{QStringLiteral("--trust-cache")} + json);
    ASSERT_EQ(trusted.exitCode, 0) << trusted.err.constData();
    EXPECT_TRUE(trusted.out.contains("\"groupsFromCache\": 1")) << trusted.out.constData();
    EXPECT_TRUE(trusted.out.contains("photo copy.raw"));
    EXPECT_TRUE(trusted.err.contains("1 group of duplicates rests on the content cache"))
        << trusted.err.constData();

    const CliRun refused = run({QStringLiteral("--trust-cache"), QStringLiteral("--no-cache")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("--trust-cache needs the content cache"));
}

TEST_F(CliCache, ADamagedCacheIsSaidAndMovedAsideAndChangesNothing)
{
    const CliRun first = run({QStringLiteral("--format"), QStringLiteral("fdupes")});
    ASSERT_EQ(first.exitCode, 0);
    // SQLite may keep recent pages in these side files, and a leftover log could be replayed over
    // the damage. A missing one is no error here, as the result of remove is ignored.
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(cacheFile() + QLatin1StringView(suffix));
    QFile file(cacheFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A SQLite database opens with a fixed header text, so a file of nothing but x cannot pass for
    // one.
    file.write(QByteArray(8192, 'x'));
    file.close();

    const CliRun again = run({QStringLiteral("--format"), QStringLiteral("fdupes")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, first.out);
    EXPECT_TRUE(again.err.contains("was damaged; it was moved to")) << again.err.constData();
    EXPECT_TRUE(QFile::exists(cacheFile() + QStringLiteral(".damaged")));
}

TEST_F(CliCache, ACacheThatCannotBeKeptIsSaidAndEveryFileRead)
{
    // A file where the cache's folder should be.
    QFile blocker(m_home.filePath(QStringLiteral("dedupix")));
    // Opening for writing creates an empty file, and no folder can then be made under the same
    // name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CliRun run1 = run({QStringLiteral("--format"), QStringLiteral("fdupes")});
    EXPECT_EQ(run1.exitCode, 0);
    EXPECT_TRUE(run1.out.contains("photo copy.raw"));
    EXPECT_TRUE(run1.err.contains("cannot be used")) << run1.err.constData();
}

} // namespace
