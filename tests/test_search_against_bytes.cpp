// SPDX-License-Identifier: MIT
// Whole searches on random trees, checked against groups computed from the files' own bytes:
// sizes around every block boundary, single-byte differences at the start, middle and end, runs
// longer than 251 files, hard links, empty and hidden files, with every search option.
#include "content_cache.h"
#include "content_compare.h"
#include "file_reader.h"
#include "fixture_tree.h"
#include "fuzzy_match.h"
#include "search_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

using Inodes = std::set<ino_t>;
using GroupSet = std::set<Inodes>;

// Takes `bytes` by value, so the caller's copy stays as it was. `at` must be a valid index, so
// `bytes` may not be empty. XOR with a mask other than zero changes the byte whatever it was, and
// the length stays the same.
QByteArray flipped(QByteArray bytes, qint64 at)
{
    bytes[at] = char(bytes[at] ^ 0x5A);
    return bytes;
}

// A variant of `base`: itself, or one byte changed at the start, the middle or the end.
QByteArray variantOf(const QByteArray& base, int which)
{
    // Cases 1 to 3 need a base that is not empty. For a base of one byte all three positions are
    // index 0 and give the same variant; for two bytes the middle is already the last byte.
    switch (which) {
    case 1: return flipped(base, 0);
    case 2: return flipped(base, base.size() / 2);
    case 3: return flipped(base, base.size() - 1);
    default: return base;
    }
}

// A tree that depends on the seed alone: every choice is a remainder of the raw generator output,
// drawn in a fixed order. Adding or removing a draw changes all the files made after it.
struct RandomTree {
    FixtureTree tree;
    std::mt19937 random;
    int files = 0;

    explicit RandomTree(unsigned seed) : random(seed)
    {
        // Around the block lengths and the ends of the first chunks (4 KiB, then 64 KiB and
        // 256 KiB more).
        const qint64 sizes[] = {1,      2,       100,     4095,   4096,   4097,   49999,
                                50000,  50001,   65535,   65536,  65537,  69631,  69632,
                                69633,  131071,  131072,  131073, 331775, 331776, 331777,
                                999999, 1000000, 1000001, 1100000};
        for (qint64 size : sizes) {
            const QByteArray base = patternBytes(size, unsigned(random()));
            // Two to seven files of each smaller size, but just three of the sizes from 999999 up,
            // which keeps the tree from growing large. With four variants to draw from, a size may
            // give equal files, differing files or both.
            const int count = size >= 999999 ? 3 : 2 + int(random() % 6);
            for (int k = 0; k < count; ++k)
                add(variantOf(base, int(random() % 4)));
        }
        // A run of 300 files of one size in 30 contents.
        const QByteArray run = patternBytes(4096, unsigned(random()));
        // The changed byte is at 0, 100, and so on up to 2900, well inside the 4096 bytes. Two
        // files are equal exactly when they drew the same position, so there are about ten files
        // to a content.
        for (int k = 0; k < 300; ++k)
            add(flipped(run, qint64(random() % 30) * 100));
        // Beginnings of one larger file, some with a byte changed.
        const QByteArray whole = patternBytes(300000, unsigned(random()));
        // 20479 and 20480 stand on both sides of the smallest size checkPortions insists on;
        // 300000 is the whole file itself.
        const qint64 lengths[] = {20479, 20480,  20481,  30000,  49999,  50000, 50001,
                                  65536, 100000, 131073, 150000, 200000, 300000};
        for (qint64 length : lengths) {
            for (int k = 0; k < 2; ++k) {
                const QByteArray part = whole.left(length);
                // About one part in three is changed, and then always really changed, since
                // `which` is 1 to 3 here. A changed part no longer begins `whole`, yet two parts
                // both changed at byte 0 can still begin one another.
                add(random() % 3 == 0 ? variantOf(part, 1 + int(random() % 3)) : part);
            }
        }
        // The search test counts on these three in the zero-size list.
        for (int k = 0; k < 3; ++k)
            add(QByteArray());
        // Hard links and hidden files.
        for (int k = 0; k < 4; ++k) {
            // The target is drawn from the numbers already given out, so it exists, and add() has
            // made the "links" directory along with the first file. The link is a second name for
            // one inode and therefore must not make a group by itself.
            const QByteArray target = tree.path(nameOf(int(random() % unsigned(files))));
            const QByteArray link = tree.path("links/" + QByteArray::number(k));
            EXPECT_EQ(::link(target.constData(), link.constData()), 0) << std::strerror(errno);
        }
        // Copies, not links: each has its own inode and joins the group of its source when hidden
        // files are searched.
        for (int k = 0; k < 4; ++k) {
            QFile source(QString::fromUtf8(tree.path(nameOf(int(random() % unsigned(files))))));
            source.open(QIODevice::ReadOnly);
            tree.write("hidden/.copy" + QByteArray::number(k), source.readAll());
        }
    }

