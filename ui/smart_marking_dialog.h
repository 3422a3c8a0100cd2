#pragma once
// "Smart Marking": the rule settings for the list in front, its folder list, and the pattern
// history. Mark runs the rules and closes; Clear Marks clears every mark and stays open.
#include "result_row.h"
#include "smart_marking.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace dedupix {
class SettingsStore;
}

namespace dedupix::ui {

class SmartMarkingDialog : public QDialog {
    Q_OBJECT
public:
    // `list` is the current result list (index `listIndex`); `progress` shows the loading of the
    // folder list in the main window's status bar (message, count, done) and ends with done.
    using ProgressFn = std::function<void(const QString& progressMsg, qint64 items, qint64 done)>;
    SmartMarkingDialog(ResultList& list, int listIndex, SettingsStore& settings,
                       QWidget* parent = nullptr, const ProgressFn& progress = {});

    SmartMarkingSettings settings() const;

    QTabWidget* TabOptions = nullptr;
    QComboBox* lstDate = nullptr;
    QComboBox* lstSize = nullptr;
    QComboBox* lstVer = nullptr;
    QComboBox* cmbPattern = nullptr;
    QTreeWidget* lstFolder = nullptr;
    QCheckBox* chkSubFolder = nullptr;
    QPushButton* cmdGetSelections = nullptr;
    QPushButton* cmdSelAll = nullptr;
    QPushButton* cmdClrAll = nullptr;
    QCheckBox* chkLeaveAtLeast1 = nullptr;
    QComboBox* lstLeaveDate = nullptr;
    QComboBox* lstLeaveVer = nullptr;
    QPushButton* cmdClearMarks = nullptr;
    QPushButton* cmdMark = nullptr;
    QPushButton* CancelButton = nullptr;

    void GetSelections();
    void SelectAllFolders(bool selected);
    void ClearMarks();
    void Mark();

Q_SIGNALS:
    // Marks changed while the dialog stays open.
    void marksChanged();

private:
    QWidget* makeBasicPage();
    QWidget* makeMorePage();
    void InitSmartMarking(const ProgressFn& progress);

    ResultList& m_list;
    int m_listIndex;
    SettingsStore& m_settings;
};

} // namespace dedupix::ui
