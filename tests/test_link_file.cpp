// SPDX-License-Identifier: MIT
// Replacing a file by a link to its keeper: hard and symbolic links on any file system, the
// refusals and stamp checks, and shared data on btrfs and XFS images (root only).
#include "link_file.h"

#include "extent_map.h"
#include "fixture_tree.h"
#include "loop_image.h"
#include "qt_printers.h"
#include "scoped_mount.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix::platform {
namespace {

using test::FixtureTree;
using test::LoopImage;

// The 64-bit type carries over into products such as 8 * kMiB, so sizes and differences of free
// space are computed in qint64 and not in int.
constexpr qint64 kMiB = qint64(1) << 20;

// ---- Helpers --------------------------------------------------------------------------------

QByteArray ReadAll(const QByteArray& path)
{
    // Goes through openAnyDepth so that files below test::deepFolders() can be read as well. A
    // path that cannot be opened reads as "<missing>": a comparison with real content then fails
    // with a clear text, while a file that was gone before and after a call still compares equal.
    const int fd = test::openAnyDepth(path, O_RDONLY);
    return fd < 0 ? QByteArrayLiteral("<missing>") : test::readAndClose(fd);
}

// A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
// Truncate rewrites an existing file in place, so it keeps its inode number.
void WriteFile(const QByteArray& path, const QByteArray& content)
{
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.constData();
    ASSERT_EQ(file.write(content), content.size());
}

struct stat LstatOf(const QByteArray& path)
{
    struct stat st {};
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that has a result.
    EXPECT_TRUE(test::lstatAnyDepth(path, &st)) << path.constData();
    return st;
}

FileStamp StampOrEmpty(const QByteArray& path)
{
    // A missing file yields a default stamp, so two readings of a path that is gone compare equal.
    // RefusalTest needs that when the copy was deleted.
    return ReadStamp(path).value_or(FileStamp{});
}

// Both stamps are read at the moment of this call and stand for what the search saw. Whatever a
// test does between this call and ReplaceWithLink therefore counts as a change since the search,
// so the place of the call in a test matters.
LinkRequest RequestFor(const QByteArray& path, const QByteArray& keeper, bool absolute = false)
{
    return LinkRequest{path, StampOrEmpty(path), keeper, StampOrEmpty(keeper), absolute};
}

QByteArray ReadLink(const QByteArray& path)
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the text is built from the returned length. A path
    // that is not a symbolic link gives an empty result, which matches none of the expected link
    // texts.
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

// The tests only ask whether there is a value. A file that cannot be opened gives none, just as
// one without shared extents does.
std::optional<std::vector<Extent>> SharedExtentsAt(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    auto extents = SharedExtentsOf(fd);
    ::close(fd);
    return extents;
}

// ---- Hard and symbolic links on any file system ---------------------------------------------

struct ReplaceCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and consist of
    // letters, digits or underscores.
    const char* name;
    LinkKind kind;
    // Asks for a link text that starts at the root instead of one relative to the file's folder.
    bool absolute;
    const char* file;   // relative to the tree, as the request names it
    const char* keeper; // relative to the tree
    // The symbolic link's text, "" for a hard link; "<real keeper>" stands for the keeper's
    // resolved absolute path.
    const char* linkText;
};

// "alias" is a symbolic link to "real/x": a file reached through it has its folder in
// "real/x", which is where ".." in its link text goes from.
const ReplaceCase kReplaceCases[] = {
    {"HardSameFolder", LinkKind::Hard, false, "copy", "keep", ""},
    {"HardOtherFolder", LinkKind::Hard, false, "real/x/copy", "keep", ""},
    {"SymbolicSameFolder", LinkKind::Symbolic, false, "copy", "keep", "keep"},
    {"SymbolicSibling", LinkKind::Symbolic, false, "a/b/copy", "k/keep", "../../k/keep"},
    {"SymbolicBelow", LinkKind::Symbolic, false, "copy", "k/keep", "k/keep"},
    {"SymbolicThroughFolderLink", LinkKind::Symbolic, false, "alias/copy", "keep", "../../keep"},
    {"SymbolicAbsolute", LinkKind::Symbolic, true, "alias/copy", "k/keep", "<real keeper>"},
};

