// SPDX-License-Identifier: MIT
// The folder walk: filters, order, links, hidden, protected and Trash folders, folders that cannot
// be read, odd names, depth, exclusions, byte limits and one file system.
#include "file_collector.h"
#include "fixture_tree.h"
#include "scoped_mount.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Runs one walk and returns the paths of everything the collector holds afterwards, not just what
// this walk added. A collector passed in twice therefore gives back the files of both walks, which
// OverlappingWalksCollectEachFileOnce relies on and other tests avoid by using a new collector for
// each search.
QList<QByteArray> collect(FileCollector& files, WalkRequest request)
{
    files.collect(request);
    QList<QByteArray> paths;
    for (const FileRecord& f : files.items())
        paths.push_back(f.Path().toByteArray());
    return paths;
}

// Walks with a collector of its own, so no call sees the files of an earlier one. The adjust hook
// is a plain function pointer: a lambda converts to it only when it captures nothing. It runs
// last, so it can override the pattern and the recursive flag too.
QList<QByteArray> walk(const QByteArray& spec, bool recursive = true,
                       void (*adjust)(WalkRequest&) = nullptr)
{
    FileCollector files;
    WalkRequest request;
    request.fileSpec = spec;
    request.recursive = recursive;
    if (adjust)
        adjust(request);
    return collect(files, request);
}

// Cuts the first root.size() bytes off each path without checking that they are the root. The root
// must end in a slash, or each name would keep a leading one.
QList<QByteArray> names(const QList<QByteArray>& paths, const QByteArray& root)
{
    QList<QByteArray> relative;
    for (const QByteArray& p : paths)
        relative.push_back(p.mid(root.size()));
    return relative;
}

} // namespace

TEST(FileCollector, SizeBoundsAreExclusiveWholeKilobytes)
{
    FixtureTree tree;
    // The sizes sit on both sides of the half-kilobyte steps, where halves go to the even number:
    // 512 bytes (0.5) count as 0 KB, 513 and 1535 as 1, 1536 (1.5) as 2 and 2560 (2.5) also as 2.
    for (int size : {0, 512, 513, 1535, 1536, 2560})
        tree.write("s" + QByteArray::number(size), QByteArray(size, 'x'));
    struct Case {
        // A value of -1 leaves that limit unset. 0 is a real limit: as an exclusive minimum it
        // drops the files that round to 0 KB, here s0 and s512.
        qint64 minKb, maxKb;
        // In the order the walk gives, which compares names as text and not as numbers: "s1535"
        // comes before "s512".
        QList<QByteArray> expected;
    } cases[] = {
        {-1, -1, {"s0", "s1535", "s1536", "s2560", "s512", "s513"}},
        {0, -1, {"s1535", "s1536", "s2560", "s513"}}, // 512 bytes round to 0 KB
        {-1, 2, {"s0", "s1535", "s512", "s513"}},     // 1536 and 2560 bytes are both 2 KB
        {1, 2, {}},
    };
    for (const Case& c : cases) {
        // A collector kept across the cases would still hold the files of the case before.
        FileCollector files;
        WalkRequest request;
        request.fileSpec = tree.root() + "*.*";
        if (c.minKb >= 0)
            request.minimumSize = c.minKb * 1024;
        if (c.maxKb >= 0)
            request.maximumSize = c.maxKb * 1024;
        EXPECT_EQ(names(collect(files, request), tree.root()), c.expected) << c.minKb << c.maxKb;
    }
}

TEST(FileCollector, DateLimitTakesFilesModifiedAtOrAfterIt)
{
    FixtureTree tree;
    // A local time on a whole second, as the request takes its limit in seconds since the epoch.
    // "before" is a single second too old, which pins the edge exactly, and "at" shows that an
    // equal time is still taken.
    const QDateTime limit(QDate(2020, 5, 1), QTime(12, 0, 0));
    tree.write("at", "a");
    tree.write("before", "b");
    tree.write("after", "c");
    tree.setModified("at", limit);
    tree.setModified("before", limit.addSecs(-1));
    tree.setModified("after", limit.addDays(30));
    FileCollector files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    request.modifiedSince = limit.toSecsSinceEpoch();
    EXPECT_EQ(names(collect(files, request), tree.root()), (QList<QByteArray>{"after", "at"}));
}

