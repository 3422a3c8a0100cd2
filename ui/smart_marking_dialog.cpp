// SPDX-License-Identifier: MIT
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
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>

namespace dedupix::ui {

namespace {

// Builds a fixed-size dialog with two tab pages that collects marking rules and hands them over as
// a SmartMarkingSettings; it marks no files itself. The constructor fills the tabs first, then
// connects the buttons and sets the start values, because those steps use widgets the page
// builders create. Choices travel as combo box indexes, with 0 for no rule. mark() checks the
// settings, stores the pattern history and accepts. settings() reads the widgets directly, so it
// still answers after the dialog has closed.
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

// The order of `entries` matters: settings() passes on the index of the current entry, not its
// text.
QComboBox* choices(QWidget* parent, const QStringList& entries, int left, int top, int width,
                   int height)
{
    auto* box = place(new QComboBox(parent), left, top, width, height);
    box->addItems(entries);
    return box;
}

// Push buttons in a QDialog are auto-default unless told otherwise; with that off, Enter in the
// pattern box does not click one of them.
QPushButton* button(QWidget* parent, const QString& text, int left, int top, int width, int height)
{
    auto* b = place(new QPushButton(text, parent), left, top, width, height);
    b->setAutoDefault(false);
    return b;
}

// The first entry of each box made by choices(), so index 0 means that no rule is set there.
const QString kUnspecified = QStringLiteral("(Unspecified)");

} // namespace

// Takes the version flag and the selected rows' folders out of `list` and keeps no reference to
// it. `settings` and `dialogs` are kept by reference and must outlive the dialog.
SmartMarkingDialog::SmartMarkingDialog(const ResultList& list, ListKind listIndex,
                                       SettingsStore& settings, Dialogs& dialogs, QWidget* parent,
                                       const QList<QByteArray>& folders, RowRuns selected)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_hasVersions(list.hasVersionFlag()), m_listIndex(listIndex), m_settings(settings),
      m_dialogs(dialogs)
{
    // A run includes its last row, and rows past the end of the list are skipped: with 4 rows, the
    // run [2, 4] adds the folders of rows 2 and 3. The set drops repeated folders.
    for (const auto& [first, last] : selected)
        for (std::size_t row = first; row <= last && row < list.rows.size(); ++row)
            m_selectedFolders.insert(list.rows[row].folder().toByteArray());
    setWindowTitle(QStringLiteral("Smart Marking"));
    setModal(true);
    // Set before any child exists, so that labels and buttons which copy their own font to make it
    // bold start from this size.
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);
    // Taller by a row than it was designed, for the keep rule of similar pictures.
    constexpr int kPictureRow = 420;
    // The height is 6425 twips: at 96 DPI the dialog measures 467 by 428 pixels.
    setFixedSize(twipsToPixels(7005), twipsToPixels(6405 - 400 + kPictureRow));

    auto* title = label(this, QStringLiteral("Marking Criteria"), 240, 120, 2655, 375);
    QFont titleFont(QStringLiteral("Serif"));
    titleFont.setPointSize(12);
    title->setFont(titleFont);
    label(this, QStringLiteral("Mark those files fulfilling the following requirement:"), 2520, 240,
          4300, 255);

    // The tabs end at 480 + 4995 = 5475 twips. The hint below starts at 5580 and the buttons at
    // 6000, so whatever stands under the tabs has to carry kPictureRow too.
    optionTabs = place(new QTabWidget(this), 120, 480, 6615, 4575 + kPictureRow);
    // Basic becomes tab 0 and More tab 1; initSmartMarking() and mark() switch pages by these
    // numbers.
    optionTabs->addTab(makeBasicPage(), QStringLiteral("&Basic"));
    optionTabs->addTab(makeMorePage(), QStringLiteral("&More"));

    auto* todo = label(this,
                       QStringLiteral("To Do: Choose Delete/Move from [Result file] menu/[Task] "
                                      "button after marking files to clean up files."),
                       240, 5160 + kPictureRow, 6135, 375);
    todo->setWordWrap(true);
    clearMarksButton =
        button(this, QStringLiteral("&Clear Marks"), 2760, 5580 + kPictureRow, 1215, 375);
    markButton = button(this, QStringLiteral("Mark"), 4200, 5580 + kPictureRow, 1215, 375);
    QFont bold = markButton->font();
    bold.setBold(true);
    markButton->setFont(bold);
    markButton->setToolTip(QStringLiteral("Mark those files fulfilling the above criteria."));
    closeButton = button(this, QStringLiteral("Close"), 5520, 5580 + kPictureRow, 1215, 375);

