#pragma once
// The main window's resize rules as a pure function: window size in, places and sizes out.
// All lengths are in twips (1/1440 inch).
#include <optional>

namespace dedupix {

// Designed sizes the rules use.
struct LayoutConstants {
    static constexpr int frmSelPathHeight = 3135;
    static constexpr int fraSrchWidth = 2775;
    static constexpr int frmFileOpWidth = 1695;
    static constexpr int cmdAddLeft = 120;
    static constexpr int cmdAddWidth = 975;
    static constexpr int minimumWidth = 10000;
    static constexpr int designWidth = 10140;
    static constexpr int designHeight = 6645;
    static constexpr int resultsHeight = 8000; // the height showing results sets
};

struct LayoutInput {
    int windowWidth = 0;  // outer width
    int windowHeight = 0; // outer height
    int clientHeight = 0; // inside frame, caption and menu bar
    int statusBarHeight = 255;
    bool minimized = false;
};

struct LayoutResult {
    // A new outer size when the window is below its minimum; the rules then apply to it.
    std::optional<int> windowWidth;
    std::optional<int> windowHeight;
    int tabMainWidth = 0;
    std::optional<int> tabMainHeight; // nothing: the result area keeps its previous height
    // Nothing of the following when minimized.
    std::optional<int> fraSrchLeft;
    std::optional<int> frmFileOpLeft;
    std::optional<int> frmSelPathWidth;
    std::optional<int> tabPathWidth;
    std::optional<int> lstPathWidth;
};

LayoutResult ArrangeWindow(const LayoutInput& input);

// The outer height that shows only the criteria (what a new search sets in the normal state).
int CompactWindowHeight(int windowHeight, int clientHeight, int statusBarHeight);

} // namespace dedupix