class ReplaceWithLinkTest : public testing::TestWithParam<ReplaceCase> {};

// Writes the same bytes under both names, replaces one and then checks the outcome by inode number
// and link text. Equal content alone would prove nothing, since it was equal before the call.
TEST_P(ReplaceWithLinkTest, TheFileBecomesALinkToTheKeeperUnderItsOwnName)
{
    const ReplaceCase& c = GetParam();
    FixtureTree tree;
    // The folder has to exist before a file is written through "alias", which only leads to it.
    tree.mkdir("real/x");
    ASSERT_EQ(::symlink("real/x", tree.path("alias").constData()), 0);
    const QByteArray content = test::patternBytes(50000, 7);
    const QByteArray keeper = tree.write(c.keeper, content);
    const QByteArray file = tree.write(c.file, content);
    // Everything before the last slash. For "alias/copy" this is the alias itself, and listing it
    // lists real/x.
    const QByteArray fileFolder = tree.path(c.file).left(tree.path(c.file).lastIndexOf('/'));
    const std::vector<QByteArray> namesBefore = test::FolderEntries(fileFolder);
    // Taken before the call: afterwards the name leads to another inode, and the block count of
    // the old file could no longer be read.
    const struct stat before = LstatOf(file);

    const LinkResult result = ReplaceWithLink(c.kind, RequestFor(file, keeper, c.absolute));

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.alreadyLinked);
    // st_blocks counts units of 512 bytes whatever the block size of the file system is. With
    // 4096-byte blocks, 50000 bytes usually take 13 blocks, which is 53248 bytes or 104 units.
    EXPECT_EQ(result.freedBytes, qint64(before.st_blocks) * 512);
    EXPECT_EQ(test::FolderEntries(fileFolder), namesBefore); // no temporary name left
    EXPECT_EQ(ReadAll(file), content);
    // Read again after the call, because a new hard link raises the keeper's link count and so
    // moves its change time. A stamp from before the call would not match keeperNow.
    const struct stat keeperSt = LstatOf(keeper);
    ASSERT_TRUE(result.keeperNow);
    EXPECT_EQ(*result.keeperNow, StampOf(keeperSt));
    if (c.kind == LinkKind::Hard) {
        const struct stat after = LstatOf(file);
        EXPECT_EQ(after.st_ino, keeperSt.st_ino);
        // Two names lead to the inode, the keeper's own and the replaced one. A leftover temporary
        // link anywhere on the file system would make it three.
        EXPECT_EQ(keeperSt.st_nlink, 2u);
        EXPECT_EQ(result.state, LinkState::HardLink);
        // One inode behind both names means one stamp.
        EXPECT_EQ(result.fileNow, result.keeperNow);
    } else {
        // The temporary folder may itself lie below a symbolic link, so the absolute link text is
        // compared with the resolved path. realpath allocates the result when given a null buffer,
        // hence the copy into a QByteArray and the free.
        char* real = ::realpath(keeper.constData(), nullptr);
        ASSERT_NE(real, nullptr);
        const QByteArray realKeeper(real);
        std::free(real);
        const QByteArray expected =
            QByteArray(c.linkText) == "<real keeper>" ? realKeeper : QByteArray(c.linkText);
        // Traced for "alias/copy": the file really lies in real/x, two steps below the tree, so
        // the text is "../../keep". Counting from the spelling would give "../keep", which leads
        // from real/x to real/keep, where nothing is.
        EXPECT_EQ(ReadLink(file), expected);
        struct stat through {};
        // stat follows the link where lstat would not, so this proves that the text really leads
        // to the keeper.
        ASSERT_EQ(::stat(file.constData(), &through), 0);
        EXPECT_EQ(through.st_ino, keeperSt.st_ino);
        EXPECT_EQ(result.state, LinkState::SymbolicLink);
        // The name now holds a link and no file data of its own, so no file stamp is reported.
        EXPECT_FALSE(result.fileNow);
    }
}

