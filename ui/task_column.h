#pragma once
// The column right of the result tabs: the Task button, the picture preview, the file name box
// and the preview switch.
#include <QWidget>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace dedupix::ui {

class TaskColumn : public QWidget {
    Q_OBJECT
public:
    explicit TaskColumn(QWidget* parent = nullptr);

    QPushButton* cmdTask = nullptr;
    QLabel* imgPreview = nullptr;
    QPlainTextEdit* txtFilename = nullptr;
    QCheckBox* chkPreview = nullptr;
};

} // namespace dedupix::ui
