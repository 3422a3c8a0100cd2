// The main window's commands on whole result lists: result-list files, CSV export, file
// versions and smart marking.
#include "main_window.h"

#include "criteria_panel.h"
#include "csv_export.h"
#include "file_dialogs.h"
#include "message_boxes.h"
#include "result_list_file.h"
#include "result_tabs.h"
#include "search_options_panel.h"
#include "settings_store.h"
#include "smart_marking_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>

namespace dedupix::ui {

namespace {

const QStringList kResultListFilters{QStringLiteral("Dedupix Result List (*.Dedupix)"),
                                     QStringLiteral("All Files (*.*)")};
const QString kReady = QStringLiteral("Dedupix is ready.");

} // namespace

// Prepares the shared m_localProgress for one piece of work and starts the timer last, so that the
// first tick finds the new text, total and counter. Each run must be ended with stopProgress().
// Calling it again without a stop begins a new phase, as loading does for each list.
void MainWindow::startProgress(const QString& progressMsg, qint64 items)
{
    // Reset first, or a stop left from earlier work would carry over into this one.
    m_localProgress.StopSrch = false;
    m_localProgress.setProgressMsg(progressMsg);
    m_localProgress.pbItemsCnt = items;
    m_localProgress.clearCounter();
    m_localProgress.progressShown = true;
    m_localProgressActive = true;
    tmrProgress->start();
}

// Leaves the ready text in the status line, so a caller that wants another message there has to
// set it afterwards. It may also be called when no progress was started, as happens when loading
// fails before the first callback.
void MainWindow::stopProgress()
{
    tmrProgress->stop();
    m_localProgress.progressShown = false;
    m_localProgressActive = false;
    pbMain->setValue(0);
    setStatus(kReady);
}

// The flag is set before the menus are updated, so that the update can take it into account.
// Nothing here releases the lock again: that is left to the caller.
void MainWindow::DisableResultMenus()
{
    m_searchMenusLocked = true;
    updateMenuStates();
    m_results->UpdateCount();
}

void MainWindow::loadResultListCommand()
{
    const QString path = FileDialogs::choose(
        this, FileDialogRequest{false,
                                QStringLiteral("Dedupix - load search result list"),
                                kResultListFilters,
                                QStringLiteral("Untitled.Dedupix"),
                                {},
                                QStringLiteral("Dedupix")});
    // Cancelling gives an empty path; returning here leaves the present lists untouched.
    if (path.isEmpty())
        return;
    // Override cursors form a stack, so this call needs its matching restore. An early return
    // placed between the two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadResultListFile(path);
    QApplication::restoreOverrideCursor();
}

// Clears the window and locks the menus, then reads into a local session and only afterwards hands
// the criteria, options and lists to the window. The lock matters because the progress callback
// lets events run during the read, and a menu command could otherwise work on lists about to be
// replaced.
void MainWindow::LoadResultListFile(const QString& fileName)
{
    Init();
    DisableResultMenus();
    SearchSession session;
    session.criteria.options = m_options->options(); // "Show File Version" is not in the file
    // No list has the number -1, so the first callback starts the progress. With calls for lists
    // 0, 0, 1 it starts at the first and third call, each time with that list's own text and
    // count, and the second only moves the counter.
    qint64 lastList = -1;
    const ResultFileMessage result =
        LoadResultList(fileName, session,
                       [this, &lastList](int list, qint64 done, qint64 count, const QString& msg) {
                           if (list != lastList) {
                               startProgress(msg, count);
                               lastList = list;
                           }
                           m_localProgress.setCounter(done);
                           // Reading blocks the event loop, so without this neither the progress
                           // timer nor repainting would get a turn. Doing it at 0, 500, 1000 and
                           // so on keeps the cost per row low.
                           if (done % 500 == 0)
                               QApplication::processEvents();
                       });
    // What was read stays, also after a failure.
    m_criteria->setRows(session.criteria.rows);
    m_options->setSearchTypes(session.criteria.types);
    m_options->setOptions(session.criteria.options);
    // Moved, not copied, as the session is not needed again. The refresh must follow the loop,
    // since it shows what m_lists now holds.
    for (int i = 0; i < kResultListCount; ++i)
        m_lists[std::size_t(i)] = std::move(session.lists[std::size_t(i)]);
    m_results->refreshAll();
    // Stopped before any message box opens, because the box runs its own event loop in which the
    // timer would go on ticking.
    stopProgress();
    if (!result.ok) {
        MessageBoxes::show(this, UiMessage{UiMessage::Icon::Critical, result.text, result.caption});
        // The menus come back and the lists show what was read; the file is not remembered, so
        // that a later Save cannot replace a file this program could not read.
        m_results->UpdateCount();
        m_searchMenusLocked = false;
        updateMenuStates();
        return;
    }
    ShowResults();
    // From now on Save writes to this file without asking.
    mResultListFile = fileName;
}

// There are three outcomes. A failure shows a critical message and returns false; success with a
// text shows a warning but still returns true; success without a text only sets the status line.
// Callers therefore treat a file saved with rows left out as saved.
bool MainWindow::SaveResultListFile(const QString& fileName)
{
    setStatus(QStringLiteral("Saving result list to ") + fileName + QStringLiteral("."));
    SearchSession session;
    session.criteria.rows = m_criteria->rows();
    session.criteria.types = m_options->searchTypes();
    session.criteria.options = m_options->options();
    // Copied here, unlike in loading, because the window goes on showing m_lists.
    for (int i = 0; i < kResultListCount; ++i)
        session.lists[std::size_t(i)] = m_lists[std::size_t(i)];
    const ResultFileMessage result = SaveResultList(fileName, session);
    if (!result.ok) {
        setStatus(kReady);
        MessageBoxes::show(this, UiMessage{UiMessage::Icon::Critical, result.text, result.caption});
        return false;
    }
    setStatus(QStringLiteral("Result list - ") + fileName + QStringLiteral(" is saved."));
    // Saved without the rows whose names the file cannot hold: the message names them.
    if (!result.text.isEmpty())
        MessageBoxes::show(this, UiMessage{UiMessage::Icon::Warning, result.text, result.caption});
    return true;
}

void MainWindow::saveResultListCommand()
{
    if (mResultListFile.isEmpty())
        saveAsResultListCommand();
    else
        SaveResultListFile(mResultListFile);
}

void MainWindow::saveAsResultListCommand()
{
    const QString path = FileDialogs::choose(
        this, FileDialogRequest{true, QStringLiteral("Dedupix - Save as search result list"),
                                kResultListFilters, mResultListFile, mResultListFile,
                                QStringLiteral("Dedupix")});
    if (path.isEmpty())
        return;
    // The new name is taken over only after a successful save. If saving fails, a later Save still
    // goes to the previous file.
    if (SaveResultListFile(path))
        mResultListFile = path;
}

// Exports only the list now shown. Captions and visibility are collected by column number, so
// entry 2 of both describes column 2; the fixed 6 must match the number of columns in the model.
void MainWindow::exportCommand()
{
    const QString path = FileDialogs::choose(
        this, FileDialogRequest{true,
                                QStringLiteral("Dedupix - Export search result list"),
                                {QStringLiteral("Comma Seperated Values (*.csv)"),
                                 QStringLiteral("All Files (*.*)")},
                                mCsvFile,
                                mResultListFile,
                                QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    // Remembered before the export runs, so the dialog offers the same name again even after a
    // failure.
    mCsvFile = path;
    const int current = m_results->current();
    QStringList captions;
    std::array<bool, 6> visible{};
    QTableView* view = m_results->view(current);
    for (int c = 0; c < 6; ++c) {
        captions << m_results->model(current)->headerCaption(c);
        // A column squeezed to width 0 is not hidden as far as Qt is concerned, so the width is
        // tested too. Both kinds are passed on as not visible.
        visible[std::size_t(c)] = !view->isColumnHidden(c) && view->columnWidth(c) > 0;
    }
    const CsvResult result = ExportCsv(path, m_lists[std::size_t(current)], captions, visible);
    if (!result.ok) {
        MessageBoxes::show(this, UiMessage{UiMessage::Icon::Critical, result.text, result.caption});
        return;
    }
    const bool open = MessageBoxes::askYesNo(
        this, UiMessage{UiMessage::Icon::Question,
                        QStringLiteral("Result list is successfully exported, open it now? ") +
                            QStringLiteral("\r\n") + path,
                        QStringLiteral("Open?")});
    if (open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Fills the versions into the current list in place. Painting is switched off meanwhile because
// the callback lets events run, and the view would otherwise repaint from half-filled rows; the
// model is told of the change before painting resumes.
void MainWindow::showVersionsCommand()
{
    const int current = m_results->current();
    ResultList& list = m_lists[std::size_t(current)];
    QTableView* view = m_results->view(current);
    view->setUpdatesEnabled(false);
    // The list size goes into the text at once, while [value] stays as a placeholder for the
    // running count. For 1200 rows the text is "Showing version... [value] of 1200".
    startProgress(QStringLiteral("Showing version... [value] of ") +
                      QString::number(qint64(list.rows.size())),
                  qint64(list.rows.size()));
    FillVersions(list, [this](qint64 done) {
        m_localProgress.setCounter(done);
        if (done % 200 == 0)
            QApplication::processEvents();
    });
    stopProgress();
    m_results->model(current)->rowsReplaced();
    view->setUpdatesEnabled(true);
}

void MainWindow::smartMarkingCommand()
{
    const int current = m_results->current();
    // Brings the selection up to date before the dialog gets the list.
    m_results->syncSelection(current);
    SmartMarkingDialog dialog(m_lists[std::size_t(current)], current, m_settings, this,
                              [this](const QString& msg, qint64 items, qint64 done) {
                                  // The callback has no separate start call, so the first report
                                  // without active progress starts it and the report that reaches
                                  // the total ends it. With 1000 items, a report of 1000 stops the
                                  // progress, and the next run in the same dialog starts afresh.
                                  if (!m_localProgressActive)
                                      startProgress(msg, items);
                                  m_localProgress.setCounter(done);
                                  QApplication::processEvents();
                                  if (done >= items)
                                      stopProgress();
                              });
    connect(&dialog, &SmartMarkingDialog::marksChanged, this,
            [this, current] { m_results->model(current)->marksChanged(); });
    const bool marked = dialog.exec() == QDialog::Accepted;
    // Done after Cancel as well, since the dialog works on the window's own list and may have
    // changed its order before it was closed. Only the status refresh depends on acceptance.
    afterListReordered(current);
    if (marked)
        startStatusRefresh();
}

void MainWindow::afterListReordered(int list)
{
    const ResultList& rows = m_lists[std::size_t(list)];
    ResultListModel* model = m_results->model(list);
    model->rowsReplaced();
    // The arrow is set after the rows are replaced and only for a sorted list, from the order
    // stored with the list itself.
    if (rows.sorted)
        model->setHeaderArrow(rows.sortColumn, rows.sortDirection);
}

} // namespace dedupix::ui
