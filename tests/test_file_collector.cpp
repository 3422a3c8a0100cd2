// The folder walk: filters, order, links, hidden and protected folders, odd names, depth.
#include "file_collector.h"
#include "fixture_tree.h"
#include "scoped_mount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

QList<QByteArray> collect(colFiles& files, WalkRequest request)
{
    files.LoadFiles(request);
    QList<QByteArray> paths;
    for (const FileRecord& f : files.Items())
        paths.push_back(f.Path().toByteArray());
    return paths;
}

QList<QByteArray> walk(const QByteArray& spec, bool recursive = true,
                       void (*adjust)(WalkRequest&) = nullptr)
{
    colFiles files;
    WalkRequest request;
    request.fileSpec = spec;
    request.recursive = recursive;
    if (adjust)
        adjust(request);
    return collect(files, request);
}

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
    for (int size : {0, 512, 513, 1535, 1536, 2560})
        tree.write("s" + QByteArray::number(size), QByteArray(size, 'x'));
    struct Case {
        qint64 minKb, maxKb;
        QList<QByteArray> expected;
    } cases[] = {
        {-1, -1, {"s0", "s1535", "s1536", "s2560", "s512", "s513"}},
        {0, -1, {"s1535", "s1536", "s2560", "s513"}}, // 512 bytes round to 0 KB
        {-1, 2, {"s0", "s1535", "s512", "s513"}},     // 1536 and 2560 bytes are both 2 KB
        {1, 2, {}},
    };
    for (const Case& c : cases) {
        colFiles files;
        WalkRequest request;
        request.fileSpec = tree.root() + "*.*";
        request.minKb = c.minKb;
        request.maxKb = c.maxKb;
        EXPECT_EQ(names(collect(files, request), tree.root()), c.expected) << c.minKb << c.maxKb;
    }
}

TEST(FileCollector, DateLimitTakesFilesModifiedAtOrAfterIt)
{
    FixtureTree tree;
    const QDateTime limit(QDate(2020, 5, 1), QTime(12, 0, 0));
    tree.write("at", "a");
    tree.write("before", "b");
    tree.write("after", "c");
    tree.setModified("at", limit);
    tree.setModified("before", limit.addSecs(-1));
    tree.setModified("after", limit.addDays(30));
    colFiles files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    request.modifiedSince = limit.toSecsSinceEpoch();
    EXPECT_EQ(names(collect(files, request), tree.root()), (QList<QByteArray>{"after", "at"}));
}

TEST(FileCollector, SubFoldersFirstInNameOrderThenTheFolderItself)
{
    FixtureTree tree;
    tree.write("b.txt", "1");
    tree.write("a.txt", "1");
    tree.write("z/inner/deep.txt", "1");
    tree.write("z/z.txt", "1");
    tree.write("m/m.txt", "1");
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
    EXPECT_EQ(names(walk(tree.root() + "*.jpg"), tree.root()),
              (QList<QByteArray>{"sub/other.jpg", "Photo.JPG"}));
    EXPECT_EQ(names(walk(tree.root() + "readme"), tree.root()), (QList<QByteArray>{"README"}));
}

TEST(FileCollector, HiddenFilesNeedTheOptionButHiddenFoldersAreEntered)
{
    FixtureTree tree;
    tree.write(".hidden", "1");
    tree.write(".config/visible.txt", "1");
    tree.write(".config/.also-hidden", "1");
    EXPECT_EQ(names(walk(tree.root() + "*.*"), tree.root()),
              (QList<QByteArray>{".config/visible.txt"}));
    EXPECT_EQ(names(walk(tree.root() + "*.*", true, [](WalkRequest& r) { r.includeHidden = true; }),
                    tree.root()),
              (QList<QByteArray>{".config/.also-hidden", ".config/visible.txt", ".hidden"}));
}

