#include "main_window.h"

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
#include "text_fit.h"
#include "twips.h"
#include "window_layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>

namespace dedupix::ui {

namespace {
const QString kSearchCaption = QStringLiteral("&Search");
const QString kCancelCaption = QStringLiteral("&Cancel");
} // namespace

MainWindow::MainWindow(SettingsStore& settings, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Dedupix - Find and Remove Duplicate Files"));
    // The window was designed for an 8-point sans-serif font; larger ones do not fit its twips.
    QFont designFont = font();
    designFont.setPointSize(8);
    setFont(designFont);
    m_client = new QWidget(this);
    setCentralWidget(m_client);

    m_criteria = new CriteriaPanel(dialogs, m_client);
    m_criteria->setGeometry(twipsRect(120, 0, 6615, 3135));
    m_options = new SearchOptionsPanel(m_client);
    m_options->setGeometry(twipsRect(6960, 0, 2775, 3255));
    m_store = new ResultStore(this);
    m_jobs = new JobRunner(this);
    m_progress = new ProgressDisplay(*m_jobs, *statusBar(), this);
    m_sorter = new ListSorter(*m_store, *m_jobs, *m_progress, this);
    m_results = new ResultTabs(*m_store, m_settings, *m_sorter, m_client);
    m_results->setGeometry(twipsRect(120, 3360, 6015, 975));
    m_task = new TaskColumn(m_client);
    m_task->setGeometry(twipsRect(6960, 3360, 1695, 3495));

    m_runner = new SearchRunner(*m_jobs, dialogs, this, this);
    const auto updateMenus = [this] { updateMenuStates(); };
    m_fileActions = new FileActionsController(*m_store, *m_results, *m_task, *m_jobs, dialogs,
                                              *m_progress, this, updateMenus);
    m_resultFiles = new ResultFilesController(
        *m_store, *m_results, *m_criteria, *m_options, *m_jobs, dialogs, settings, *m_progress,
        this, {[this] { newSearch(); }, [this] { showResults(); }, updateMenus});

    buildMenus();

    connect(m_options->cmdSrch, &QPushButton::clicked, this, &MainWindow::search);
    connect(m_options->cmdNewSrch, &QPushButton::clicked, this, &MainWindow::newSearch);
    connect(m_criteria, &CriteriaPanel::searchRequested, this, &MainWindow::search);
    connect(m_runner, &SearchRunner::statusText, m_progress, &ProgressDisplay::setStatus);
    connect(m_runner, &SearchRunner::pathRowStarted, this, [this](int row) {
        if (QTreeWidgetItem* item = m_criteria->lstPath->topLevelItem(row))
            m_criteria->lstPath->setCurrentItem(item);
    });
    connect(m_runner, &SearchRunner::finished, this, &MainWindow::onSearchFinished);
    connect(m_jobs, &JobRunner::started, this, &MainWindow::onJobStarted);
    connect(m_jobs, &JobRunner::finished, this, &MainWindow::onJobFinished);
    m_results->setBusyCheck([this] { return isBusy(); });
    connect(m_progress, &ProgressDisplay::statusRefreshDue, this, &MainWindow::updateStatusLine);
    connect(m_results, &ResultTabs::marksOrSelectionChanged, m_progress,
            &ProgressDisplay::refreshStatusSoon);
    connect(m_results, &QTabWidget::currentChanged, this, [this] {
        applyLayout();
        updateMenuStates();
    });
    connect(m_task->cmdTask, &QPushButton::clicked, this, [this] {
        if (isBusy())
            return;
        updateMenuStates();
        mnuFile->popup(QCursor::pos());
    });
    for (int i = 0; i < kResultListCount; ++i) {
        QTableView* view = m_results->view(i);
        connect(view, &QAbstractItemView::clicked, this, [this] {
            m_fileActions->preview();
            m_progress->refreshStatusSoon();
        });
        connect(view, &QAbstractItemView::doubleClicked, m_fileActions,
                &FileActionsController::openFile);
        // The preview follows the current row, moved by the keyboard as well as by the mouse.
        connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, i] {
            if (m_results->current() == i)
                m_fileActions->preview();
        });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            if (isBusy())
                return;
            updateMenuStates();
            mnuFile->popup(view->viewport()->mapToGlobal(at));
        });
    }

    widenTextsToFit(m_client);
    resize(twipsToPixels(LayoutConstants::designWidth),
           twipsToPixels(LayoutConstants::designHeight));
    newSearch();
    loadHistory();
}

MainWindow::~MainWindow()
{
    // A job reads the lists and the search's events: it ends before they go.
    m_jobs->abandon();
}

