// SPDX-License-Identifier: MIT
#include "main_window.h"

#include "client_scroll_area.h"
#include "content_cache.h"
#include "criteria_panel.h"
#include "dialogs.h"
#include "flash_control.h"
#include "list_sorter.h"
#include "options_dialog.h"
#include "result_store.h"
#include "result_tabs.h"
#include "search_options_panel.h"
#include "search_runner.h"
#include "settings_store.h"
#include "task_column.h"
#include "window_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dedupix::ui {

namespace {
// Assembles the window, connects its widgets to the controllers, and runs a search from click to
// result. search() checks the criteria, locks the window and starts the runner; onSearchFinished()
// moves the lists into the store, unlocks and shows them. Two states steer the rest: isBusy() is
// true while a job runs and holds back commands and menus, while m_searching marks the job that
// keeps a Cancel button. Saved settings are read at the end of construction and written when a
// close is accepted.
const QString kSearchCaption = QStringLiteral("&Search");
const QString kCancelCaption = QStringLiteral("&Cancel");
} // namespace

// The order of construction matters: the store, the job runner and the progress display come first
// because the sorter, the tabs and the controllers are handed references to them. The menus follow
// the controllers, since their items are connected to m_resultFiles, and the reset, history and
// geometry come last, when every widget exists.
MainWindow::MainWindow(SettingsStore& settings, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Dedupix - Find and Remove Duplicate Files"));
    m_client = new QWidget;
    setCentralWidget(new ClientScrollArea(m_client, this));

    m_criteria = new CriteriaPanel(dialogs, m_client);
    m_options = new SearchOptionsPanel(m_client);
    m_store = new ResultStore(this);
    m_jobs = new JobRunner(this);
    m_progress = new ProgressDisplay(*m_jobs, *statusBar(), this);
    m_sorter = new ListSorter(*m_store, *m_jobs, *m_progress, this);
    m_results = new ResultTabs(*m_store, m_settings, *m_sorter, m_client);
    m_task = new TaskColumn(m_client);
    arrangeWidgets();

    m_runner = new SearchRunner(*m_jobs, dialogs, this, this);
    // The actions this touches are null until buildMenus() has run, so the controllers may keep
    // the callback but must not call it from their constructors.
    const auto updateMenus = [this] { updateMenuStates(); };
    m_fileActions = new FileActionsController(*m_store, *m_results, *m_task, *m_jobs, dialogs,
                                              *m_progress, this, updateMenus);
    m_resultFiles = new ResultFilesController(
        *m_store, *m_results, *m_criteria, *m_options, *m_jobs, dialogs, settings, *m_progress,
        this, {[this] { newSearch(); }, [this] { showResults(); }, updateMenus});

    buildMenus();

    connect(m_options->searchButton, &QPushButton::clicked, this, &MainWindow::search);
    connect(m_options->newSearchButton, &QPushButton::clicked, this, &MainWindow::newSearch);
    connect(m_criteria, &CriteriaPanel::searchRequested, this, &MainWindow::search);
    connect(m_runner, &SearchRunner::statusText, m_progress, &ProgressDisplay::setStatus);
    connect(m_runner, &SearchRunner::pathRowStarted, this, [this](int row) {
        // The row number comes from the running search, so it is looked up with a check:
        // topLevelItem() gives null for a row that is not there.
        if (QTreeWidgetItem* item = m_criteria->pathList->topLevelItem(row))
            m_criteria->pathList->setCurrentItem(item);
    });
    connect(m_runner, &SearchRunner::finished, this, &MainWindow::onSearchFinished);
    connect(m_jobs, &JobRunner::started, this, &MainWindow::onJobStarted);
    connect(m_jobs, &JobRunner::finished, this, &MainWindow::onJobFinished);
    m_results->setBusyCheck([this] { return isBusy(); });
    connect(m_progress, &ProgressDisplay::statusRefreshDue, this, &MainWindow::updateStatusLine);
    connect(m_results, &ResultTabs::marksOrSelectionChanged, m_progress,
            &ProgressDisplay::refreshStatusSoon);
    // Which items are enabled depends on whether the list in front has rows, so a change of tab
    // needs the rules applied again.
    connect(m_results, &QTabWidget::currentChanged, this, &MainWindow::updateMenuStates);
    // The task button opens the same menu as the menu bar and the lists' context menu, at the
    // mouse pointer.
    connect(m_task->taskButton, &QPushButton::clicked, this, [this] {
        if (isBusy())
            return;
        updateMenuStates();
        resultFilesMenu->popup(QCursor::pos());
    });
    for (ListKind i : kAllLists) {
        QTableView* view = m_results->view(i);
        // A click on the row that is already current does not emit currentRowChanged, so the click
        // asks for the preview itself.
        connect(view, &QAbstractItemView::clicked, this, [this] {
            m_fileActions->preview();
            m_progress->refreshStatusSoon();
        });
        connect(view, &QAbstractItemView::doubleClicked, m_fileActions,
                &FileActionsController::openFile);
        // The preview follows the current row, moved by the keyboard as well as by the mouse.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, i] {
            // Each list has its own selection model, and a list behind the front tab can change
            // its current row too. Only the front list may drive the preview.
            if (m_results->current() == i)
                m_fileActions->preview();
        });
        // Two similar pictures selected together are shown side by side.
        if (i == ListKind::SimilarPictures)
            connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    [this, i] {
                        if (m_results->current() == i)
                            m_fileActions->preview();
                    });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            if (isBusy())
                return;
            updateMenuStates();
            // For a scroll area such as a table view the requested position is in viewport
            // coordinates, so it is the viewport that maps it to the screen; mapping by the view
            // would shift the menu by the headers.
            resultFilesMenu->popup(view->viewport()->mapToGlobal(at));
        });
    }

    // The reset comes before loadHistory(), so the stored exclusions and file system choice are
    // set last and are not overwritten by the reset. It also calls updateMenuStates(), which needs
    // the menus built.
    newSearch();
    loadHistory();
    restoreWindow();
}

