// SPDX-License-Identifier: MIT
#include "window_layout.h"

#include <algorithm>

namespace dedupix {
namespace {

QSize boundedSize(QSize wanted, const OpeningInput& in)
{
    wanted = wanted.boundedTo(in.available.size());
    return wanted.expandedTo(in.minimum);
}

QRect centred(const QSize& size, const QRect& area)
{
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(area.center());
    // An area too small for the window: its top left corner stays on the screen, with the
    // caption and the menus.
    rect.moveTopLeft(QPoint(std::max(rect.left(), area.left()), std::max(rect.top(), area.top())));
    return rect;
}

// Moves `rect` the least distance that puts it inside `area`, its top left corner first.
QRect movedInside(QRect rect, const QRect& area)
{
    if (rect.right() > area.right())
        rect.moveRight(area.right());
    if (rect.bottom() > area.bottom())
        rect.moveBottom(area.bottom());
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    return rect;
}

} // namespace

QRect OpeningGeometry(const OpeningInput& in)
{
    const bool usable = in.remembered && in.remembered->isValid();
    if (!usable || !in.remembered->intersects(in.available))
        return centred(boundedSize(usable ? in.remembered->size() : in.preferred, in),
                       in.available);
    const QRect rect(in.remembered->topLeft(), boundedSize(in.remembered->size(), in));
    return movedInside(rect, in.available);
}

} // namespace dedupix