TEST(FileCollector, SubFoldersFirstInNameOrderThenTheFolderItself)
{
    FixtureTree tree;
    // Written out of name order, so that the expected order cannot come from the order of
    // creation.
    tree.write("b.txt", "1");
    tree.write("a.txt", "1");
    tree.write("z/inner/deep.txt", "1");
    tree.write("z/z.txt", "1");
    tree.write("m/m.txt", "1");
    // The rule holds at each level: "z/inner" is finished before "z/z.txt", and the files of the
    // top folder come last although "a.txt" sorts before "m".
    EXPECT_EQ(names(walk(tree.root() + "*.*"), tree.root()),
              (QList<QByteArray>{"m/m.txt", "z/inner/deep.txt", "z/z.txt", "a.txt", "b.txt"}));
    EXPECT_EQ(names(walk(tree.root() + "*.*", false), tree.root()),
              (QList<QByteArray>{"a.txt", "b.txt"}));
}

TEST(FileCollector, PatternsIgnoreCaseInEveryFolder)
{
    FixtureTree tree;
    tree.write("Photo.JPG", "1");
    tree.write("sub/other.jpg", "1");
    tree.write("sub/notes.txt", "1");
    tree.write("README", "1");
    // The pattern is matched against file names only. "sub" does not fit "*.jpg" and is entered
    // all the same.
    EXPECT_EQ(names(walk(tree.root() + "*.jpg"), tree.root()),
              (QList<QByteArray>{"sub/other.jpg", "Photo.JPG"}));
    // A pattern without wildcards has to match the whole name, still without regard to case.
    EXPECT_EQ(names(walk(tree.root() + "readme"), tree.root()), (QList<QByteArray>{"README"}));
}

TEST(FileCollector, HiddenFoldersAreLeftOutWithHiddenFilesUnlessAskedFor)
{
    FixtureTree tree;
    tree.write(".hidden", "1");
    tree.write(".config/visible.txt", "1");
    tree.write(".config/.also-hidden", "1");
    tree.write(".config/app/deep.txt", "1");
    tree.write("shown/.git/objects.txt", "1");
    tree.write("shown/file.txt", "1");
    // One hidden folder on the way is enough: "deep.txt", "app" and "objects.txt" have plain names
    // but lie below ".config" or ".git".
    EXPECT_EQ(names(walk(tree.root() + "*.*"), tree.root()), (QList<QByteArray>{"shown/file.txt"}));
    EXPECT_EQ(
        names(walk(tree.root() + "*.*", true, [](WalkRequest& r) { r.includeHidden = true; }),
              tree.root()),
        (QList<QByteArray>{".config/app/deep.txt", ".config/.also-hidden", ".config/visible.txt",
                           "shown/.git/objects.txt", "shown/file.txt", ".hidden"}));
    // A hidden folder named as the one to search is searched; hidden ones below it are not.
    tree.write(".config/.cache/c.txt", "1");
    // Being named lifts the rule for ".config" alone. Its own hidden file ".also-hidden" and the
    // hidden folder ".cache" are still left out.
    EXPECT_EQ(names(walk(tree.root() + ".config/*.*"), tree.root()),
              (QList<QByteArray>{".config/app/deep.txt", ".config/visible.txt"}));
}

TEST(FileCollector, ProtectedFolderIsNeverWalkedUnderAnySpelling)
{
    FixtureTree tree;
    tree.write("sys/lib/core.so", "1");
    tree.write("sys/top.txt", "1");
    // A near miss that must stay in the results: it differs from the protected "sys" in case and
    // by one character. It also shows that names are ordered by their bytes, since "Sys2" comes
    // before "sys".
    tree.write("Sys2/x.txt", "1");
    tree.write("home.txt", "1");
    tree.mkdir("x");
    // The link is not followed when the walk meets it in "x", so it adds nothing to the first
    // case. It matters only when it is named as the folder to search.
    ASSERT_EQ(::symlink(tree.path("sys/lib").constData(), tree.path("x/to-lib").constData()), 0);
    struct Case {
        QByteArray folder; // below the tree
        // Paths keep the spelling of the search, as in "x/../home.txt". An empty unprotectedFinds
        // means that the case is run with protection only.
        QList<QByteArray> protectedFinds, unprotectedFinds;
    } cases[] = {
        {"",
         {"Sys2/x.txt", "home.txt"},
         {"Sys2/x.txt", "sys/lib/core.so", "sys/top.txt", "home.txt"}},
        // The parent spelt so that "sys/" is not met by its text.
        {"x/../", {"x/../Sys2/x.txt", "x/../home.txt"}, {}},
        {"sys/", {}, {"sys/lib/core.so", "sys/top.txt"}},
        {"sys/lib/", {}, {"sys/lib/core.so"}},
        {"Sys2/../sys/", {}, {"Sys2/../sys/lib/core.so", "Sys2/../sys/top.txt"}},
        {"x/to-lib/", {}, {"x/to-lib/core.so"}}, // a link to a folder in it
    };
    for (const Case& c : cases) {
        // The run without protection proves that the files can be found by this spelling, so an
        // empty result with protection is due to the protection and not to a path that leads
        // nowhere.
        for (const bool protect : {true, false}) {
            if (!protect && c.unprotectedFinds.isEmpty())
                continue;
            FileCollector files;
            WalkRequest request;
            request.fileSpec = tree.root() + c.folder + "*.*";
            request.recursive = true;
            // The protected folder is given by its plain path in each case, while the search
            // reaches it by other spellings or through a link. Comparing the two as text would
            // miss those. An empty value protects nothing.
            request.protectedFolder = protect ? tree.root() + "sys/" : QByteArray();
            EXPECT_EQ(names(collect(files, request), tree.root()),
                      protect ? c.protectedFinds : c.unprotectedFinds)
                << c.folder.constData() << " protected " << protect;
        }
    }
}

