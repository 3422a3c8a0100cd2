// SPDX-License-Identifier: MIT
#pragma once
// Draws attention to a control: two cycles of half a second in the attention state and half a
// second back to normal. A button shows an empty caption, any other control the desktop colour.
#include <QWidget>

namespace dedupix::ui {

void flashControl(QWidget* control);

} // namespace dedupix::ui
