// SPDX-License-Identifier: MIT
// Content comparison of a window of files: exact groups, the block-by-block passes for large
// files, read failures, and the fast path against the block-by-block reference.
#include "content_compare.h"
#include "file_reader.h"
#include "fixture_tree.h"
#include "table_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <numeric>
#include <random>

#include <xxhash.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

using Groups_ = std::vector<std::int32_t>;
constexpr std::int32_t N_ = NoGroup;
constexpr std::int32_t E_ = ReadError;

enum class Path { Reference, ReferenceTolerant, Fast };
const Path kExactPaths[] = {Path::Reference, Path::Fast};

void compare(FileTable& t, Path path, std::int64_t start = 0, std::int64_t end = -1)
{
    if (end < 0)
        end = std::int64_t(t.size()) - 1;
    switch (path) {
    case Path::Reference: CompFileCnt(t, start, end, false); break;
    case Path::ReferenceTolerant: CompFileCnt(t, start, end, true); break;
    case Path::Fast: CompFileCntExact(t, start, end); break;
    }
}

QByteArray withByte(QByteArray bytes, qint64 at, char value)
{
    bytes[at] = value;
    return bytes;
}

// Makes reads of the named file fail from `from` on (-1: the open already fails).
FileTable withFailure(FileTable t, QByteArray path, std::int64_t from)
{
    t.readFault = [path, from](const QByteArray& p, std::int64_t offset) {
        return p == path && offset >= from;
    };
    return t;
}

} // namespace

TEST(CompareWindow, IdenticalSmallFilesFormOneGroup)
{
    FixtureTree tree;
    const QByteArray a = patternBytes(10000, 1);
    for (Path path : kExactPaths) {
        FileTable t = MakeTable({tree.write("a", a), tree.write("b", withByte(a, 5000, 'x')),
                                 tree.write("c", a), tree.write("d", a)});
        compare(t, path);
        EXPECT_EQ(Groups(t), (Groups_{0, N_, 0, 0}));
    }
}

TEST(CompareWindow, FuzzyOptionStillGroupsIdenticalSmallFiles)
{
    // Below 1,000,000 bytes the tolerance budget is 0; identical content must still match.
    FixtureTree tree;
    const QByteArray a = patternBytes(10000, 2);
    FileTable t = MakeTable({tree.write("a", a), tree.write("b", a)});
    compare(t, Path::ReferenceTolerant);
    EXPECT_EQ(Groups(t), (Groups_{0, 0}));
}

TEST(CompareWindow, LargeFilesDifferingInTheLastByteAreNotGrouped)
{
    FixtureTree tree;
    const QByteArray a = patternBytes(1200000, 3);
    for (Path path : kExactPaths) {
        FileTable t = MakeTable(
            {tree.write("a", a), tree.write("b", withByte(a, 1199999, 'x')), tree.write("c", a)});
        compare(t, path);
        EXPECT_EQ(Groups(t), (Groups_{0, N_, 0}));
    }
    // The fuzzy match tolerates it: 24 blocks give a budget of 2 mismatches.
    FileTable t = MakeTable({tree.path("a"), tree.path("b")});
    compare(t, Path::ReferenceTolerant);
    EXPECT_EQ(Groups(t), (Groups_{0, 0}));
}

TEST(CompareWindow, DroppedFileJoinsOnlyFilesOfItsOwnGroup)
{
    // a and b share block 0, c and d share another block 0. In block 1 b differs from a but
    // equals c and d: it must not join them, since its block 0 differs from theirs. b comes
    // last in the table so that c is taken as an anchor after b was dropped.
    FixtureTree tree;
    const qint64 size = 1000000;
    const QByteArray rest = patternBytes(size, 4);
    auto file = [&](char block0, char block1) {
        QByteArray bytes = rest;
        std::fill(bytes.begin(), bytes.begin() + 50000, block0);
        std::fill(bytes.begin() + 50000, bytes.begin() + 100000, block1);
        return bytes;
    };
    for (Path path : kExactPaths) {
        FileTable t = MakeTable({tree.write("a", file('X', 'P')), tree.write("c", file('Y', 'Q')),
                                 tree.write("d", file('Y', 'Q')), tree.write("b", file('X', 'Q'))});
        compare(t, path);
        EXPECT_EQ(Groups(t), (Groups_{N_, 1, 1, N_}));
    }
}

