// SPDX-License-Identifier: MIT
// Paths shared between the walk's arena and the rows of a search.
#include "fixture_tree.h"
#include "path_arena.h"
#include "path_devices.h"
#include "search_run.h"

#include <gtest/gtest.h>

#include <set>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// The memory the paths keep: each block they share once, whole.
std::size_t heldBytes(const std::vector<QByteArray>& paths)
{
    std::set<const void*> blocks;
    std::size_t held = 0;
    for (QByteArray path : paths) { // a copy: data_ptr() is not const
        auto* block = path.data_ptr().d_ptr();
        if (block && blocks.insert(block).second)
            held += std::size_t(block->allocatedCapacity());
    }
    return held;
}

} // namespace

TEST(PathArena, SharedPathsOutliveTheArenaAndCopyBeforeTheyChange)
{
    std::vector<QByteArray> shared;
    std::vector<QByteArray> expected;
    {
        // Small blocks: paths fill several, one ends exactly at its block's end, one is longer
        // than a block.
        PathArena arena(64, 64);
        const QList<QByteArray> paths{"a/one",
                                      "a/two",
                                      QByteArray(40, 'x'),
                                      "b/three",
                                      QByteArray(49, 'y'),
                                      QByteArray(200, 'z')};
        for (const QByteArray& path : paths) {
            const QByteArrayView view = arena.add("/f/", path);
            const QByteArray share = arena.shared(view);
            EXPECT_EQ(share.constData(), view.data()) << "shared, not copied";
            EXPECT_EQ(share, "/f/" + path);
            EXPECT_EQ(share.constData()[share.size()], '\0');
            shared.push_back(share);
            expected.push_back("/f/" + path);
        }
        // A view from elsewhere is copied.
        const QByteArray elsewhere("/not/in/the/arena");
        EXPECT_NE(arena.shared(elsewhere).constData(), elsewhere.constData());
        EXPECT_EQ(arena.shared(elsewhere), elsewhere);
    }
    // The arena is gone; its blocks live on in the arrays.
    EXPECT_EQ(shared, expected);

    // Changing a path that shares its block with another copies it first: its neighbour after it
    // in the block keeps its bytes.
    shared[0].append("-longer");
    shared[0][1] = 'Q';
    EXPECT_EQ(shared[0], "/Q/a/one-longer");
    EXPECT_EQ(shared[1], "/f/a/two");
    // The last holder of a block may change it in place; nothing else can see it.
    shared.erase(shared.begin() + 1, shared.begin() + 3);
    shared[0].clear();
    expected = {{}, "/f/b/three", "/f/" + QByteArray(49, 'y'), "/f/" + QByteArray(200, 'z')};
    shared.back().append('!');
    expected.back().append('!');
    EXPECT_EQ(shared, expected);
}

TEST(PathArena, RowsShareTheWalksPathsOnlyWhenTheyListMostOfTheFiles)
{
    struct Case {
        const char* name;
        int pairs;
        int unique;
        bool shareTheWalksBlock;
    };
    for (const Case& c :
         {Case{"all files listed", 60, 0, true}, Case{"few files listed", 1, 300, false}}) {
        SCOPED_TRACE(c.name);
        FixtureTree tree;
        const QByteArray longName(150, 'n');
        for (int i = 0; i < c.pairs; ++i) {
            const QByteArray content = patternBytes(100 + i, unsigned(i));
            tree.write("a/" + longName + QByteArray::number(i), content);
            tree.write("b/" + longName + QByteArray::number(i), content);
        }
        for (int i = 0; i < c.unique; ++i)
            tree.write("u/" + longName + QByteArray::number(i), patternBytes(1000 + i, 7));

        SearchCriteria criteria;
        PathRow row;
        row.folder = tree.root();
        row.patterns = {"*"};
        criteria.rows = {row};
        criteria.types = {false, true, false, false, false};
        SearchControl control;
        SearchRunEvents events;
        ResultLists lists;
        RunSearch(criteria, lists, control, events);

        std::vector<QByteArray> paths;
        std::size_t own = 0;
        for (const ResultRow& r : lists[ListKind::Duplicates].rows) {
            paths.push_back(r.path);
            own += std::size_t(r.path.size()) + 1;
            EXPECT_TRUE(r.path.startsWith(tree.root()));
            EXPECT_EQ(r.path.constData()[r.path.size()], '\0');
        }
        ASSERT_EQ(paths.size(), std::size_t(2 * c.pairs));
        if (c.shareTheWalksBlock)
            EXPECT_EQ(heldBytes(paths), std::size_t(PathArena::kBlockSize));
        else
            EXPECT_LE(heldBytes(paths), own + 1);
    }
}

// Each path's device, found by where the path lies: across the arena's blocks, wherever they
// lie in memory, and with devices that change from one path to the next and back.
TEST(PathDevices, EveryPathFindsTheDeviceItWasNotedWith)
{
    for (const std::vector<std::uint64_t>& pattern :
         {std::vector<std::uint64_t>{7}, {7, 7, 7, 9}, {7, 9}, {7, 9, 9, 7, 12, 7}}) {
        PathArena arena(64, 64); // a few paths a block
        PathDevices devices;
        std::vector<std::pair<QByteArrayView, std::uint64_t>> noted;
        for (int k = 0; k < 200; ++k) {
            const std::uint64_t device = pattern[std::size_t(k / 3) % pattern.size()];
            const QByteArrayView path = arena.add("/d/", QByteArray::number(k));
            devices.note(path.data(), std::size_t(path.size()), device);
            noted.emplace_back(path, device);
        }
        devices.finish();
        for (const auto& [path, device] : noted)
            ASSERT_EQ(devices.deviceOf(path.data()), device) << path.toByteArray().constData();
        EXPECT_EQ(devices.oneDevice(), pattern.size() == 1);
        // Runs of one device share an entry: a few a block, not one a path.
        EXPECT_LT(devices.runCount(), noted.size() / 2);
    }
}
