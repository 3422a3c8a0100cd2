// SPDX-License-Identifier: MIT
#include "client_scroll_area.h"

namespace dedupix::ui {

ClientScrollArea::ClientScrollArea(QWidget* client, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // Not a stop of its own in the Tab order; Tab still scrolls the control it reaches into view.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setWidget(client);
}

QSize ClientScrollArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame, frame);
}

} // namespace dedupix::ui
