// SPDX-License-Identifier: MIT
#pragma once
// The window's client area inside a scroll area: on a screen too small for it (a laptop at
// 200 %), the window still fits and every control keeps its whole size, reached by scrolling,
// instead of the window reaching past the screen's edge.
#include <QScrollArea>

namespace dedupix::ui {

class ClientScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit ClientScrollArea(QWidget* client, QWidget* parent = nullptr);

    // The client's own wish, not the cap a scroll area puts on it, so that the window still
    // opens at the size that shows everything where the screen holds it.
    QSize sizeHint() const override;
};

} // namespace dedupix::ui
