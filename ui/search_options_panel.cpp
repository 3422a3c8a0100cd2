#include "search_options_panel.h"

#include "twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace dedupix::ui {

SearchOptionsPanel::SearchOptionsPanel(QWidget* parent) : QWidget(parent)
{
    fraSrchOpt = place(new QGroupBox(QStringLiteral("2. Search Options"), this), 0, 0, 2655, 2600);
    auto* typeLabel =
        place(new QLabel(QStringLiteral("Search &type:"), fraSrchOpt), 120, 240, 1335, 255);
    lstSrchType = place(new QListWidget(fraSrchOpt), 120, 480, 1935, 960);
    typeLabel->setBuddy(lstSrchType);
    lstSrchType->setToolTip(
        QStringLiteral("Note: Searching file portions can be slow, be patient."));
    for (const char* entry : {"Zero Size", "Duplicates", "Same File Name", "Portions"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(entry), lstSrchType);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    chkTolerant = place(new QCheckBox(QStringLiteral("Simple Fuzzy Match"), fraSrchOpt), 120, 1440,
                        2415, 255);
    chkTolerant->setToolTip(QStringLiteral(
        "To&lerate little diff. in duplictes and portions search type. WARNING: This may not "
        "correctly duplicated files (especially for small file)"));
    auto* line = place(new QFrame(fraSrchOpt), 120, 1710, 2400, 30);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    chkHidden = place(new QCheckBox(QStringLiteral("Hidden Files/Folders"), fraSrchOpt), 120, 1800,
                      2415, 255);
    chkProtectWinDir = place(new QCheckBox(QStringLiteral("Protect Windows Folder"), fraSrchOpt),
                             120, 2040, 2415, 255);
    chkProtectWinDir->setChecked(true);
    chkVer =
        place(new QCheckBox(QStringLiteral("Show File Version"), fraSrchOpt), 120, 2280, 2055, 255);

    cmdSrch = place(new QPushButton(QStringLiteral("&Search"), this), 120, 2640, 1455, 495);
    QFont big = cmdSrch->font();
    big.setPointSize(12);
    big.setBold(true);
    big.setItalic(true);
    cmdSrch->setFont(big);
    cmdSrch->setToolTip(QStringLiteral("Start the search"));
    cmdSrch->setDefault(true);
    cmdNewSrch = place(new QPushButton(QStringLiteral("&New Search"), this), 1680, 2640, 855, 495);
    cmdNewSrch->setToolTip(QStringLiteral("Start a new search, clearing current settings"));
    cmdNewSrch->setAutoDefault(false);
    // Fonts wider than the designed one: the caption must still be readable, so the button may
    // grow to the right within the frame.
    cmdNewSrch->resize(std::min(std::max(cmdNewSrch->width(), cmdNewSrch->sizeHint().width()),
                                twipsToPixels(2775 - 1680)),
                       cmdNewSrch->height());
}

std::array<bool, kSearchTypeCount> SearchOptionsPanel::searchTypes() const
{
    std::array<bool, kSearchTypeCount> types{};
    for (int i = 0; i < kSearchTypeCount; ++i)
        types[std::size_t(i)] = lstSrchType->item(i)->checkState() == Qt::Checked;
    return types;
}

void SearchOptionsPanel::setSearchTypes(const std::array<bool, kSearchTypeCount>& types)
{
    for (int i = 0; i < kSearchTypeCount; ++i)
        lstSrchType->item(i)->setCheckState(types[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

SearchOptions SearchOptionsPanel::options() const
{
    return SearchOptions{chkTolerant->isChecked(), chkHidden->isChecked(),
                         chkProtectWinDir->isChecked(), chkVer->isChecked()};
}

void SearchOptionsPanel::setOptions(const SearchOptions& o)
{
    chkTolerant->setChecked(o.simpleFuzzyMatch);
    chkHidden->setChecked(o.hiddenFiles);
    chkProtectWinDir->setChecked(o.protectWindowsFolder);
    chkVer->setChecked(o.showFileVersion);
}

bool SearchOptionsPanel::hasSearchType() const
{
    for (bool checked : searchTypes())
        if (checked)
            return true;
    return false;
}

} // namespace dedupix::ui
