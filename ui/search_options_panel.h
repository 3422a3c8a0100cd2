// SPDX-License-Identifier: MIT
#pragma once
// The band right of the criteria: "2. Search Options" with the search types and the options,
// and the Search and New Search buttons.
#include "path_row.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace dedupix::ui {

class SearchOptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchOptionsPanel(QWidget* parent = nullptr);

    SearchTypes searchTypes() const;
    void setSearchTypes(const SearchTypes& types);
    SearchOptions options() const;
    void setOptions(const SearchOptions& options);
    // True when at least one search type is checked.
    bool hasSearchType() const;

    // No wider than its texts: the criteria beside it take the room.
    QSize sizeHint() const override;

    QGroupBox* optionsGroup = nullptr;
    QListWidget* searchTypeList = nullptr;
    QCheckBox* fuzzyMatchCheck = nullptr;
    QLabel* similarityLabel = nullptr;
    QComboBox* similarityCombo = nullptr; // the named steps, each with its percentage
    QCheckBox* hiddenFilesCheck = nullptr;
    QCheckBox* protectWindowsFolderCheck = nullptr;
    QCheckBox* fileVersionCheck = nullptr;
    QCheckBox* oneFileSystemCheck = nullptr;
    QCheckBox* onlyWithReferenceCheck = nullptr;
    QPushButton* searchButton = nullptr;
    QPushButton* newSearchButton = nullptr;

private:
    void setSimilarityPercent(int percent);
    // The similarity matters only to the search of similar pictures.
    void updateSimilarityEnabled();
    // The entry of a search type: the list shows the types in their order.
    QListWidgetItem* typeItem(SearchType type) const;
};

} // namespace dedupix::ui
