// SPDX-License-Identifier: MIT
#pragma once
// The window is designed in twips (1440 an inch); Qt places widgets in pixels of the screen's
// logical DPI (15 twips a pixel at 96 DPI).
#include <QRect>

namespace dedupix::ui {

int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
QRect twipsRect(int left, int top, int width, int height);

// Puts a widget at its designed place and size (twips) and returns it.
template <typename W> W* place(W* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsRect(left, top, width, height));
    return widget;
}

} // namespace dedupix::ui