TEST(CompareWindow, ReadFailureOfAMemberDissolvesAGroupOfTwo)
{
    FixtureTree tree;
    const QByteArray a = patternBytes(1200000, 5);
    const QByteArray first = tree.write("a", a);
    const QByteArray second = tree.write("b", a);
    for (Path path : kExactPaths) {
        FileTable t = withFailure(MakeTable({first, second}), second, 150000);
        compare(t, path);
        EXPECT_EQ(Groups(t), (Groups_{N_, E_}));
    }
}

TEST(CompareWindow, ReadFailureOfAnAnchorLeavesTheOthersComparedToTheEnd)
{
    FixtureTree tree;
    const QByteArray a = patternBytes(1200000, 6);
    const QByteArray first = tree.write("a", a);
    for (Path path : kExactPaths) {
        FileTable t = withFailure(MakeTable({first, tree.write("b", a), tree.write("c", a),
                                             tree.write("d", withByte(a, 1100000, 'x'))}),
                                  first, 100000);
        compare(t, path);
        EXPECT_EQ(Groups(t), (Groups_{E_, 1, 1, N_}));
    }
}

TEST(CompareWindow, FilesThatCannotBeOpenedAreReadErrors)
{
    FixtureTree tree;
    const QByteArray a = patternBytes(3000, 7);
    const QByteArray broken = tree.write("b", a);
    for (Path path : kExactPaths) {
        FileTable t =
            withFailure(MakeTable({tree.write("a", a), broken, tree.write("c", a)}), broken, -1);
        compare(t, path);
        EXPECT_EQ(Groups(t), (Groups_{0, E_, 0}));
    }
    FileTable gone = MakeTable({tree.path("x"), tree.path("y")});
    gone[0].Size = gone[1].Size = 10;
    compare(gone, Path::Fast);
    EXPECT_EQ(Groups(gone), (Groups_{Vanished, Vanished}));
}

TEST(CompareWindow, LeavesFilesGroupedByAnEarlierWindowAlone)
{
    FixtureTree tree;
    const QByteArray a = patternBytes(500, 8);
    for (Path path : kExactPaths) {
        FileTable t = MakeTable(
            {tree.write("a", a), tree.write("b", a), tree.write("c", a), tree.write("d", a)});
        t[1].Group = 0; // grouped with a record before this window
        compare(t, path, 1, 3);
        EXPECT_EQ(Groups(t), (Groups_{N_, 0, 2, 2}));
    }
}

TEST(CompareWindow, FastPathGivesTheReferenceGroups)
{
    // Runs of equal size with a few content variants each, differing at the start, the middle
    // or the end, small and above 1,000,000 bytes.
    FixtureTree tree;
    std::mt19937 random(11);
    const qint64 sizes[] = {1, 4096, 4097, 70000, 1000000, 1100003};
    int fileNumber = 0;
    for (qint64 size : sizes) {
        const QByteArray base = patternBytes(size, unsigned(size));
        std::vector<QByteArray> variants = {base, withByte(base, 0, 'x'),
                                            withByte(base, size / 2, 'y'),
                                            withByte(base, size - 1, 'z')};
        std::vector<QByteArray> paths;
        const int files = size > 500000 ? 6 : 14;
        for (int k = 0; k < files; ++k)
            paths.push_back(tree.write("f" + QByteArray::number(fileNumber++),
                                       variants[random() % variants.size()]));
        FileTable reference = MakeTable(paths);
        FileTable fast = MakeTable(paths);
        compare(reference, Path::Reference);
        compare(fast, Path::Fast);
        EXPECT_EQ(Groups(fast), Groups(reference)) << "size " << size;
        if (size < 1000000) {
            FileTable tolerant = MakeTable(paths);
            compare(tolerant, Path::ReferenceTolerant);
            EXPECT_EQ(Groups(fast), Groups(tolerant)) << "size " << size;
        }
    }
}