TEST(FileCollector, TrashFoldersAreNeverWalked)
{
    FixtureTree tree;
    // This becomes the home Trash only once XDG_DATA_HOME points to "data" further down. The other
    // Trash folders are known by their names.
    tree.write("data/Trash/files/home-trash.txt", "1");
    tree.write(".Trash-1000/files/mount-trash.txt", "1");
    tree.write("deep/.Trash-0/files/other-user.txt", "1");
    tree.write(".Trash-old/kept.txt", "1");             // not a user's number
    tree.write("deep/.Trash/1000/not-at-top.txt", "1"); // not at the top of a mount
    tree.write("file.txt", "1");
    ASSERT_EQ(::symlink(tree.path("data/Trash").constData(), tree.path("trash-link").constData()),
              0);
    // A null value means the variable was not set, which differs from set but empty, and the end
    // of the test restores either state. The checks in between are EXPECT, not ASSERT, because an
    // ASSERT would return early and leave the changed variable to later tests.
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", tree.path("data"));
    // Without this option the names starting with a dot would be left out as hidden, and the test
    // would say nothing about the Trash rule.
    const auto hidden = [](WalkRequest& r) { r.includeHidden = true; };
    // Whatever the hidden option says.
    EXPECT_EQ(
        names(walk(tree.root() + "*.*", true, hidden), tree.root()),
        (QList<QByteArray>{".Trash-old/kept.txt", "deep/.Trash/1000/not-at-top.txt", "file.txt"}));
    // Named as the folder to search, by any spelling, or a folder in it.
    for (const QByteArray folder : {"data/Trash/", "data/Trash/files/", "trash-link/",
                                    "data/../data/Trash/", ".Trash-1000/", "deep/.Trash-0/files/"})
        EXPECT_TRUE(walk(tree.root() + folder + "*.*", true, hidden).isEmpty())
            << folder.constData();
    if (savedDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
}

TEST(FileCollector, FoldersThatCannotBeReadAreReportedOnce)
{
    TreeWithLockedFolder fixture;
    FixtureTree& tree = fixture.tree;
    tree.write("locked-below/inner/c.txt", "1");
    tree.write("top.txt", "1");
    tree.write(".Trash-1001/files/d.txt", "1"); // another user's, left out unread
    // Only "inner" is closed. "locked-below" can still be listed, so the error has to name the
    // deeper folder.
    ASSERT_EQ(::chmod(tree.path("locked-below/inner").constData(), 0), 0);
    ASSERT_EQ(::chmod(tree.path(".Trash-1001").constData(), 0), 0);
    std::vector<std::pair<int, QByteArray>> reported;
    // Declared outside the block so that the results outlive the guard and are compared after it
    // is gone.
    QList<QByteArray> found, foundInLocked;
    {
        // Permission bits do not stop root from reading a folder, so without this guard a run as
        // root would report no errors at all.
        const AsUnprivilegedUser nobody;
        if (!nobody.failure().isEmpty())
            GTEST_SKIP() << nobody.failure().toStdString();
        FileCollector files;
        files.setFileError(
            [&](int error, const QByteArray& path) { reported.emplace_back(error, path); });
        WalkRequest request;
        request.fileSpec = tree.root() + "*.txt";
        request.recursive = true;
        request.includeHidden = true;
        found = collect(files, request);
        // A second collector, because the first still holds the files of the whole tree and
        // foundInLocked would not be empty. Both add to the same list of errors.
        FileCollector named; // the folder to search itself cannot be opened
        named.setFileError(
            [&](int error, const QByteArray& path) { reported.emplace_back(error, path); });
        request.fileSpec = tree.root() + "locked/*.txt";
        foundInLocked = collect(named, request);
    }
    EXPECT_EQ(names(found, tree.root()),
              (QList<QByteArray>{"open/a.txt", "open/b.txt", "top.txt"}));
    EXPECT_TRUE(foundInLocked.isEmpty());
    // Errors arrive in walk order, "locked" before "locked-below", and the third entry comes from
    // the second collector. The closed ".Trash-1001" is absent because it is passed over without
    // being opened.
    EXPECT_EQ(reported,
              (std::vector<std::pair<int, QByteArray>>{{EACCES, tree.path("locked/")},
                                                       {EACCES, tree.path("locked-below/inner/")},
                                                       {EACCES, tree.path("locked/")}}));
}

// A bind mount for one test, undone after it.
struct BindMount : test::ScopedMount {
    // A bind mount takes its content from an existing path, so it needs no file system type and no
    // options. The target must already exist and be of the same kind: a file for a file, a folder
    // for a folder.
    BindMount(const QByteArray& source, const QByteArray& target)
        : ScopedMount(source, target, nullptr, MS_BIND, nullptr)
    {
    }
};

TEST(FileCollector, BindMountsGiveNoSecondPathsAndNoWayIntoTheProtectedFolder)
{
    FixtureTree tree;
    tree.write("a/file.bin", "one file, two paths");
    tree.write("b/file.bin", ""); // where the file is mounted a second time
    tree.write("sys/lib.so", "1");
    tree.mkdir("c/sys-again");
    // Mounts are declared after the tree, and C++ destroys locals in reverse order, so they are
    // undone before the tree is.
    const BindMount file(tree.path("a/file.bin"), tree.path("b/file.bin"));
    if (!file.mounted())
        GTEST_SKIP() << "bind mounts are not permitted here: " << file.error();
    const BindMount folder(tree.path("sys"), tree.path("c/sys-again"));
    // Once the first mount has worked, mounting is permitted here, so a failure now is a real one
    // and not a reason to skip.
    ASSERT_TRUE(folder.mounted()) << folder.error();

    // One walk, where a single path per file is the rule.
    EXPECT_EQ(names(walk(tree.root() + "*.*"), tree.root()),
              (QList<QByteArray>{"a/file.bin", "c/sys-again/lib.so"}));
    FileCollector files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    request.recursive = true;
    request.protectedFolder = tree.root() + "sys/";
    // With "sys" protected, its second appearance under "c" is left out as well: the folder
    // mounted there is the very same folder.
    EXPECT_EQ(names(collect(files, request), tree.root()), (QList<QByteArray>{"a/file.bin"}));
}

TEST(FileCollector, MountsOfFoldersInTheProtectedFolderAreLeftOut)
{
    FixtureTree tree;
    tree.write("sys/share/doc.txt", "1");
    tree.write("sys/top.txt", "1");
    tree.mkdir("mnt/share-again");
    tree.write("home.txt", "1");
    // The mount shows another folder than the protected one: only the mount table tells.
    const BindMount share(tree.path("sys/share"), tree.path("mnt/share-again"));
    if (!share.mounted())
        GTEST_SKIP() << "bind mounts are not permitted here: " << share.error();
    for (const bool protect : {true, false}) {
        WalkRequest request;
        request.recursive = true;
        request.protectedFolder = protect ? tree.root() + "sys/" : QByteArray();
        // Two collectors, so that the search from the mount does not return the files found from
        // the top.
        FileCollector all;
        request.fileSpec = tree.root() + "*.*";
        FileCollector named;
        const QList<QByteArray> fromTop = names(collect(all, request), tree.root());
        request.fileSpec = tree.root() + "mnt/share-again/*.*";
        const QList<QByteArray> fromMount = names(collect(named, request), tree.root());
        if (protect) {
            // "sys/top.txt" goes with the protected folder itself, and "doc.txt" is not collected
            // by its path under "mnt" either.
            EXPECT_EQ(fromTop, QList<QByteArray>{"home.txt"});
            EXPECT_TRUE(fromMount.isEmpty());
        } else {
            // The same file by two paths: the first found is kept.
            EXPECT_EQ(fromTop,
                      (QList<QByteArray>{"mnt/share-again/doc.txt", "sys/top.txt", "home.txt"}));
            EXPECT_EQ(fromMount, QList<QByteArray>{"mnt/share-again/doc.txt"});
        }
    }
}

TEST(FileCollector, TrashAtTheTopOfAMountIsLeftOut)
{
    FixtureTree tree;
    tree.write("volume/.Trash/1000/files/gone.txt", "1");
    // The same name one level below the top of the mount is an ordinary hidden folder, so its file
    // is kept.
    tree.write("volume/sub/.Trash/kept.txt", "1");
    tree.write("volume/file.txt", "1");
    // The folder mounted on itself is the top of a mount.
    const BindMount volume(tree.path("volume"), tree.path("volume"));
    if (!volume.mounted())
        GTEST_SKIP() << "bind mounts are not permitted here: " << volume.error();
    EXPECT_EQ(names(walk(tree.root() + "*.*", true, [](WalkRequest& r) { r.includeHidden = true; }),
                    tree.root()),
              (QList<QByteArray>{"volume/sub/.Trash/kept.txt", "volume/file.txt"}));
    // A hidden folder is searched when it is named, so the empty result here comes from the Trash
    // rule and not from the missing includeHidden.
    EXPECT_TRUE(walk(tree.root() + "volume/.Trash/1000/*.*").isEmpty());
}

TEST(FileCollector, LinksPipesAndSecondPathsAreNotCollected)
{
    FixtureTree tree;
    const QByteArray real = tree.write("real/file.txt", "1");
    tree.write("other/other.txt", "1");
    ASSERT_EQ(::symlink(real.constData(), tree.path("link-to-file").constData()), 0);
    ASSERT_EQ(::symlink(tree.path("real").constData(), tree.path("link-to-folder").constData()), 0);
    // This link leads back to the top of the tree. A walk that followed it would come round to
    // "real" again and again.
    ASSERT_EQ(::symlink(tree.root().constData(), tree.path("real/loop").constData()), 0);
    // Opening a pipe for reading blocks until someone opens it for writing, so a pipe taken for a
    // file could hang whatever reads it later.
    ASSERT_EQ(::mkfifo(tree.path("pipe").constData(), 0644), 0);
    // A hard link is a full second name for the file, with nothing to mark it as the copy. Only
    // the identity of the file shows that both paths are one.
    ASSERT_EQ(::link(real.constData(), tree.path("other/hard-link.txt").constData()), 0);
    // The hard link in "other" is found first; the second path of the same file is left out.
    EXPECT_EQ(names(walk(tree.root() + "*.*"), tree.root()),
              (QList<QByteArray>{"other/hard-link.txt", "other/other.txt"}));
}

TEST(FileCollector, OverlappingWalksCollectEachFileOnce)
{
    FixtureTree tree;
    tree.write("a.txt", "1");
    tree.write("b.dat", "1");
    FileCollector files;
    // Set before the first walk, so that the files of that walk are among those remembered when
    // the later ones overlap it.
    files.setRememberEveryFile(true);
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    collect(files, request);
    request.fileSpec = tree.root() + "*.txt";
    EXPECT_EQ(names(collect(files, request), tree.root()), (QList<QByteArray>{"a.txt", "b.dat"}));
    request.fileSpec = tree.root() + "../" + tree.root().split('/').at(tree.root().count('/') - 1) +
                       "/*.txt"; // the same folder spelt another way
    // The return value is the total held, not the number added: this walk finds only "a.txt",
    // which is already there, and still returns 2.
    EXPECT_EQ(files.collect(request), 2);
}

TEST(FileCollector, NamesThatAreNotUtf8KeepTheirBytes)
{
    FixtureTree tree;
    // The byte 0xFF occurs nowhere in valid UTF-8, so decoding and encoding this name again could
    // not give it back. A hex escape in C++ takes in each hex digit that follows, so the
    // characters after these escapes must not be hex digits.
    const QByteArray odd = "caf\xe9 \xff.txt";
    tree.write(odd, "1");
    tree.write("sub\xfe/x.txt", "1");
    EXPECT_EQ(names(walk(tree.root() + "*.txt"), tree.root()),
              (QList<QByteArray>{"sub\xfe/x.txt", odd}));
}

TEST(FileCollector, PseudoFileSystemsAndMissingFoldersGiveNothing)
{
    EXPECT_TRUE(walk("/proc/self/*.*").isEmpty());
    EXPECT_TRUE(walk("/sys/kernel/*.*").isEmpty());
    EXPECT_TRUE(walk("/no/such/folder/*.*").isEmpty());
    // A pattern with no folder in front gives nothing. It is not taken to mean the current
    // directory.
    EXPECT_TRUE(walk("*.*").isEmpty());
}

TEST(FileCollector, StopFlagEndsTheWalkWithZero)
{
    FixtureTree tree;
    tree.write("a/1.txt", "1");
    tree.write("b/2.txt", "1");
    // Already true before the walk begins, so even the first files must not be returned.
    std::atomic<bool> stop{true};
    FileCollector files;
    files.setStopCheck([&stop] { return stop.load(); });
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    request.recursive = true;
    // A folder the walk left open would take the lowest free descriptor.
    const auto lowestFreeDescriptor = [] {
        const int fd = ::open("/", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        return fd;
    };
    const int freeBefore = lowestFreeDescriptor();
    EXPECT_EQ(files.collect(request), 0);
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
}

TEST(FileCollector, VeryDeepTreesAreWalked)
{
    // Deeper than a path can be spelt (PATH_MAX), so the tree is made and removed with *at calls.
    FixtureTree tree;
    // Each level adds "/d", two bytes, so the path grows to about 6000 bytes against a PATH_MAX of
    // 4096.
    constexpr int depth = 3000;
    int fd = ::open(tree.root().constData(), O_RDONLY | O_DIRECTORY);
    // Each folder is made and opened relative to its parent, which is then closed. One or two
    // descriptors are enough for the whole descent.
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "x", 1), 1);
    ::close(file);
    ::close(fd);

    const QList<QByteArray> found = walk(tree.root() + "*.txt");
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].endsWith("/d/bottom.txt"));
    // One "/d" for each level proves that no part of the path was lost. The count is exact only
    // while the root itself contains no "/d"; "bottom.txt" begins with another letter for the same
    // reason.
    EXPECT_EQ(found[0].count("/d"), depth);

    // Remove from the bottom up.
    std::vector<int> fds{::open(tree.root().constData(), O_RDONLY | O_DIRECTORY)};
    for (int level = 0; level < depth; ++level)
        fds.push_back(::openat(fds.back(), "d", O_RDONLY | O_DIRECTORY));
    ::unlinkat(fds.back(), "bottom.txt", 0);
    // AT_REMOVEDIR removes only empty folders, so the file goes first and then the deepest folder.
    // fds[level] is the folder "d" inside fds[level - 1].
    for (int level = depth; level > 0; --level) {
        ::close(fds[std::size_t(level)]);
        ::unlinkat(fds[std::size_t(level - 1)], "d", AT_REMOVEDIR);
    }
    ::close(fds[0]);
}