    connect(clearMarksButton, &QPushButton::clicked, this, &SmartMarkingDialog::clearMarks);
    connect(markButton, &QPushButton::clicked, this, &SmartMarkingDialog::mark);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject); // Esc does the same
    connect(getSelectionsButton, &QPushButton::clicked, this, &SmartMarkingDialog::getSelections);
    connect(selectAllButton, &QPushButton::clicked, this, [this] { selectAllFolders(true); });
    connect(clearAllButton, &QPushButton::clicked, this, [this] { selectAllFolders(false); });

    // Needs the boxes and the folder list of both pages, so it cannot run before the tabs are
    // filled.
    initSmartMarking(folders);
    // Comes last, once the widgets have their designed places: a text may grow only as far as its
    // neighbour's position allows.
    widenTextsToFit(this);
}

// The page is made without a parent; addTab() in the constructor takes ownership of it. In each
// box index 1 is the newer or largest file and index 2 the older or smallest.
QWidget* SmartMarkingDialog::makeBasicPage()
{
    auto* page = new QWidget;
    label(page, QStringLiteral("By Date:"), 120, 120, 1155, 255, true);
    dateChoice =
        choices(page, {kUnspecified, QStringLiteral("Newer File"), QStringLiteral("Older File")},
                1320, 120, 1815, 315);
    label(page, QStringLiteral("By Size:"), 120, 600, 1155, 255, true);
    sizeChoice = choices(
        page, {kUnspecified, QStringLiteral("Largest File"), QStringLiteral("Smallest File")}, 1320,
        600, 1815, 315);
    label(page, QStringLiteral("By Version:"), 120, 1080, 1155, 255, true);
    versionChoice = choices(
        page, {kUnspecified, QStringLiteral("Newer Version"), QStringLiteral("Older Version")},
        1320, 1080, 1815, 315);
    return page;
}

// Also creates the three folder buttons that the constructor connects, so it must run before those
// connections. As with the other page, the tab widget becomes the owner.
QWidget* SmartMarkingDialog::makeMorePage()
{
    auto* page = new QWidget;
    label(page, QStringLiteral("By Pattern:"), 120, 120, 1215, 255, true);
    // Right of its bold label, which is wider than designed with this font.
    patternBox = place(new QComboBox(page), 1380, 120, 4875, 315);
    patternBox->setEditable(true);
    // Enter does not add the typed text to the list. The entries stay as loaded from the history
    // until mark() merges the new pattern in.
    patternBox->setInsertPolicy(QComboBox::NoInsert);
    patternBox->setToolTip(QStringLiteral("e.g.: *.jpg; a*.gif"));
    label(page, QStringLiteral("By Folder:"), 120, 520, 975, 255, true);
    label(page,
          QStringLiteral("For multiple selection, hold Ctrl / Shift and click desired items."),
          1200, 520, 5100, 255);
    folderList = place(new QTreeWidget(page), 120, 800, 6135, 1815);
    folderList->setHeaderLabels({QStringLiteral("Folders")});
    folderList->setRootIsDecorated(false);
    folderList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    subFoldersCheck =
        place(new QCheckBox(QStringLiteral("Sub-folder"), page), 120, 2640, 1215, 255);
    subFoldersCheck->setChecked(true);
    getSelectionsButton = button(page, QStringLiteral("Get selections"), 2400, 2640, 1335, 375);
    getSelectionsButton->setToolTip(QStringLiteral("Get selected folders from result list."));
    selectAllButton = button(page, QStringLiteral("Select All"), 3960, 2640, 1095, 375);
    clearAllButton = button(page, QStringLiteral("Clear All"), 5160, 2640, 1095, 375);
    auto* line = place(new QFrame(page), 120, 3105, 6120, 30);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    keepOneCheck =
        place(new QCheckBox(QStringLiteral("Kepp at least one:"), page), 480, 3240, 2295, 255);
    keepOneCheck->setChecked(true);
    label(page, QStringLiteral("Date:"), 840, 3560, 735, 255);
    keepByDateChoice = choices(
        page,
        {kUnspecified, QStringLiteral("Keep Newest Files"), QStringLiteral("Keep Oldest Files")},
        1560, 3520, 1935, 315);
    label(page, QStringLiteral("Version:"), 3720, 3560, 735, 255);
    keepByVersionChoice = choices(page,
                                  {kUnspecified, QStringLiteral("Keep Newest Version"),
                                   QStringLiteral("Keep Oldest Version")},
                                  4440, 3520, 1815, 315);
    label(page, QStringLiteral("Picture:"), 840, 3980, 735, 255);
    keepByPictureChoice = choices(page,
                                  {kUnspecified, QStringLiteral("Keep Largest Resolution"),
                                   QStringLiteral("Keep Largest File")},
                                  1560, 3940, 2415, 315);
    keepByPictureChoice->setToolTip(
        QStringLiteral("Similar pictures: the picture each group keeps"));
    return page;
}