void MainWindow::buildMenus()
{
    mnuMain = menuBar()->addMenu(QStringLiteral("&Menu"));
    mnuOptions = mnuMain->addAction(QStringLiteral("&Options"), this, &MainWindow::showOptions);
    mnuMain->addSeparator();
    mnuQuit = mnuMain->addAction(QStringLiteral("&Quit"), this, &QWidget::close);

    mnuSrchSession = menuBar()->addMenu(QStringLiteral("Search Sess&ion"));
    mnuSrch = mnuSrchSession->addAction(QStringLiteral("&Search!"), this, &MainWindow::search);
    mnuSrch->setShortcut(Qt::Key_F5);
    mnuNewSrch =
        mnuSrchSession->addAction(QStringLiteral("&New Search"), this, &MainWindow::newSearch);
    mnuSrchSession->addSeparator();
    mnuLoadResultList = mnuSrchSession->addAction(
        QStringLiteral("&Load Result List"), m_resultFiles, &ResultFilesController::loadCommand);
    mnuLoadResultList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuSaveResultList = mnuSrchSession->addAction(
        QStringLiteral("&Save Result List"), m_resultFiles, &ResultFilesController::saveCommand);
    mnuSaveResultList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSaveAsResultList =
        mnuSrchSession->addAction(QStringLiteral("Save &As Result List"), m_resultFiles,
                                  &ResultFilesController::saveAsCommand);
    mnuSaveAsResultList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));

    buildResultFilesMenu();
    buildHelpMenu();

    for (QMenu* menu : {mnuSrchSession, mnuFile})
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::updateMenuStates);
}

ResultLists& MainWindow::lists()
{
    return m_store->lists();
}

void MainWindow::updateMenuStates()
{
    // While a job runs nothing of either menu can be used: the lists are the job's.
    const bool idle = !isBusy();
    mnuSrchSession->menuAction()->setEnabled(idle);
    mnuFile->menuAction()->setEnabled(idle);
    m_task->cmdTask->setEnabled(idle);
    for (QAction* a :
         {mnuSrch, mnuNewSrch, mnuLoadResultList, mnuSaveResultList, mnuSaveAsResultList})
        a->setEnabled(idle);
    const bool rows = !m_store->lists()[std::size_t(m_results->current())].rows.empty();
    // All twelve items of "Result Files", whatever a row's selection or mark: the commands
    // themselves deal with those.
    for (QAction* a : {mnuOpen, mnuDelete, mnuMove, mnuRen, mnuExport, mnuPropPage, mnuOpenFolder,
                       mnuMarkAll, mnuClearMarks, mnuMarkSelected, mnuShowVer, mnuSmartDel})
        a->setEnabled(idle && rows);
}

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
        FlashCtl(m_criteria->cmdAdd);
        m_criteria->txtPath->setFocus();
        return;
    }
    if (!m_options->hasSearchType()) {
        m_dialogs.show(this, Message{Message::Icon::Warning,
                                     QStringLiteral("Please select at least one seach type."),
                                     QStringLiteral("Select Search Type")});
        FlashCtl(m_options->lstSrchType);
        return;
    }
    if (isSearching()) {
        confirmCancel();
        return;
    }
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SearchCriteria criteria;
    criteria.rows = m_criteria->rows();
    criteria.types = m_options->searchTypes();
    criteria.options = m_options->options();
    m_progress->setStatus(QStringLiteral("Start ..."));
    lockSearchUi();
    m_progress->startSearch();
    m_runner->start(criteria);
}

void MainWindow::confirmCancel()
{
    SearchControl& control = m_runner->control();
    control.pause(); // the search waits while the question is open
    const bool yes = m_dialogs.askYesNo(
        this, Message{Message::Icon::Question, QStringLiteral("Are you sure to cancel searching?"),
                      QStringLiteral("Cancel Search")});
    if (yes) {
        m_progress->setStatus(QStringLiteral("Stopping ..."));
        control.requestStop();
        m_progress->stopTicking();
        control.clearCounter();
    }
    control.resume();
}

void MainWindow::setCriteriaEnabled(bool enabled)
{
    const QList<QWidget*> controls{static_cast<QWidget*>(m_criteria),
                                   m_options->cmdNewSrch,
                                   m_options->lstSrchType,
                                   m_options->chkTolerant,
                                   m_options->chkHidden,
                                   m_options->chkProtectWinDir,
                                   m_options->chkVer};
    for (QWidget* w : controls)
        w->setEnabled(enabled);
}

void MainWindow::lockSearchUi()
{
    m_searching = true;
    m_store->clearAll();
    m_results->updateCounts();
    m_options->cmdSrch->setText(kCancelCaption);
    setCriteriaEnabled(false);
}

void MainWindow::unlockSearchUi()
{
    m_searching = false;
    m_options->cmdSrch->setText(kSearchCaption);
    setCriteriaEnabled(true);
    updateMenuStates();
}

