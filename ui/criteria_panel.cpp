// SPDX-License-Identifier: MIT
#include "criteria_panel.h"

#include "criteria_rules.h"
#include "dialogs.h"
#include "exclusion_list.h"
#include "flash_control.h"
#include "result_presentation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dedupix::ui {

namespace {

// Builds the panel where search criteria are entered and collected into path rows. Adding a folder
// gathers the inputs of the tab pages, BuildPathRow() judges them, and its result may bring a
// message, a field to attend to and a row for the tree. The tree is the only store of the rows: an
// item carries its whole PathRow under kRowRole, and rows() reads it back from there. The
// exclusion patterns likewise live only in their list widget. The rules themselves are in free
// functions, while the code here moves values between them and the widgets.
constexpr int kRowRole = Qt::UserRole + 1;

QLabel* label(const QString& text)
{
    return new QLabel(text);
}

QComboBox* historyBox(QWidget* parent, const QString& text)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // Enter would otherwise insert the typed text by itself; this way the history changes only
    // when the code here changes it.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setEditText(text);
    // A long entry in the history scrolls in the box instead of widening the window.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(16);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
    // Clearing and refilling the box also changes what its edit line shows, so the text is kept
    // and put back afterwards.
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
    // The box then shows the entry as the history holds it; value(0) gives an empty text instead
    // of failing when the list is empty.
    box->setEditText(list.value(0));
}

} // namespace

CriteriaPanel::CriteriaPanel(Dialogs& dialogs, QWidget* parent)
    : QGroupBox(QStringLiteral("1. Select Paths"), parent), m_dialogs(dialogs)
{
    criteriaTabs = new QTabWidget(this);
    // The order of the pages matters: addPath() brings a page forward by its index, 0 for Path, 1
    // for File Size and 2 for Date.
    criteriaTabs->addTab(makePathPage(), QStringLiteral("Path"));
    criteriaTabs->addTab(makeSizePage(), QStringLiteral("File Size"));
    criteriaTabs->addTab(makeDatePage(), QStringLiteral("Date"));
    criteriaTabs->addTab(makeExcludePage(), QStringLiteral("Exclude"));
    criteriaTabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    criteriaTabs->tabBar()->setUsesScrollButtons(false);

    addButton = new QPushButton(QStringLiteral("Add&>"), this);
    QFont bold = addButton->font();
    bold.setBold(true);
    addButton->setFont(bold);
    addButton->setToolTip(QStringLiteral("Add selected folder"));
    removeButton = new QPushButton(QStringLiteral("&<Remove"), this);
    removeButton->setToolTip(QStringLiteral("Remove selected folder"));
    // In a dialog, an auto-default button would be pressed by Enter in a box, where Enter already
    // has a meaning of its own.
    for (QPushButton* b : {addButton, removeButton})
        b->setAutoDefault(false);

    pathList = new QTreeWidget(this);
    pathList->setRootIsDecorated(false);
    pathList->setHeaderLabels({QStringLiteral("Path"), QStringLiteral("Sub-folder"),
                               QStringLiteral("Min. Size"), QStringLiteral("Max. Size"),
                               QStringLiteral("Date"), QStringLiteral("Reference")});
    // Room for a folder of some length and for each caption; a longer path scrolls.
    const int character = pathList->fontMetrics().averageCharWidth();
    // Widths in average characters. At 7 pixels a character, Path gets at least 210 and Date at
    // least 70; a 0 leaves the column as wide as its caption needs.
    const int characters[] = {30, 0, 0, 0, 10, 0};
    for (int c = 0; c < 6; ++c)
        pathList->setColumnWidth(
            c, std::max(pathList->header()->sectionSizeHint(c), characters[c] * character));
    // Four rows in view, as many as a search usually has.
    const int row = pathList->fontMetrics().lineSpacing() + 4;
    // With a line spacing of 16 a row counts as 20 pixels, so four take 80, to which the header
    // and the upper and lower frame edges are added. The height is fixed, so more rows scroll.
    pathList->setFixedHeight(pathList->header()->sizeHint().height() + 4 * row +
                             2 * pathList->frameWidth());
    pathList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pathList->setMinimumWidth(10 * character);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    auto* panel = new QGridLayout(this);
    panel->addWidget(criteriaTabs, 0, 0, 1, 2);
    panel->addLayout(buttons, 1, 0);
    panel->addWidget(pathList, 1, 1);
    panel->setColumnStretch(1, 1);

    connect(addButton, &QPushButton::clicked, this, &CriteriaPanel::addPath);
    connect(removeButton, &QPushButton::clicked, this, &CriteriaPanel::removePath);
    connect(pathList, &QTreeWidget::itemDoubleClicked, this, [this] { removePath(); });
    // The boxes exist only once the page functions above have run, so these connections must come
    // after them. Enter just emits searchRequested; it does not add the typed folder as a row.
    for (QComboBox* box : {pathBox, fileTypeBox})
        connect(box->lineEdit(), &QLineEdit::returnPressed, this, &CriteriaPanel::searchRequested);
    for (QLineEdit* edit : {minSizeEdit, maxSizeEdit, dateEdit})
        connect(edit, &QLineEdit::returnPressed, this, &CriteriaPanel::searchRequested);
}

