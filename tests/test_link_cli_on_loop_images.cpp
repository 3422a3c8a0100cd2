// SPDX-License-Identifier: MIT
// dedupix-cli on real copy-on-write file systems (btrfs and XFS images on loop devices): copies
// replaced by shared data keep their names and times, free their space, and a new search knows
// them as shared. Needs root and loop devices; without them the tests skip and say why.
#include "cli_process.h"
#include "fixture_tree.h"
#include "loop_image.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

QString arg(const QByteArray& path)
{
    return QFile::decodeName(path);
}

void write(const QByteArray& path, const QByteArray& content, int year)
{
    QFile file(arg(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.constData();
    ASSERT_EQ(file.write(content), content.size());
    file.close();
    const timespec times[2] = {{0, UTIME_OMIT}, {(year - 1970) * 31557600L, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

class LinkOnLoopImage : public testing::TestWithParam<const char*> {};

} // namespace

TEST_P(LinkOnLoopImage, SharedDataFreesTheCopiesAndANewSearchKnowsThem)
{
    const QByteArray kind = GetParam();
    LoopImage image(kind);
    if (!image.ready())
        GTEST_SKIP() << image.error().toStdString();
    const QByteArray content = patternBytes(4 << 20, 11);
    write(image.path("a.bin"), content, 2001); // the oldest: kept
    write(image.path("b.bin"), content, 2002);
    write(image.path("c.bin"), content, 2003);
    QByteArray lastByte = content;
    lastByte[lastByte.size() - 1] = char(lastByte.back() ^ 1);
    write(image.path("d.bin"), lastByte, 2004); // the same size, another last byte
    struct stat before {};
    ASSERT_EQ(::stat(image.path("c.bin").constData(), &before), 0);
    const qint64 freeBefore = image.freeBytes();

    const QStringList link = {QStringLiteral("-t"),     QStringLiteral("dup"),
                              QStringLiteral("--keep"), QStringLiteral("oldest"),
                              QStringLiteral("--link"), QStringLiteral("shared"),
                              arg(image.mountPoint())};
    const CliRun run = RunCliProcess(link);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out.count('\n'), 2);
    for (const char* name : {"b.bin", "c.bin"})
        EXPECT_TRUE(
            run.out.contains("linked " + image.path(name) + " -> " + image.path("a.bin") + '\n'))
            << run.out.constData();
    EXPECT_EQ(run.summary(), "Replaced 2 files with shared data (8.00 MB freed).");
    const qint64 freed = image.freeBytes() - freeBefore;
    EXPECT_GT(freed, qint64(7) << 20);
    EXPECT_LT(freed, qint64(9) << 20);
    // Sharing data must not turn the copy into another file: whatever refers to it by inode or
    // judges it by its times (backups, sync tools) still sees it untouched.
    struct stat after {};
    ASSERT_EQ(::stat(image.path("c.bin").constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    QFile copy(arg(image.path("c.bin")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), content);

    // Shared copies are still equal files, so a new search still groups them; it marks them as
    // shared so that nobody deletes them expecting space back, in JSON and text alike.
    const CliRun json =
        RunCliProcess({QStringLiteral("-t"), QStringLiteral("dup"), QStringLiteral("--format"),
                       QStringLiteral("json"), arg(image.mountPoint())});
    EXPECT_EQ(json.out.count("\"link\": \"shared\""), 2) << json.out.constData();
    EXPECT_EQ(json.out.count("\"link\": null"), 1) << json.out.constData();
    EXPECT_FALSE(json.out.contains("d.bin"));
    const CliRun text =
        RunCliProcess({QStringLiteral("-t"), QStringLiteral("dup"), arg(image.mountPoint())});
    EXPECT_EQ(text.out.count("\t(shared data)\n"), 2) << text.out.constData();
    // Sharing them again has nothing left to do.
    const CliRun again = RunCliProcess(link);
    EXPECT_EQ(again.exitCode, 0) << again.err.constData();
    EXPECT_EQ(again.summary(),
              "Replaced 0 files with shared data (0 Bytes freed); 2 files already linked.");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LinkOnLoopImage, testing::Values("btrfs", "xfs"));
