// SPDX-License-Identifier: MIT
#include "task_column.h"

#include "picture_preview.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dedupix::ui {

// Creates the four widgets of the column and stacks them from top to bottom in a layout without
// margins. It connects no signals: the widgets are public members, and their owner has to wire
// them up.
TaskColumn::TaskColumn(QWidget* parent) : QWidget(parent)
{
    taskButton = new QPushButton(QStringLiteral("&Task"), this);
    QFont bold = taskButton->font();
    bold.setBold(true);
    taskButton->setFont(bold);
    taskButton->setToolTip(QStringLiteral("Click here to open, mark, delete and rename."));
    taskButton->setAutoDefault(false);

    previewPicture = new PicturePreview(this);
    previewPicture->setToolTip(QStringLiteral("Preview for Jpeg, Gif, Bmp, Ico, Wmf, Emf"));

    fileNameBox = new QPlainTextEdit(this);
    fileNameBox->setReadOnly(true);
    fileNameBox->setBackgroundRole(QPalette::Button);
    // Two lines of a long name, and the box's frame.
    const int frame =
        2 * fileNameBox->frameWidth() + 2 * int(fileNameBox->document()->documentMargin());
    // With a line spacing of 15, a frame width of 1 and a document margin of 4, the height is 15 *
    // 2 + 2 + 8 = 40 pixels.
    fileNameBox->setFixedHeight(fileNameBox->fontMetrics().lineSpacing() * 2 + frame);
    // The width hint is ignored, so the box does not dictate how wide the column is.
    fileNameBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    previewCheck = new QCheckBox(QStringLiteral("Pre&view"), this);
    previewCheck->setChecked(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(taskButton, 0, Qt::AlignHCenter);
    column->addWidget(previewPicture, 1);
    column->addWidget(fileNameBox);
    column->addWidget(previewCheck);
}

} // namespace dedupix::ui
