#include "smart_marking_dialog.h"

#include "criteria_rules.h"
#include "dialogs.h"
#include "flash_control.h"
#include "settings_store.h"
#include "text_fit.h"
#include "twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace dedupix::ui {

namespace {

QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, int height,
              bool bold = false)
{
    auto* l = place(new QLabel(text, parent), left, top, width, height);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QComboBox* choices(QWidget* parent, const QStringList& entries, int left, int top, int width,
                   int height)
{
    auto* box = place(new QComboBox(parent), left, top, width, height);
    box->addItems(entries);
    return box;
}

QPushButton* button(QWidget* parent, const QString& text, int left, int top, int width, int height)
{
    auto* b = place(new QPushButton(text, parent), left, top, width, height);
    b->setAutoDefault(false);
    return b;
}

const QString kUnspecified = QStringLiteral("(Unspecified)");

} // namespace

SmartMarkingDialog::SmartMarkingDialog(ResultList& list, int listIndex, SettingsStore& settings,
                                       Dialogs& dialogs, QWidget* parent,
                                       const QList<QByteArray>& folders)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_list(list), m_listIndex(listIndex), m_settings(settings), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Smart Marking"));
    setModal(true);
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);
    setFixedSize(twipsToPixels(7005), twipsToPixels(6405 - 400));

    auto* title = label(this, QStringLiteral("Marking Criteria"), 240, 120, 2655, 375);
    QFont titleFont(QStringLiteral("Serif"));
    titleFont.setPointSize(12);
    title->setFont(titleFont);
    label(this, QStringLiteral("Mark those files fulfilling the following requirement:"), 2520, 240,
          4300, 255);

    TabOptions = place(new QTabWidget(this), 120, 480, 6615, 4575);
    TabOptions->addTab(makeBasicPage(), QStringLiteral("&Basic"));
    TabOptions->addTab(makeMorePage(), QStringLiteral("&More"));

    auto* todo = label(this,
                       QStringLiteral("To Do: Choose Delete/Move from [Result file] menu/[Task] "
                                      "button after marking files to clean up files."),
                       240, 5160, 6135, 375);
    todo->setWordWrap(true);
    cmdClearMarks = button(this, QStringLiteral("&Clear Marks"), 2760, 5580, 1215, 375);
    cmdMark = button(this, QStringLiteral("Mark"), 4200, 5580, 1215, 375);
    QFont bold = cmdMark->font();
    bold.setBold(true);
    cmdMark->setFont(bold);
    cmdMark->setToolTip(QStringLiteral("Mark those files fulfilling the above criteria."));
    CancelButton = button(this, QStringLiteral("Close"), 5520, 5580, 1215, 375);

    connect(cmdClearMarks, &QPushButton::clicked, this, &SmartMarkingDialog::clearMarks);
    connect(cmdMark, &QPushButton::clicked, this, &SmartMarkingDialog::mark);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject); // Esc does the same
    connect(cmdGetSelections, &QPushButton::clicked, this, &SmartMarkingDialog::getSelections);
    connect(cmdSelAll, &QPushButton::clicked, this, [this] { selectAllFolders(true); });
    connect(cmdClrAll, &QPushButton::clicked, this, [this] { selectAllFolders(false); });

    initSmartMarking(folders);
    widenTextsToFit(this);
}

QWidget* SmartMarkingDialog::makeBasicPage()
{
    auto* page = new QWidget;
    label(page, QStringLiteral("By Date:"), 120, 120, 1155, 255, true);
    lstDate =
        choices(page, {kUnspecified, QStringLiteral("Newer File"), QStringLiteral("Older File")},
                1320, 120, 1815, 315);
    label(page, QStringLiteral("By Size:"), 120, 600, 1155, 255, true);
    lstSize = choices(
        page, {kUnspecified, QStringLiteral("Largest File"), QStringLiteral("Smallest File")}, 1320,
        600, 1815, 315);
    label(page, QStringLiteral("By Version:"), 120, 1080, 1155, 255, true);
    lstVer = choices(
        page, {kUnspecified, QStringLiteral("Newer Version"), QStringLiteral("Older Version")},
        1320, 1080, 1815, 315);
    return page;
}