    // The name follows from the number alone, so an earlier file can be found again without a list
    // of names: file 9 is "d2/f9".
    QByteArray nameOf(int file) const
    {
        return "d" + QByteArray::number(file % 7) + "/f" + QByteArray::number(file);
    }

    void add(const QByteArray& content)
    {
        // The number is used before it is raised, so the first file is 0 and `files` is always the
        // count of files written by add().
        tree.write(nameOf(files++), content);
        if (files == 1)
            tree.mkdir("links");
    }
};

// One inode with its content. Files are told apart by inode because several paths may lead to the
// same one.
struct TreeFile {
    ino_t inode;
    QByteArray bytes;
};

// Every file a search with these options takes, each inode once.
std::vector<TreeFile> filesOf(const QByteArray& root, bool hidden)
{
    std::vector<TreeFile> files;
    std::set<ino_t> seen;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.toStdString())) {
        // is_regular_file() follows symbolic links, so a link to a file would pass without the
        // second test.
        if (!entry.is_regular_file() || entry.is_symlink())
            continue;
        // Looks at the file's own name only, not at the directories above it. That is enough here,
        // as the hidden copies lie in a directory whose name has no dot.
        if (!hidden && entry.path().filename().string().starts_with('.'))
            continue;
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        // A later name of an inode already taken is dropped. Which name comes first does not
        // matter, since both lead to the same bytes.
        if (!seen.insert(st.st_ino).second)
            continue;
        QFile file(QString::fromStdString(entry.path().string()));
        file.open(QIODevice::ReadOnly);
        files.push_back(TreeFile{st.st_ino, file.readAll()});
    }
    return files;
}

// Turns the rows into sets of inodes and drops the group numbers, so the result can be compared
// with groups computed from bytes, whatever the numbering or the order of rows. Hard links to one
// file collapse into one member.
GroupSet listedGroups(const ResultList& list)
{
    std::map<qint32, Inodes> byNumber;
    for (const ResultRow& row : list.rows) {
        struct stat st {};
        ::lstat(row.path.constData(), &st);
        byNumber[row.group].insert(st.st_ino);
    }
    GroupSet groups;
    for (auto& [number, members] : byNumber)
        groups.insert(members);
    return groups;
}

// The expected duplicates: files of equal content, at least two inodes to a group. Empty files are
// left out, and `below` is exclusive, so a limit of 1000000 still takes files of 999999 bytes.
GroupSet identicalGroups(const std::vector<TreeFile>& files, qint64 below)
{
    std::map<QByteArray, Inodes> byContent;
    for (const TreeFile& f : files)
        if (!f.bytes.isEmpty() && f.bytes.size() < below)
            byContent[f.bytes].insert(f.inode);
    GroupSet groups;
    for (auto& [content, members] : byContent)
        if (members.size() >= 2)
            groups.insert(members);
    return groups;
}