void MainWindow::onSearchFinished()
{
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
    m_client->setEnabled(true);
    updateMenuStates();
}

void MainWindow::showResults()
{
    fitWindowForResults();
    // A search or a load sorts and colours its lists in its job (PrepareForShowing): here a
    // list is only sorted and coloured when it did not come that way.
    for (const auto& [list, column] :
         {std::pair{DuplicatesList, int(GroupColumn)}, std::pair{SameNameList, int(NameColumn)},
          std::pair{ZeroSizeList, int(NameColumn)}, std::pair{PortionsList, int(GroupColumn)}}) {
        const ResultList& rows = m_store->list(list);
        ResultListModel* model = m_store->model(list);
        if (rows.sorted && rows.sortColumn == column - 1 && rows.sortDirection == 0) {
            model->setHeaderArrow(column - 1, 0);
            continue;
        }
        model->sort(column, 0);
        ColorGroups(m_store->lists()[std::size_t(list)], list);
        model->coloursChanged();
    }
    m_results->updateCounts();
    m_results->setCurrentIndex(FrontListAfterShowing(m_results->current(), m_store->lists()));
    updateMenuStates();
}

void MainWindow::fitWindowForResults()
{
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const int frameExtra = frameGeometry().height() - height();
    resize(width(), twipsToPixels(LayoutConstants::resultsHeight) - frameExtra);
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (frame.top() + frame.height() > work.bottom())
        move(x(), twipsToPixels(300));
    frame = frameGeometry();
    if (frame.left() + frame.width() > work.right())
        move(twipsToPixels(300), y());
}

void MainWindow::newSearch()
{
    if (isBusy())
        return;
    m_store->clearAll();
    m_criteria->clearRows();
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const int H = pixelsToTwips(frameGeometry().height());
        const int C = pixelsToTwips(height() - menuBar()->sizeHint().height());
        const int S = pixelsToTwips(statusBar()->sizeHint().height());
        const int frameExtra = frameGeometry().height() - height();
        resize(width(), twipsToPixels(CompactWindowHeight(H, C, S)) - frameExtra);
    }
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
    const int current = m_results->current();
    const ResultListModel::MarkTotals marked = m_store->model(current)->markTotals();
    const ResultTabs::SelectionTotals selected = m_results->selectionTotals(current);
    ListStats stats;
    stats.MarkCount = marked.count;
    stats.MarkBytes = double(marked.bytes);
    stats.SelCount = selected.count;
    stats.SelBytes = selected.bytes;
    m_progress->setStatus(StatusLineText(stats, qint64(m_store->list(current).rows.size())));
}

void MainWindow::showOptions()
{
    OptionsDialog dialog(m_settings, this);
    connect(&dialog, &OptionsDialog::historyCleared, m_criteria, &CriteriaPanel::clearHistories);
    dialog.exec();
}

void MainWindow::loadHistory()
{
    m_criteria->setHistories(m_settings.readHistory(kPathHistory),
                             m_settings.readHistory(kExtHistory));
}

void MainWindow::saveSettings()
{
    m_settings.writeHistory(kPathHistory, m_criteria->pathHistory());
    m_settings.writeHistory(kExtHistory, m_criteria->extHistory());
    m_settings.sync();
}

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
        onJobFinished();
    }
    saveSettings();
    event->accept();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    applyLayout();
}

void MainWindow::applyLayout()
{
    const int frameW = frameGeometry().width() - width();
    const int frameH = frameGeometry().height() - height();
    LayoutInput in;
    in.windowWidth = pixelsToTwips(frameGeometry().width());
    in.windowHeight = pixelsToTwips(frameGeometry().height());
    in.clientHeight = pixelsToTwips(height() - menuBar()->height());
    in.statusBarHeight = pixelsToTwips(statusBar()->height());
    in.minimized = isMinimized();
    const LayoutResult r = ArrangeWindow(in);
    if (r.windowWidth || r.windowHeight) {
        const int w = r.windowWidth ? twipsToPixels(*r.windowWidth) - frameW : width();
        const int h = r.windowHeight ? twipsToPixels(*r.windowHeight) - frameH : height();
        if (w != width() || h != height()) {
            resize(w, h); // raises the resize again; the rules then run on the new size
            return;
        }
    }
    const int tabHeight = r.tabMainHeight ? twipsToPixels(*r.tabMainHeight) : m_results->height();
    m_results->resize(twipsToPixels(r.tabMainWidth), tabHeight);
    if (r.fraSrchLeft)
        m_options->move(twipsToPixels(*r.fraSrchLeft), m_options->y());
    if (r.frmFileOpLeft)
        m_task->move(twipsToPixels(*r.frmFileOpLeft), m_task->y());
    if (r.frmSelPathWidth)
        m_criteria->arrange(*r.frmSelPathWidth);
}

} // namespace dedupix::ui
