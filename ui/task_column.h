// SPDX-License-Identifier: MIT
#pragma once
// The column right of the result tabs: the Task button, the picture preview, the file name box
// and the preview switch. The preview takes whatever height the column has to spare.
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace dedupix::ui {

class PicturePreview;

class TaskColumn : public QWidget {
    Q_OBJECT
public:
    explicit TaskColumn(QWidget* parent = nullptr);

    QPushButton* taskButton = nullptr;
    PicturePreview* previewPicture = nullptr;
    QPlainTextEdit* fileNameBox = nullptr;
    QCheckBox* previewCheck = nullptr;
};

} // namespace dedupix::ui