// Sets the start values and disables the boxes that have no meaning for this list. A disabled box
// also counts as 0 in settings(), so the two methods must agree on which boxes can be disabled.
void SmartMarkingDialog::initSmartMarking(const QList<QByteArray>& folders)
{
    for (QComboBox* box :
         {sizeChoice, versionChoice, dateChoice, keepByVersionChoice, keepByPictureChoice})
        box->setCurrentIndex(0);
    // The one rule preset to something: index 1 is "Keep Newest Files", which goes with the "at
    // least one" box being checked from the start.
    keepByDateChoice->setCurrentIndex(1);
    keepByPictureChoice->setEnabled(m_listIndex == ListKind::SimilarPictures);
    // Only the Portions list can be marked by size.
    sizeChoice->setEnabled(m_listIndex == ListKind::Portions);
    const bool versions = m_hasVersions;
    versionChoice->setEnabled(versions);
    keepByVersionChoice->setEnabled(versions);

    QList<QTreeWidgetItem*> items;
    items.reserve(folders.size());
    for (const QByteArray& folder : folders) {
        auto* item = new QTreeWidgetItem(QStringList{QFile::decodeName(folder)});
        item->setToolTip(0, item->text(0));
        // The folder's raw bytes are kept beside the shown text, since decoding a name that is not
        // valid in the file system's encoding may lose bytes. getSelections() and settings() work
        // with these bytes, never with the text.
        item->setData(0, Qt::UserRole, folder);
        items.append(item);
    }
    folderList->addTopLevelItems(items); // at once: one change of the view, not one per folder

    patternBox->addItems(m_settings.readHistory(kPatternHistory));
    // Adding items to an empty combo box makes the first one current. Without this line the latest
    // history entry would stand in the box as an active pattern.
    patternBox->setEditText(QString());
    optionTabs->setCurrentIndex(0);
}

// Reads the current state of the widgets without checking it; mark() does the checking.
SmartMarkingSettings SmartMarkingDialog::settings() const
{
    SmartMarkingSettings s;
    s.byDate = dateChoice->currentIndex();
    // A disabled box yields 0 whatever index it holds, so a rule that does not fit the list cannot
    // slip through. The two date boxes are not disabled here and are read as they are.
    s.bySize = sizeChoice->isEnabled() ? sizeChoice->currentIndex() : 0;
    s.byVersion = versionChoice->isEnabled() ? versionChoice->currentIndex() : 0;
    s.patterns = patternBox->currentText();
    for (int i = 0; i < folderList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = folderList->topLevelItem(i);
        if (item->isSelected())
            s.selectedFolders << item->data(0, Qt::UserRole).toByteArray();
    }
    s.subFolders = subFoldersCheck->isChecked();
    s.keepAtLeastOne = keepOneCheck->isChecked();
    s.keepDate = keepByDateChoice->currentIndex();
    s.keepVersion = keepByVersionChoice->isEnabled() ? keepByVersionChoice->currentIndex() : 0;
    s.keepPicture = keepByPictureChoice->isEnabled() ? keepByPictureChoice->currentIndex() : 0;
    return s;
}

// Adds to the selection and deselects nothing, so folders picked by hand stay selected. It uses
// the rows that were selected when the dialog was built; a folder missing from the folder list is
// passed over.
void SmartMarkingDialog::getSelections()
{
    for (int i = 0; i < folderList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = folderList->topLevelItem(i);
        if (m_selectedFolders.contains(item->data(0, Qt::UserRole).toByteArray()))
            item->setSelected(true);
    }
    folderList->setFocus();
}

// Serves both Select All (true) and Clear All (false).
void SmartMarkingDialog::selectAllFolders(bool selected)
{
    for (int i = 0; i < folderList->topLevelItemCount(); ++i)
        folderList->topLevelItem(i)->setSelected(selected);
    folderList->setFocus();
}

// The dialog holds no marks, so this only passes the request on; whoever is connected to the
// signal has to clear them.
void SmartMarkingDialog::clearMarks()
{
    Q_EMIT clearMarksRequested();
}

// Either reports a problem and leaves the dialog open with nothing stored, or saves the pattern
// history and closes as accepted.
void SmartMarkingDialog::mark()
{
    const SmartMarkingSettings s = settings();
    if (const auto problem = CheckSmartMarking(s)) {
        m_dialogs.show(this, *problem);
        // keepByDateChoice is on the More page, so that page must come to the front before the box
        // flashes, or the user would not see it.
        optionTabs->setCurrentIndex(1);
        flashControl(keepByDateChoice);
        return;
    }
    // The history is rebuilt from the box's entries, which are still those read at the start, and
    // then the current pattern is added.
    QStringList history;
    for (int i = 0; i < patternBox->count(); ++i)
        history << patternBox->itemText(i);
    AddToHistory(history, patternBox->currentText());
    m_settings.writeHistory(kPatternHistory, history);
    // Stored before accept(), so the history is already written when the caller goes on with the
    // marking.
    m_settings.sync();
    accept();
}

} // namespace dedupix::ui
