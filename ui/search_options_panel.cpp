// SPDX-License-Identifier: MIT
#include "search_options_panel.h"

#include "picture_decoder.h"
#include "search_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace dedupix::ui {

// Builds the band of search types, options and buttons, and carries their state to and from
// SearchTypes and SearchOptions. The widgets themselves hold that state: the getters read the
// boxes and the combo afresh, and the setters write to them. A search type is found by its row in
// the list, so the rows must stand in the order of the SearchType values. Without a picture
// decoder the Similar Pictures entry is disabled during construction, and setSearchTypes() later
// reads that flag to keep it off. Checking or clearing a type also refreshes whether the
// similarity can be chosen.
SearchOptionsPanel::SearchOptionsPanel(QWidget* parent) : QWidget(parent)
{
    optionsGroup = new QGroupBox(QStringLiteral("2. Search Options"), this);
    auto* typeLabel = new QLabel(QStringLiteral("Search &type:"), optionsGroup);
    searchTypeList = new QListWidget(optionsGroup);
    typeLabel->setBuddy(searchTypeList);
    searchTypeList->setToolTip(
        QStringLiteral("Note: Searching file portions can be slow, be patient."));
    // typeItem() uses the SearchType value as the row, so a new type needs its caption at the
    // matching place. The fixed height below counts kSearchTypeCount rows and relies on the same
    // match.
    for (const char* entry :
         {"Zero Size", "Duplicates", "Same File Name", "Portions", "Similar Pictures"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(entry), searchTypeList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The flag alone shows no box: Qt draws one only once the item has a check state.
        item->setCheckState(Qt::Unchecked);
    }
    QListWidgetItem* similarItem = typeItem(SearchType::SimilarPictures);
    const PictureDecoder& decoder = PictureDecoder::instance();
    if (decoder.available()) {
        similarItem->setToolTip(QStringLiteral(
            "Pictures that look alike: resized, recompressed, converted or lightly edited copies"));
    } else {
        // Only the enabled flag goes; the entry keeps its row, so the rows of the types stay as
        // typeItem() expects them.
        similarItem->setFlags(similarItem->flags() & ~Qt::ItemIsEnabled);
        similarItem->setToolTip(decoder.unavailableReason());
    }
    // All the types in view without scrolling, and no wider than the longest of them.
    searchTypeList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchTypeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchTypeList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // A little room below the last entry, so that its box does not touch the frame.
    searchTypeList->setFixedHeight(searchTypeList->sizeHintForRow(0) * int(kSearchTypeCount) +
                                   2 * searchTypeList->frameWidth() + 2);
    fuzzyMatchCheck = new QCheckBox(QStringLiteral("Simple Fuzzy Match"), optionsGroup);
    fuzzyMatchCheck->setToolTip(QStringLiteral(
        "To&lerate little diff. in duplictes and portions search type. WARNING: This may not "
        "correctly duplicated files (especially for small file)"));
    similarityLabel = new QLabel(QStringLiteral("S&imilarity:"), optionsGroup);
    similarityCombo = new QComboBox(optionsGroup);
    similarityLabel->setBuddy(similarityCombo);
    for (const SimilarityStep step : {SimilarityStep::VeryHigh, SimilarityStep::High,
                                      SimilarityStep::Medium, SimilarityStep::Low}) {
        // The percentage goes in as the item's data. options() and setSimilarityPercent() work
        // with that data, so the step names can change freely.
        similarityCombo->addItem(SimilarityStepName(step), StepPercent(step));
        similarityCombo->setItemData(similarityCombo->count() - 1, SimilarityStepToolTip(step),
                                     Qt::ToolTipRole);
    }
    similarityCombo->setToolTip(
        QStringLiteral("How alike two pictures must be to be listed as similar"));
    // This must follow the loop above: in an empty combo the default would not be found and would
    // be added as an entry of its own.
    setSimilarityPercent(kDefaultSimilarityPercent);
    // setSearchTypes() changes the boxes through the same items, so the similarity follows a
    // loaded setting as it follows a click. The direct call after this sets the state at the
    // start, when no box has changed yet.
    connect(searchTypeList, &QListWidget::itemChanged, this, [this] { updateSimilarityEnabled(); });
    updateSimilarityEnabled();
    auto* line = new QFrame(optionsGroup);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    hiddenFilesCheck = new QCheckBox(QStringLiteral("Hidden Files/Folders"), optionsGroup);
    protectWindowsFolderCheck =
        new QCheckBox(QStringLiteral("Protect Windows Folder"), optionsGroup);
    protectWindowsFolderCheck->setChecked(true);
    fileVersionCheck = new QCheckBox(QStringLiteral("Show File Version"), optionsGroup);
    oneFileSystemCheck = new QCheckBox(QStringLiteral("Stay on one file system"), optionsGroup);
    oneFileSystemCheck->setToolTip(
        QStringLiteral("Do not search folders on another disk or mount than the folder added"));
    onlyWithReferenceCheck =
        new QCheckBox(QStringLiteral("Only groups with a reference file"), optionsGroup);
    onlyWithReferenceCheck->setToolTip(
        QStringLiteral("List only the copies of the files in reference rows"));

    auto* options = new QVBoxLayout(optionsGroup);
    // The spacing starts as the style's own and is halved: 6 pixels become 3.
    options->setSpacing(options->spacing() / 2);
    options->addWidget(typeLabel);
    options->addWidget(searchTypeList);
    options->addWidget(fuzzyMatchCheck);
    auto* similarityRow = new QHBoxLayout;
    similarityRow->addWidget(similarityLabel);
    similarityRow->addWidget(similarityCombo, 1);
    options->addLayout(similarityRow);
    options->addWidget(line);
    for (QWidget* w : {hiddenFilesCheck, protectWindowsFolderCheck, fileVersionCheck,
                       oneFileSystemCheck, onlyWithReferenceCheck})
        options->addWidget(w);
    // Spare height gathers below the last box instead of spreading the options apart.
    options->addStretch(1);

    searchButton = new QPushButton(QStringLiteral("&Search"), this);
    QFont big = searchButton->font();
    // Relative to the font in use: a 10 point caption becomes 15 point.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    big.setItalic(true);
    searchButton->setFont(big);
    searchButton->setToolTip(QStringLiteral("Start the search"));
    searchButton->setDefault(true);
    newSearchButton = new QPushButton(QStringLiteral("&New Search"), this);
    newSearchButton->setToolTip(QStringLiteral("Start a new search, clearing current settings"));
    // In a dialog, an auto-default button takes over the Enter key while it has the focus. This
    // one clears the settings, so Enter is left to Search.
    newSearchButton->setAutoDefault(false);
    // Both buttons as tall as the larger caption needs.
    newSearchButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The hint has to be read after the large font is set, or it would give the height of an
    // ordinary caption.
    newSearchButton->setMinimumHeight(searchButton->sizeHint().height());

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(searchButton, 3);
    buttons->addWidget(newSearchButton, 2);
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(optionsGroup, 1);
    panel->addLayout(buttons);
}

// With a layout installed, minimumSizeHint() is the least size that layout needs, so the panel
// asks for no more than that.
QSize SearchOptionsPanel::sizeHint() const
{
    return minimumSizeHint();
}

// The callers use the result unchecked, and item() gives null for a row that does not exist, so
// every SearchType value needs its entry.
QListWidgetItem* SearchOptionsPanel::typeItem(SearchType type) const
{
    return searchTypeList->item(int(type));
}

SearchTypes SearchOptionsPanel::searchTypes() const
{
    SearchTypes types{};
    for (SearchType type : kAllSearchTypes)
        types[type] = typeItem(type)->checkState() == Qt::Checked;
    return types;
}

void SearchOptionsPanel::setSearchTypes(const SearchTypes& types)
{
    // A type this machine cannot search (no picture decoder) stays off, also when a loaded
    // file or the settings had it on, so that a search never leaves it out in silence.
    for (SearchType type : kAllSearchTypes) {
        QListWidgetItem* item = typeItem(type);
        // With Similar Pictures on in `types` but its entry disabled, `on` is false, and
        // searchTypes() then reports the type as off.
        const bool on = types[type] && (item->flags() & Qt::ItemIsEnabled);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

SearchOptions SearchOptionsPanel::options() const
{
    SearchOptions o;
    o.simpleFuzzyMatch = fuzzyMatchCheck->isChecked();
    o.hiddenFiles = hiddenFilesCheck->isChecked();
    o.protectWindowsFolder = protectWindowsFolderCheck->isChecked();
    o.showFileVersion = fileVersionCheck->isChecked();
    o.onlyWithReference = onlyWithReferenceCheck->isChecked();
    o.oneFileSystem = oneFileSystemCheck->isChecked();
    // The percentage is reported even while the combo is disabled, so the choice outlasts
    // switching the similar pictures search off and on.
    o.similarityPercent = similarityCombo->currentData().toInt();
    return o;
}

// Selects the entry with this percentage, adding one if needed. If 83 belongs to no step, the
// first call appends "83 %" and selects it, and a second call finds that entry and adds nothing.
void SearchOptionsPanel::setSimilarityPercent(int percent)
{
    int at = similarityCombo->findData(percent);
    if (at < 0) {
        // A percentage of no step (from a result-list file) is kept as it is.
        similarityCombo->addItem(QStringLiteral("%1 %").arg(percent), percent);
        at = similarityCombo->count() - 1;
    }
    similarityCombo->setCurrentIndex(at);
}

void SearchOptionsPanel::updateSimilarityEnabled()
{
    const bool similar = typeItem(SearchType::SimilarPictures)->checkState() == Qt::Checked;
    similarityLabel->setEnabled(similar);
    similarityCombo->setEnabled(similar);
}

// Writes every field that options() reads, so a new option has to be added to both. The search
// types are set apart, through setSearchTypes().
void SearchOptionsPanel::setOptions(const SearchOptions& o)
{
    fuzzyMatchCheck->setChecked(o.simpleFuzzyMatch);
    hiddenFilesCheck->setChecked(o.hiddenFiles);
    protectWindowsFolderCheck->setChecked(o.protectWindowsFolder);
    fileVersionCheck->setChecked(o.showFileVersion);
    oneFileSystemCheck->setChecked(o.oneFileSystem);
    onlyWithReferenceCheck->setChecked(o.onlyWithReference);
    setSimilarityPercent(o.similarityPercent);
}

bool SearchOptionsPanel::hasSearchType() const
{
    for (bool checked : searchTypes())
        if (checked)
            return true;
    return false;
}

} // namespace dedupix::ui