// The name generator makes failures readable: a case ends in HardSameFolder, for example, where
// the default would be its index in the table.
INSTANTIATE_TEST_SUITE_P(Kinds, ReplaceWithLinkTest, testing::ValuesIn(kReplaceCases),
                         [](const testing::TestParamInfo<ReplaceCase>& param) {
                             return std::string(param.param.name);
                         });

// Runs both kinds on a file whose path is longer than PATH_MAX, while the keeper has a short path.
// Such a path cannot be handed to one system call, so the checks use the helpers that work at any
// depth.
TEST(ReplaceWithLink, WorksBelowFoldersDeeperThanAPathCanBeSpelt)
{
    FixtureTree tree;
    const QByteArray content = test::patternBytes(3000, 3);
    const QByteArray keeper = tree.write("keep", content);
    const QByteArray deep = test::deepFolders();
    for (const LinkKind kind : {LinkKind::Hard, LinkKind::Symbolic}) {
        SCOPED_TRACE(LinkKindText(kind).toStdString());
        const QByteArray file = tree.write(deep + "copy", content);
        struct stat st {};
        ASSERT_TRUE(test::lstatAnyDepth(file, &st));
        // Built from the lstat above and not by RequestFor, so the stamp does not depend on how
        // ReadStamp treats such a long path.
        const FileStamp stamp = StampOf(st);
        const LinkResult result =
            ReplaceWithLink(kind, LinkRequest{file, stamp, keeper, StampOrEmpty(keeper)});
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        ASSERT_TRUE(test::lstatAnyDepth(file, &st));
        // The lstat does not follow links, so a symbolic link shows as a link and a hard link as
        // an ordinary file.
        EXPECT_TRUE(kind == LinkKind::Hard ? S_ISREG(st.st_mode) : S_ISLNK(st.st_mode));
        EXPECT_EQ(ReadAll(file), content);
        ::unlink(keeper.constData()); // drop the new name: the next kind starts afresh
        // After the hard link round both names shared one inode. Written anew after the unlink,
        // the keeper gets an inode of its own; otherwise the symbolic round would find the two
        // already linked and test nothing.
        tree.write("keep", content);
    }
}

// Whatever kind is asked for, two names of one inode are reported as the hard link they are and
// left alone. The same pair can therefore serve all three rounds.
TEST(ReplaceWithLink, TheSameFileUnderTwoNamesIsAlreadyLinked)
{
    FixtureTree tree;
    const QByteArray keeper = tree.write("keep", "same");
    const QByteArray file = tree.path("copy");
    ASSERT_EQ(::link(keeper.constData(), file.constData()), 0);
    for (const LinkKind kind : {LinkKind::Shared, LinkKind::Hard, LinkKind::Symbolic}) {
        const LinkResult result = ReplaceWithLink(kind, RequestFor(file, keeper));
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.alreadyLinked);
        EXPECT_EQ(result.state, LinkState::HardLink);
        // Both names already use the same blocks, so there is nothing to gain.
        EXPECT_EQ(result.freedBytes, 0);
    }
    EXPECT_EQ(test::FolderEntries(tree.root()), (std::vector<QByteArray>{"copy", "keep"}));
}

// ---- Refusals: nothing changes, nothing is left behind --------------------------------------

struct RefusalCase {
    const char* name;
    // Runs before the stamps are taken (a difference the search saw) ...
    std::function<void(FixtureTree&)> beforeStamps;
    // ... or after (a change since the search).
    std::function<void(FixtureTree&)> afterStamps;
    // Searched for anywhere in the message, so the rest of its wording, such as a path, need not
    // be known here.
    const char* error; // a part of the reason
    // False where only owner or permissions differ. Sharing data leaves the file its own inode and
    // with it these attributes, whereas a link would put the keeper's in their place.
    bool appliesToShared;
};

// Sets the mode exactly, as chmod is not subject to the umask.
void Chmod(FixtureTree& tree, const char* name, mode_t mode)
{
    ASSERT_EQ(::chmod(tree.path(name).constData(), mode), 0);
}

