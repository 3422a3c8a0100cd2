// SPDX-License-Identifier: MIT
#include "picture_preview.h"

#include <QPainter>

namespace dedupix::ui {

PicturePreview::PicturePreview(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PicturePreview::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    update();
}

void PicturePreview::clear()
{
    m_pixmap = QPixmap();
    update();
}

QRect PicturePreview::pictureRect() const
{
    if (m_pixmap.isNull())
        return {};
    const QRect room = contentsRect();
    // Small pictures grow to the room as large ones shrink to it, as the preview always did.
    const QSize size =
        m_pixmap.deviceIndependentSize().toSize().scaled(room.size(), Qt::KeepAspectRatio);
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(room.center());
    return rect;
}

QSize PicturePreview::sizeHint() const
{
    // A 4:3 picture of about twelve lines of text.
    const int height = fontMetrics().height() * 12;
    return {height * 4 / 3, height};
}

QSize PicturePreview::minimumSizeHint() const
{
    const int side = fontMetrics().height() * 3;
    return {side, side};
}

void PicturePreview::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), m_pixmap);
}

} // namespace dedupix::ui