namespace {

// Lowers the process's open-file limit for one test and puts it back afterwards.
struct OpenFileLimit {
    explicit OpenFileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        FileReader::refreshOpenFileBudget();
    }
    ~OpenFileLimit()
    {
        ::setrlimit(RLIMIT_NOFILE, &saved);
        FileReader::refreshOpenFileBudget();
    }
    rlimit saved{};
};

std::uint64_t collidingHash(const unsigned char*, std::size_t)
{
    return 42;
}

} // namespace

TEST(CompareRun, LongRunsAreComparedWholeWithFewFilesOpen)
{
    // 300 files of one size in six contents, larger than the first chunk so that every file is
    // read more than once: with 64 descriptors allowed none may turn into a read error.
    FixtureTree tree;
    const qint64 size = 70000;
    std::vector<QByteArray> contents;
    for (unsigned c = 0; c < 6; ++c)
        contents.push_back(withByte(patternBytes(size, 20), qint64(c) * 13000, char('a' + c)));
    std::vector<QByteArray> paths;
    std::vector<std::int32_t> expected;
    std::map<int, std::int32_t> firstOfContent;
    for (int k = 0; k < 300; ++k) {
        const int which = k * 7 % 6;
        paths.push_back(tree.write("f" + QByteArray::number(k), contents[std::size_t(which)]));
        expected.push_back(firstOfContent.emplace(which, k).first->second);
    }
    OpenFileLimit limit(64);
    for (bool tolerant : {false, true}) {
        FileTable t = MakeTable(paths);
        EXPECT_TRUE(CompareDuplicatesRun(t, 0, 299, tolerant));
        EXPECT_EQ(Groups(t), expected);
    }
    // The block-by-block comparison holds a file per member too.
    FileTable t = MakeTable(paths);
    EXPECT_TRUE(CompFileCnt(t, 0, 299, false));
    for (const FileRecord& r : t.records)
        EXPECT_GE(r.Group, 0);
}

TEST(CompareRun, HashCollisionsAreSettledByTheBytes)
{
    FixtureTree tree;
    const QByteArray a = patternBytes(9000, 21);
    const QByteArray b = withByte(a, 8999, 'z');
    const QByteArray c = withByte(a, 5000, 'y');
    // More files than a class compared without hashing holds.
    const std::vector<QByteArray> paths = {
        tree.write("a", a),
        tree.write("b", b),
        tree.write("c", c),
        tree.write("d", b),
        tree.write("e", a),
        tree.write("f", c),
        tree.write("g", withByte(a, 0, 'x')),
        tree.write("h", withByte(a, 4095, 'x')),
        tree.write("i", withByte(a, 4096, 'x')),
        tree.write("j", withByte(a, 8998, 'x')),
    };
    FileTable t = MakeTable(paths);
    t.chunkHash = collidingHash;
    CompFileCntExact(t, 0, 9);
    // Every chunk has the same hash, and a file read again for its class must still be read.
    FileTable failing = withFailure(MakeTable(paths), paths[1], 4096);
    failing.chunkHash = collidingHash;
    CompFileCntExact(failing, 0, 9);
    EXPECT_EQ(Groups(t), (Groups_{0, 1, 2, 1, 0, 2, N_, N_, N_, N_}));
    EXPECT_EQ(Groups(failing), (Groups_{0, E_, 2, N_, 0, 2, N_, N_, N_, N_}));
}

