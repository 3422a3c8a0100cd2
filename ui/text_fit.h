// SPDX-License-Identifier: MIT
#pragma once
// The window places its widgets at designed sizes, which fit the font they were designed for. A
// label or check box whose text is wider with the font in use grows into the free room to its
// right, up to the next widget beside it.
class QWidget;

namespace dedupix::ui {

// Widens every placed (not laid-out) label, check box and option button under `root` whose
// text does not fit, as far as the room to its right allows.
void widenTextsToFit(QWidget* root);

} // namespace dedupix::ui