QWidget* CriteriaPanel::makePathPage()
{
    auto* page = new QWidget;
    pathBox = historyBox(page, QFile::decodeName(QDir::homePath().toLocal8Bit()) + u'/');
    browseButton = new QPushButton(QStringLiteral("&Browse..."), page);
    browseButton->setAutoDefault(false);
    auto* typeLabel = label(QStringLiteral("&File type:"));
    fileTypeBox = historyBox(page, QStringLiteral("*.*"));
    // The label's shortcut letter works only through its buddy, which gets the focus when it is
    // pressed.
    typeLabel->setBuddy(fileTypeBox);
    subFoldersCheck = new QCheckBox(QStringLiteral("S&ub-Folder"), page);
    subFoldersCheck->setChecked(true);
    referenceCheck = new QCheckBox(QStringLiteral("&Reference: never marked"), page);
    referenceCheck->setToolTip(QStringLiteral(
        "Your originals: files found through this row are listed but never marked, moved or "
        "deleted."));
    connect(browseButton, &QPushButton::clicked, this, &CriteriaPanel::browseFolder);

    auto* grid = new QGridLayout(page);
    grid->addWidget(pathBox, 0, 0, 1, 2);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(fileTypeBox, 1, 1);
    grid->addWidget(subFoldersCheck, 1, 2);
    grid->addWidget(referenceCheck, 2, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* CriteriaPanel::makeSizePage()
{
    auto* page = new QWidget;
    minSizeEdit = new QLineEdit(page);
    maxSizeEdit = new QLineEdit(page);
    auto* row = new QHBoxLayout;
    row->addWidget(label(QStringLiteral("Min File Size:")));
    row->addWidget(minSizeEdit);
    row->addWidget(label(QStringLiteral("KB")));
    row->addSpacing(row->spacing() * 3);
    row->addWidget(label(QStringLiteral("Max File Size:")));
    row->addWidget(maxSizeEdit);
    row->addWidget(label(QStringLiteral("KB")));
    row->addStretch(1);
    for (QLineEdit* box : {minSizeEdit, maxSizeEdit}) {
        // Nine digits allow up to 999999999 KB, which still fits a 32-bit int; the same size in
        // bytes, about a trillion, needs 64 bits.
        box->setMaxLength(9);
        // The filter sees the box lose the focus, which is when eventFilter() checks its text.
        box->installEventFilter(this);
        // Nine digits and a little room.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) +
                           box->fontMetrics().averageCharWidth() * 2);
    }
    auto* rows = new QVBoxLayout(page);
    rows->addLayout(row);
    rows->addStretch(1);
    return page;
}

QWidget* CriteriaPanel::makeDatePage()
{
    auto* page = new QWidget;
    dateKindBox = new QComboBox(page);
    dateKindBox->addItems(DateKindEntries());
    dateEdit = new QLineEdit(page);
    dateEdit->setToolTip(QStringLiteral("Type your specified date here."));
    dateEdit->setVisible(false);
    dateEdit->installEventFilter(this);
    // The index is cast straight to DateKind, so DateKindEntries() must list its texts in the
    // order of the enum's values. The signal comes only from a choice by the user, not from
    // setCurrentIndex().
    connect(dateKindBox, &QComboBox::activated, this,
            [this](int index) { chooseDateKind(DateKind(index)); });
    auto* row = new QHBoxLayout;
    row->addWidget(label(QStringLiteral("Date modified:")));
    row->addWidget(dateKindBox);
    row->addWidget(dateEdit);
    row->addStretch(1);
    auto* rows = new QVBoxLayout(page);
    rows->addLayout(row);
    rows->addStretch(1);
    return page;
}

QWidget* CriteriaPanel::makeExcludePage()
{
    auto* page = new QWidget;
    auto* patternLabel = label(QStringLiteral("&Pattern:"));
    exclusionEdit = new QLineEdit(page);
    exclusionEdit->setToolTip(QStringLiteral(
        "A name (node_modules, *.tmp) or, with a \"/\", a whole path (/media/*, */build/*) to "
        "leave out of the search"));
    patternLabel->setBuddy(exclusionEdit);
    addExclusionButton = new QPushButton(QStringLiteral("A&dd"), page);
    addExclusionButton->setToolTip(QStringLiteral("Add the pattern to the list"));
    // Made in the order of the screen, which Tab follows: the list before the Remove button.
    exclusionList = new QListWidget(page);
    removeExclusionButton = new QPushButton(QStringLiteral("Rem&ove"), page);
    removeExclusionButton->setToolTip(QStringLiteral("Remove the selected pattern"));
    for (QPushButton* b : {addExclusionButton, removeExclusionButton})
        b->setAutoDefault(false);
    exclusionList->setToolTip(QStringLiteral("Files and folders left out of the search"));
    // Two whole patterns in view keep the page as low as the others; more scroll. The height of
    // an entry is the style's, measured on one.
    exclusionList->addItem(QStringLiteral("X"));
    // Needs the entry added above: an empty list has no row to measure and would answer -1.
    const int entry = exclusionList->sizeHintForRow(0);
    exclusionList->clear();
    exclusionList->setFixedHeight(2 * entry + 2 * exclusionList->frameWidth());
    exclusionList->installEventFilter(this);
    connect(addExclusionButton, &QPushButton::clicked, this, &CriteriaPanel::addExclusion);
    connect(removeExclusionButton, &QPushButton::clicked, this, &CriteriaPanel::removeExclusion);
    // Enter in the box adds its pattern rather than starting the search.
    connect(exclusionEdit, &QLineEdit::returnPressed, this, &CriteriaPanel::addExclusion);

    auto* grid = new QGridLayout(page);
    grid->addWidget(patternLabel, 0, 0);
    grid->addWidget(exclusionEdit, 0, 1);
    grid->addWidget(addExclusionButton, 0, 2);
    grid->addWidget(exclusionList, 1, 0, 1, 2);
    grid->addWidget(removeExclusionButton, 1, 2, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
    return page;
}

// Sees the events of the size boxes, the date box and the exclusion list, which installed the
// panel as their filter. Only Delete in the list is used up here; the focus events are passed on,
// so the boxes still handle them as usual.
bool CriteriaPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == minSizeEdit || watched == maxSizeEdit)) {
        auto* box = static_cast<QLineEdit*>(watched);
        // The message is copied into the delayed call, as this one is gone by the time it runs.
        // With the box as its context, the call is dropped if the box is destroyed first.
        if (const auto message = CheckSizeText(box->text())) {
            // After the focus change has finished, so that the box can take the focus back.
            QTimer::singleShot(0, box, [this, box, m = *message] {
                m_dialogs.show(window(), m);
                box->setFocus();
            });
        }
    } else if (event->type() == QEvent::KeyPress && watched == exclusionList &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        removeExclusion();
        return true;
    } else if (event->type() == QEvent::FocusIn && watched == dateEdit) {
        // A click gives the focus first and places the cursor afterwards, which would undo a
        // selection made at once; the delayed call comes after both.
        QTimer::singleShot(0, dateEdit, [this] { dateEdit->selectAll(); });
    }
    return QGroupBox::eventFilter(watched, event);
}

