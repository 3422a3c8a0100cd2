// SPDX-License-Identifier: MIT
#pragma once
// "Smart Marking": the rule settings for the list in front, its folder list, and the pattern
// history. Mark checks the settings and closes, accepted: the caller then runs the rules (a job
// of the window). Clear Marks clears every mark and stays open.
#include "result_row.h"
#include "row_removal.h"
#include "smart_marking.h"

#include <QDialog>
#include <QSet>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace dedupix {
class SettingsStore;
}

namespace dedupix::ui {

class Dialogs;

class SmartMarkingDialog : public QDialog {
    Q_OBJECT
public:
    // `list` is the current result list (index `listIndex`); `folders` are its folders as
    // CollectFolders gives them, gathered beforehand since that can take long; `selected` are
    // the rows selected in its view, as runs [first, last]. The dialog reads the list only here:
    // it may change while the dialog is open.
    SmartMarkingDialog(const ResultList& list, ListKind listIndex, SettingsStore& settings,
                       Dialogs& dialogs, QWidget* parent = nullptr,
                       const QList<QByteArray>& folders = {}, RowRuns selected = {});

    SmartMarkingSettings settings() const;

    QTabWidget* optionTabs = nullptr;
    QComboBox* dateChoice = nullptr;
    QComboBox* sizeChoice = nullptr;
    QComboBox* versionChoice = nullptr;
    QComboBox* patternBox = nullptr;
    QTreeWidget* folderList = nullptr;
    QCheckBox* subFoldersCheck = nullptr;
    QPushButton* getSelectionsButton = nullptr;
    QPushButton* selectAllButton = nullptr;
    QPushButton* clearAllButton = nullptr;
    QCheckBox* keepOneCheck = nullptr;
    QComboBox* keepByDateChoice = nullptr;
    QComboBox* keepByVersionChoice = nullptr;
    QComboBox* keepByPictureChoice = nullptr; // the similar pictures' list only
    QPushButton* clearMarksButton = nullptr;
    QPushButton* markButton = nullptr;
    QPushButton* closeButton = nullptr;

    void getSelections();
    void selectAllFolders(bool selected);
    void clearMarks();
    void mark();

Q_SIGNALS:
    // Clear Marks was clicked: every mark of the list is to go, while the dialog stays open.
    void clearMarksRequested();

private:
    QWidget* makeBasicPage();
    QWidget* makeMorePage();
    void initSmartMarking(const QList<QByteArray>& folders);

    bool m_hasVersions;
    QSet<QByteArray> m_selectedFolders; // the folders of the rows selected, for Get Selections
    ListKind m_listIndex;
    SettingsStore& m_settings;
    Dialogs& m_dialogs;
};

} // namespace dedupix::ui
