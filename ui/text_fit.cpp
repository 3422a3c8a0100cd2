// SPDX-License-Identifier: MIT
#include "text_fit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace dedupix::ui {
namespace {

// The width the widget's text needs, or 0 when it has none to fit.
int neededWidth(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
            return 0;
        if (!(label->alignment() & Qt::AlignLeft) &&
            (label->alignment() & Qt::AlignHorizontal_Mask))
            return 0; // a centred or right-aligned label would have to grow leftwards too
        return label->sizeHint().width();
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return w->sizeHint().width();
    return 0;
}

// How far right `w` may reach: the left edge of the nearest sibling beside it. The holder's own
// width is not known yet while a tab page waits to be shown.
int roomToTheRight(const QWidget* w)
{
    const QWidget* holder = w->parentWidget();
    int limit = std::numeric_limits<int>::max();
    const QRect place = w->geometry();
    for (const QObject* child : holder->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (!sibling || sibling == w || sibling->isWindow())
            continue;
        const QRect other = sibling->geometry();
        const bool beside = other.top() <= place.bottom() && other.bottom() >= place.top();
        if (beside && other.left() >= place.left() + 1 && other.left() < limit)
            limit = other.left() - 2;
    }
    return limit - place.left();
}

} // namespace

void widenTextsToFit(QWidget* root)
{
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QWidget* holder = w->parentWidget();
        if (!holder || (holder->layout() && holder->layout()->indexOf(w) >= 0))
            continue;
        const int needed = neededWidth(w);
        if (needed <= w->width())
            continue;
        const int width = std::max(w->width(), std::min(needed, roomToTheRight(w)));
        w->resize(width, w->height());
    }
}

} // namespace dedupix::ui