void CriteriaPanel::chooseDateKind(DateKind kind)
{
    const DateChoice choice = ChooseDateKind(kind, dateEdit->text(), QDate::currentDate());
    dateEdit->setVisible(choice.visible);
    // addPath() reads this text whether or not the box is visible, so even a hidden box has a say
    // in the next row's date.
    dateEdit->setText(choice.text);
}

// Takes the criteria as they stand in the boxes and leaves the judgement to BuildPathRow(), which
// also gets the rows listed so far. Message, attention and row are handled one by one, so a result
// can show a message and still add a row.
void CriteriaPanel::addPath()
{
    CriteriaInput input{pathBox->currentText(),       fileTypeBox->currentText(),
                        subFoldersCheck->isChecked(), minSizeEdit->text(),
                        maxSizeEdit->text(),          dateEdit->text(),
                        referenceCheck->isChecked()};
    const AddRowResult result = BuildPathRow(input, rows());
    // Shown before any focus change, so that a message box cannot take the focus away from the
    // field chosen below.
    if (result.message)
        m_dialogs.show(window(), *result.message);
    switch (result.attention) {
    case CriteriaAttention::FlashFileType:
        flashControl(fileTypeBox);
        // The page comes forward before the focus is set, since a widget on a hidden page cannot
        // take the focus at once.
        criteriaTabs->setCurrentIndex(0);
        fileTypeBox->setFocus();
        break;
    case CriteriaAttention::FocusMinSize:
        criteriaTabs->setCurrentIndex(1);
        minSizeEdit->setFocus();
        break;
    case CriteriaAttention::FocusMaxSize:
        criteriaTabs->setCurrentIndex(1);
        maxSizeEdit->setFocus();
        break;
    case CriteriaAttention::FocusDate:
        criteriaTabs->setCurrentIndex(2);
        dateEdit->setFocus();
        break;
    case CriteriaAttention::None: break;
    }
    // Without a row the histories stay as they were too, so they gather only texts that led to
    // one.
    if (!result.row)
        return;
    appendRow(*result.row);
    addToHistory(pathBox);
    addToHistory(fileTypeBox);
}

