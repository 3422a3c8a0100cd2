// SPDX-License-Identifier: MIT
#include "picture_preview.h"

#include <QPainter>

namespace dedupix::ui {

// Draws both pictures at height 360 with a gap of 12 between them and a caption strip of 72 below.
// A missing picture leaves a white square of 360 in its place, so its caption still has room. With
// a left picture of 1920 x 1080 and no right one, the widths are 640 and 360 and the result
// measures 1012 x 432.
QImage SideBySide(const QImage& left, const QString& leftCaption, const QImage& right,
                  const QString& rightCaption)
{
    constexpr int kHeight = 360; // enough to see an edit; the preview scales it again
    constexpr int kGap = 12;
    constexpr int kCaption = 72; // readable when the preview shrinks the whole to its column
    const auto scaled = [](const QImage& image) {
        return image.isNull() ? QImage() : image.scaledToHeight(kHeight, Qt::SmoothTransformation);
    };
    const QImage a = scaled(left);
    const QImage b = scaled(right);
    const int widthA = a.isNull() ? kHeight : a.width();
    const int widthB = b.isNull() ? kHeight : b.width();
    QImage out(widthA + kGap + widthB, kHeight + kCaption, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, a);
    painter.drawImage(widthA + kGap, 0, b);
    QFont font = painter.font();
    // This gives 72 / 2 - 6 = 30 pixels, which leaves room for about two lines in the strip.
    font.setPixelSize(kCaption / 2 - 6);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, kHeight, widthA, kCaption), Qt::AlignCenter | Qt::TextWordWrap,
                     leftCaption);
    painter.drawText(QRect(widthA + kGap, kHeight, widthB, kCaption),
                     Qt::AlignCenter | Qt::TextWordWrap, rightCaption);
    return out;
}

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

// Computed afresh at each call from the present size, so a resize needs no stored state to be
// updated. A picture of 100 x 50 in a room of 300 x 300 becomes 300 x 150, with equal space above
// and below.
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
    // With a line height of 16 this gives 256 x 192.
    return {height * 4 / 3, height};
}

// Much smaller than the size hint, so a layout short of space can shrink the preview instead of
// forcing the window to grow.
QSize PicturePreview::minimumSizeHint() const
{
    const int side = fontMetrics().height() * 3;
    return {side, side};
}

void PicturePreview::paintEvent(QPaintEvent* event)
{
    // The frame comes first; without a picture it is all that is drawn.
    QFrame::paintEvent(event);
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), m_pixmap);
}

} // namespace dedupix::ui
