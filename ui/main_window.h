// SPDX-License-Identifier: MIT
#pragma once
// The main window: builds the criteria, the search options, the result tabs, the task column,
// the menus and the status line, and wires them to the controllers that do the work. The search
// itself stays here: it locks and unlocks the whole window.
#include "file_actions_controller.h"
#include "job_runner.h"
#include "progress_display.h"
#include "result_files_controller.h"
#include "result_presentation.h"
#include "result_row.h"

#include <QMainWindow>

#include <array>

class QAction;
class QMenu;
class QProgressBar;
class QSplitter;

namespace dedupix {
class SettingsStore;
}

namespace dedupix::ui {

class CriteriaPanel;
class ListSorter;
class ResultStore;
class Dialogs;
class ResultTabs;
class SearchOptionsPanel;
class SearchRunner;
class TaskColumn;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Every message box, file dialog and input box goes through `dialogs`.
    MainWindow(SettingsStore& settings, Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

    CriteriaPanel* criteria() const { return m_criteria; }
    SearchOptionsPanel* searchOptions() const { return m_options; }
    ResultTabs* results() const { return m_results; }
    TaskColumn* taskColumn() const { return m_task; }
    ResultListsView lists() const;
    QString statusText() const { return m_progress->statusText(); }
    QProgressBar* progressBar() const { return m_progress->progressBar(); }
    bool isSearching() const { return m_searching; }
    // A job (search, load, save, export, versions, smart marking, delete, move) is running: the
    // lists are frozen and no command that reads or changes them runs.
    bool isBusy() const { return m_jobs->running(); }
    SearchRunner* runner() const { return m_runner; }
    JobRunner* jobs() const { return m_jobs; }
    ListSorter* sorter() const { return m_sorter; }
    FileActionsController* fileActions() const { return m_fileActions; }
    ResultFilesController* resultFiles() const { return m_resultFiles; }

    // Commands, as the buttons and menus run them.
    void search();
    void newSearch();
    void showResults();
    void updateStatusLine();
    void showOptions();
    void showAbout();
    // The tip of the day, when "Show Tips at Startup" is on: part of starting the program.
    void showTipsAtStartup();
    // Commands on files of the list in front.
    void openFile() { m_fileActions->openFile(); }
    void openFolder() { m_fileActions->openFolder(); }
    void renameFile() { m_fileActions->renameFile(); }
    void showProperties() { m_fileActions->showProperties(); }
    void deleteMarked() { m_fileActions->deleteMarked(); }
    void moveMarked() { m_fileActions->moveMarked(); }
    void linkMarked() { m_fileActions->linkMarked(); }
    void preview() { m_fileActions->preview(); }
    // Result-list files, export and versions, as the menu items run them.
    void loadResultListCommand() { m_resultFiles->loadCommand(); }
    void saveResultListCommand() { m_resultFiles->saveCommand(); }
    void saveAsResultListCommand() { m_resultFiles->saveAsCommand(); }
    void loadResultListFile(const QString& fileName) { m_resultFiles->loadFile(fileName); }
    // Starts saving; false when it cannot start now.
    bool saveResultListFile(const QString& fileName) { return m_resultFiles->saveFile(fileName); }
    void exportCommand() { m_resultFiles->exportCommand(); }
    void showVersionsCommand() { m_resultFiles->showVersionsCommand(); }
    void smartMarkingCommand() { m_resultFiles->smartMarkingCommand(); }
    QString resultListFile() const { return m_resultFiles->resultListFile(); }

    // Menus and their items, public so that tests can trigger them.
    QMenu* mainMenu = nullptr;
    QMenu* searchSessionMenu = nullptr;
    QMenu* resultFilesMenu = nullptr;
    QAction* optionsAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* searchAction = nullptr;
    QAction* newSearchAction = nullptr;
    QAction* loadResultListAction = nullptr;
    QAction* saveResultListAction = nullptr;
    QAction* saveResultListAsAction = nullptr;
    QAction* openFileAction = nullptr;
    QAction* openFolderAction = nullptr;
    QAction* deleteMarkedAction = nullptr;
    QAction* moveMarkedAction = nullptr;
    QAction* linkMarkedAction = nullptr;
    QAction* renameAction = nullptr;
    QAction* propertiesAction = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* helpContentsAction = nullptr;
    QAction* supportForumAction = nullptr;
    QAction* webSiteAction = nullptr;
    QAction* emailAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* exportAction = nullptr;
    QAction* showVersionsAction = nullptr;
    QAction* smartMarkingAction = nullptr;
    QAction* markAllAction = nullptr;
    QAction* markSelectedAction = nullptr;
    QAction* clearMarksAction = nullptr;
    // Applies the enabling rules to every menu item.
    void updateMenuStates();

    // Where the window opens on a screen with this available area: as the user left it, or at
    // the size that shows every control and column whole, always within the area.
    QRect openingGeometry(const QRect& available) const;
    QSplitter* splitter() const { return m_splitter; }

Q_SIGNALS:
    void searchFinished();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildResultFilesMenu();
    void buildHelpMenu();
    void confirmCancel();
    void lockSearchUi();
    void setCriteriaEnabled(bool enabled);
    void unlockSearchUi();
    void onSearchFinished();
    void onJobStarted();
    void onJobFinished();
    void arrangeWidgets();
    void restoreWindow();
    void saveWindow();
    void loadHistory();
    void saveSettings();

    SettingsStore& m_settings;
    Dialogs& m_dialogs;
    ResultStore* m_store = nullptr; // the one owner of the result lists
    bool m_searching = false;

    CriteriaPanel* m_criteria = nullptr;
    SearchOptionsPanel* m_options = nullptr;
    ResultTabs* m_results = nullptr;
    TaskColumn* m_task = nullptr;
    QWidget* m_client = nullptr;
    QSplitter* m_splitter = nullptr;
    JobRunner* m_jobs = nullptr;
    ListSorter* m_sorter = nullptr;
    SearchRunner* m_runner = nullptr;
    ProgressDisplay* m_progress = nullptr;
    FileActionsController* m_fileActions = nullptr;
    ResultFilesController* m_resultFiles = nullptr;
};

} // namespace dedupix::ui