// Same size, other bytes, and the modification time set back: only the change time tells.
void RewriteInPlace(FixtureTree& tree, const char* name)
{
    const QByteArray path = tree.path(name);
    struct stat st {};
    // Size and times have to be read before the write below changes them.
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    tree.write(name, test::patternBytes(st.st_size, 99));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // The change time cannot be set by a program, and setting the other two moves it to the
    // present. That is the trace the stamp check has to find.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

// A null hook becomes an empty std::function, which the test skips. Each entry fills one of the
// two hooks: a difference made before the stamps has to be found by comparing the two files, one
// made after them by comparing a file with its stamp.
const RefusalCase kRefusals[] = {
    {"ModeDiffers", [](FixtureTree& t) { Chmod(t, "copy", 0600); }, nullptr,
     "owner or permissions differ from", false},
    {"OwnerDiffers",
     [](FixtureTree& t) {
         // Either branch ends in the same refusal: as root the owner differs, otherwise 0640
         // stands against the keeper's 0644. One expected text therefore fits both.
         if (::geteuid() == 0)
             ASSERT_EQ(::chown(t.path("copy").constData(), 65534, 65534), 0);
         else
             Chmod(t, "copy", 0640); // no chown for a user: the mode stands in
     },
     nullptr, "owner or permissions differ from", false},
    {"FileWrittenSince", nullptr, [](FixtureTree& t) { t.write("copy", "other content"); },
     "it changed since the search", true},
    {"FileRewrittenInPlaceSince", nullptr, [](FixtureTree& t) { RewriteInPlace(t, "copy"); },
     "it changed since the search", true},
    {"FileGoneSince", nullptr, [](FixtureTree& t) { ::unlink(t.path("copy").constData()); },
     "it changed since the search", true},
    {"KeeperRewrittenInPlaceSince", nullptr, [](FixtureTree& t) { RewriteInPlace(t, "keep"); },
     "its unmarked copy", true},
    {"KeeperGoneSince", nullptr, [](FixtureTree& t) { ::unlink(t.path("keep").constData()); },
     "its unmarked copy", true},
    {"KeeperReplacedSince", nullptr,
     [](FixtureTree& t) {
         // The rename puts another inode of the same size, 4096 bytes, under the keeper's name. It
         // also uses up the name "other", so the folder again holds just two names.
         const QByteArray other = t.write("other", test::patternBytes(4096, 1));
         ASSERT_EQ(::rename(other.constData(), t.path("keep").constData()), 0);
     },
     "its unmarked copy", true},
    {"FileReplacedByAFolderSince", nullptr,
     [](FixtureTree& t) {
         ::unlink(t.path("copy").constData());
         // The file has to be unlinked first, since mkdir fails on a name that exists.
         t.mkdir("copy");
     },
     "it changed since the search", true},
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

// Each kind gets a new tree, because the hooks change the files and would spoil the next round.
// The state to compare with is recorded after the hooks have run, so a difference at the end can
// only come from ReplaceWithLink.
TEST_P(RefusalTest, LeavesBothFilesAndTheFolderAsTheyAre)
{
    const RefusalCase& c = GetParam();
    for (const LinkKind kind : {LinkKind::Hard, LinkKind::Symbolic, LinkKind::Shared}) {
        if (kind == LinkKind::Shared && !c.appliesToShared)
            continue;
        SCOPED_TRACE(LinkKindText(kind).toStdString());
        FixtureTree tree;
        const QByteArray content = test::patternBytes(4096, 5);
        tree.write("keep", content);
        tree.write("copy", content);
        // Set explicitly so that the umask plays no part. Under a umask of 077 new files could
        // start as 0600, and the case that sets the copy to 0600 would then make no difference.
        Chmod(tree, "keep", 0644);
        Chmod(tree, "copy", 0644);
        if (c.beforeStamps)
            c.beforeStamps(tree);
        // Has to stay between the two hooks: what beforeStamps did is part of the stamps, what
        // afterStamps does is not.
        const LinkRequest request = RequestFor(tree.path("copy"), tree.path("keep"));
        if (c.afterStamps)
            c.afterStamps(tree);
        // If the copy is gone by now, the list holds only "keep", the content reads "<missing>"
        // and the stamp is the default one. The checks below then demand that the refused call
        // does not bring the file back.
        const std::vector<QByteArray> names = test::FolderEntries(tree.root());
        const QByteArray copyBefore = ReadAll(tree.path("copy"));
        const FileStamp copyStamp = StampOrEmpty(tree.path("copy"));

        const LinkResult result = ReplaceWithLink(kind, request);

        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(c.error)))
            << result.error.toStdString();
        EXPECT_EQ(test::FolderEntries(tree.root()), names);
        EXPECT_EQ(ReadAll(tree.path("copy")), copyBefore);
        // Stricter than the content check: the stamp would also show a file that was rewritten
        // with the same bytes.
        EXPECT_EQ(StampOrEmpty(tree.path("copy")), copyStamp);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(ReplaceWithLink, SharedDataIsRefusedWhereTheFileSystemCannotShare)
{
    FixtureTree tree;
    // On btrfs or XFS the sharing would succeed and the refusal could not be observed.
    if (FileSystemCanShareData(tree.root()))
        GTEST_SKIP() << "the temporary folder is on a file system that shares data";
    const QByteArray content = test::patternBytes(100000, 11);
    const QByteArray keeper = tree.write("keep", content);
    const QByteArray file = tree.write("copy", content);
    const FileStamp stamp = StampOrEmpty(file);

    const LinkResult result = ReplaceWithLink(LinkKind::Shared, RequestFor(file, keeper));

    EXPECT_FALSE(result.ok);
    // The whole text is compared, since it also has to tell the user which kinds of link work
    // instead.
    EXPECT_EQ(result.error, QStringLiteral("this file system cannot share data between files "
                                           "(btrfs and XFS can); hard or symbolic links work "
                                           "here"));
    EXPECT_EQ(StampOrEmpty(file), stamp);
    EXPECT_EQ(test::FolderEntries(tree.root()), (std::vector<QByteArray>{"copy", "keep"}));
}

TEST(ReplaceWithLink, OnlySymbolicLinksCrossFileSystems)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a second file system needs root";
    FixtureTree tree;
    const QByteArray other = tree.mkdir("other");
    // Declared after the tree and so destroyed before it. The tree could not remove a folder on
    // which a file system is still mounted.
    const test::ScopedMount mount("tmpfs", other, "tmpfs", 0, "size=1m");
    if (!mount.mounted())
        GTEST_SKIP() << "cannot mount tmpfs: " << mount.error();
    const QByteArray content = test::patternBytes(5000, 2);
    const QByteArray keeper = tree.write("keep", content);
    // Written only once the mount is in place. Earlier, the file would land in the folder beneath
    // it, on the same file system as the keeper and hidden by the mount.
    const QByteArray file = tree.write("other/copy", content);

    for (const LinkKind kind : {LinkKind::Hard, LinkKind::Shared}) {
        const LinkResult result = ReplaceWithLink(kind, RequestFor(file, keeper));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("it is on another file system than")))
            << result.error.toStdString();
    }
    // Uses the file both refusals have just left behind, with stamps read anew. It can only
    // succeed if they did no harm.
    const LinkResult result = ReplaceWithLink(LinkKind::Symbolic, RequestFor(file, keeper));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // A symbolic link is mere text, so it may lead out of the mounted folder: one step up from
    // "other" lies the keeper.
    EXPECT_EQ(ReadLink(file), "../keep");
    EXPECT_EQ(ReadAll(file), content);
}