// Each learnt whole hash is the XXH3-128 of its own file's bytes, though a class hashes once for
// all its members: classes that split at the first, a middle or the last chunk take their hash
// along, small classes and large ones (compared by chunk hashes) alike, with and without chunk
// hashes that collide; a file that cannot be read through learns nothing.
TEST(CompareRun, LearntWholeHashesAreThoseOfTheFilesBytes)
{
    FixtureTree tree;
    const qint64 size = 400000; // chunks at 0, 4096, 69632, 331776
    const QByteArray base = patternBytes(size, 23);
    const std::vector<QByteArray> contents = {
        base, withByte(base, 100, 'a'), // differs in the first chunk
        withByte(base, 70000, 'b'),     // in the third
        withByte(base, size - 1, 'c'),  // in the last byte
    };
    for (int copies : {2, 3}) { // 8 files: a small class; 12: a large one
        for (bool colliding : {false, true}) {
            std::vector<QByteArray> paths;
            for (int k = 0; k < copies * int(contents.size()); ++k)
                paths.push_back(tree.write("w" + QByteArray::number(copies) +
                                               QByteArray::number(colliding) + "_" +
                                               QByteArray::number(k),
                                           contents[std::size_t(k) % contents.size()]));
            FileTable t = withFailure(MakeTable(paths), paths[3], 300000);
            if (colliding)
                t.chunkHash = collidingHash;
            std::vector<std::uint32_t> all(paths.size());
            std::iota(all.begin(), all.end(), 0u);
            std::map<std::int64_t, WholeHash> learnt;
            std::mutex lock;
            EXPECT_TRUE(CompareClassExact(t, all, {}, [&](std::int64_t k, const WholeHash& h) {
                const std::lock_guard hold(lock);
                EXPECT_TRUE(learnt.emplace(k, h).second) << k;
            }));
            for (std::int64_t k = 0; k < std::int64_t(paths.size()); ++k) {
                const QByteArray& bytes = contents[std::size_t(k) % contents.size()];
                SCOPED_TRACE(testing::Message() << "copies " << copies << ", colliding "
                                                << colliding << ", file " << k);
                if (k == 3) {
                    EXPECT_EQ(learnt.count(k), 0u);
                    continue;
                }
                // Its partner (k == 7 with two copies) is left alone in the last chunk: it is
                // read on to its end and learns its own hash, though it is in no group.
                ASSERT_EQ(learnt.count(k), 1u);
                const XXH128_hash_t own =
                    XXH3_128bits(bytes.constData(), std::size_t(bytes.size()));
                EXPECT_EQ(learnt[k], (WholeHash{own.low64, own.high64}));
            }
        }
    }
}

// A file left alone is read on only when the rest is no more than what was read of it: one that
// differs near its start is not read through to learn a hash.
TEST(CompareRun, AFileLeftAloneIsReadOnOnlyNearItsEnd)
{
    FixtureTree tree;
    const qint64 size = 400000;
    const QByteArray base = patternBytes(size, 24);
    const std::vector<QByteArray> paths = {
        tree.write("a", base), tree.write("b", base),
        tree.write("early", withByte(base, 200, 'e')),   // alone after 4 KiB of 400,000
        tree.write("late", withByte(base, 300000, 'l')), // alone after 331,776
    };
    FileTable t = MakeTable(paths);
    std::map<std::int64_t, WholeHash> learnt;
    std::mutex lock;
    const std::uint64_t before = FileReader::bytesReadSoFar();
    EXPECT_TRUE(CompareClassExact(t, std::vector<std::uint32_t>{0, 1, 2, 3}, {},
                                  [&](std::int64_t k, const WholeHash& h) {
                                      const std::lock_guard hold(lock);
                                      learnt.emplace(k, h);
                                  }));
    EXPECT_EQ(Groups(t), (Groups_{0, 0, N_, N_}));
    EXPECT_EQ(learnt.count(2), 0u);
    ASSERT_EQ(learnt.count(3), 1u);
    const QByteArray late = withByte(base, 300000, 'l');
    const XXH128_hash_t own = XXH3_128bits(late.constData(), std::size_t(late.size()));
    EXPECT_EQ(learnt[3], (WholeHash{own.low64, own.high64}));
    // a and b whole, late whole, early its first chunk only.
    EXPECT_EQ(FileReader::bytesReadSoFar() - before, std::uint64_t(3 * size + 4096));
}

