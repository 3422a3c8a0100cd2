#include "window_layout.h"

namespace dedupix {
namespace {

using L = LayoutConstants;

// Room kept right of the tab strip and right of the two right-hand frames.
constexpr int kTabMargin = 320;
constexpr int kFrameMargin = 160;
// The result area needs this much height beside the criteria band before it is resized, and
// then gets it less a further margin.
constexpr int kResultsSpare = 800;
constexpr int kResultsMargin = 960;
constexpr int kSelPathMargin = 480;

int tabMainWidth(int width)
{
    return width - L::frmFileOpWidth - kTabMargin;
}

// The criteria band and the status bar must fit the client area.
bool clientTooLow(const LayoutInput& in)
{
    return in.statusBarHeight + L::frmSelPathHeight + kFrameMargin > in.clientHeight;
}

void placeFrames(int width, LayoutResult& out)
{
    out.fraSrchLeft = width - L::fraSrchWidth - kFrameMargin;
    out.frmFileOpLeft = width - L::frmFileOpWidth - kFrameMargin;
    const int selPathWidth = width - L::fraSrchWidth - kSelPathMargin;
    out.frmSelPathWidth = selPathWidth;
    out.tabPathWidth = selPathWidth - kTabMargin;
    out.lstPathWidth = selPathWidth - L::cmdAddLeft - L::cmdAddWidth - kTabMargin;
}

} // namespace

int CompactWindowHeight(int windowHeight, int clientHeight, int statusBarHeight)
{
    const int chrome = windowHeight - clientHeight;
    return statusBarHeight + chrome + L::frmSelPathHeight + kFrameMargin;
}

// Resizing the window from within the rules runs them again on the new size, so the outcome is
// the rules applied once to the final size: that size is settled first.
LayoutResult ArrangeWindow(const LayoutInput& in)
{
    LayoutResult out;
    if (in.minimized) {
        out.tabMainWidth = tabMainWidth(in.windowWidth);
        return out;
    }
    int height = in.windowHeight;
    if (clientTooLow(in)) {
        height = CompactWindowHeight(in.windowHeight, in.clientHeight, in.statusBarHeight);
        out.windowHeight = height;
    }
    int width = in.windowWidth;
    if (width < L::minimumWidth) {
        width = L::minimumWidth;
        out.windowWidth = width;
    }
    out.tabMainWidth = tabMainWidth(width);
    const int besideCriteria = height - L::frmSelPathHeight - in.statusBarHeight;
    // A negative height cannot be set: the result area then keeps its previous height.
    if (besideCriteria - kResultsSpare > 0 && besideCriteria - kResultsMargin >= 0)
        out.tabMainHeight = besideCriteria - kResultsMargin;
    placeFrames(width, out);
    return out;
}

} // namespace dedupix
