// SPDX-License-Identifier: MIT
// The content cache: an entry is used only while all five keys of its file match, a damaged
// database or entry is never believed, older layouts are emptied, two processes may write at
// once, and the oldest entries go when it is full.
#include "content_cache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dedupix;

namespace {

// Drives ContentCache through a real SQLite file in a temporary folder. Keys and entries are both
// computed from a number, so a test can work out again what a lookup should return instead of
// keeping it. Tests store entries, look them up with find(), which answers with one optional per
// key in the order asked, and compare. Those that tamper with the file close the cache first,
// change the file with SQL or raw bytes, and open it again to see what is still believed and which
// notice comes back.
CacheKey keyOf(std::uint64_t inode)
{
    // File system and change time are the same for all keys made here; size and modification time
    // follow the inode, so keyOf(42) has size 4138. The cast to signed comes before the addition:
    // inode ~0ull becomes -1 and its size 4095.
    return CacheKey{0xabcdef0123456789ull, inode, 4096 + std::int64_t(inode),
                    1'700'000'000'000'000'000 + std::int64_t(inode), 1'700'000'100'000'000'000};
}

CacheEntry fullEntry(std::uint64_t seed)
{
    // Each field gets its own multiplier, so values stored in the wrong column show up as a
    // mismatch: seed 1 gives head 3, tail 5 and whole {7, 11}. With seed 0 the fields are zero but
    // still present, which is not the same as unknown.
    CacheEntry entry;
    entry.head = seed * 3;
    entry.tail = seed * 5;
    entry.whole = std::array<std::uint64_t, 2>{seed * 7, seed * 11};
    entry.picture = CachedPicture{seed * 13, 640, 480};
    return entry;
}

class ContentCacheTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The cache subfolder is not there at first, so ContentCache::open has to make it.
    QString path() const { return m_dir.filePath(QStringLiteral("cache/content-cache.sqlite")); }
    std::unique_ptr<ContentCache> open(std::optional<CacheNotice>* notice = nullptr,
                                       std::int64_t maxEntries = ContentCache::kDefaultMaxEntries)
    {
        // Starts empty for each call, so a notice the caller still holds from an earlier open
        // cannot pass for a new one.
        std::optional<CacheNotice> met;
        auto cache = ContentCache::open(path(), met, maxEntries);
        // An ASSERT cannot be used in a function that returns a value, so a failed open is
        // recorded and null is still returned; callers check the pointer before using it.
        EXPECT_TRUE(cache) << (met ? met->detail.toStdString() : std::string());
        if (notice)
            *notice = met;
        return cache;
    }
    // Runs SQL on the cache's file directly, as damage or an older build would leave it.
    void sql(const char* statements)
    {
        // SQLite creates a missing file here but not a missing folder.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        // The message is allocated only when a statement fails; sqlite3_free accepts null.
        sqlite3_free(message);
        sqlite3_close(db);
    }

    // Removed with its content by the destructor, which is why forked children must leave without
    // running it.
    QTemporaryDir m_dir;
};