TEST(ReplaceWithLink, KindTexts)
{
    EXPECT_EQ(LinkKindText(LinkKind::Shared), QStringLiteral("shared data"));
    EXPECT_EQ(LinkKindText(LinkKind::Hard), QStringLiteral("hard links"));
    EXPECT_EQ(LinkKindText(LinkKind::Symbolic), QStringLiteral("symbolic links"));
}

// ---- Shared data on copy-on-write file systems ----------------------------------------------

class SharedDataTest : public testing::TestWithParam<const char*> {
protected:
    // Runs before each test, so each one starts on an image of its own with nothing shared yet. A
    // skip in SetUp also keeps the test body from running, which is why the bodies use the image
    // without checking it.
    void SetUp() override
    {
        image = std::make_unique<LoopImage>(QByteArray(GetParam()));
        if (!image->ready())
            GTEST_SKIP() << image->error().toStdString();
    }

    // A keeper and a copy of `size` bytes of the same content, in their own folder.
    std::pair<QByteArray, QByteArray> WritePair(const QByteArray& name, qint64 size, unsigned seed)
    {
        // Equal bytes written in two separate writes, so the two files start out with data of
        // their own on the disk.
        const QByteArray content = test::patternBytes(size, seed);
        // The prefix keeps several pairs apart in one image, for example pair0-keep and
        // pair0-copy.
        const QByteArray keeper = image->path(name + "-keep");
        const QByteArray file = image->path(name + "-copy");
        WriteFile(keeper, content);
        WriteFile(file, content);
        return {keeper, file};
    }

