#pragma once
// The band right of the criteria: "2. Search Options" with the search types and the four
// options, and the Search and New Search buttons.
#include "path_row.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;

namespace dedupix::ui {

class SearchOptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchOptionsPanel(QWidget* parent = nullptr);

    std::array<bool, kSearchTypeCount> searchTypes() const;
    void setSearchTypes(const std::array<bool, kSearchTypeCount>& types);
    SearchOptions options() const;
    void setOptions(const SearchOptions& options);
    // True when at least one search type is checked.
    bool hasSearchType() const;

    QGroupBox* fraSrchOpt = nullptr;
    QListWidget* lstSrchType = nullptr;
    QCheckBox* chkTolerant = nullptr;
    QCheckBox* chkHidden = nullptr;
    QCheckBox* chkProtectWinDir = nullptr;
    QCheckBox* chkVer = nullptr;
    QPushButton* cmdSrch = nullptr;
    QPushButton* cmdNewSrch = nullptr;
};

} // namespace dedupix::ui