void MainWindow::arrangeWidgets()
{
    // The criteria and the options side by side; below them the result lists and the task
    // column, split where the user leaves the edge between them.
    auto* band = new QHBoxLayout;
    band->addWidget(m_criteria, 1);
    band->addWidget(m_options, 0);
    m_splitter = new QSplitter(Qt::Horizontal, m_client);
    m_splitter->addWidget(m_results);
    m_splitter->addWidget(m_task);
    // When the window is resized the result lists take the change in width and the task column
    // keeps its own.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setChildrenCollapsible(false);
    auto* client = new QVBoxLayout(m_client);
    client->addLayout(band);
    client->addWidget(m_splitter, 1);
}

// Only computes the rectangle and moves nothing. The inputs are the usable area, the two size
// hints and the stored geometry, and OpeningGeometry() decides between them.
QRect MainWindow::openingGeometry(const QRect& available) const
{
    // The frame the window manager adds is not known before the window is shown: room is kept
    // for a caption above.
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // Only the top edge moves: with a caption of 30, an area of 1920x1080 at 0,0 becomes 1920x1050
    // starting at y = 30.
    const QRect inside = available.adjusted(0, caption, 0, 0);
    return OpeningGeometry({inside, sizeHint(), minimumSizeHint(), m_settings.windowGeometry()});
}