    // Empty until SetUp has run; owned by the fixture and released with it after the test.
    std::unique_ptr<LoopImage> image;
};

// Prepares three pairs, records names, stamps and free space, shares them all and only then
// checks. The gain is thus measured over 24 MiB, where the file system's own bookkeeping weighs
// little.
TEST_P(SharedDataTest, SharesTheDataAndFreesTheCopiesSpaceKeepingTheirNamesAndTimes)
{
    constexpr int kPairs = 3;
    constexpr qint64 kSize = 8 * kMiB;
    struct Pair {
        QByteArray keeper, file;
        struct stat before;
        LinkRequest request;
    };
    std::vector<Pair> pairs;
    for (int i = 0; i < kPairs; ++i) {
        auto [keeper, file] = WritePair("pair" + QByteArray::number(i), kSize, 20 + i);
        // Set on the copy alone: a mode that belongs to its inode has to survive the sharing.
        ASSERT_EQ(::chmod(file.constData(), 0640), 0);
        // Access time first, then modification time. The odd nanoseconds reveal a restore that
        // keeps whole seconds only.
        const timespec past[2] = {{1000000000, 123}, {1100000000, 456}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), past, 0), 0);
        ::sync();
        // The lstat and the stamps come last, because chmod and utimensat both move the change
        // time. Taken earlier, the request would be refused as stale.
        pairs.push_back({keeper, file, LstatOf(file), RequestFor(file, keeper)});
    }
    const std::vector<QByteArray> names = test::FolderEntries(image->mountPoint());
    // The pairs were synced above, so their blocks are allocated before this baseline is read.
    // Delayed allocation could otherwise take space while the gain is being measured.
    const qint64 freeBefore = image->freeBytes();

    qint64 reported = 0;
    for (const Pair& pair : pairs) {
        const LinkResult result = ReplaceWithLink(LinkKind::Shared, pair.request);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_FALSE(result.alreadyLinked);
        EXPECT_EQ(result.state, LinkState::SharedData);
        reported += result.freedBytes;
        // Sharing moves no time of either file: both still are the versions the search saw.
        EXPECT_EQ(result.fileNow, pair.request.stamp);
        EXPECT_EQ(result.keeperNow, pair.request.keeperStamp);
    }
    const qint64 freed = image->freeBytes() - freeBefore;

    const qint64 expected = kPairs * kSize;
    EXPECT_EQ(reported, expected);
    // The margin of 4 MiB allows for metadata yet is smaller than one file of 8 MiB, so a single
    // pair that was not freed still fails the check.
    EXPECT_NEAR(double(freed), double(expected), double(4 * kMiB));
    EXPECT_EQ(test::FolderEntries(image->mountPoint()), names);
    for (const Pair& pair : pairs) {
        EXPECT_TRUE(DataFullyShared(pair.keeper, pair.file));
        EXPECT_TRUE(SharedExtentsAt(pair.keeper) && SharedExtentsAt(pair.file));
        const struct stat after = LstatOf(pair.file);
        // The same inode as before: unlike the two link kinds, sharing does not put another file
        // under the name.
        EXPECT_EQ(after.st_ino, pair.before.st_ino);
        EXPECT_EQ(after.st_mode, pair.before.st_mode);
        EXPECT_EQ(after.st_uid, pair.before.st_uid);
        EXPECT_EQ(after.st_gid, pair.before.st_gid);
        EXPECT_EQ(StampOf(after), pair.request.stamp); // modification and change time
        // Has to stay ahead of the ReadAll below, which may move the access time.
        EXPECT_EQ(after.st_atim.tv_sec, pair.before.st_atim.tv_sec);
        EXPECT_EQ(after.st_atim.tv_nsec, pair.before.st_atim.tv_nsec);
        EXPECT_EQ(ReadAll(pair.file), ReadAll(pair.keeper)); // reading moves the access time

        // Once shared, a second time finds nothing to do.
        const LinkResult again =
            ReplaceWithLink(LinkKind::Shared, RequestFor(pair.file, pair.keeper));
        EXPECT_TRUE(again.ok) << again.error.toStdString();
        EXPECT_TRUE(again.alreadyLinked);
        EXPECT_EQ(again.state, LinkState::SharedData);
        // The 8 MiB were counted by the first call and must not be reported as freed again.
        EXPECT_EQ(again.freedBytes, 0);
    }
}