TEST(FileCollector, SizesBeyond32BitsAreKeptWhole)
{
    // A sparse file: 5 GiB long without using the disk.
    FixtureTree tree;
    const QByteArray big = tree.write("big.img", "");
    // The cast comes before the shift because 5 << 30 does not fit in an int.
    ASSERT_EQ(::truncate(big.constData(), qint64(5) << 30), 0);
    FileCollector files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    // Cut to 32 bits, 5 GiB would become 1 GiB, fall below this minimum and disappear from the
    // result.
    request.minimumSize = qint64(4) << 30;
    EXPECT_EQ(collect(files, request).size(), 1);
    EXPECT_EQ(files.items().front().Size, qint64(5) << 30);

    FileCollector limited;
    request.maximumSize = qint64(5) << 30; // exactly its size: excluded
    EXPECT_TRUE(collect(limited, request).isEmpty());
}

TEST(FileCollector, FoldersLeftOutForWantOfDescriptorsAreReported)
{
    // With no descriptor to spare beyond the walk's first folder, every folder below it is
    // reported, never left out in silence.
    FixtureTree tree;
    tree.write(deepFolders(40, 3) + "deep.txt", "x");
    tree.write("top.txt", "x");
    FileCollector files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.txt";
    request.recursive = true;
    // This walk has to come before the limit is lowered. Otherwise the walk under test would be
    // the one that raises it, and no shortage would occur.
    files.collect(request); // raises the limit once per process; lowered again below
    files.clear();
    std::vector<std::pair<int, QByteArray>> reported;
    // Set after the first walk, so that only errors of the second are counted.
    files.setFileError(
        [&](int error, const QByteArray& path) { reported.emplace_back(error, path); });
    // Every descriptor below the highest in use is taken, and the limit leaves one above it.
    int highest = 0;
    for (int fd = 0; fd < 1024; ++fd)
        highest = ::fcntl(fd, F_GETFD) != -1 ? fd : highest;
    std::vector<int> fillers;
    // Each open() fills the lowest gap. With 9 as the highest in use, the gaps below 9 are filled
    // first, and the next open() gives 10 and ends the loop.
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        fillers.push_back(fd);
        if (fd >= highest)
            break;
    }
    // That last descriptor lies above the highest, and it is the one the walk is meant to have, so
    // it is given back.
    if (fillers.back() > highest) {
        ::close(fillers.back());
        fillers.pop_back();
    }
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    // Descriptors must be smaller than the limit. With 9 as the highest, a limit of 11 allows 0 to
    // 10, and only 10 is free: enough for the first folder and for nothing below it.
    lowered.rlim_cur = rlim_t(highest + 2);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    // The limit is restored and the fillers are closed before anything is checked, so a failing
    // check cannot leave later tests short of descriptors.
    const QList<QByteArray> found = collect(files, request);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    for (int fd : fillers)
        ::close(fd);
    EXPECT_EQ(names(found, tree.root()), QList<QByteArray>{"top.txt"});
    // The shortage gives a single report, for the folder that could not be opened. "top.txt" is
    // still collected, since its folder was already open.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front().first, EMFILE);
    EXPECT_EQ(reported.front().second, tree.root() + "dd0/");
}