void CriteriaPanel::removePath()
{
    const QList<QTreeWidgetItem*> selected = pathList->selectedItems();
    // Deleting the item takes it out of the tree together with the PathRow it carries. With
    // nothing selected, the button does nothing.
    if (!selected.isEmpty())
        delete selected.front();
}

void CriteriaPanel::browseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        window(), QStringLiteral("Select a folder"), pathBox->currentText());
    // An empty name means the choice was cancelled, and the box keeps its text.
    if (!folder.isEmpty())
        pathBox->setEditText(folder);
}

void CriteriaPanel::appendRow(const PathRow& row)
{
    auto* item = new QTreeWidgetItem(pathList, PathRowTexts(row));
    // The row is kept whole beside the texts on show, so rows() never has to read sizes or dates
    // back from the screen.
    item->setData(0, kRowRole, QVariant::fromValue(row));
    if (row.reference) {
        // Font and tool tip belong to a single column of an item, so they are set on each in turn.
        for (int c = 0; c < item->columnCount(); ++c) {
            QFont font = item->font(c);
            font.setItalic(true);
            item->setFont(c, font);
            item->setToolTip(c, ReferenceRowToolTip());
        }
    }
}

void CriteriaPanel::addExclusion()
{
    if (const auto problem = ExclusionPatternProblem(exclusionEdit->text())) {
        m_dialogs.show(window(), *problem);
        exclusionEdit->setFocus();
        return;
    }
    // A copy: AddExclusion() changes this list, and the widget is brought into line with it below.
    QStringList patterns = exclusionPatterns();
    const int at = AddExclusion(patterns, exclusionEdit->text());
    // Nothing was added or found, so list and box stay as they are.
    if (at < 0)
        return;
    // The widget still has its old count here. With 3 patterns listed, an answer of 3 means a new
    // one was appended to the copy, while 1 means the second was there already.
    if (at == exclusionList->count())
        exclusionList->addItem(patterns.last());
    // A pattern there already is only selected; the box is free for the next one.
    exclusionList->setCurrentRow(at);
    exclusionEdit->clear();
}