TEST_P(SharedDataTest, FilesLargerThanOneSharingCallAreSharedWhole)
{
    // 12345 is 3 * 4096 + 57, so with 4096-byte blocks the last one holds only 57 bytes, and the
    // shared range has to end at the end of the file instead of on a block boundary.
    constexpr qint64 kSize = 40 * kMiB + 12345; // three calls and a tail that ends mid-block
    const auto [keeper, file] = WritePair("large", kSize, 3);
    const LinkRequest request = RequestFor(file, keeper);
    const qint64 freeBefore = image->freeBytes();

    const LinkResult result = ReplaceWithLink(LinkKind::Shared, request);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(DataFullyShared(keeper, file));
    EXPECT_NEAR(double(image->freeBytes() - freeBefore), double(kSize), double(4 * kMiB));
    // Compared with newly generated bytes and not with the keeper, because damage to the shared
    // data would show in both files alike.
    EXPECT_EQ(ReadAll(file), test::patternBytes(kSize, 3));
}

// Shares [offset, offset + length) of `keeper` with `file` in one call; the bytes it shared.
std::uint64_t SharePiece(const QByteArray& keeper, const QByteArray& file, std::uint64_t offset,
                         std::uint64_t length)
{
    const int from = ::open(keeper.constData(), O_RDONLY | O_CLOEXEC);
    // Read-only is enough for the destination: Linux allows this call to root, and the images need
    // root anyway.
    const int to = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    // file_dedupe_range ends in an array without a size, so the buffer provides room for the
    // header and one entry. It starts zeroed because the kernel expects the reserved fields to be
    // zero.
    alignas(file_dedupe_range) unsigned char
        buffer[sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info)] = {};
    auto* range = reinterpret_cast<file_dedupe_range*>(buffer);
    range->src_offset = offset;
    range->src_length = length;
    range->dest_count = 1;
    range->info[0].dest_fd = to;
    range->info[0].dest_offset = offset;
    // A return value of 0 only says that the request was processed. Whether the bytes were equal
    // and shared is told by the status of the destination, so both are needed.
    const bool done =
        ::ioctl(from, FIDEDUPERANGE, range) == 0 && range->info[0].status == FILE_DEDUPE_RANGE_SAME;
    ::close(from);
    ::close(to);
    // The count may be lower than the length asked for, so callers compare it with that length.
    return done ? range->info[0].bytes_deduped : 0;
}