QWidget* SmartMarkingDialog::makeMorePage()
{
    auto* page = new QWidget;
    label(page, QStringLiteral("By Pattern:"), 120, 120, 1215, 255, true);
    // Right of its bold label, which is wider than designed with this font.
    cmbPattern = place(new QComboBox(page), 1380, 120, 4875, 315);
    cmbPattern->setEditable(true);
    cmbPattern->setInsertPolicy(QComboBox::NoInsert);
    cmbPattern->setToolTip(QStringLiteral("e.g.: *.jpg; a*.gif"));
    label(page, QStringLiteral("By Folder:"), 120, 520, 975, 255, true);
    label(page,
          QStringLiteral("For multiple selection, hold Ctrl / Shift and click desired items."),
          1200, 520, 5100, 255);
    lstFolder = place(new QTreeWidget(page), 120, 800, 6135, 1815);
    lstFolder->setHeaderLabels({QStringLiteral("Folders")});
    lstFolder->setRootIsDecorated(false);
    lstFolder->setSelectionMode(QAbstractItemView::ExtendedSelection);
    chkSubFolder = place(new QCheckBox(QStringLiteral("Sub-folder"), page), 120, 2640, 1215, 255);
    chkSubFolder->setChecked(true);
    cmdGetSelections = button(page, QStringLiteral("Get selections"), 2400, 2640, 1335, 375);
    cmdGetSelections->setToolTip(QStringLiteral("Get selected folders from result list."));
    cmdSelAll = button(page, QStringLiteral("Select All"), 3960, 2640, 1095, 375);
    cmdClrAll = button(page, QStringLiteral("Clear All"), 5160, 2640, 1095, 375);
    auto* line = place(new QFrame(page), 120, 3105, 6120, 30);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    chkLeaveAtLeast1 =
        place(new QCheckBox(QStringLiteral("Kepp at least one:"), page), 480, 3240, 2295, 255);
    chkLeaveAtLeast1->setChecked(true);
    label(page, QStringLiteral("Date:"), 840, 3560, 735, 255);
    lstLeaveDate = choices(
        page,
        {kUnspecified, QStringLiteral("Keep Newest Files"), QStringLiteral("Keep Oldest Files")},
        1560, 3520, 1935, 315);
    label(page, QStringLiteral("Version:"), 3720, 3560, 735, 255);
    lstLeaveVer = choices(page,
                          {kUnspecified, QStringLiteral("Keep Newest Version"),
                           QStringLiteral("Keep Oldest Version")},
                          4440, 3520, 1815, 315);
    return page;
}

void SmartMarkingDialog::initSmartMarking(const QList<QByteArray>& folders)
{
    for (QComboBox* box : {lstSize, lstVer, lstDate, lstLeaveVer})
        box->setCurrentIndex(0);
    lstLeaveDate->setCurrentIndex(1);
    lstSize->setEnabled(m_listIndex == PortionsList);
    const bool versions = m_list.hasVersionFlag();
    lstVer->setEnabled(versions);
    lstLeaveVer->setEnabled(versions);

    QList<QTreeWidgetItem*> items;
    items.reserve(folders.size());
    for (const QByteArray& folder : folders) {
        auto* item = new QTreeWidgetItem(QStringList{QFile::decodeName(folder)});
        item->setToolTip(0, item->text(0));
        item->setData(0, Qt::UserRole, folder);
        items.append(item);
    }
    lstFolder->addTopLevelItems(items); // at once: one change of the view, not one per folder

    cmbPattern->addItems(m_settings.readHistory(kPatternHistory));
    cmbPattern->setEditText(QString());
    TabOptions->setCurrentIndex(0);
}

SmartMarkingSettings SmartMarkingDialog::settings() const
{
    SmartMarkingSettings s;
    s.byDate = lstDate->currentIndex();
    s.bySize = lstSize->isEnabled() ? lstSize->currentIndex() : 0;
    s.byVersion = lstVer->isEnabled() ? lstVer->currentIndex() : 0;
    s.patterns = cmbPattern->currentText();
    for (int i = 0; i < lstFolder->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstFolder->topLevelItem(i);
        if (item->isSelected())
            s.selectedFolders << item->data(0, Qt::UserRole).toByteArray();
    }
    s.subFolders = chkSubFolder->isChecked();
    s.keepAtLeastOne = chkLeaveAtLeast1->isChecked();
    s.keepDate = lstLeaveDate->currentIndex();
    s.keepVersion = lstLeaveVer->isEnabled() ? lstLeaveVer->currentIndex() : 0;
    return s;
}

void SmartMarkingDialog::getSelections()
{
    for (const ResultRow& row : m_list.rows) {
        if (!row.selected)
            continue;
        for (int i = 0; i < lstFolder->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = lstFolder->topLevelItem(i);
            if (item->data(0, Qt::UserRole).toByteArray() == row.folder())
                item->setSelected(true);
        }
    }
    lstFolder->setFocus();
}

void SmartMarkingDialog::selectAllFolders(bool selected)
{
    for (int i = 0; i < lstFolder->topLevelItemCount(); ++i)
        lstFolder->topLevelItem(i)->setSelected(selected);
    lstFolder->setFocus();
}

void SmartMarkingDialog::clearMarks()
{
    for (ResultRow& row : m_list.rows)
        row.marked = false;
    Q_EMIT marksChanged();
}

void SmartMarkingDialog::mark()
{
    const SmartMarkingSettings s = settings();
    if (const auto problem = CheckSmartMarking(s)) {
        m_dialogs.show(this, *problem);
        TabOptions->setCurrentIndex(1);
        FlashCtl(lstLeaveDate);
        return;
    }
    QStringList history;
    for (int i = 0; i < cmbPattern->count(); ++i)
        history << cmbPattern->itemText(i);
    AddToHistory(history, cmbPattern->currentText());
    m_settings.writeHistory(kPatternHistory, history);
    m_settings.sync();
    accept();
}

} // namespace dedupix::ui