// Folders are listed on several threads; what comes out must not depend on how many.
TEST(FileCollector, AnyNumberOfThreadsCollectsTheSameFilesInTheSameOrder)
{
    FixtureTree tree;
    // A fixed seed, so each run builds its tree from the same sequence of numbers and a failure
    // can be repeated.
    unsigned seed = 7;
    auto next = [&seed](unsigned below) {
        // Unsigned arithmetic wraps on overflow by definition. The low bits of such a generator
        // repeat quickly, so the upper ones are used. The result lies from 0 to below - 1, and
        // below must not be 0.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    // Starts with the top folder as an empty path, so there is a parent to draw from the first
    // time.
    QList<QByteArray> folders{""};
    for (int f = 0; f < 300; ++f) {
        const QByteArray parent = folders[qsizetype(next(unsigned(folders.size())))];
        // Only 40 names are in use, so a folder can be drawn twice under the same parent. The list
        // then holds its path twice, which does no harm: it is just drawn more often. Paths are
        // kept relative to the root.
        folders.push_back(
            tree.mkdir(parent + "f" + QByteArray::number(next(40)) + "/").mid(tree.root().size()));
    }
    for (int n = 0; n < 1500; ++n) {
        const QByteArray folder = folders[qsizetype(next(unsigned(folders.size())))];
        // About one file in nine gets a hidden name and is left out by the walks. The running
        // number keeps each name unique.
        tree.write(folder + (next(9) ? "n" : ".h") + QByteArray::number(n) + ".txt",
                   QByteArray(qsizetype(next(3000)), 'x'));
    }
    // One file with a path deep in the tree and one at the top. Which of the two is kept must
    // follow from the walk order, not from the thread that comes first.
    const QByteArray linked = tree.write(folders[120] + "linked.txt", "two paths");
    ASSERT_EQ(::link(linked.constData(), tree.path("a-hard-link.txt").constData()), 0);
    // A folder reached a second time and a loop back up, where bind mounts are permitted.
    const BindMount again(tree.path(folders[3]), tree.path(folders[200]));
    const BindMount loop(tree.root(), tree.path(folders[250]));

    // The paths collected and the folders announced as progress.
    using Outcome = std::pair<QList<QByteArray>, QList<QByteArray>>;
    auto walkOn = [&](int threads) {
        FileCollector files;
        files.setThreads(threads);
        Outcome outcome;
        files.setProgress([&](const QByteArray& spec) { outcome.second.push_back(spec); });
        WalkRequest request;
        request.fileSpec = tree.root() + "*.txt";
        request.recursive = true;
        request.protectedFolder = tree.path(folders[9]);
        outcome.first = collect(files, request);
        return outcome;
    };
    // The walk on one thread is the reference for both the files and the progress messages, order
    // included.
    const Outcome one = walkOn(1);
    // Keeps the comparison from passing on nearly empty results. Of 1500 files, about 1330 are not
    // hidden.
    EXPECT_GT(one.first.size(), 1000);
    // Eight threads are tried three times because their timing differs from run to run, and an
    // order that depends on it may show only now and then.
    for (int threads : {2, 3, 8, 8, 8})
        EXPECT_TRUE(walkOn(threads) == one) << threads << " threads";
}

TEST(FileCollector, ExcludedFoldersAreNotEnteredAndExcludedFilesNotCollected)
{
    TreeWithLockedFolder fixture; // "locked/" cannot be read by anyone but root
    FixtureTree& tree = fixture.tree;
    tree.write("open/scratch.TMP", "1");
    tree.write("open/node_modules/pkg/index.js", "1");
    tree.write("src/build/out.o", "1");
    tree.write("src/build.txt", "1");
    tree.write("src/main.c", "1");
    const auto exclusions = std::make_shared<const ExclusionPatterns>(
        QList<QByteArray>{"LOCKED", "*.tmp", "node_modules", "*/src/build", " "});
    std::vector<std::pair<int, QByteArray>> reported;
    QList<QByteArray> found, foundInExcluded;
    {
        // Root could read "locked" without an error. Only as another user does an empty error list
        // prove that the excluded folder was never opened.
        const AsUnprivilegedUser nobody;
        if (!nobody.failure().isEmpty())
            GTEST_SKIP() << nobody.failure().toStdString();
        FileCollector files;
        files.setFileError(
            [&](int error, const QByteArray& path) { reported.emplace_back(error, path); });
        WalkRequest request;
        request.fileSpec = tree.root() + "*.*";
        request.recursive = true;
        request.exclusions = exclusions;
        found = collect(files, request);
        // A folder to search that is excluded itself: nothing of it, and no error.
        FileCollector named;
        named.setFileError(
            [&](int error, const QByteArray& path) { reported.emplace_back(error, path); });
        request.fileSpec = tree.root() + "locked/*.*";
        foundInExcluded = collect(named, request);
    }
    EXPECT_EQ(names(found, tree.root()),
              (QList<QByteArray>{"open/a.txt", "open/b.txt", "src/build.txt", "src/main.c"}));
    EXPECT_TRUE(foundInExcluded.isEmpty());
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(reported.empty()) << reported.front().second.constData();
}

TEST(FileCollector, ByteLimitsAreInclusiveAtTheExactByte)
{
    FixtureTree tree;
    // In whole kilobytes all of these round to 0, so only limits compared byte by byte can tell
    // them apart.
    for (int size : {0, 99, 100, 101, 199, 200, 201})
        tree.write("s" + QByteArray::number(size), QByteArray(size, 'x'));
    struct Case {
        // An empty optional means no limit, while 0 is a limit like any other: a maximum of 0
        // keeps just the empty file.
        std::optional<qint64> minimum, maximum;
        QList<QByteArray> expected;
    } const cases[] = {
        {100, 200, {"s100", "s101", "s199", "s200"}},
        {200, 200, {"s200"}},
        {{}, 99, {"s0", "s99"}},
        {201, {}, {"s201"}},
        {0, 0, {"s0"}},
    };
    for (const Case& c : cases) {
        FileCollector files;
        WalkRequest request;
        request.fileSpec = tree.root() + "*";
        request.byteLimits = true;
        request.minimumSize = c.minimum;
        request.maximumSize = c.maximum;
        QList<QByteArray> found = names(collect(files, request), tree.root());
        // Sorted here so that the case depends only on which files are found, not on the walk
        // order.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected) << c.minimum.value_or(-1) << " " << c.maximum.value_or(-1);
    }
}

TEST(FileCollector, OneFileSystemStaysOnTheDeviceOfTheFolderSearched)
{
    FixtureTree tree;
    tree.write("home/a.txt", "pair inside");
    tree.write("home/sub/b.txt", "pair inside");
    tree.write("home/c.txt", "pair across");
    tree.mkdir("home/mnt");
    tree.write("home/bound.txt", ""); // a file of the tmpfs is mounted over it
    // Mounted before the files below are written, so that they land on the tmpfs. Anything put in
    // "home/mnt" earlier would be hidden by the mount.
    const test::ScopedMount tmpfs("tmpfs", tree.path("home/mnt"), "tmpfs", 0, "size=1m");
    if (!tmpfs.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << tmpfs.error();
    tree.write("home/mnt/d.txt", "pair across");
    tree.write("home/mnt/deep/e.txt", "1");
    // A file from the other device at a path inside "home". Comparing devices only for folders
    // would let it through.
    const BindMount file(tree.path("home/mnt/d.txt"), tree.path("home/bound.txt"));
    ASSERT_TRUE(file.mounted()) << file.error();
    for (const bool one : {false, true}) {
        FileCollector files;
        WalkRequest request;
        request.fileSpec = tree.path("home/*.txt");
        request.recursive = true;
        request.oneFileSystem = one;
        const QList<QByteArray> found = names(collect(files, request), tree.path("home/"));
        // "bound.txt" is absent from both lists for different reasons. With one file system it
        // belongs to another device; without that limit it is a second path of "mnt/d.txt", which
        // is found first.
        const QList<QByteArray> expected =
            one ? QList<QByteArray>{"sub/b.txt", "a.txt", "c.txt"}
                : QList<QByteArray>{"mnt/deep/e.txt", "mnt/d.txt", "sub/b.txt", "a.txt", "c.txt"};
        EXPECT_EQ(found, expected) << one;
        // Searched from inside the mount, the tmpfs is the one file system.
        request.fileSpec = tree.path("home/mnt/*.txt");
        FileCollector inside;
        // The limit follows the folder searched and not a fixed device, so the result is the same
        // with and without it.
        EXPECT_EQ(names(collect(inside, request), tree.path("home/mnt/")),
                  (QList<QByteArray>{"deep/e.txt", "d.txt"}))
            << one;
    }
}