// After removing row 2 of rows 0 to 2, two are left and row 1 is selected. Removing the only row
// gives -1, which selects nothing, and a further call returns early.
void CriteriaPanel::removeExclusion()
{
    const int row = exclusionList->currentRow();
    if (row < 0)
        return;
    // takeItem() only detaches the item and hands it to the caller, who must delete it.
    delete exclusionList->takeItem(row);
    // The next pattern is selected, so that Remove can be pressed again.
    exclusionList->setCurrentRow(std::min(row, exclusionList->count() - 1));
}

QStringList CriteriaPanel::exclusionPatterns() const
{
    QStringList patterns;
    for (int i = 0; i < exclusionList->count(); ++i)
        patterns << exclusionList->item(i)->text();
    return patterns;
}

// Replaces the whole list. Each pattern passes through AddExclusion() as a typed one does, but no
// message is shown for one it does not take.
void CriteriaPanel::setExclusionPatterns(const QStringList& patterns)
{
    exclusionList->clear();
    QStringList kept;
    for (const QString& pattern : patterns)
        AddExclusion(kept, pattern);
    exclusionList->addItems(kept);
}

QList<QByteArray> CriteriaPanel::exclusions() const
{
    return ExclusionBytes(exclusionPatterns());
}

// Gives the rows in the order of the tree. An item without a stored PathRow would yield a default
// one, so items must be added through appendRow().
QList<PathRow> CriteriaPanel::rows() const
{
    QList<PathRow> result;
    for (int i = 0; i < pathList->topLevelItemCount(); ++i)
        result << pathList->topLevelItem(i)->data(0, kRowRole).value<PathRow>();
    return result;
}

// The rows go in as given: BuildPathRow() does not check them, and the histories are not touched.
void CriteriaPanel::setRows(const QList<PathRow>& rows)
{
    clearRows();
    for (const PathRow& row : rows)
        appendRow(row);
}

void CriteriaPanel::clearRows()
{
    pathList->clear();
}

// Clears the rows, sizes and date for a fresh start; the path, file type, check boxes, histories
// and exclusions stay.
void CriteriaPanel::resetForNewSearch()
{
    clearRows();
    minSizeEdit->clear();
    maxSizeEdit->clear();
    dateKindBox->setCurrentIndex(int(DateKind::Any));
    // Called directly because setCurrentIndex() does not emit activated, which otherwise brings
    // the date box into line with the kind.
    chooseDateKind(DateKind::Any);
}

QStringList CriteriaPanel::pathHistory() const
{
    return entries(pathBox);
}

QStringList CriteriaPanel::extHistory() const
{
    return entries(fileTypeBox);
}

void CriteriaPanel::setHistories(const QStringList& paths, const QStringList& exts)
{
    // setEntries() keeps the text on show, so with no entry or just one the boxes still read as
    // before; from two entries on, the first replaces the text.
    setEntries(pathBox, paths);
    setEntries(fileTypeBox, exts);
    // One entry is not enough to replace the default texts.
    if (paths.size() > 1)
        pathBox->setEditText(paths[0]);
    if (exts.size() > 1)
        fileTypeBox->setEditText(exts[0]);
}

// Unlike setEntries(), this also drops the text on show, defaults included, so addPath() passes on
// empty texts until something is entered again.
void CriteriaPanel::clearHistories()
{
    pathBox->clear();
    pathBox->setEditText(QString());
    fileTypeBox->clear();
    fileTypeBox->setEditText(QString());
}

} // namespace dedupix::ui
