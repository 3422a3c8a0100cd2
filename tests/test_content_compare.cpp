// Content comparison of a window of files: exact groups, the block-by-block passes for large
// files, read failures, and the fast path against the block-by-block reference.
#include "content_compare.h"
#include "file_reader.h"
#include "fixture_tree.h"
#include "table_builder.h"

#include <gtest/gtest.h>

#include <random>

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
    case Path::Reference: CompFileCnt(t, start, end, false, true); break;
    case Path::ReferenceTolerant: CompFileCnt(t, start, end, true, true); break;
    case Path::Fast: CompFileCntExact(t, start, end); break;
    }
}

QByteArray withByte(QByteArray bytes, qint64 at, char value)
{
    bytes[at] = value;
    return bytes;
}

// Makes reads of the named file fail from `offset` on (-1: the open already fails).
struct FaultScope {
    FaultScope(QByteArray path, std::int64_t from)
    {
        FileReader::setFaultForTests([path, from](const QByteArray& p, std::int64_t offset) {
            return p == path && offset >= from;
        });
    }
    ~FaultScope() { FileReader::setFaultForTests({}); }
};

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
        FaultScope fault(second, 150000);
        FileTable t = MakeTable({first, second});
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
        FaultScope fault(first, 100000);
        FileTable t = MakeTable({first, tree.write("b", a), tree.write("c", a),
                                 tree.write("d", withByte(a, 1100000, 'x'))});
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
        FaultScope fault(broken, -1);
        FileTable t = MakeTable({tree.write("a", a), broken, tree.write("c", a)});
        compare(t, path);
        EXPECT_EQ(Groups(t), (Groups_{0, E_, 0}));
    }
    FileTable gone = MakeTable({tree.path("x"), tree.path("y")});
    gone[0].Size = gone[1].Size = 10;
    compare(gone, Path::Fast);
    EXPECT_EQ(Groups(gone), (Groups_{E_, E_}));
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

TEST(CompareWindow, PortionsModeComparesBlocksBelowTheSmallestFile)
{
    FixtureTree tree;
    const QByteArray big = patternBytes(120000, 9);
    auto portions = [](FileTable& t) {
        CompFileCnt(t, 0, std::int64_t(t.size()) - 1, false, false);
    };

    // A 60,000-byte file and a 120,000-byte file sharing the first 50,000 bytes.
    FileTable t =
        MakeTable({tree.write("a", withByte(big.left(60000), 55000, 'q')), tree.write("b", big)});
    portions(t);
    EXPECT_EQ(Groups(t), (Groups_{0, 0}));

    // The smaller file has 50,000 bytes or less: nothing is compared, nothing grouped.
    FileTable small = MakeTable({tree.write("c", big.left(40000)), tree.path("b")});
    portions(small);
    EXPECT_EQ(Groups(small), (Groups_{N_, N_}));

    // Same size: never portions of each other.
    FileTable same = MakeTable({tree.path("b"), tree.write("d", big)});
    portions(same);
    EXPECT_EQ(Groups(same), (Groups_{N_, N_}));

    // A difference inside the compared block.
    FileTable differ =
        MakeTable({tree.write("e", withByte(big.left(60000), 100, 'q')), tree.path("b")});
    portions(differ);
    EXPECT_EQ(Groups(differ), (Groups_{N_, N_}));
}
