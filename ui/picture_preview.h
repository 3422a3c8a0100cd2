// SPDX-License-Identifier: MIT
#pragma once
// The task column's picture: as large as the column lets it be, in the picture's own
// proportions, centred. The picture is kept whole; only the drawing is scaled.
#include <QFrame>
#include <QImage>
#include <QPixmap>

namespace dedupix::ui {

// Two pictures side by side, each scaled to a common height, with its caption below it (its
// resolution, size and date): two similar pictures to tell apart.
QImage SideBySide(const QImage& left, const QString& leftCaption, const QImage& right,
                  const QString& rightCaption);

class PicturePreview : public QFrame {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget* parent = nullptr);

    const QPixmap& pixmap() const { return m_pixmap; }
    void setPixmap(const QPixmap& pixmap);
    void clear();
    // Where the picture is drawn, inside the frame; empty without a picture.
    QRect pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
};

} // namespace dedupix::ui
