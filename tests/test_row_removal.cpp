// SPDX-License-Identifier: MIT
// Taking many rows out of a list at once: the rows that stay, where a row and a run of selected
// rows end up, and where the current row goes when its row went.
#include "row_removal.h"

#include "row_disposal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace dedupix {
namespace {

ResultList Numbered(std::size_t count)
{
    ResultList list;
    for (std::size_t i = 0; i < count; ++i) {
        ResultRow row;
        row.path = "/r/" + QByteArray::number(qulonglong(i));
        list.rows.push_back(row);
    }
    return list;
}

std::vector<QByteArray> Paths(const std::vector<ResultRow>& rows)
{
    std::vector<QByteArray> paths;
    for (const ResultRow& row : rows)
        paths.push_back(row.path);
    return paths;
}

TEST(RowRemoval, TakesTheRowsAtTheIndexesAndKeepsTheOrderOfTheRest)
{
    struct Case {
        std::vector<std::size_t> removed;
        std::vector<QByteArray> kept;
    };
    const Case cases[] = {
        {{}, {"/r/0", "/r/1", "/r/2", "/r/3", "/r/4", "/r/5"}},
        {{0, 2, 4}, {"/r/1", "/r/3", "/r/5"}},
        {{1, 3, 5}, {"/r/0", "/r/2", "/r/4"}},
        {{0, 1, 4, 5}, {"/r/2", "/r/3"}},
        {{2, 3}, {"/r/0", "/r/1", "/r/4", "/r/5"}},
        {{0, 1, 2, 3, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.removed.size() << " removed");
        ResultList list = Numbered(6);
        const std::vector<ResultRow> before = list.rows;
        const std::vector<ResultRow> taken = TakeRowsAt(list, c.removed);
        EXPECT_EQ(Paths(list.rows), c.kept);
        std::vector<QByteArray> expectedTaken;
        for (std::size_t row : c.removed)
            expectedTaken.push_back(before[row].path);
        EXPECT_EQ(Paths(taken), expectedTaken);
        // Each kept row is where PlaceAfterRemoval says, and a taken row has no place.
        for (std::size_t row = 0; row < before.size(); ++row) {
            const auto place = PlaceAfterRemoval(row, c.removed);
            if (std::find(c.removed.begin(), c.removed.end(), row) != c.removed.end())
                EXPECT_FALSE(place) << row;
            else
                ASSERT_TRUE(place && *place < list.rows.size() &&
                            list.rows[*place].path == before[row].path)
                    << row;
        }
    }
}

TEST(RowRemoval, TheCurrentRowMovesAboveTheRunThatTookItsRow)
{
    using Place = std::optional<std::size_t>;
    struct Case {
        std::size_t current;
        std::vector<std::size_t> removed;
        std::size_t rowCount;
        Place expected;
    };
    const Case cases[] = {
        {3, {1}, 6, 2},           // kept: moves up by the rows above it
        {3, {3, 4}, 6, 2},        // taken: the row right above the run
        {4, {2, 3, 4}, 6, 1},     // taken at the run's end: still above the whole run
        {1, {0, 1, 2}, 6, 0},     // the run began the list: the row right below it
        {5, {3, 4, 5}, 6, 2},     // the run ended the list: the row above it
        {2, {0, 2, 4}, 6, 0},     // every second row: the row above its own run of one
        {0, {0, 2, 4}, 6, 0},     // the first row: the row below it, now first
        {2, {0, 1, 2, 3}, 4, {}}, // nothing left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "current " << c.current);
        EXPECT_EQ(CurrentRowAfterRemoval(c.current, c.removed, c.rowCount), c.expected);
    }
}

TEST(RowRemoval, SelectedRunsKeepTheirRowsThatStayAndJoinWhereTheyTouch)
{
    struct Case {
        RowRuns runs;
        std::vector<std::size_t> removed;
        RowRuns expected;
    };
    const Case cases[] = {
        {{{0, 9}}, {1, 3, 5, 7, 9}, {{0, 4}}},        // every row selected, every second goes
        {{{2, 3}, {6, 8}}, {0, 7}, {{1, 2}, {5, 6}}}, // each run moves up, one loses a row
        {{{1, 1}, {3, 3}}, {2}, {{1, 2}}},            // the row between two runs goes
        {{{2, 4}}, {2, 3, 4}, {}},                    // a run whose every row goes
        {{{0, 0}, {2, 2}, {4, 4}}, {0, 1, 2, 3}, {{0, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsAfterRemoval(c.runs, c.removed), c.expected);
}

TEST(RowDisposal, ALongListGoesToTheDisposerAndAShortOneIsFreedAtOnce)
{
    std::vector<std::vector<ResultRow>> handedOver;
    int owner = 0;
    ASSERT_TRUE(InstallRowDisposer(
        &owner, [&](std::vector<ResultRow> rows) { handedOver.push_back(std::move(rows)); }));
    int other = 0;
    EXPECT_FALSE(InstallRowDisposer(&other, [](std::vector<ResultRow>) {}));
    RemoveRowDisposer(&other); // not the owner: changes nothing
    struct Case {
        std::size_t count;
        bool handedOver;
    } cases[] = {{10, false}, {50'000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        handedOver.clear();
        ResultList list = Numbered(c.count);
        const QByteArray kept = list.rows.front().path; // shares the row's bytes until it goes
        ASSERT_FALSE(kept.isDetached());
        DisposeOfRows(std::move(list.rows));
        EXPECT_EQ(kept.isDetached(), !c.handedOver);
        ASSERT_EQ(handedOver.size(), c.handedOver ? 1u : 0u);
        if (c.handedOver) {
            EXPECT_EQ(handedOver[0].size(), c.count);
        }
    }
    handedOver.clear();
    RemoveRowDisposer(&owner);
    // Without a disposer a long list is freed at once too.
    ResultList list = Numbered(50'000);
    const QByteArray kept = list.rows.front().path;
    DisposeOfRows(std::move(list.rows));
    EXPECT_TRUE(kept.isDetached());
    EXPECT_TRUE(handedOver.empty());
}

} // namespace
} // namespace dedupix
