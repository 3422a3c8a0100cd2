// SPDX-License-Identifier: MIT
// How Name and In Folder share the width the other columns leave, and which stored widths are
// taken back.
#include "column_widths.h"

#include <gtest/gtest.h>

namespace dedupix {
namespace {

// Runs two functions over tables of cases and compares whole width lists, so a change to a column
// that should stay put fails too. In each list index 0 is Name and index 1 is Folder.
// FitNameAndFolder works from the current widths, the view's width and the minimums, while
// RestoredColumnWidths weighs stored widths against the designed ones.
TEST(FitNameAndFolder, NameAndFolderShareWhatTheOthersLeaveInTheirProportion)
{
    const ColumnWidthList minimums{50, 70, 80, 80, 120, 0};
    struct Case {
        const char* what;
        // The width for all the columns together: 80 + 80 + 120 = 280 comes off first. From 880
        // that leaves 600, split 1:3 into 150 and 450; from 420 it leaves 140, where 3:1 would
        // give Folder 35, so its minimum of 70 holds.
        int available;
        ColumnWidthList widths;
        ColumnWidthList fitted;
    } cases[] = {
        {"wider view: both grow 1:3", 880, {100, 300, 80, 80, 120, 0}, {150, 450, 80, 80, 120, 0}},
        {"narrower view: both shrink 1:3",
         480,
         {100, 300, 80, 80, 120, 0},
         {50, 150, 80, 80, 120, 0}},
        {"an odd pixel rounds to Name",
         581,
         {100, 100, 80, 80, 120, 0},
         {151, 150, 80, 80, 120, 0}},
        {"Name held at its minimum", 400, {100, 300, 80, 80, 120, 0}, {50, 70, 80, 80, 120, 0}},
        {"Folder held at its minimum", 420, {300, 100, 80, 80, 120, 0}, {70, 70, 80, 80, 120, 0}},
        {"no room: both at their minimums, the view scrolls",
         100,
         {100, 300, 80, 80, 120, 0},
         {50, 70, 80, 80, 120, 0}},
        {"both squeezed to nothing: the designed share",
         724,
         {0, 0, 80, 80, 120, 0},
         {144, 300, 80, 80, 120, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitNameAndFolder(c.available, c.widths, minimums), c.fitted) << c.what;
}

TEST(RestoredColumnWidths, TakesSaneStoredWidthsOfVisibleColumnsOnly)
{
    // A designed width of 0 marks a hidden column, so the 77 stored for index 2 is dropped.
    const ColumnWidthList designed{96, 200, 0, 67, 130, 96};
    struct Case {
        const char* what;
        ColumnWidthList stored;
        ColumnWidthList restored;
    } cases[] = {
        {"all stored", {120, 310, 0, 90, 140, 50}, {120, 310, 0, 90, 140, 50}},
        {"a hidden column stays hidden", {120, 310, 77, 90, 140, 50}, {120, 310, 0, 90, 140, 50}},
        {"zero, negative or huge widths are not the user's",
         {0, -5, 0, 90000, 140, 50},
         {96, 200, 0, 67, 140, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestoredColumnWidths(designed, c.stored), c.restored) << c.what;
}

} // namespace
} // namespace dedupix