// The steps build on each other: the geometry sets the window's width, the layout passes it to the
// splitter, and only then can the splitter's width be divided.
void MainWindow::restoreWindow()
{
    if (const QScreen* screen = this->screen())
        setGeometry(openingGeometry(screen->availableGeometry()));
    layout()->activate(); // the splitter gets its width before it is shown
    // The task column as wide as the user left it, else as wide as it likes to be.
    const int task = m_settings.taskColumnWidth().value_or(m_task->sizeHint().width());
    const int total = m_splitter->width() - m_splitter->handleWidth();
    // The lists get what the task column leaves: a splitter 1000 wide with a handle of 5 and a
    // task column of 250 gives 745 and 250. In a window narrower than the task column the lists'
    // share stops at 0 instead of going negative.
    m_splitter->setSizes({std::max(total - task, 0), task});
    // Set after the normal geometry, so that the window has a size to return to when it is no
    // longer maximized. The other state flags are kept.
    if (m_settings.windowMaximized())
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::saveWindow()
{
    // The normal area also for a maximized window: it is where the window returns to.
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    // An invalid rectangle is not stored, so the geometry saved earlier stays.
    if (normal.isValid())
        m_settings.setWindowGeometry(normal);
    m_settings.setWindowMaximized(isMaximized());
    const QList<int> sizes = m_splitter->sizes();
    // A width of 0 means the column was not laid out or not visible. Storing it would bring the
    // window back without a task column.
    if (sizes.size() == 2 && sizes[1] > 0)
        m_settings.setTaskColumnWidth(sizes[1]);
}

MainWindow::~MainWindow()
{
    // A job reads the lists and the search's events: it ends before they go.
    m_jobs->abandon();
}

// Must run before the first updateMenuStates(), which uses the actions without checking them for
// null.
void MainWindow::buildMenus()
{
    mainMenu = menuBar()->addMenu(QStringLiteral("&Menu"));
    optionsAction = mainMenu->addAction(QStringLiteral("&Options"), this, &MainWindow::showOptions);
    mainMenu->addSeparator();
    quitAction = mainMenu->addAction(QStringLiteral("&Quit"), this, &QWidget::close);

    searchSessionMenu = menuBar()->addMenu(QStringLiteral("Search Sess&ion"));
    searchAction =
        searchSessionMenu->addAction(QStringLiteral("&Search!"), this, &MainWindow::search);
    searchAction->setShortcut(Qt::Key_F5);
    newSearchAction =
        searchSessionMenu->addAction(QStringLiteral("&New Search"), this, &MainWindow::newSearch);
    searchSessionMenu->addSeparator();
    loadResultListAction = searchSessionMenu->addAction(
        QStringLiteral("&Load Result List"), m_resultFiles, &ResultFilesController::loadCommand);
    loadResultListAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    saveResultListAction = searchSessionMenu->addAction(
        QStringLiteral("&Save Result List"), m_resultFiles, &ResultFilesController::saveCommand);
    saveResultListAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveResultListAsAction =
        searchSessionMenu->addAction(QStringLiteral("Save &As Result List"), m_resultFiles,
                                     &ResultFilesController::saveAsCommand);
    saveResultListAsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

    buildResultFilesMenu();
    buildHelpMenu();

    // The rules are applied once more just before a menu opens, so its items match the lists at
    // that moment.
    for (QMenu* menu : {searchSessionMenu, resultFilesMenu})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateMenuStates);
}

ResultListsView MainWindow::lists() const
{
    return m_store->lists();
}

// Safe to call at any time after buildMenus(), since it works everything out afresh from isBusy()
// and the front list. With searchAction disabled during a job, F5 does not reach search() then,
// and a search is cancelled by its button.
void MainWindow::updateMenuStates()
{
    // While a job runs nothing of either menu can be used: the lists are the job's.
    const bool idle = !isBusy();
    searchSessionMenu->menuAction()->setEnabled(idle);
    resultFilesMenu->menuAction()->setEnabled(idle);
    m_task->taskButton->setEnabled(idle);
    for (QAction* a : {searchAction, newSearchAction, loadResultListAction, saveResultListAction,
                       saveResultListAsAction})
        a->setEnabled(idle);
    // When idle with an empty list in front, the Search Session items are enabled and every Result
    // Files item is disabled, though that menu itself still opens.
    const bool rows = !m_store->list(m_results->current()).rows.empty();
    // Every item of "Result Files", whatever a row's selection or mark: the commands themselves
    // deal with those.
    for (QAction* a :
         {openFileAction, deleteMarkedAction, moveMarkedAction, linkMarkedAction, renameAction,
          exportAction, propertiesAction, openFolderAction, markAllAction, clearMarksAction,
          markSelectedAction, showVersionsAction, smartMarkingAction})
        a->setEnabled(idle && rows);
}

// Serves the button, the menu item and the criteria panel, both to start a search and to cancel
// one. Each failed check shows a message, flashes the control that needs attention and returns
// before anything is locked.
void MainWindow::search()
{
    // While searching the button is Cancel; any other job leaves the search for later.
    if (isBusy() && !isSearching())
        return;
    if (m_criteria->rows().isEmpty()) {
        m_dialogs.show(this, Message{Message::Icon::Warning,
                                     QStringLiteral("Please select path before search. "
                                                    "Remember to click [Add>] to add path."),
                                     QStringLiteral("Select Path")});
        flashControl(m_criteria->addButton);
        m_criteria->pathBox->setFocus();
        return;
    }
    if (!m_options->hasSearchType()) {
        m_dialogs.show(this, Message{Message::Icon::Warning,
                                     QStringLiteral("Please select at least one seach type."),
                                     QStringLiteral("Select Search Type")});
        flashControl(m_options->searchTypeList);
        return;
    }
    if (const auto message = CheckReferenceRows(m_criteria->rows(), m_options->options())) {
        m_dialogs.show(this, *message);
        flashControl(m_options->onlyWithReferenceCheck);
        return;
    }
    // Reached during a search because the criteria that passed the checks above have been locked
    // since it started.
    if (isSearching()) {
        confirmCancel();
        return;
    }
    // Override cursors form a stack, and onSearchFinished() takes this one off. It is pushed after
    // the last early return, so a refused search leaves no busy cursor behind.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SearchCriteria criteria;
    criteria.rows = m_criteria->rows();
    criteria.types = m_options->searchTypes();
    criteria.options = m_options->options();
    criteria.exclusions = m_criteria->exclusions();
    m_progress->setStatus(QStringLiteral("Start ..."));
    // Sets m_searching before the runner starts, because onJobStarted() reads it: otherwise that
    // would disable the whole client area, the Cancel button included.
    lockSearchUi();
    m_progress->startSearch();
    // An empty path goes to the control when the cache is not kept.
    m_runner->control().cachePath =
        m_settings.keepContentCache() ? ContentCache::defaultPath() : QString();
    // Trusting the cache counts only while it is kept: with trust on and keeping off this is
    // false, whatever the stored trust setting says.
    m_runner->control().trustCache =
        m_settings.keepContentCache() && m_settings.trustContentCache();
    m_runner->start(criteria);
}

