// SPDX-License-Identifier: MIT
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace dedupix::ui {

namespace {
// Converts between twips and pixels at the primary screen's logical DPI, or at 96 DPI without a
// screen, rounding to the nearest whole: at 96 DPI, 375 twips are 25 pixels.
double dotsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}
} // namespace

int twipsToPixels(int twips)
{
    return int(std::lround(twips * dotsPerInch() / 1440.0));
}

int pixelsToTwips(int pixels)
{
    return int(std::lround(pixels * 1440.0 / dotsPerInch()));
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                 twipsToPixels(height));
}

} // namespace dedupix::ui
