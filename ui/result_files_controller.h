// SPDX-License-Identifier: MIT
#pragma once
// Commands on whole result lists: result-list files (load, save, save as, with the name of the
// file last loaded or saved), CSV export, file versions, and the marking commands.
#include "row_removal.h"
#include "smart_marking.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace dedupix {
class SettingsStore;
}

namespace dedupix::ui {

class CriteriaPanel;
class Dialogs;
class JobRunner;
class ProgressDisplay;
class ResultStore;
class ResultTabs;
class SearchOptionsPanel;

class ResultFilesController : public QObject {
    Q_OBJECT
public:
    // What the window does around a result list coming in.
    struct WindowSteps {
        std::function<void()> newSearch;   // before a list file is read
        std::function<void()> showResults; // after it was read
        std::function<void()> updateMenus;
    };

    // `dialogParent` owns the messages and the smart marking dialog.
    ResultFilesController(ResultStore& store, ResultTabs& tabs, CriteriaPanel& criteria,
                          SearchOptionsPanel& options, JobRunner& jobs, Dialogs& dialogs,
                          SettingsStore& settings, ProgressDisplay& progress, QWidget* dialogParent,
                          WindowSteps steps);

    void loadCommand();
    void saveCommand();
    void saveAsCommand();
    void loadFile(const QString& fileName);
    // Starts saving; false when it cannot start now.
    bool saveFile(const QString& fileName);
    void exportCommand();
    void showVersionsCommand();
    void smartMarkingCommand();
    void markAll(bool marked);
    void markSelected();

    QString resultListFile() const { return m_resultListFile; }
    void forgetResultListFile() { m_resultListFile.clear(); }

private:
    bool isBusy() const;
    bool saveResultList(const QString& fileName, bool remember);
    // `selected`: the rows selected in the view when the command was given.
    void openSmartMarking(ListKind list, const QList<QByteArray>& folders, const RowRuns& selected);
    void runSmartMarking(ListKind list, const SmartMarkingSettings& settings);

    ResultStore& m_store;
    ResultTabs& m_tabs;
    CriteriaPanel& m_criteria;
    SearchOptionsPanel& m_options;
    JobRunner& m_jobs;
    Dialogs& m_dialogs;
    SettingsStore& m_settings;
    ProgressDisplay& m_progress;
    QWidget* m_dialogParent;
    WindowSteps m_steps;
    QString m_resultListFile;
    QString m_csvFile;
};

} // namespace dedupix::ui