// Only asks the search to stop. The window stays locked until the runner reports the end and
// onSearchFinished() unlocks it.
void MainWindow::confirmCancel()
{
    SearchControl& control = m_runner->control();
    control.pause(); // the search waits while the question is open
    const bool yes = m_dialogs.askYesNo(
        this, Message{Message::Icon::Question, QStringLiteral("Are you sure to cancel searching?"),
                      QStringLiteral("Cancel Search")});
    if (yes) {
        m_progress->setStatus(QStringLiteral("Stopping ..."));
        // The stop is requested while the search is still paused, so it is already in place when
        // resume() lets the search go on.
        control.requestStop();
        m_progress->stopTicking();
        control.clearCounter();
    }
    // Needed for both answers: after No the search continues, and after Yes it has to run on to
    // notice the stop.
    control.resume();
}

// The criteria panel is switched as a whole, but the options panel control by control, because its
// search button must stay usable as Cancel. A control added to the options panel has to be listed
// here to be locked during a search.
void MainWindow::setCriteriaEnabled(bool enabled)
{
    const QList<QWidget*> controls{
        static_cast<QWidget*>(m_criteria), m_options->newSearchButton,
        m_options->searchTypeList,         m_options->fuzzyMatchCheck,
        m_options->hiddenFilesCheck,       m_options->protectWindowsFolderCheck,
        m_options->fileVersionCheck,       m_options->oneFileSystemCheck,
        m_options->onlyWithReferenceCheck};
    for (QWidget* w : controls)
        w->setEnabled(enabled);
}

// The counterpart of unlockSearchUi(). The old results are cleared here, so a search that is
// cancelled later does not bring them back.
void MainWindow::lockSearchUi()
{
    m_searching = true;
    m_store->clearAll();
    m_results->updateCounts();
    m_options->searchButton->setText(kCancelCaption);
    setCriteriaEnabled(false);
}

void MainWindow::unlockSearchUi()
{
    m_searching = false;
    m_options->searchButton->setText(kSearchCaption);
    setCriteriaEnabled(true);
    updateMenuStates();
}

// The store is filled before the window is unlocked, so the menu states and the tabs are worked
// out from the new lists. The signal goes last, when listeners can see the finished window.
void MainWindow::onSearchFinished()
{
    // The options controls were disabled for the whole search, so the fuzzy setting read here is
    // the one the search ran with.
    m_store->replaceAll(m_runner->takeLists(), m_options->options().simpleFuzzyMatch);
    m_progress->endSearch();
    m_progress->setStatus(m_runner->outcome().completionText);
    unlockSearchUi();
    showResults();
    QApplication::restoreOverrideCursor();
    Q_EMIT searchFinished();
}

void MainWindow::onJobStarted()
{
    // The search keeps its Cancel button and disables the criteria itself.
    if (!isSearching())
        m_client->setEnabled(false);
    updateMenuStates();
}

void MainWindow::onJobFinished()
{
    // Also runs after a search, when the client area was not disabled and this changes nothing.
    // Controls disabled one by one stay so, because enabling a parent leaves a child's own
    // explicit setting alone.
    m_client->setEnabled(true);
    updateMenuStates();
}

