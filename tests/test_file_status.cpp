// SPDX-License-Identifier: MIT
// What the window reads about one file: status, existence and the bytes of a small file.
#include "file_status.h"
#include "fixture_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

TEST(FileStatus, SizeTimesOwnerAndPermissions)
{
    FixtureTree tree;
    // The text is exactly 12 characters long, which is the size expected below. The time is set
    // after this write, since writing would change it again.
    const QByteArray path = tree.write("a.txt", "twelve bytes");
    ::chmod(path.constData(), 0640);
    tree.setModified("a.txt", QDateTime(QDate(2003, 7, 2), QTime(14, 5, 9)));
    const auto read = platform::ReadFileStatus(path);
    ASSERT_TRUE(read.status) << read.error.toStdString();
    EXPECT_EQ(read.status->size, 12);
    // Equality holds only if the file type bits of st_mode are masked out, leaving 0640.
    EXPECT_EQ(read.status->mode, 0640u);
    EXPECT_EQ(read.status->modified,
              QDateTime(QDate(2003, 7, 2), QTime(14, 5, 9)).toSecsSinceEpoch());
    // User and group names differ between machines, so only the separator is checked.
    EXPECT_TRUE(read.status->owner.contains(QStringLiteral(" / ")));

    const auto missing = platform::ReadFileStatus(tree.path("none"));
    EXPECT_FALSE(missing.status);
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(FileStatus, ExistenceAndSmallFilesWithoutFollowingOrWaiting)
{
    FixtureTree tree;
    const QByteArray file = tree.write("picture.png", "not really a picture");
    const QByteArray pipe = tree.path("pipe");
    // Nobody opens this pipe for writing, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    const QByteArray link = tree.path("dangling");
    ASSERT_EQ(::symlink("nowhere", link.constData()), 0);

    EXPECT_TRUE(platform::FileExists(file));
    EXPECT_TRUE(platform::FileExists(link)); // the link itself is there
    EXPECT_FALSE(platform::FileExists(tree.path("none")));

    // The content is 20 bytes: a limit of 1000 returns it whole, while a limit of 10 gives nothing
    // rather than the first 10 bytes.
    EXPECT_EQ(platform::ReadSmallFile(file, 1000), QByteArray("not really a picture"));
    EXPECT_TRUE(platform::ReadSmallFile(file, 10).isEmpty());   // too large
    EXPECT_TRUE(platform::ReadSmallFile(pipe, 1000).isEmpty()); // returns at once
    EXPECT_TRUE(platform::ReadSmallFile(tree.path("none"), 1000).isEmpty());
}
