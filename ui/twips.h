#pragma once
// The window is designed in twips (1440 an inch); Qt places widgets in pixels of the screen's
// logical DPI (15 twips a pixel at 96 DPI).
#include <QRect>

namespace dedupix::ui {

int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
QRect twipsRect(int left, int top, int width, int height);

} // namespace dedupix::ui