void MainWindow::showResults()
{
    // A search or a load sorts and colours its lists in its job (PrepareForShowing): here a
    // list is only sorted and coloured when it did not come that way.
    constexpr SortDirection ascending = SortDirection::Ascending;
    for (const auto& [list, column] :
         {std::pair{ListKind::Duplicates, Column::Group},
          std::pair{ListKind::SameName, Column::Name}, std::pair{ListKind::ZeroSize, Column::Name},
          std::pair{ListKind::Portions, Column::Group}}) {
        const ResultList& rows = m_store->list(list);
        // All three must match: a Duplicates list already sorted by Group ascending only gets its
        // header arrow, while the same list sorted by Name, or by Group descending, is sorted and
        // coloured again.
        if (rows.sorted && rows.sortColumn == column && rows.sortDirection == ascending) {
            m_store->model(list)->setHeaderArrow(column, ascending);
            continue;
        }
        m_store->sort(list, column, ascending);
        m_store->colourGroups(list);
    }
    // Similar pictures keep the search's order, each group's best picture first.
    if (m_store->list(ListKind::SimilarPictures).colours.numbers.empty())
        m_store->colourGroups(ListKind::SimilarPictures);
    m_results->updateCounts();
    m_results->setCurrent(FrontListAfterShowing(m_results->current(), m_store->lists()));
    // Called even though a change of tab already does it: when the front tab stays the same,
    // currentChanged is not emitted, but its list may have gained or lost rows.
    updateMenuStates();
}

// Returns everything to the starting state: lists, paths, search types and the remembered
// result-list file, so a later save does not refer to the previous list. Does nothing while a job
// runs, since the job is using the lists.
void MainWindow::newSearch()
{
    if (isBusy())
        return;
    m_store->clearAll();
    m_criteria->clearRows();
    m_options->setSearchTypes({true, true, true, false});
    m_criteria->resetForNewSearch();
    m_results->updateCounts();
    m_resultFiles->forgetResultListFile();
    m_progress->showReady();
    updateMenuStates();
}

void MainWindow::updateStatusLine()
{
    if (isBusy())
        return; // the status line shows the job's progress
    // The marks are counted as they change and the selection by its ranges, so that this stays
    // quick at any length of list.
    const ListKind current = m_results->current();
    // Both totals are for the list in front only; marks in the other lists are not included.
    const ResultListModel::MarkTotals marked = m_store->model(current)->markTotals();
    const ResultTabs::SelectionTotals selected = m_results->selectionTotals(current);
    ListStats stats;
    stats.markedCount = marked.count;
    stats.markedBytes = double(marked.bytes);
    stats.selectedCount = selected.count;
    stats.selectedBytes = selected.bytes;
    m_progress->setStatus(StatusLineText(stats, qint64(m_store->list(current).rows.size())));
}

void MainWindow::showOptions()
{
    OptionsDialog dialog(m_settings, this);
    // The criteria panel holds its own copy of the histories. Without this connection
    // saveSettings() would write the old entries back when the window closes.
    connect(&dialog, &OptionsDialog::historyCleared, m_criteria, &CriteriaPanel::clearHistories);
    dialog.exec();
}

void MainWindow::loadHistory()
{
    m_criteria->setHistories(m_settings.readHistory(kPathHistory),
                             m_settings.readHistory(kExtHistory));
    m_criteria->setExclusionPatterns(m_settings.exclusions());
    m_options->oneFileSystemCheck->setChecked(m_settings.oneFileSystem());
}

// Called only for a close that goes ahead. sync() comes last so that it covers the window's
// geometry as well.
void MainWindow::saveSettings()
{
    m_settings.writeHistory(kPathHistory, m_criteria->pathHistory());
    m_settings.writeHistory(kExtHistory, m_criteria->extHistory());
    m_settings.setExclusions(m_criteria->exclusionPatterns());
    m_settings.setOneFileSystem(m_options->oneFileSystemCheck->isChecked());
    saveWindow();
    m_settings.sync();
}

// A search refuses the close and has to be cancelled first. Any other job is ended here, and the
// settings are saved only after that.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (isSearching()) {
        m_dialogs.show(this, Message{Message::Icon::Information,
                                     QStringLiteral("Please cancel your search before quitting."),
                                     QStringLiteral("Quit")});
        event->ignore();
        return;
    }
    // Any other job stops where it safely can (a file being moved is moved whole) and is waited
    // for; what it did no longer needs showing.
    if (isBusy()) {
        m_jobs->abandon();
        m_progress->stopJob();
        // Called directly to bring the client area and the menus back to their idle state before
        // the close goes on.
        onJobFinished();
    }
    saveSettings();
    event->accept();
}

} // namespace dedupix::ui