// With the simple fuzzy match, a group of large files must still be near-equal: every member
// matches one of them block by block, up to the mismatches the tolerance budget allows.
bool nearEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Rounded up, so that a shorter last block counts as a block too.
    const qint64 blocks = (a.size() + kFuzzyBlock - 1) / kFuzzyBlock;
    qint64 misses = 0;
    for (qint64 k = 0; k < blocks; ++k) {
        // The last block is filled up with zeros in both files, because FuzzyMatch is told to
        // compare a full block.
        const QByteArray x = a.mid(k * kFuzzyBlock, kFuzzyBlock).leftJustified(kFuzzyBlock, '\0');
        const QByteArray y = b.mid(k * kFuzzyBlock, kFuzzyBlock).leftJustified(kFuzzyBlock, '\0');
        // Equal blocks skip the fuzzy comparison; a differing block is a miss unless it scores
        // above 0.9.
        if (x != y && FuzzyMatch(reinterpret_cast<const unsigned char*>(x.constData()),
                                 reinterpret_cast<const unsigned char*>(y.constData()),
                                 std::size_t(kFuzzyBlock)) <= 0.9f)
            ++misses;
    }
    // A tenth of the blocks, rounded to the nearest whole number with halves going up: 4 blocks
    // allow no miss, 5 to 14 allow one, 15 allow two.
    return misses <= (blocks + 5) / 10;
}

// Checks both ways: first that no listed group holds a false portion, then that no portion is
// missing from the groups. `files` must hold every listed inode, so it has to be collected with
// the same hidden setting as the search; the maps only point into the two arguments.
void checkPortions(const GroupSet& listed, const std::vector<TreeFile>& files)
{
    std::map<ino_t, const QByteArray*> bytesOf;
    for (const TreeFile& f : files)
        bytesOf[f.inode] = &f.bytes;
    std::map<ino_t, const Inodes*> groupOf;
    for (const Inodes& g : listed) {
        // The smallest file begins every other one, and is smaller than each.
        ino_t smallest = *g.begin();
        // If two members share the smallest size, the one with the lower inode stays, and the
        // other then fails the strict size check below. So a group may hold only one file of the
        // smallest size.
        for (ino_t i : g)
            if (bytesOf[i]->size() < bytesOf[smallest]->size())
                smallest = i;
        for (ino_t i : g) {
            groupOf[i] = &g;
            if (i == smallest)
                continue;
            EXPECT_GT(bytesOf[i]->size(), bytesOf[smallest]->size());
            EXPECT_TRUE(bytesOf[i]->startsWith(*bytesOf[smallest])) << "false portion";
        }
    }
    // Every file that begins a larger one is found with it, or its same-content twin is.
    for (const TreeFile& x : files) {
        for (const TreeFile& y : files) {
            // The sizes are compared first, so the bytes are read only for pairs that can match.
            // Asking for a strictly smaller `x` also leaves out the file itself and its twins.
            // Beginnings shorter than 20480 bytes are not demanded.
            if (x.bytes.size() < 20480 || x.bytes.size() >= y.bytes.size() ||
                !y.bytes.startsWith(x.bytes))
                continue;
            // Stops before the next line would follow a null pointer for a file in no group. It
            // leaves only this function; the calling test goes on.
            ASSERT_TRUE(groupOf.count(y.inode)) << "missed portion of size " << y.bytes.size();
            const Inodes& g = *groupOf[y.inode];
            // Compares contents rather than inodes, so any twin of `x` will do. As one group is
            // kept for each inode, all the beginnings of `y` have to be in that same group.
            const bool found =
                std::any_of(g.begin(), g.end(), [&](ino_t i) { return *bytesOf[i] == x.bytes; });
            EXPECT_TRUE(found) << "missed portion of size " << x.bytes.size();
        }
    }
}

} // namespace

