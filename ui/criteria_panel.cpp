#include "criteria_panel.h"

#include "criteria_rules.h"
#include "dialogs.h"
#include "flash_control.h"
#include "twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace dedupix::ui {

namespace {

constexpr int kRowRole = Qt::UserRole + 1;

QLabel* label(QWidget* parent, const QString& text, int left, int top, int width, int height)
{
    return place(new QLabel(text, parent), left, top, width, height);
}

QComboBox* historyBox(QWidget* parent, const QString& text)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setEditText(text);
    return box;
}

QStringList entries(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

void setEntries(QComboBox* box, const QStringList& list)
{
    const QString text = box->currentText();
    box->clear();
    box->addItems(list);
    box->setEditText(text);
}

// The box's current text goes to the top of its history.
void addToHistory(QComboBox* box)
{
    const QString text = box->currentText();
    QStringList list = entries(box);
    AddToHistory(list, text);
    setEntries(box, list);
    box->setEditText(list.value(0));
}

} // namespace

CriteriaPanel::CriteriaPanel(Dialogs& dialogs, QWidget* parent)
    : QGroupBox(QStringLiteral("1. Select Paths"), parent), m_dialogs(dialogs)
{
    TabPath = place(new QTabWidget(this), 120, 240, 6615 - 240, 1215);
    TabPath->addTab(makePathPage(), QStringLiteral("Path"));
    TabPath->addTab(makeSizePage(), QStringLiteral("File Size"));
    TabPath->addTab(makeDatePage(), QStringLiteral("Date"));

    cmdAdd = place(new QPushButton(QStringLiteral("Add&>"), this), 120, 1560, 975, 375);
    QFont bold = cmdAdd->font();
    bold.setBold(true);
    cmdAdd->setFont(bold);
    cmdAdd->setToolTip(QStringLiteral("Add selected folder"));
    cmdRemove = place(new QPushButton(QStringLiteral("&<Remove"), this), 120, 2040, 975, 375);
    cmdRemove->setToolTip(QStringLiteral("Remove selected folder"));
    for (QPushButton* b : {cmdAdd, cmdRemove})
        b->setAutoDefault(false);

    lstPath = place(new QTreeWidget(this), 1200, 1560, 5295, 1455);
    lstPath->setRootIsDecorated(false);
    lstPath->setHeaderLabels({QStringLiteral("Path"), QStringLiteral("Sub-folder"),
                              QStringLiteral("Min. Size"), QStringLiteral("Max. Size"),
                              QStringLiteral("Date")});
    const int widths[] = {3000, 800, 1000, 1000, 1440};
    for (int c = 0; c < 5; ++c)
        lstPath->setColumnWidth(
            c, std::max(twipsToPixels(widths[c]),
                        lstPath->fontMetrics().horizontalAdvance(lstPath->headerItem()->text(c)) +
                            16));

    connect(cmdAdd, &QPushButton::clicked, this, &CriteriaPanel::addPath);
    connect(cmdRemove, &QPushButton::clicked, this, &CriteriaPanel::removePath);
    connect(lstPath, &QTreeWidget::itemDoubleClicked, this, [this] { removePath(); });
    for (QComboBox* box : {txtPath, txtExt})
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, &CriteriaPanel::searchRequested);
    for (QLineEdit* edit : {txtMinSz, txtMaxSz, txtDate})
        connect(edit, &QLineEdit::returnPressed, this, &CriteriaPanel::searchRequested);
}

QWidget* CriteriaPanel::makePathPage()
{
    auto* page = new QWidget;
    txtPath = place(historyBox(page, QFile::decodeName(QDir::homePath().toLocal8Bit()) + u'/'), 120,
                    120, 3615, 315);
    cmdBrowseFolder =
        place(new QPushButton(QStringLiteral("&Browse..."), page), 3840, 120, 1095, 375);
    cmdBrowseFolder->setAutoDefault(false);
    auto* typeLabel = label(page, QStringLiteral("&File type:"), 120, 480, 855, 255);
    txtExt = place(historyBox(page, QStringLiteral("*.*")), 960, 480, 2175, 315);
    typeLabel->setBuddy(txtExt);
    chkSubDir = place(new QCheckBox(QStringLiteral("S&ub-Folder"), page), 3840, 510, 1335, 255);
    chkSubDir->setChecked(true);
    connect(cmdBrowseFolder, &QPushButton::clicked, this, &CriteriaPanel::browseFolder);
    return page;
}

QWidget* CriteriaPanel::makeSizePage()
{
    auto* page = new QWidget;
    label(page, QStringLiteral("Min File Size:"), 120, 270, 975, 255);
    txtMinSz = place(new QLineEdit(page), 1320, 240, 855, 285);
    label(page, QStringLiteral("KB"), 2280, 240, 375, 255);
    label(page, QStringLiteral("Max File Size:"), 2880, 240, 975, 255);
    txtMaxSz = place(new QLineEdit(page), 4080, 240, 855, 285);
    label(page, QStringLiteral("KB"), 5040, 240, 375, 255);
    for (QLineEdit* box : {txtMinSz, txtMaxSz}) {
        box->setMaxLength(9);
        box->installEventFilter(this);
    }
    return page;
}

