// The main window's resize rules: a table of window sizes and the places and sizes they give.
#include "window_layout.h"

#include <gtest/gtest.h>

#include <optional>

namespace dedupix {
namespace {

constexpr std::nullopt_t none = std::nullopt;

struct Case {
    const char* what;
    LayoutInput in;
    LayoutResult out;
};

// The right-hand columns and the path frame for a final width W.
LayoutResult placedFor(int W, std::optional<int> newWidth, std::optional<int> newHeight,
                       std::optional<int> tabHeight)
{
    const int selPath = W - 2775 - 480;
    return LayoutResult{newWidth, newHeight, W - 1695 - 320, tabHeight,     W - 2935,
                        W - 1855, selPath,   selPath - 320,  selPath - 1415};
}

void expectLayout(const Case& c)
{
    SCOPED_TRACE(c.what);
    const LayoutResult r = ArrangeWindow(c.in);
    EXPECT_EQ(r.windowWidth, c.out.windowWidth);
    EXPECT_EQ(r.windowHeight, c.out.windowHeight);
    EXPECT_EQ(r.tabMainWidth, c.out.tabMainWidth);
    EXPECT_EQ(r.tabMainHeight, c.out.tabMainHeight);
    EXPECT_EQ(r.fraSrchLeft, c.out.fraSrchLeft);
    EXPECT_EQ(r.frmFileOpLeft, c.out.frmFileOpLeft);
    EXPECT_EQ(r.frmSelPathWidth, c.out.frmSelPathWidth);
    EXPECT_EQ(r.tabPathWidth, c.out.tabPathWidth);
    EXPECT_EQ(r.lstPathWidth, c.out.lstPathWidth);
}

TEST(WindowLayout, PlacesEverythingFromTheFinalSize)
{
    // Frame, caption and menu bar take 870 twips of height unless a case says otherwise; the
    // criteria band and status bar need 255 + 3135 + 160 = 3550 twips of client height.
    const Case cases[] = {
        {"designed size",
         {10140, 6645, 5775, 255, false},
         {none, none, 8125, 2295, 7205, 8285, 6885, 6565, 5470}},
        // The file-operation column ends 160 twips from the right edge: 26945 + 1695 = 28800 - 160.
        {"maximized",
         {28800, 16000, 15400, 255, false},
         {none, none, 26785, 11650, 25865, 26945, 25545, 25225, 24130}},
        {"no status bar", {10140, 6645, 5775, 0, false}, placedFor(10140, none, none, 2550)},
        {"narrow: snaps to 10000 wide",
         {8000, 6645, 5775, 255, false},
         placedFor(10000, 10000, none, 2295)},
        {"exactly 10000 wide", {10000, 6645, 5775, 255, false}, placedFor(10000, none, none, 2295)},
        // The new height is the compact one, and the result area is sized for it.
        {"low: snaps back to the criteria band",
         {12000, 3000, 2130, 255, false},
         placedFor(12000, none, 4420, 70)},
        {"low with a thin frame: too little room for results",
         {12000, 3000, 2400, 255, false},
         placedFor(12000, none, 4150, none)},
        {"narrow and low", {5000, 2000, 1130, 255, false}, placedFor(10000, 10000, 4420, 70)},
        {"client exactly fits the criteria band",
         {12000, 4420, 3550, 255, false},
         placedFor(12000, none, none, 70)},
        {"client one twip short",
         {12000, 4419, 3549, 255, false},
         placedFor(12000, none, 4420, 70)},
        // 3135 + 255 + 800 = 4190: with no more than 800 twips to spare the result area is left
        // alone; one more and it is resized to the spare less 960 -- which cannot be below zero,
        // so up to 960 it is still left alone.
        {"800 twips to spare", {12000, 4190, 3590, 255, false}, placedFor(12000, none, none, none)},
        {"801 twips to spare", {12000, 4191, 3591, 255, false}, placedFor(12000, none, none, none)},
        {"960 twips to spare", {12000, 4350, 3750, 255, false}, placedFor(12000, none, none, 0)},
        {"results shown", {10140, 8000, 7130, 255, false}, placedFor(10140, none, none, 3650)},
    };
    for (const Case& c : cases)
        expectLayout(c);
}

TEST(WindowLayout, MinimizedSetsOnlyTheTabWidth)
{
    // Neither snapped to the minimum size nor placed: only the tab strip follows the width.
    const Case cases[] = {
        {"minimized small",
         {3000, 500, 0, 255, true},
         {none, none, 985, none, none, none, none, none, none}},
        {"minimized designed",
         {10140, 6645, 5775, 255, true},
         {none, none, 8125, none, none, none, none, none, none}},
    };
    for (const Case& c : cases)
        expectLayout(c);
}

TEST(WindowLayout, CompactHeightIsTheLowestAcceptedHeight)
{
    EXPECT_EQ(CompactWindowHeight(6645, 5775, 255), 4420);
    EXPECT_EQ(CompactWindowHeight(16000, 15400, 0), 3895);
    // Set to the compact height (the client grows with it), the window is not snapped again.
    const int compact = CompactWindowHeight(8000, 7130, 255);
    const LayoutResult r = ArrangeWindow({10140, compact, compact - 870, 255, false});
    EXPECT_EQ(r.windowHeight, std::nullopt);
}

} // namespace
} // namespace dedupix