TEST(FileCollector, ProtectedFolderIsNeverEnteredButCanBeNamed)
{
    FixtureTree tree;
    tree.write("sys/lib/core.so", "1");
    tree.write("sys/top.txt", "1");
    tree.write("Sys2/x.txt", "1");
    tree.write("home.txt", "1");
    colFiles files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    request.recursive = true;
    request.protectedFolder = tree.root() + "sys/";
    EXPECT_EQ(names(collect(files, request), tree.root()),
              (QList<QByteArray>{"Sys2/x.txt", "home.txt"}));

    colFiles named;
    request.fileSpec = tree.root() + "sys/*.*";
    EXPECT_EQ(names(collect(named, request), tree.root()),
              (QList<QByteArray>{"sys/lib/core.so", "sys/top.txt"}));
}

TEST(FileCollector, ProtectedFolderIsKnownByIdentityUnderAnotherSpelling)
{
    FixtureTree tree;
    tree.write("sys/lib/core.so", "1");
    tree.write("home.txt", "1");
    tree.mkdir("x");
    colFiles files;
    WalkRequest request;
    request.fileSpec = tree.root() + "x/../*.*"; // the parent spelt so that "sys/" is not met
    request.recursive = true;
    request.protectedFolder = tree.root() + "sys/";
    EXPECT_EQ(names(collect(files, request), tree.root()), (QList<QByteArray>{"x/../home.txt"}));
}

// A bind mount for one test, undone after it.
struct BindMount : test::ScopedMount {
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
    const BindMount file(tree.path("a/file.bin"), tree.path("b/file.bin"));
    if (!file.mounted())
        GTEST_SKIP() << "bind mounts are not permitted here: " << file.error();
    const BindMount folder(tree.path("sys"), tree.path("c/sys-again"));
    ASSERT_TRUE(folder.mounted()) << folder.error();

    // One walk, where a single path per file is the rule.
    EXPECT_EQ(names(walk(tree.root() + "*.*"), tree.root()),
              (QList<QByteArray>{"a/file.bin", "c/sys-again/lib.so"}));
    colFiles files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    request.recursive = true;
    request.protectedFolder = tree.root() + "sys/";
    EXPECT_EQ(names(collect(files, request), tree.root()), (QList<QByteArray>{"a/file.bin"}));
}

TEST(FileCollector, LinksPipesAndSecondPathsAreNotCollected)
{
    FixtureTree tree;
    const QByteArray real = tree.write("real/file.txt", "1");
    tree.write("other/other.txt", "1");
    ASSERT_EQ(::symlink(real.constData(), tree.path("link-to-file").constData()), 0);
    ASSERT_EQ(::symlink(tree.path("real").constData(), tree.path("link-to-folder").constData()), 0);
    ASSERT_EQ(::symlink(tree.root().constData(), tree.path("real/loop").constData()), 0);
    ASSERT_EQ(::mkfifo(tree.path("pipe").constData(), 0644), 0);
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
    colFiles files;
    files.setRememberEveryFile(true);
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    collect(files, request);
    request.fileSpec = tree.root() + "*.txt";
    EXPECT_EQ(names(collect(files, request), tree.root()), (QList<QByteArray>{"a.txt", "b.dat"}));
    request.fileSpec = tree.root() + "../" + tree.root().split('/').at(tree.root().count('/') - 1) +
                       "/*.txt"; // the same folder spelt another way
    EXPECT_EQ(files.LoadFiles(request), 2);
}

TEST(FileCollector, NamesThatAreNotUtf8KeepTheirBytes)
{
    FixtureTree tree;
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
    EXPECT_TRUE(walk("*.*").isEmpty());
}

TEST(FileCollector, StopFlagEndsTheWalkWithZero)
{
    FixtureTree tree;
    tree.write("a/1.txt", "1");
    tree.write("b/2.txt", "1");
    std::atomic<bool> stop{true};
    colFiles files;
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
    EXPECT_EQ(files.LoadFiles(request), 0);
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
}

