// SPDX-License-Identifier: MIT
#pragma once
// The frame "1. Select Paths": the criteria pages (path, file size, date, exclusions), Add and
// Remove, and the path list.
#include "criteria_rules.h"
#include "path_row.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace dedupix::ui {

class Dialogs;

class CriteriaPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit CriteriaPanel(Dialogs& dialogs, QWidget* parent = nullptr);

    QList<PathRow> rows() const;
    void setRows(const QList<PathRow>& rows);
    void clearRows();

    // Resets what a new search resets: sizes empty, date "Any".
    void resetForNewSearch();

    QStringList pathHistory() const;
    QStringList extHistory() const;
    void setHistories(const QStringList& paths, const QStringList& exts);
    void clearHistories();

    // The patterns of the Exclude page, as the settings keep them and as the search takes them.
    QStringList exclusionPatterns() const;
    void setExclusionPatterns(const QStringList& patterns);
    QList<QByteArray> exclusions() const;

    // The controls, for the window and for tests.
    QTabWidget* criteriaTabs = nullptr;
    QComboBox* pathBox = nullptr;
    QPushButton* browseButton = nullptr;
    QComboBox* fileTypeBox = nullptr;
    QCheckBox* subFoldersCheck = nullptr;
    QCheckBox* referenceCheck = nullptr;
    QLineEdit* minSizeEdit = nullptr;
    QLineEdit* maxSizeEdit = nullptr;
    QComboBox* dateKindBox = nullptr;
    QLineEdit* dateEdit = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QTreeWidget* pathList = nullptr;
    QLineEdit* exclusionEdit = nullptr;
    QPushButton* addExclusionButton = nullptr;
    QPushButton* removeExclusionButton = nullptr;
    QListWidget* exclusionList = nullptr;

    void addPath();
    void removePath();
    void browseFolder();
    void chooseDateKind(DateKind kind);
    void addExclusion();
    void removeExclusion();

Q_SIGNALS:
    // Enter in a criteria box presses the window's default button, Search.
    void searchRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Dialogs& m_dialogs;
    QWidget* makePathPage();
    QWidget* makeSizePage();
    QWidget* makeDatePage();
    QWidget* makeExcludePage();
    void appendRow(const PathRow& row);
};

} // namespace dedupix::ui