QWidget* CriteriaPanel::makeDatePage()
{
    auto* page = new QWidget;
    label(page, QStringLiteral("Date modified:"), 120, 240, 1215, 255);
    cmbDate = place(new QComboBox(page), 1440, 240, 2175, 315);
    cmbDate->addItems(DateKindEntries());
    txtDate = place(new QLineEdit(page), 3720, 240, 1935, 375);
    txtDate->setToolTip(QStringLiteral("Type your specified date here."));
    txtDate->setVisible(false);
    txtDate->installEventFilter(this);
    connect(cmbDate, &QComboBox::activated, this, &CriteriaPanel::chooseDateKind);
    return page;
}

bool CriteriaPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == txtMinSz || watched == txtMaxSz)) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (const auto message = CheckSizeText(box->text())) {
            // After the focus change has finished, so that the box can take the focus back.
            QTimer::singleShot(0, box, [this, box, m = *message] {
                m_dialogs.show(window(), m);
                box->setFocus();
            });
        }
    } else if (event->type() == QEvent::FocusIn && watched == txtDate) {
        QTimer::singleShot(0, txtDate, [this] { txtDate->selectAll(); });
    }
    return QGroupBox::eventFilter(watched, event);
}

void CriteriaPanel::chooseDateKind(int kind)
{
    const DateChoice choice = ChooseDateKind(kind, txtDate->text(), QDate::currentDate());
    txtDate->setVisible(choice.visible);
    txtDate->setText(choice.text);
}

void CriteriaPanel::addPath()
{
    CriteriaInput input{txtPath->currentText(), txtExt->currentText(), chkSubDir->isChecked(),
                        txtMinSz->text(),       txtMaxSz->text(),      txtDate->text()};
    const AddRowResult result = BuildPathRow(input, rows());
    if (result.message)
        m_dialogs.show(window(), *result.message);
    switch (result.attention) {
    case CriteriaAttention::FlashFileType:
        FlashCtl(txtExt);
        TabPath->setCurrentIndex(0);
        txtExt->setFocus();
        break;
    case CriteriaAttention::FocusMinSize:
        TabPath->setCurrentIndex(1);
        txtMinSz->setFocus();
        break;
    case CriteriaAttention::FocusMaxSize:
        TabPath->setCurrentIndex(1);
        txtMaxSz->setFocus();
        break;
    case CriteriaAttention::FocusDate:
        TabPath->setCurrentIndex(2);
        txtDate->setFocus();
        break;
    case CriteriaAttention::None: break;
    }
    if (!result.row)
        return;
    appendRow(*result.row);
    addToHistory(txtPath);
    addToHistory(txtExt);
}

void CriteriaPanel::removePath()
{
    const QList<QTreeWidgetItem*> selected = lstPath->selectedItems();
    if (!selected.isEmpty())
        delete selected.front();
}

void CriteriaPanel::browseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        window(), QStringLiteral("Select a folder"), txtPath->currentText());
    if (!folder.isEmpty())
        txtPath->setEditText(folder);
}

void CriteriaPanel::appendRow(const PathRow& row)
{
    auto* item = new QTreeWidgetItem(lstPath, PathRowTexts(row));
    item->setData(0, kRowRole, QVariant::fromValue(row));
}

QList<PathRow> CriteriaPanel::rows() const
{
    QList<PathRow> result;
    for (int i = 0; i < lstPath->topLevelItemCount(); ++i)
        result << lstPath->topLevelItem(i)->data(0, kRowRole).value<PathRow>();
    return result;
}

void CriteriaPanel::setRows(const QList<PathRow>& rows)
{
    clearRows();
    for (const PathRow& row : rows)
        appendRow(row);
}

void CriteriaPanel::clearRows()
{
    lstPath->clear();
}

void CriteriaPanel::resetForNewSearch()
{
    clearRows();
    txtMinSz->clear();
    txtMaxSz->clear();
    cmbDate->setCurrentIndex(AnyDate);
    chooseDateKind(AnyDate);
}

void CriteriaPanel::arrange(int frameWidth)
{
    resize(twipsToPixels(frameWidth), height());
    TabPath->resize(twipsToPixels(frameWidth - 320), TabPath->height());
    lstPath->resize(twipsToPixels(frameWidth - 120 - 975 - 320), lstPath->height());
}

QStringList CriteriaPanel::pathHistory() const
{
    return entries(txtPath);
}

QStringList CriteriaPanel::extHistory() const
{
    return entries(txtExt);
}

void CriteriaPanel::setHistories(const QStringList& paths, const QStringList& exts)
{
    setEntries(txtPath, paths);
    setEntries(txtExt, exts);
    // One entry is not enough to replace the default texts.
    if (paths.size() > 1)
        txtPath->setEditText(paths[0]);
    if (exts.size() > 1)
        txtExt->setEditText(exts[0]);
}

void CriteriaPanel::clearHistories()
{
    txtPath->clear();
    txtPath->setEditText(QString());
    txtExt->clear();
    txtExt->setEditText(QString());
}

} // namespace dedupix::ui