TEST_P(SharedDataTest, DataSharedPieceByPieceCountsAsFullyShared)
{
    // Shared in pieces and out of order, the copy's extents end where the pieces do, while the
    // keeper's need not: the same places on the disk all the same.
    const auto [keeper, file] = WritePair("pieces", 4 * kMiB, 8);
    const std::uint64_t piece = 256 * 1024;
    // Pieces 0 to 7, each once, cover the first 2 MiB. Neighbours are mostly shared at different
    // times, which keeps the extents from simply growing in file order.
    for (const std::uint64_t at : {3, 0, 5, 1, 4, 2, 6, 7})
        ASSERT_EQ(SharePiece(keeper, file, at * piece, piece), piece);
    // The remaining 4 MiB - 8 * 256 KiB = 2 MiB in one call, so the extents of the copy also
    // differ in length.
    ASSERT_EQ(SharePiece(keeper, file, 8 * piece, 4 * kMiB - 8 * piece), 4 * kMiB - 8 * piece);

    EXPECT_TRUE(DataFullyShared(keeper, file));
    // The answer must not depend on which of the two files has its extents cut more finely.
    EXPECT_TRUE(DataFullyShared(file, keeper));
    const LinkResult result = ReplaceWithLink(LinkKind::Shared, RequestFor(file, keeper));
    EXPECT_TRUE(result.ok && result.alreadyLinked) << result.error.toStdString();
}

TEST_P(SharedDataTest, AFileThatDiffersInItsLastByteIsNeverShared)
{
    const QByteArray keeper = image->path("keep");
    const QByteArray file = image->path("copy");
    QByteArray content = test::patternBytes(8 * kMiB, 4);
    WriteFile(keeper, content);
    // Flips the lowest bit of the last byte. Size and the first 8388607 bytes stay equal, so only
    // a comparison that runs to the very end finds the difference.
    content.back() = char(content.back() ^ 1);
    WriteFile(file, content);
    // Stamped after both writes, so the stamps are valid and the refusal has to come from the
    // content.
    const LinkRequest request = RequestFor(file, keeper);

    const LinkResult result = ReplaceWithLink(LinkKind::Shared, request);

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("its content differs from")))
        << result.error.toStdString();
    EXPECT_EQ(ReadAll(file), content);
    EXPECT_EQ(StampOrEmpty(file), request.stamp);
    // The equal part before the last byte must not have been shared either.
    EXPECT_FALSE(SharedExtentsAt(file));
    EXPECT_FALSE(DataFullyShared(keeper, file));
}

TEST_P(SharedDataTest, AKeeperRewrittenSinceTheSearchLeavesTheFileAlone)
{
    const auto [keeper, file] = WritePair("p", 8 * kMiB, 6);
    const LinkRequest request = RequestFor(file, keeper);
    struct stat st = LstatOf(keeper);
    // Same size and same inode with other bytes; together with the times set back below, only the
    // change time gives the keeper away.
    WriteFile(keeper, test::patternBytes(8 * kMiB, 7));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, keeper.constData(), times, 0), 0);

    const LinkResult result = ReplaceWithLink(LinkKind::Shared, request);

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("its unmarked copy")))
        << result.error.toStdString();
    // Seed 6 is the original content; seed 7 here would mean that the rewritten keeper had reached
    // the file.
    EXPECT_EQ(ReadAll(file), test::patternBytes(8 * kMiB, 6));
    EXPECT_EQ(StampOrEmpty(file), request.stamp);
    EXPECT_FALSE(SharedExtentsAt(file));
}

TEST_P(SharedDataTest, TheFileSystemIsKnownToShareData)
{
    EXPECT_TRUE(FileSystemCanShareData(image->mountPoint()));
    // The answer is also expected for a name that does not exist yet.
    EXPECT_TRUE(FileSystemCanShareData(image->path("not-yet-there")));
    // A lone file shares nothing; an empty one has no data at all.
    WriteFile(image->path("lone"), test::patternBytes(kMiB, 9));
    WriteFile(image->path("empty"), {});
    EXPECT_FALSE(SharedExtentsAt(image->path("lone")));
    EXPECT_FALSE(SharedExtentsAt(image->path("empty")));
}

// Runs each test of the fixture once per file system. The string selects the image's file system
// and also ends the test's name.
INSTANTIATE_TEST_SUITE_P(FileSystems, SharedDataTest, testing::Values("btrfs", "xfs"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

} // namespace
} // namespace dedupix::platform