TEST(SearchAgainstBytes, RandomTreesWithEveryOption)
{
    for (unsigned seed : {1u, 2u}) {
        RandomTree random(seed);
        for (bool fuzzy : {false, true}) {
            for (bool hidden : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "seed " << seed << " fuzzy " << fuzzy << " hidden " << hidden);
                SearchCriteria criteria;
                // The pattern has to take names without a dot as well, since most files in the
                // tree are named like "d0/f0".
                criteria.rows.push_back(PathRow::ofFileSpec(random.tree.root() + "*.*"));
                criteria.types = {true, true, true, true};
                criteria.options.simpleFuzzyMatch = fuzzy;
                criteria.options.hiddenFiles = hidden;
                SearchControl control;
                SearchRunEvents events;
                ResultLists lists;
                RunSearch(criteria, lists, control, events);

                const auto files = filesOf(random.tree.root(), hidden);
                EXPECT_TRUE(lists[ListKind::ReadErrors].rows.empty());
                EXPECT_EQ(lists[ListKind::ZeroSize].rows.size(), 3u);
                const GroupSet listed = listedGroups(lists[ListKind::Duplicates]);
                if (!fuzzy) {
                    EXPECT_EQ(listed, identicalGroups(files, std::numeric_limits<qint64>::max()));
                } else {
                    // Fuzzy matching may join files that are not identical only from 1000000 bytes
                    // on. Smaller groups must still be exactly the identical ones, so the two
                    // kinds are checked apart.
                    std::map<ino_t, const QByteArray*> bytesOf;
                    for (const TreeFile& f : files)
                        bytesOf[f.inode] = &f.bytes;
                    GroupSet small;
                    for (const Inodes& g : listed) {
                        // The first member's size decides for the whole group.
                        if (bytesOf[*g.begin()]->size() < 1000000) {
                            small.insert(g);
                            continue;
                        }
                        // One member near all the others is enough: if A and C are each near B,
                        // the group passes even when A and C are too far apart. Files of different
                        // sizes are never near, so the group must be of one size.
                        const bool near = std::any_of(g.begin(), g.end(), [&](ino_t m) {
                            return std::all_of(g.begin(), g.end(), [&](ino_t o) {
                                return nearEqual(*bytesOf[m], *bytesOf[o]);
                            });
                        });
                        EXPECT_TRUE(near) << "fuzzy group beyond its tolerance";
                    }
                    EXPECT_EQ(small, identicalGroups(files, 1000000));
                }
                checkPortions(listedGroups(lists[ListKind::Portions]), files);
            }
        }
    }
}

