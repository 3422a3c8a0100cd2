#pragma once
// frmMain: the criteria, the search options, the result tabs and the task column, with the
// menus, the status line and the two timers. The logic lives in core/; this class forwards.
#include "file_actions.h"
#include "job_runner.h"
#include "result_presentation.h"
#include "result_row.h"
#include "search_control.h"
#include "smart_marking.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;

namespace dedupix {
class SettingsStore;
}

namespace dedupix::ui {

class CriteriaPanel;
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
    ResultLists& lists();
    QString statusText() const;
    QProgressBar* progressBar() const { return pbMain; }
    bool isSearching() const;
    // A job (search, load, save, export, versions, smart marking, delete, move) is running: the
    // lists are frozen and no command that reads or changes them runs.
    bool isBusy() const { return m_jobs->running(); }
    SearchRunner* runner() const { return m_runner; }
    JobRunner* jobs() const { return m_jobs; }

    // Commands, as the buttons and menus run them.
    void Search();
    void Init();
    void ShowResults();
    void UpdateStatusLine();
    void showOptions();
    // Commands on files of the list in front.
    void OpenFile();
    void OpenFolder();
    void RenFile();
    void ShowProperties();
    void DelFile();
    void MoveFiles();
    void Preview();
    void showAbout();
    // Result-list files, export and versions, as the menu items run them.
    void loadResultListCommand();
    void saveResultListCommand();
    void saveAsResultListCommand();
    void LoadResultListFile(const QString& fileName);
    // Starts saving; false when it cannot start now.
    bool SaveResultListFile(const QString& fileName);
    void exportCommand();
    void showVersionsCommand();
    void smartMarkingCommand();
    QString resultListFile() const { return mResultListFile; }

    // Menus and their items, public so that tests can trigger them.
    QMenu* MnuMain = nullptr;
    QMenu* mnuSrchSession = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuOptions = nullptr;
    QAction* MnuQuit = nullptr;
    QAction* mnuSrch = nullptr;
    QAction* mnuNewSrch = nullptr;
    QAction* mnuLoadResultList = nullptr;
    QAction* mnuSaveResultList = nullptr;
    QAction* mnuSaveAsResultList = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuOpenFolder = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuMove = nullptr;
    QAction* mnuRen = nullptr;
    QAction* mnuPropPage = nullptr;
    QMenu* mnuMainHelp = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuSuppForum = nullptr;
    QAction* mnuWebSite = nullptr;
    QAction* mnuEmail = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuExport = nullptr;
    QAction* mnuShowVer = nullptr;
    QAction* mnuSmartDel = nullptr;
    QAction* mnuMarkAll = nullptr;
    QAction* mnuMarkSelected = nullptr;
    QAction* mnuClearMarks = nullptr;
    // Applies the enabling rules to every menu item.
    void updateMenuStates();

Q_SIGNALS:
    void searchFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void ConfirmCancel();
    void LockSearchUI();
    void setCriteriaEnabled(bool enabled);
    void UnlockSearchUI();
    void onSearchFinished();
    void onProgressTick();
    void startStatusRefresh();
    void applyLayout();
    void fitWindowForResults();
    void LoadHistory();
    void SaveSettings();
    void setStatus(const QString& text);
    void buildResultFilesMenu();
    void buildHelpMenu();
    void showTipsAtStartup();
    // The selected row of the list in front, or nothing (with the message) when none is.
    const ResultRow* selectedRow();
    // The marked rows of the list in front; with rows but no mark, the message is shown.
    std::vector<std::size_t> markedOrExplain(const QString& nothingMarked);
    // Runs `act` on every marked file as a job; afterwards rows of files gone from their place
    // leave the list and `after` learns whether every file was done.
    void actOnMarked(int current, const std::vector<std::size_t>& marked, const QString& what,
                     const std::function<platform::ActionResult(const QByteArray&)>& act,
                     const std::function<void(bool allDone)>& after = {});
    QString m_lastDestination;
    bool saveResultList(const QString& fileName, bool remember);
    void openSmartMarking(int list, const QList<QByteArray>& folders);
    void runSmartMarking(int list, const SmartMarkingSettings& settings);
    void markAll(bool marked);
    void markSelected();
    void onJobStarted();
    void onJobFinished();
    // The progress display for work outside a search.
    void startProgress(const QString& progressMsg = {}, qint64 items = 0);
    void stopProgress();
    bool m_jobProgress = false;
    QString mCsvFile;

    SettingsStore& m_settings;
    Dialogs& m_dialogs;
    ResultStore* m_store = nullptr; // the one owner of the result lists
    bool m_searching = false;
    std::array<ListStats, kResultListCount> mListStats{};
    QString mResultListFile;

    CriteriaPanel* m_criteria = nullptr;
    SearchOptionsPanel* m_options = nullptr;
    ResultTabs* m_results = nullptr;
    TaskColumn* m_task = nullptr;
    QWidget* m_client = nullptr;
    QProgressBar* pbMain = nullptr;
    QLabel* msgBar = nullptr;
    QTimer* tmrProgress = nullptr;
    QTimer* tmrUpdate = nullptr;
    JobRunner* m_jobs = nullptr;
    SearchRunner* m_runner = nullptr;
};

} // namespace dedupix::ui