TEST_F(ContentCacheTest, AnEntryIsUsedOnlyWhileAllFiveKeysMatch)
{
    auto cache = open();
    ASSERT_TRUE(cache);
    const CacheKey key = keyOf(42);
    cache->store({{key, fullEntry(1)}});
    struct Case {
        const char* name;
        CacheKey key;
        bool hit;
    };
    // Works on a copy, so each case differs from the stored key in the one field it changes.
    const auto changed = [&](auto change) {
        CacheKey k = key;
        change(k);
        return k;
    };
    const Case cases[] = {
        {"the same file", key, true},
        {"another size", changed([](CacheKey& k) { ++k.size; }), false},
        {"modified a nanosecond later", changed([](CacheKey& k) { ++k.modifiedNs; }), false},
        {"changed (chmod, rename, rewrite)", changed([](CacheKey& k) { ++k.changedNs; }), false},
        // A file deleted and another made: the inode may come back, its change time does not.
        {"the inode reused by a new file",
         changed([](CacheKey& k) { k.changedNs += 5'000'000'000; }), false},
        {"another inode", changed([](CacheKey& k) { ++k.inode; }), false},
        {"the same inode on another file system", changed([](CacheKey& k) { k.fileSystem = 7; }),
         false},
    };
    for (const Case& c : cases) {
        const auto found = cache->find({c.key});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].has_value(), c.hit) << c.name;
        if (c.hit) {
            EXPECT_EQ(*found[0], fullEntry(1)) << c.name;
        }
    }
}

TEST_F(ContentCacheTest, WhatIsLearntLaterJoinsAnEntryAndNewKeysReplaceIt)
{
    auto cache = open();
    ASSERT_TRUE(cache);
    const CacheKey key = keyOf(9);
    CacheEntry head;
    head.head = 111;
    cache->store({{key, head}});
    CacheEntry whole;
    whole.whole = std::array<std::uint64_t, 2>{1, 2};
    // This entry has no head. The one learnt before must survive the store, and the tail, which
    // nobody supplied, must stay absent.
    cache->store({{key, whole}});
    auto found = cache->find({key});
    ASSERT_TRUE(found[0]);
    EXPECT_EQ(found[0]->head, 111u);
    EXPECT_EQ(found[0]->whole, (std::array<std::uint64_t, 2>{1, 2}));
    EXPECT_FALSE(found[0]->tail);

    // The file rewritten: what was known of the old content is gone, not merged.
    CacheKey rewritten = key;
    rewritten.modifiedNs += 1000;
    CacheEntry tail;
    tail.tail = 5;
    cache->store({{rewritten, tail}});
    // Same file system and inode, new modification time: the new key takes the old one's place, so
    // the count stays at 1.
    EXPECT_FALSE(cache->find({key})[0]);
    found = cache->find({rewritten});
    ASSERT_TRUE(found[0]);
    EXPECT_FALSE(found[0]->head);
    EXPECT_EQ(found[0]->tail, 5u);
    EXPECT_EQ(cache->entryCount(), 1);

    // And it is all there for the next search.
    cache.reset();
    // The results in `found` are values that outlive the closed cache, so they can be compared
    // with what is read back from the file.
    cache = open();
    EXPECT_EQ(cache->find({rewritten})[0], found[0]);
}

TEST_F(ContentCacheTest, ADamagedEntryIsIgnored)
{
    {
        auto cache = open();
        ASSERT_TRUE(cache);
        cache->store({{keyOf(1), fullEntry(1)}, {keyOf(2), fullEntry(2)}});
    }
    // One entry's head changed behind the cache's back, as a damaged page would.
    sql("UPDATE files SET head = head + 1 WHERE inode = 1");
    auto cache = open();
    const auto found = cache->find({keyOf(1), keyOf(2)});
    EXPECT_FALSE(found[0]);
    ASSERT_TRUE(found[1]);
    EXPECT_EQ(*found[1], fullEntry(2));
}

TEST_F(ContentCacheTest, ADamagedFileIsMovedAsideAndANewCacheStarted)
{
    // The empty array is a marker for the second kind of damage, built below from the file's own
    // bytes.
    for (const QByteArray& damage :
         {QByteArray("this is no database, whatever its name"), QByteArray()}) {
        {
            auto cache = open();
            ASSERT_TRUE(cache);
            cache->store({{keyOf(1), fullEntry(1)}});
        }
        QByteArray bytes;
        {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        // Garbage, or the header kept and every page after it overwritten.
        bytes =
            damage.isEmpty() ? bytes.left(100) + QByteArray(bytes.size() - 100, '\xa5') : damage;
        // SQLite would replay a leftover write-ahead log over the damaged pages and could bring
        // good content back.
        QFile::remove(path() + QStringLiteral("-wal"));
        QFile::remove(path() + QStringLiteral("-shm"));
        {
            QFile file(path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        std::optional<CacheNotice> notice;
        auto cache = open(&notice);
        ASSERT_TRUE(cache);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->kind, CacheNotice::Kind::Rebuilt);
        EXPECT_EQ(notice->aside, path() + QStringLiteral(".damaged"));
        EXPECT_TRUE(QFile::exists(notice->aside));
        EXPECT_FALSE(cache->find({keyOf(1)})[0]);
        cache->store({{keyOf(3), fullEntry(3)}});
        EXPECT_TRUE(cache->find({keyOf(3)})[0]);
        // Closed before clear() removes the cache, so that the second kind of damage starts from a
        // new one.
        cache.reset();
        QString error;
        ASSERT_TRUE(ContentCache::clear(path(), &error)) << error.toStdString();
    }
}

TEST_F(ContentCacheTest, AnOlderLayoutIsEmptiedAndANewerOneLeftAlone)
{
    // sql() runs before any cache was opened here, so the folder must be made by hand.
    QDir().mkpath(m_dir.filePath(QStringLiteral("cache")));
    // The table name is the cache's own but the columns are not, and user_version stays at
    // SQLite's default of 0.
    sql("CREATE TABLE files(path TEXT, md5 TEXT); INSERT INTO files VALUES('/a', 'x');");
    std::optional<CacheNotice> notice;
    auto cache = open(&notice);
    ASSERT_TRUE(cache);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->kind, CacheNotice::Kind::Emptied);
    EXPECT_EQ(cache->entryCount(), 0);
    cache->store({{keyOf(1), fullEntry(1)}});
    cache.reset();

    sql("PRAGMA user_version = 99");
    // Called directly because the fixture's open() counts a null cache as a failure. `notice`
    // still holds Emptied from above, so the check below also shows that it was replaced.
    EXPECT_FALSE(ContentCache::open(path(), notice));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->kind, CacheNotice::Kind::Unavailable);
    EXPECT_TRUE(notice->detail.contains(QStringLiteral("newer version")))
        << notice->detail.toStdString();
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".damaged")));
}