TEST(CompareRun, FilesThatChangedSinceTheWalkLeaveEveryGroup)
{
    // The table holds the sizes of the walk; then the files change. Zeros past a shortened
    // end must not make it equal to a file that really ends in zeros.
    FixtureTree tree;
    const QByteArray head = patternBytes(3000, 22);
    const QByteArray zeros(3000, '\0');
    struct Case {
        const char* what;
        std::function<void(const QByteArray& path)> change;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"truncated", [&](const QByteArray& p) { tree.write(p.mid(tree.root().size()), head); },
         E_},
        {"grown",
         [&](const QByteArray& p) { tree.write(p.mid(tree.root().size()), head + zeros + "more"); },
         E_},
        {"removed", [](const QByteArray& p) { ::unlink(p.constData()); }, Vanished},
        {"replaced by a folder",
         [&](const QByteArray& p) {
             ::unlink(p.constData());
             tree.mkdir(p.mid(tree.root().size()));
         },
         E_},
        // Same size and bytes, but saved again: the walk's time no longer holds.
        {"saved again",
         [&](const QByteArray& p) {
             tree.setModified(p.mid(tree.root().size()), QDateTime(QDate(2021, 5, 1), QTime(8, 0)));
         },
         E_},
    };
    for (const Case& c : cases) {
        for (Path path : {Path::Reference, Path::Fast}) {
            const QByteArray a = tree.write("a", head + zeros);
            const QByteArray b = tree.write("b", head + zeros);
            const QByteArray d = tree.write("d", head + zeros);
            FileTable t = MakeTable({a, b, d});
            c.change(b);
            compare(t, path);
            EXPECT_EQ(Groups(t), (Groups_{0, c.expected, 0})) << c.what;
            ::rmdir(b.constData());
        }
    }
}

TEST(CompareRun, AFileRewrittenWhileItIsComparedIsNoDuplicate)
{
    // The first chunk of b is compared, then b is rewritten in place with the same size: the
    // groups rest on content that is gone, so b leaves them.
    FixtureTree tree;
    const QByteArray content = patternBytes(1100000, 23);
    const QByteArray a = tree.write("a", content);
    const QByteArray b = tree.write("b", content);
    const QByteArray c = tree.write("c", content);
    for (const QByteArray& p : {a, b, c})
        tree.setModified(p.mid(tree.root().size()), QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
    for (Path path : kExactPaths) {
        bool rewritten = false;
        FileTable t = MakeTable({a, b, c});
        t.readFault = [&](const QByteArray& p, std::int64_t offset) {
            if (p == b && offset > 0 && !rewritten) {
                rewritten = true;
                tree.write("b", withByte(content, 10, 'Q'));
            }
            return false;
        };
        compare(t, path);
        EXPECT_EQ(Groups(t), (Groups_{0, E_, 0}));
        tree.write("b", content);
        tree.setModified("b", QDateTime(QDate(2020, 1, 1), QTime(12, 0)));
    }
}

TEST(CompareRun, StopIsHeardAfterTheNextRead)
{
    // Two large equal files: a stop during their comparison ends it after one more read, and
    // the unfinished group is not kept.
    FixtureTree tree;
    const QByteArray content = patternBytes(3000000, 24);
    const QByteArray a = tree.write("a", content);
    const QByteArray b = tree.write("b", content);
    for (auto [path, tolerant] : {std::pair{Path::Fast, false}, std::pair{Path::Reference, true}}) {
        std::atomic<bool> stop{false};
        int readsAfterStop = 0;
        FileTable t = MakeTable({a, b});
        t.readFault = [&](const QByteArray&, std::int64_t offset) {
            readsAfterStop += stop ? 1 : 0;
            if (offset >= 1000000)
                stop = true;
            return false;
        };
        const bool finished = tolerant ? CompFileCnt(t, 0, 1, true, [&] { return stop.load(); })
                                       : CompFileCntExact(t, 0, 1, [&] { return stop.load(); });
        EXPECT_FALSE(finished);
        EXPECT_EQ(readsAfterStop, 0);
        EXPECT_EQ(Groups(t), (Groups_{N_, N_}));
    }
}
