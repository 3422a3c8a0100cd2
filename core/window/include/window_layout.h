// SPDX-License-Identifier: MIT
#pragma once
// Where and how large the main window opens: a pure function of the screen's available area,
// the size the window would like and the place the user left it last time.
#include <QRect>
#include <QSize>

#include <optional>

namespace dedupix {

struct OpeningInput {
    QRect available;                // the screen's available area, without panels and docks
    QSize preferred;                // the size that shows every control and column whole
    QSize minimum;                  // the smallest size the window's layout allows
    std::optional<QRect> remembered; // the window's own area when it was closed last
};

// The window's own area (without the frame) to open with. A remembered area keeps its size and
// place where the screen still holds it: it is shrunk to the available area and moved inside
// it, and one wholly off the screen (a screen since removed) is centred. Without one the
// preferred size opens centred, shrunk to the available area. Never below `minimum`, even
// where that leaves the screen: the layout could not go smaller.
QRect OpeningGeometry(const OpeningInput& input);

} // namespace dedupix
