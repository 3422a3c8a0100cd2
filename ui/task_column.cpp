#include "task_column.h"

#include "twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace dedupix::ui {

TaskColumn::TaskColumn(QWidget* parent) : QWidget(parent)
{
    cmdTask = new QPushButton(QStringLiteral("&Task"), this);
    cmdTask->setGeometry(twipsRect(240, 0, 1215, 375));
    QFont bold = cmdTask->font();
    bold.setBold(true);
    cmdTask->setFont(bold);
    cmdTask->setToolTip(QStringLiteral("Click here to open, mark, delete and rename."));
    cmdTask->setAutoDefault(false);

    imgPreview = new QLabel(this);
    imgPreview->setGeometry(twipsRect(120, 480, 1455, 1695));
    imgPreview->setFrameShape(QFrame::Box);
    imgPreview->setScaledContents(true);
    imgPreview->setToolTip(QStringLiteral("Preview for Jpeg, Gif, Bmp, Ico, Wmf, Emf"));

    txtFilename = new QPlainTextEdit(this);
    txtFilename->setGeometry(twipsRect(120, 2180, 1455, 495));
    txtFilename->setReadOnly(true);
    txtFilename->setBackgroundRole(QPalette::Button);

    chkPreview = new QCheckBox(QStringLiteral("Pre&view"), this);
    chkPreview->setGeometry(twipsRect(240, 2640, 1335, 255));
    chkPreview->setChecked(true);
}

} // namespace dedupix::ui