TEST_F(ContentCacheTest, TwoProcessesWriteAtOnceAndNothingIsLost)
{
    open().reset(); // made before, so that neither process makes it
    constexpr int kPerProcess = 3000;
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        // No cache is open at this point: a SQLite connection must not be carried across a fork,
        // so each child opens its own.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves through _exit, so it neither goes on with the test run nor deletes the
        // temporary folder the others use. Its exit code tells the parent what happened: 2 for a
        // failed open, 3 for a failed store.
        if (child == 0) {
            std::optional<CacheNotice> notice;
            auto cache = ContentCache::open(path(), notice);
            if (!cache)
                ::_exit(2);
            // Many small transactions, so that the two interleave.
            for (int batch = 0; batch < 30; ++batch) {
                std::vector<std::pair<CacheKey, CacheEntry>> entries;
                for (int k = 0; k < kPerProcess / 30; ++k) {
                    // The processes write separate ranges, 0 to 2999 and 3000 to 5999; process 1,
                    // batch 2, k 5 gives 3205. A missing inode therefore means a lost write, not
                    // an overwritten one.
                    const std::uint64_t inode =
                        std::uint64_t(process * kPerProcess + batch * (kPerProcess / 30) + k);
                    entries.emplace_back(keyOf(inode), fullEntry(inode));
                }
                cache->store(entries);
                if (!cache->lastProblem().isEmpty())
                    ::_exit(3);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit code means something only if the child exited by itself and was not killed by a
        // signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    auto cache = open();
    std::vector<CacheKey> keys;
    for (std::uint64_t inode = 0; inode < 2 * kPerProcess; ++inode)
        keys.push_back(keyOf(inode));
    const auto found = cache->find(keys);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        ASSERT_TRUE(found[k]) << k;
        // Keys were pushed from inode 0 upwards, so the index is also the seed.
        EXPECT_EQ(*found[k], fullEntry(k));
    }
}

// A search asks first whether the cache holds anything of its file systems: a first search, or
// one of a disk the cache has not met, then reads nothing of it.
TEST_F(ContentCacheTest, ItTellsWhetherItHoldsFilesOfAFileSystem)
{
    auto cache = open();
    ASSERT_TRUE(cache);
    const std::uint64_t fileSystem = keyOf(1).fileSystem;
    EXPECT_FALSE(cache->holdsFilesOf(fileSystem)) << "empty";
    cache->store({{keyOf(1), fullEntry(1)}});
    EXPECT_TRUE(cache->holdsFilesOf(fileSystem));
    EXPECT_FALSE(cache->holdsFilesOf(fileSystem + 1));
}

TEST_F(ContentCacheTest, WhenFullTheEntriesUsedLongestAgoGo)
{
    auto cache = open(nullptr, 10);
    ASSERT_TRUE(cache);
    std::vector<std::pair<CacheKey, CacheEntry>> first;
    for (std::uint64_t inode = 1; inode <= 10; ++inode)
        first.emplace_back(keyOf(inode), fullEntry(inode));
    cache->store(first);
    cache.reset();
    sql("UPDATE files SET used = used - 30 WHERE inode <= 7");
    cache = open(nullptr, 10);
    // Used today: they stay although they are old.
    const auto found = cache->find({keyOf(2), keyOf(99), keyOf(4)});
    EXPECT_TRUE(found[0] && !found[1] && found[2]);
    std::vector<std::pair<CacheKey, CacheEntry>> more;
    for (std::uint64_t inode = 11; inode <= 15; ++inode)
        more.emplace_back(keyOf(inode), fullEntry(inode));
    cache->store(more);
    EXPECT_EQ(cache->entryCount(), 10);
    for (std::uint64_t inode = 1; inode <= 15; ++inode)
        EXPECT_EQ(cache->find({keyOf(inode)})[0].has_value(), inode == 2 || inode == 4 || inode > 7)
            << inode;
}

// The lookup walks the table with one cursor beside the keys; keys in any order, far apart, behind
// it, repeated (hard links), on two file systems, or of inodes above 2^63 must find just what one
// lookup each would.
TEST_F(ContentCacheTest, KeysInAnyOrderFindTheirEntries)
{
    auto cache = open();
    ASSERT_TRUE(cache);
    const auto onOther = [](std::uint64_t inode) {
        CacheKey key = keyOf(inode);
        key.fileSystem = 0x1111;
        return key;
    };
    std::vector<std::pair<CacheKey, CacheEntry>> stored;
    for (std::uint64_t inode = 10; inode <= 1000; inode += 3)
        stored.emplace_back(keyOf(inode), fullEntry(inode));
    // SQLite integers are signed, so inodes from 2^63 up are negative there and sort before the
    // small ones; ~0ull becomes -1.
    for (std::uint64_t inode : {1ull << 63, (1ull << 63) + 5, ~0ull, 7ull})
        stored.emplace_back(keyOf(inode), fullEntry(inode));
    // The same inodes as on the first file system but with seed inode + 1, so an entry taken from
    // the wrong one is noticed: inode 13 has head 39 there and 42 here. They end at 100, which
    // makes 1000 a miss here.
    for (std::uint64_t inode = 10; inode <= 100; inode += 3)
        stored.emplace_back(onOther(inode), fullEntry(inode + 1));
    cache->store(stored);

    const std::vector<std::vector<std::uint64_t>> orders = {
        {10, 13, 14, 16, 16, 19, 1000, 1001},              // ascending, a miss, a repeat, the last
        {1000, 10, 500, 11, 998, 13},                      // jumping back and forth
        {10, 997, 1ull << 63, ~0ull, 7, (1ull << 63) + 5}, // far apart, signed order
        {9, 11, 12, 100, 103, 2000},                       // only misses and hits between them
    };
    for (const auto& inodes : orders) {
        std::vector<CacheKey> keys;
        for (std::uint64_t inode : inodes)
            keys.push_back(keyOf(inode));
        for (std::uint64_t inode : inodes)
            keys.push_back(onOther(inode));
        keys.push_back(keyOf(inodes.front())); // and back to the first file system
        const auto found = cache->find(keys);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            // The expected answer comes from a plain search of what was stored, independent of the
            // cache's own order.
            const auto was = std::find_if(stored.begin(), stored.end(), [&](const auto& entry) {
                return entry.first == keys[k];
            });
            if (was == stored.end()) {
                EXPECT_FALSE(found[k]) << keys[k].inode;
            } else {
                ASSERT_TRUE(found[k]) << keys[k].inode << " at " << k;
                EXPECT_EQ(*found[k], was->second) << keys[k].inode;
            }
        }
    }
}

} // namespace