TEST(FileCollector, VeryDeepTreesAreWalked)
{
    // Deeper than a path can be spelt (PATH_MAX), so the tree is made and removed with *at calls.
    FixtureTree tree;
    constexpr int depth = 3000;
    int fd = ::open(tree.root().constData(), O_RDONLY | O_DIRECTORY);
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
    EXPECT_EQ(found[0].count("/d"), depth);

    // Remove from the bottom up.
    std::vector<int> fds{::open(tree.root().constData(), O_RDONLY | O_DIRECTORY)};
    for (int level = 0; level < depth; ++level)
        fds.push_back(::openat(fds.back(), "d", O_RDONLY | O_DIRECTORY));
    ::unlinkat(fds.back(), "bottom.txt", 0);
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
    ASSERT_EQ(::truncate(big.constData(), qint64(5) << 30), 0);
    colFiles files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.*";
    request.minKb = 4 * 1024 * 1024;
    EXPECT_EQ(collect(files, request).size(), 1);
    EXPECT_EQ(files.Items().front().Size, qint64(5) << 30);

    colFiles limited;
    request.maxKb = 5 * 1024 * 1024; // exactly its size in KB: excluded
    EXPECT_TRUE(collect(limited, request).isEmpty());
}

TEST(FileCollector, FoldersLeftOutForWantOfDescriptorsAreReported)
{
    // With no descriptor to spare beyond the walk's first folder, every folder below it is
    // reported, never left out in silence.
    FixtureTree tree;
    tree.write(deepFolders(40, 3) + "deep.txt", "x");
    tree.write("top.txt", "x");
    colFiles files;
    WalkRequest request;
    request.fileSpec = tree.root() + "*.txt";
    request.recursive = true;
    files.LoadFiles(request); // raises the limit once per process; lowered again below
    files.Clear();
    std::vector<std::pair<int, QByteArray>> reported;
    files.setFileError(
        [&](int error, const QByteArray& path) { reported.emplace_back(error, path); });
    // Every descriptor below the highest in use is taken, and the limit leaves one above it.
    int highest = 0;
    for (int fd = 0; fd < 1024; ++fd)
        highest = ::fcntl(fd, F_GETFD) != -1 ? fd : highest;
    std::vector<int> fillers;
    for (int fd = ::open("/dev/null", O_RDONLY); fd >= 0; fd = ::open("/dev/null", O_RDONLY)) {
        fillers.push_back(fd);
        if (fd >= highest)
            break;
    }
    if (fillers.back() > highest) {
        ::close(fillers.back());
        fillers.pop_back();
    }
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = rlim_t(highest + 2);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    const QList<QByteArray> found = collect(files, request);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    for (int fd : fillers)
        ::close(fd);
    EXPECT_EQ(names(found, tree.root()), QList<QByteArray>{"top.txt"});
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front().first, EMFILE);
    EXPECT_EQ(reported.front().second, tree.root() + "dd0/");
}

// Folders are listed on several threads; what comes out must not depend on how many.
TEST(FileCollector, AnyNumberOfThreadsCollectsTheSameFilesInTheSameOrder)
{
    FixtureTree tree;
    unsigned seed = 7;
    auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    QList<QByteArray> folders{""};
    for (int f = 0; f < 300; ++f) {
        const QByteArray parent = folders[qsizetype(next(unsigned(folders.size())))];
        folders.push_back(
            tree.mkdir(parent + "f" + QByteArray::number(next(40)) + "/").mid(tree.root().size()));
    }
    for (int n = 0; n < 1500; ++n) {
        const QByteArray folder = folders[qsizetype(next(unsigned(folders.size())))];
        tree.write(folder + (next(9) ? "n" : ".h") + QByteArray::number(n) + ".txt",
                   QByteArray(qsizetype(next(3000)), 'x'));
    }
    const QByteArray linked = tree.write(folders[120] + "linked.txt", "two paths");
    ASSERT_EQ(::link(linked.constData(), tree.path("a-hard-link.txt").constData()), 0);
    // A folder reached a second time and a loop back up, where bind mounts are permitted.
    const BindMount again(tree.path(folders[3]), tree.path(folders[200]));
    const BindMount loop(tree.root(), tree.path(folders[250]));

    // The paths collected and the folders announced as progress.
    using Outcome = std::pair<QList<QByteArray>, QList<QByteArray>>;
    auto walkOn = [&](int threads) {
        colFiles files;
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
    const Outcome one = walkOn(1);
    EXPECT_GT(one.first.size(), 1000);
    for (int threads : {2, 3, 8, 8, 8})
        EXPECT_TRUE(walkOn(threads) == one) << threads << " threads";
}