namespace {

// Rows, their order, groups and sizes: everything the lists hold.
std::vector<std::tuple<ListKind, QByteArray, std::int32_t, qint64, qint64>>
rowsOf(const ResultLists& lists)
{
    // Unlike listedGroups, this keeps paths, group numbers and row order, so equal results mean
    // equal lists row for row. The cache test reads the fields by position: 0 is the list, 1 the
    // path, 3 the size.
    std::vector<std::tuple<ListKind, QByteArray, std::int32_t, qint64, qint64>> rows;
    for (ListKind list : kAllLists)
        for (const ResultRow& row : lists[list].rows)
            rows.emplace_back(list, row.path, row.group, row.size, row.modified);
    return rows;
}

// A search with the content cache at `cachePath` (none when empty): its lists, the groups it
// formed from the cache alone and the bytes it read.
struct CachedSearch {
    ResultLists lists;
    qint64 fromCache = 0;
    std::uint64_t bytes = 0;
};

CachedSearch searchWithCache(const SearchCriteria& criteria, const QString& cachePath, bool trust)
{
    SearchControl control;
    control.cachePath = cachePath;
    control.trustCache = trust;
    SearchRunEvents events;
    CachedSearch result;
    const std::uint64_t before = FileReader::bytesReadSoFar();
    result.fromCache = RunSearch(criteria, result.lists, control, events).groupsFromCache;
    result.bytes = FileReader::bytesReadSoFar() - before;
    return result;
}

// What the cache holds of the file at `path`, under all its keys as they are now.
std::optional<CacheEntry> cachedEntry(ContentCache& cache, const QByteArray& path)
{
    struct stat st {};
    struct statfs fs {};
    EXPECT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(::statfs(path.constData(), &fs), 0);
    CacheKey key{0, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1'000'000'000ll + st.st_mtim.tv_nsec,
                 st.st_ctim.tv_sec * 1'000'000'000ll + st.st_ctim.tv_nsec};
    std::memcpy(&key.fileSystem, &fs.f_fsid, sizeof key.fileSystem);
    return cache.find({key})[0];
}

} // namespace

TEST(SearchAgainstBytes, OneThreadOrManyGiveTheSameLists)
{
    RandomTree random(4);
    for (bool fuzzy : {false, true}) {
        SearchCriteria criteria;
        criteria.rows.push_back(PathRow::ofFileSpec(random.tree.root() + "*.*"));
        criteria.types = {true, true, true, true};
        criteria.options.simpleFuzzyMatch = fuzzy;
        auto search = [&](int threads) {
            SearchControl control;
            control.threads = threads;
            SearchRunEvents events;
            ResultLists lists;
            RunSearch(criteria, lists, control, events);
            return rowsOf(lists);
        };
        const auto single = search(1);
        // Without this, searches that all found nothing would pass as equal.
        EXPECT_FALSE(single.empty());
        for (int threads : {2, 5})
            EXPECT_EQ(search(threads), single) << threads << " threads, fuzzy " << fuzzy;
    }
}

TEST(SearchAgainstBytes, CollidingHashesGiveTheSameLists)
{
    // Every chunk hashing alike sends each comparison down the byte-for-byte branch.
    RandomTree random(3);
    SearchCriteria criteria;
    criteria.rows.push_back(PathRow::ofFileSpec(random.tree.root() + "*.*"));
    criteria.types = {false, true, false, true};
    auto search = [&](ChunkHashFn hash) {
        SearchControl control;
        control.seams.chunkHash = hash;
        SearchRunEvents events;
        ResultLists lists;
        RunSearch(criteria, lists, control, events);
        return std::pair{listedGroups(lists[ListKind::Duplicates]),
                         listedGroups(lists[ListKind::Portions])};
    };
    const auto plain = search(nullptr);
    const auto colliding =
        search([](const unsigned char*, std::size_t) { return std::uint64_t(7); });
    // Both results are sets of inodes, so this compares the groups and not the order of rows.
    EXPECT_EQ(colliding, plain);
    // Ties the plain search to the files' bytes, so that both searches going wrong in the same way
    // would still be noticed.
    EXPECT_EQ(plain.first, identicalGroups(filesOf(random.tree.root(), false),
                                           std::numeric_limits<qint64>::max()));
}

// The content cache only saves reading: with it, filled or not, and after files were rewritten
// behind its back (same size, times set back), every list is what a search without it gives,
// and a second search of an unchanged tree reads less.
TEST(SearchAgainstBytes, TheContentCacheNeverChangesTheLists)
{
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    for (unsigned seed : {5u, 6u}) {
        SCOPED_TRACE(seed);
        RandomTree random(seed);
        // Two files of one size differing in their heads, made equal later.
        QByteArray twin = patternBytes(100000, 40 + seed);
        random.tree.write("twin-a", twin);
        twin[10] = char(twin[10] ^ 0x33);
        random.tree.write("twin-b", twin);
        SearchCriteria criteria;
        criteria.rows.push_back(PathRow::ofFileSpec(random.tree.root() + "*.*"));
        criteria.types = {true, true, true, true};
        const QString cache = cacheDir.filePath(QStringLiteral("cache-%1.sqlite").arg(seed));
        std::uint64_t bytes = 0;
        qint64 fromCache = 0;
        auto search = [&](const QString& cachePath, bool trust = false) {
            const CachedSearch done = searchWithCache(criteria, cachePath, trust);
            fromCache = done.fromCache;
            bytes = done.bytes;
            return rowsOf(done.lists);
        };
        const auto plain = search({});
        const std::uint64_t plainBytes = bytes;
        EXPECT_FALSE(plain.empty());
        EXPECT_EQ(search(cache), plain) << "filling the cache";
        {
            // Written by the time the search returns: each file of a group with its head and
            // whole hash, a file alone in its head with its head.
            std::optional<CacheNotice> notice;
            const auto kept = ContentCache::open(cache, notice);
            ASSERT_TRUE(kept);
            const auto entryOf = [&](const QByteArray& path) { return cachedEntry(*kept, path); };
            int grouped = 0;
            for (const auto& row : plain) {
                if (std::get<0>(row) != ListKind::Duplicates || std::get<3>(row) <= 0)
                    continue;
                ++grouped;
                const auto entry = entryOf(std::get<1>(row));
                ASSERT_TRUE(entry) << std::get<1>(row).constData();
                EXPECT_TRUE(entry->head && entry->whole) << std::get<1>(row).constData();
            }
            EXPECT_GT(grouped, 0);
            for (const char* name : {"twin-a", "twin-b"}) {
                const auto entry = entryOf(random.tree.path(name));
                ASSERT_TRUE(entry) << name;
                EXPECT_TRUE(entry->head && !entry->whole) << name;
            }
        }
        EXPECT_EQ(search(cache), plain) << "from the cache";
        EXPECT_LT(bytes, plainBytes) << "a second search reads less";
        const std::uint64_t untrustedBytes = bytes;
        EXPECT_EQ(fromCache, 0);
        // Trusted, the groups the cache knows whole are not read at all.
        EXPECT_EQ(search(cache, true), plain) << "trusting the cache";
        EXPECT_GT(fromCache, 0);
        EXPECT_LT(bytes, untrustedBytes / 2) << "a trusted search reads the groups not again";

        // Every file of a group rewritten in its last byte, and the second twin made the first,
        // their times set back as they were: only their change times tell.
        const auto rewrite = [](const QByteArray& path,
                                const std::function<void(QByteArray&)>& how) {
            struct stat before {};
            ASSERT_EQ(::stat(path.constData(), &before), 0);
            QFile file(QString::fromUtf8(path));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray content = file.readAll();
            how(content);
            ASSERT_TRUE(file.seek(0));
            ASSERT_EQ(file.write(content), content.size());
            file.close();
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        };
        int rewritten = 0;
        for (const auto& row : plain) {
            if (std::get<0>(row) != ListKind::Duplicates || std::get<3>(row) < 2)
                continue;
            ++rewritten;
            rewrite(std::get<1>(row), [&](QByteArray& content) {
                content[content.size() - 1] = char(content.back() ^ (1 + rewritten % 200));
            });
        }
        EXPECT_GT(rewritten, 0);
        rewrite(random.tree.path("twin-b"),
                [&](QByteArray& content) { content[10] = char(content[10] ^ 0x33); });
        const auto fresh = search({});
        EXPECT_NE(fresh, plain);
        EXPECT_EQ(search(cache, true), fresh) << "trusted, after files were rewritten";
        EXPECT_EQ(search(cache), fresh) << "after files were rewritten";
    }
}

// A group keeps one whole hash while it is compared, and each of its files is stored with it: a
// copy that joins a group the cache knows, anchor or not, learns it too, so that the next
// trusting search reads none of them.
TEST(SearchAgainstBytes, EveryFileOfAGroupIsStoredWithItsWholeHashAndACopyAddedLaterToo)
{
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    FixtureTree tree;
    const QByteArray same = patternBytes(200000, 7);
    std::vector<QByteArray> copies;
    for (const char* name : {"b/one", "c/two", "d/three"})
        copies.push_back(tree.write(name, same));
    tree.write("e/other", patternBytes(200000, 8));
    SearchCriteria criteria;
    criteria.rows.push_back(PathRow::ofFileSpec(tree.root() + "*.*"));
    criteria.types = {false, true, false, false};
    const QString cache = cacheDir.filePath(QStringLiteral("cache.sqlite"));
    qint64 fromCache = 0;
    std::uint64_t bytes = 0;
    auto search = [&](bool trust) {
        const CachedSearch done = searchWithCache(criteria, cache, trust);
        fromCache = done.fromCache;
        bytes = done.bytes;
        return done.lists[ListKind::Duplicates].rows.size();
    };
    const auto everyCopyHasItsWholeHash = [&] {
        std::optional<CacheNotice> notice;
        const auto kept = ContentCache::open(cache, notice);
        ASSERT_TRUE(kept);
        for (const QByteArray& path : copies) {
            const std::optional<CacheEntry> entry = cachedEntry(*kept, path);
            ASSERT_TRUE(entry && entry->whole) << path.constData();
            const XXH128_hash_t own = XXH3_128bits(same.constData(), std::size_t(same.size()));
            EXPECT_EQ(*entry->whole, (WholeHash{own.low64, own.high64})) << path.constData();
        }
    };
    EXPECT_EQ(search(false), 3u);
    everyCopyHasItsWholeHash();
    // New copies sort before and after the known ones, so that one is the group's anchor.
    for (const char* name : {"a/new", "f/newer"})
        copies.push_back(tree.write(name, same));
    EXPECT_EQ(search(false), 5u);
    everyCopyHasItsWholeHash();
    EXPECT_EQ(search(true), 5u);
    EXPECT_EQ(fromCache, 1);
    EXPECT_LT(bytes, std::uint64_t(same.size())) << "a trusting search reads none of the copies";
}
