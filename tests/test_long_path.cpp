// SPDX-License-Identifier: MIT
// Paths longer than PATH_MAX: the leading part by its path, the folders after it one at a time
// and never through a link.
#include "fixture_tree.h"
#include "long_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

TEST(PathAt, ShortPathsAreUsedAsTheyAre)
{
    // A path that fits one call needs no folder opened first: AT_FDCWD with the whole path behaves
    // like an ordinary call, so a relative path still starts at the working folder.
    const PathAt at("relative/name.txt");
    EXPECT_TRUE(at.ok());
    EXPECT_EQ(at.dir(), AT_FDCWD);
    EXPECT_STREQ(at.name(), "relative/name.txt");
}

TEST(PathAt, FilesBelowPathsLongerThanPathMaxAreOpenedAndExamined)
{
    FixtureTree tree;
    const QByteArray path = tree.write(deepFolders() + "bottom.txt", "deep");
    // Without this length the short way would be taken and the test would pass without trying the
    // walk.
    ASSERT_GT(path.size(), PATH_MAX);
    struct stat expected {};
    ASSERT_TRUE(lstatAnyDepth(path, &expected));

    const PathAt at(path);
    ASSERT_TRUE(at.ok()) << std::strerror(at.error());
    // An opened folder, as AT_FDCWD is negative. The name beside it is only the last part of the
    // path.
    EXPECT_GE(at.dir(), 0);
    EXPECT_STREQ(at.name(), "bottom.txt");

    struct stat st {};
    ASSERT_EQ(StatAnyLength(path, &st, AT_SYMLINK_NOFOLLOW), 0) << std::strerror(errno);
    EXPECT_EQ(st.st_ino, expected.st_ino);
    const int fd = OpenAnyLength(path, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(readAndClose(fd), "deep");
}

TEST(PathAt, LinksCountOnlyInTheLeadingPart)
{
    FixtureTree tree;
    // "alias" is at the start of the path, "hop" far beyond what one call can take.
    const QByteArray deep = deepFolders(38);
    tree.write("real/" + deep + "target/f", "x");
    ASSERT_EQ(::symlink("real", tree.path("alias").constData()), 0);
    // The full path of the link would be too long for symlink, so it is made relative to its
    // opened parent folder.
    const int hopParent = openAnyDepth(tree.path("real/" + deep), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(hopParent, 0);
    ASSERT_EQ(::symlinkat("target", hopParent, "hop"), 0);
    ::close(hopParent);

    struct Case {
        const char* what;
        QByteArray path;
        // Whether both calls are expected to reach the file; a link may help only near the start
        // of the path.
        bool found;
    } cases[] = {
        {"plain", tree.path("real/" + deep + "target/f"), true},
        {"link at the start", tree.path("alias/" + deep + "target/f"), true},
        {"link deep down", tree.path("real/" + deep + "hop/f"), false},
        {"missing folder", tree.path("real/" + deep + "none/f"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.path.size(), PATH_MAX);
        struct stat st {};
        // Flag 0 would follow a link in the last part, but that part is a plain file. The failure
        // for "hop" thus comes from the folders on the way.
        EXPECT_EQ(StatAnyLength(c.path, &st, 0) == 0, c.found);
        const int fd = OpenAnyLength(c.path, O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(fd >= 0, c.found);
        if (fd >= 0)
            EXPECT_EQ(readAndClose(fd), "x");
        else
            EXPECT_NE(errno, 0);
    }
    // The walk stops at "none", before the last name is looked at, so the constructor already
    // holds the error.
    EXPECT_EQ(PathAt(tree.path("real/" + deep + "none/f")).error(), ENOENT);
}

TEST(RealFolderPath, ResolvesLinksAtAnyLength)
{
    FixtureTree tree;
    const QByteArray deep = deepFolders();
    tree.write("real/" + deep + "f", "x");
    ASSERT_EQ(::symlink("real", tree.path("alias").constData()), 0);

    EXPECT_EQ(RealFolderPath(tree.path("alias")), tree.path("real"));
    // deepFolders() ends in a slash, which the resolved path does not have.
    EXPECT_EQ(RealFolderPath(tree.path("alias/" + deep)), tree.path("real/" + deep.chopped(1)));
    // A folder that cannot be resolved gives an empty path.
    EXPECT_TRUE(RealFolderPath(tree.path("none/" + deep)).isEmpty());
}
