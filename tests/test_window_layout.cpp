// SPDX-License-Identifier: MIT
// Where the main window opens: a table of screens, remembered places and the area chosen.
#include "window_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload must sit in the namespace
// QRect belongs to. The macro opens that namespace when Qt is built with one and is empty
// otherwise. A failed comparison then prints, for example, "40,60 1000x700".
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
QT_END_NAMESPACE

namespace dedupix {
namespace {

struct Case {
    const char* what;
    QRect available;
    // No value means nothing was remembered. That differs from a remembered but invalid area such
    // as QRect(10, 10, 0, 0), though both must lead to the preferred size.
    std::optional<QRect> remembered;
    QRect expected;
};

// The window would like 900 x 600 and cannot go below 600 x 400.
constexpr QSize kPreferred(900, 600);
// The minimum wins over the screen: on 683 x 384 the height is still 400, so the window reaches 16
// pixels past the bottom.
constexpr QSize kMinimum(600, 400);

TEST(OpeningGeometry, PicksTheRememberedOrPreferredAreaInsideTheScreen)
{
    // A laptop screen with a 32-pixel panel at the top.
    const QRect laptop(0, 32, 1366, 736);
    // Positions count from the top left of the available area, which need not be 0,0. Centring 900
    // x 600 gives x = (1366 - 900) / 2 = 233 and y = 32 + (736 - 600) / 2 = 100. Moving 800 x 500
    // in gives x = 1366 - 800 = 566 and y = 32 + 736 - 500 = 268.
    const Case cases[] = {
        {"first start: preferred size, centred", laptop, std::nullopt, QRect(233, 100, 900, 600)},
        {"remembered area kept as it was", laptop, QRect(40, 60, 1000, 700),
         QRect(40, 60, 1000, 700)},
        {"remembered smaller than preferred is the user's choice", laptop, QRect(10, 50, 620, 410),
         QRect(10, 50, 620, 410)},
        {"remembered below the minimum grows to it", laptop, QRect(10, 50, 300, 200),
         QRect(10, 50, 600, 400)},
        {"reaching past the right and bottom edges: moved in", laptop, QRect(900, 500, 800, 500),
         QRect(566, 268, 800, 500)},
        {"above the panel: moved below it", laptop, QRect(100, 0, 800, 500),
         QRect(100, 32, 800, 500)},
        {"larger than the screen: shrunk to it", laptop, QRect(-50, 0, 2000, 1200),
         QRect(0, 32, 1366, 736)},
        {"on a screen since removed: centred", laptop, QRect(2000, 100, 800, 500),
         QRect(283, 150, 800, 500)},
        {"invalid remembered area: as on first start", laptop, QRect(10, 10, 0, 0),
         QRect(233, 100, 900, 600)},
        {"second screen to the left", QRect(-1920, 0, 1920, 1080), QRect(-1800, 100, 900, 700),
         QRect(-1800, 100, 900, 700)},
        // The 200 % laptop: 1366 x 768 pixels are 683 x 384 of the window's.
        {"screen below the minimum: minimum at the top left corner", QRect(0, 0, 683, 384),
         std::nullopt, QRect(0, 0, 683, 400)},
        {"screen narrower than preferred: preferred shrunk", QRect(0, 0, 800, 1000), std::nullopt,
         QRect(0, 200, 800, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OpeningGeometry({c.available, kPreferred, kMinimum, c.remembered}), c.expected);
    }
}

TEST(OpeningGeometry, AnyPreferredSizeOpensWithinTheScreenWhenTheMinimumFits)
{
    const QRect available(0, 0, 1366, 768);
    // The sizes are below the minimum, exactly the screen, too wide but too flat, too tall but too
    // narrow, and too large both ways. Width and height must thus be limited independently.
    for (const QSize preferred : {QSize(100, 100), QSize(1366, 768), QSize(5000, 300),
                                  QSize(300, 5000), QSize(4000, 4000)}) {
        const QRect opened = OpeningGeometry({available, preferred, kMinimum, std::nullopt});
        EXPECT_TRUE(available.contains(opened)) << preferred.width() << "x" << preferred.height();
        EXPECT_GE(opened.width(), kMinimum.width());
        EXPECT_GE(opened.height(), kMinimum.height());
    }
}

} // namespace
} // namespace dedupix
