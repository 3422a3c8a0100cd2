// SPDX-License-Identifier: MIT
#include "result_files_controller.h"

#include "dialogs.h"
#include "job_runner.h"
#include "progress_display.h"

#include "criteria_panel.h"
#include "csv_export.h"
#include "file_details.h"
#include "result_list_file.h"
#include "result_presentation.h"
#include "result_store.h"
#include "result_tabs.h"
#include "search_options_panel.h"
#include "settings_store.h"
#include "smart_marking_dialog.h"

#include <QFile>
#include <QHeaderView>
#include <QTableView>

#include <memory>

namespace dedupix::ui {

namespace {

// Carries out the user's commands on whole result lists, with the slow work done in jobs. A
// command returns at once while a job runs; otherwise it gathers its file name, panel settings and
// a snapshot of the rows, and hands m_jobs two functions. The first does the work on captured
// values alone, and the second takes its result back into the store, the panels, the progress
// display and the messages. Smart marking chains two such jobs with a dialog between them, while
// plain marking goes straight to the store. The remembered result-list name changes only after a
// load or a Save As has succeeded, or when it is told to be forgotten.
const QStringList kResultListFilters{QStringLiteral("Dedupix Result List (*.Dedupix)"),
                                     QStringLiteral("All Files (*.*)")};

// The paths of the rows, in their order.
std::vector<QByteArray> pathsOf(const ResultList& list)
{
    std::vector<QByteArray> paths;
    // QByteArray shares its data between copies, so taking the paths costs a reference count per
    // row and not a copy of each text.
    paths.reserve(list.rows.size());
    for (const ResultRow& row : list.rows)
        paths.push_back(row.path);
    return paths;
}

} // namespace

// The objects passed by reference are kept as references and must outlive the controller. The
// dialog parent is also the QObject parent, so it deletes the controller with itself.
ResultFilesController::ResultFilesController(ResultStore& store, ResultTabs& tabs,
                                             CriteriaPanel& criteria, SearchOptionsPanel& options,
                                             JobRunner& jobs, Dialogs& dialogs,
                                             SettingsStore& settings, ProgressDisplay& progress,
                                             QWidget* dialogParent, WindowSteps steps)
    : QObject(dialogParent), m_store(store), m_tabs(tabs), m_criteria(criteria), m_options(options),
      m_jobs(jobs), m_dialogs(dialogs), m_settings(settings), m_progress(progress),
      m_dialogParent(dialogParent), m_steps(std::move(steps))
{
}

// The commands ask this first, so that they neither start a second job nor change marks under a
// running one.
bool ResultFilesController::isBusy() const
{
    return m_jobs.running();
}

void ResultFilesController::loadCommand()
{
    if (isBusy())
        return;
    // The leading false asks for an existing file to open; the save and export commands pass true
    // in the same place.
    const QString path = m_dialogs.chooseFile(
        m_dialogParent, FileDialogRequest{false,
                                          QStringLiteral("Dedupix - load search result list"),
                                          kResultListFilters,
                                          QStringLiteral("Untitled.Dedupix"),
                                          {},
                                          QStringLiteral("Dedupix")});
    // An empty path counts as a cancelled dialog: the command ends before the lists or panels are
    // touched.
    if (path.isEmpty())
        return;
    loadFile(path);
}

// Also called without the dialog, so it makes its own busy check. The job fills a fresh session,
// and the panels and the store are changed only when the job is over.
void ResultFilesController::loadFile(const QString& fileName)
{
    if (isBusy())
        return;
    m_steps.newSearch();
    struct Loaded {
        SearchSession session;
        ResultFileMessage result;
    };
    SearchSession session;
    // The session starts from the options as they are set now and goes back to the panel after the
    // read, so a setting the file does not hold keeps its value.
    session.criteria.options = m_options.options(); // "Show File Version" is not in the file
    m_progress.startJob();                          // each list brings its own text and count
    m_jobs.start(
        [fileName, session](JobControl& control) mutable {
            Loaded loaded;
            // The lambda is mutable so that its captured session can be moved out here; a const
            // capture would be copied instead.
            loaded.session = std::move(session);
            std::optional<ListKind> lastList;
            loaded.result = LoadResultList(fileName, loaded.session,
                                           [&control, &lastList](ListKind list, qint64 done,
                                                                 qint64 count, const QString& msg) {
                                               // An empty optional differs from every list kind, so
                                               // the first call sets the text and the total.
                                               // Further calls for the same list only move the
                                               // counter, until the next list starts and brings its
                                               // own text and total.
                                               if (list != lastList) {
                                                   control.setProgressTemplate(msg);
                                                   control.total = count;
                                                   control.progressShown = true;
                                                   lastList = list;
                                               }
                                               control.setCounter(done);
                                           });
            // Runs inside the job, so that the window does not wait for it, and only for lists
            // that were read to the end.
            if (loaded.result.ok)
                PrepareForShowing(loaded.session.lists);
            return loaded;
        },
        [this, fileName](Loaded loaded) {
            // What was read stays, also after a failure.
            SearchSession& read = loaded.session;
            m_criteria.setRows(read.criteria.rows);
            // A list searched with exclusions brings them back; one without keeps the user's.
            if (!read.criteria.exclusions.isEmpty()) {
                // The session holds the patterns as file-name bytes, while the panel takes text,
                // so each one is decoded the way file names are.
                QStringList patterns;
                for (const QByteArray& pattern : read.criteria.exclusions)
                    patterns << QFile::decodeName(pattern);
                m_criteria.setExclusionPatterns(patterns);
            }
            m_options.setSearchTypes(read.criteria.types);
            m_options.setOptions(read.criteria.options);
            // Only the lists are moved out of the session; its criteria stay whole, so the fuzzy
            // match flag can be read in the same call.
            m_store.replaceAll(std::move(read.lists), read.criteria.options.simpleFuzzyMatch);
            m_progress.stopJob();
            const ResultFileMessage& result = loaded.result;
            if (!result.ok) {
                m_dialogs.show(m_dialogParent, result);
                // The lists show what was read; the file is not remembered, so that a later
                // Save cannot replace a file this program could not read.
                m_tabs.updateCounts();
                m_steps.updateMenus();
                return;
            }
            m_steps.showResults();
            // Set after the window's steps, so that the name holds even if one of them made the
            // controller forget the previous one.
            m_resultListFile = fileName;
        });
}

// Does not remember the name: saveCommand passes the one already remembered, and for another
// caller the remembered file stays what it was.
bool ResultFilesController::saveFile(const QString& fileName)
{
    return saveResultList(fileName, false);
}

// The return value tells only whether the job started. Whether the file was written is known
// later, in the second function, which reports it to the user.
bool ResultFilesController::saveResultList(const QString& fileName, bool remember)
{
    if (isBusy())
        return false;
    m_progress.setStatus(QStringLiteral("Saving result list to ") + fileName + QStringLiteral("."));
    // The panels are read here, before the job starts, because the job's function works on
    // captured values only and must not reach into widgets.
    SearchCriteria criteria;
    criteria.rows = m_criteria.rows();
    criteria.types = m_options.searchTypes();
    criteria.options = m_options.options();
    criteria.exclusions = m_criteria.exclusions();
    // The job writes a snapshot of the lists, whatever the window does with its own meanwhile.
    return m_jobs.start(
        [fileName, criteria = std::move(criteria), lists = m_store.snapshots()](SearchControl&) {
            return SaveResultList(fileName, criteria, lists);
        },
        [this, fileName, remember](const ResultFileMessage& result) {
            if (!result.ok) {
                // The status line still says that the list is being saved, so it is set back
                // before the message comes up.
                m_progress.showReady();
                m_dialogs.show(m_dialogParent, result);
                return;
            }
            // Remembered only after a successful write: a failed Save As leaves the earlier name
            // in place for the next Save.
            if (remember)
                m_resultListFile = fileName;
            m_progress.setStatus(QStringLiteral("Result list - ") + fileName +
                                 QStringLiteral(" is saved."));
            // Saved without the rows whose names the file cannot hold: the message names them.
            if (!result.text.isEmpty())
                m_dialogs.show(m_dialogParent, result);
        });
}

void ResultFilesController::saveCommand()
{
    if (isBusy())
        return;
    // Without a remembered name, as before the first load or Save As, the user is asked for one.
    if (m_resultListFile.isEmpty())
        saveAsCommand();
    else
        saveFile(m_resultListFile);
}

void ResultFilesController::saveAsCommand()
{
    if (isBusy())
        return;
    const QString path = m_dialogs.chooseFile(
        m_dialogParent,
        FileDialogRequest{true, QStringLiteral("Dedupix - Save as search result list"),
                          kResultListFilters, m_resultListFile, m_resultListFile,
                          QStringLiteral("Dedupix")});
    if (path.isEmpty())
        return;
    // Passes true so that the chosen file becomes the target of later Save commands once it is
    // written.
    saveResultList(path, true);
}

void ResultFilesController::exportCommand()
{
    if (isBusy())
        return;
    const QString path = m_dialogs.chooseFile(
        m_dialogParent, FileDialogRequest{true,
                                          QStringLiteral("Dedupix - Export search result list"),
                                          {QStringLiteral("Comma Seperated Values (*.csv)"),
                                           QStringLiteral("All Files (*.*)")},
                                          m_csvFile,
                                          m_resultListFile,
                                          QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    // Kept as soon as it is chosen, whether or not the export then succeeds, so that the next
    // export dialog starts from it.
    m_csvFile = path;
    const ListKind current = m_tabs.current();
    QStringList captions;
    std::array<bool, kColumnCount> visible{};
    QTableView* view = m_tabs.view(current);
    // Both lists get an entry for every column, so index c means the same column in each. A column
    // dragged to width 0 counts as not visible, just like a hidden one.
    for (int c = 0; c < int(kColumnCount); ++c) {
        captions << m_tabs.model(current)->headerCaption(c);
        visible[std::size_t(c)] = !view->isColumnHidden(c) && view->columnWidth(c) > 0;
    }
    // The list kind, captions and column flags are fixed before the job starts, so switching tabs
    // or resizing columns meanwhile does not change what is exported.
    m_jobs.start(
        [path, list = m_store.snapshot(current), captions, visible](SearchControl&) {
            return ExportCsv(path, *list, captions, visible);
        },
        [this, path](const CsvResult& result) {
            if (!result.ok) {
                m_dialogs.show(m_dialogParent, result);
                return;
            }
            const bool open = m_dialogs.askYesNo(
                m_dialogParent,
                Message{Message::Icon::Question,
                        QStringLiteral("Result list is successfully exported, open it now? ") +
                            QStringLiteral("\r\n") + path,
                        QStringLiteral("Open?")});
            if (open)
                OpenOrExplain(m_dialogs, m_dialogParent, QFile::encodeName(path));
        });
}

void ResultFilesController::showVersionsCommand()
{
    if (isBusy())
        return;
    const ListKind current = m_tabs.current();
    const ResultList& list = m_store.list(current);
    // The row count goes in twice, as text for the user and as the total the counter runs towards:
    // for 1200 rows the text ends in "of 1200" and the total is 1200.
    m_progress.startJob(QStringLiteral("Showing version... [value] of ") +
                            QString::number(qint64(list.rows.size())),
                        qint64(list.rows.size()));
    m_jobs.start(
        // The job reads its own copy of the paths; the versions go into the list when done.
        [paths = std::make_shared<const std::vector<QByteArray>>(pathsOf(list))](
            SearchControl& control) {
            std::vector<QByteArray> versions;
            versions.reserve(paths->size());
            for (const QByteArray& path : *paths) {
                versions.push_back(GetFileVersion(path));
                // Counted after the push, so the counter shows finished files: 1 after the first,
                // the full row count after the last.
                control.setCounter(qint64(versions.size()));
            }
            return versions;
        },
        [this, current](std::vector<QByteArray> versions) {
            m_progress.stopJob();
            // The versions are in the order the rows had when the job started and are matched to
            // rows by position. The list must therefore not be sorted or shortened while the job
            // runs.
            m_store.setVersions(current, std::move(versions));
        });
}

// First of three steps: this job gathers the folders, openSmartMarking shows the dialog, and
// runSmartMarking starts a second job when it is accepted. The list kind is carried through all
// three, so a change of tab in between does not redirect the marks.
void ResultFilesController::smartMarkingCommand()
{
    if (isBusy())
        return;
    const ListKind current = m_tabs.current();
    // The rows selected now, for the dialog's "Get Selections".
    const RowRuns selected = m_tabs.selectedRows(current);
    // The folder list of the dialog can be long to gather: a job of its own.
    m_progress.startJob();
    m_jobs.start(
        [list = m_store.snapshot(current)](JobControl& control) {
            QList<QByteArray> folders = CollectFolders(*list);
            control.setProgressTemplate(QStringLiteral("Smart marking - loading [value] of ") +
                                        QString::number(folders.size()) +
                                        QStringLiteral(" folders..."));
            // The number of folders is known only after they are gathered, so the text, the total
            // and the counter are set together, with the counter already at the total.
            control.total = folders.size();
            control.setCounter(folders.size());
            control.progressShown = true;
            return folders;
        },
        [this, current, selected](const QList<QByteArray>& folders) {
            m_progress.stopJob();
            openSmartMarking(current, folders, selected);
        });
}

void ResultFilesController::openSmartMarking(ListKind list, const QList<QByteArray>& folders,
                                             const RowRuns& selected)
{
    // Made on the heap because open() returns at once and the dialog lives on after this method;
    // WA_DeleteOnClose then frees it.
    auto* dialog = new SmartMarkingDialog(m_store.list(list), list, m_settings, m_dialogs,
                                          m_dialogParent, folders, selected);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SmartMarkingDialog::clearMarksRequested, this,
            [this, list] { m_store.setAllMarks(list, false); });
    // The settings are fetched in the accepted signal, while the dialog still exists. With this
    // object as the context, the connections end when the controller is destroyed.
    connect(dialog, &QDialog::accepted, this,
            [this, list, dialog] { runSmartMarking(list, dialog->settings()); });
    dialog->open();
}

void ResultFilesController::runSmartMarking(ListKind list, const SmartMarkingSettings& settings)
{
    // Asked again because the dialog is accepted long after smartMarkingCommand made its own
    // check.
    if (isBusy())
        return;
    m_jobs.start(
        // The rules sort the list as they go: they work on a copy, and the marks they set come
        // back in the order of the list.
        [rows = m_store.snapshot(list), list, settings](SearchControl&) {
            ResultList marked = *rows;
            RunSmartMarking(marked, list, settings);
            return SmartMarks::of(*rows, marked);
        },
        [this, list](const SmartMarks& marks) {
            // The rules sort a list by its groups: the view is sorted the same way, so that
            // the selection moves with its rows, and then gets the marks.
            if (marks.resorted)
                m_store.sort(list, marks.sortColumn, marks.sortDirection);
            // Marks are matched to rows by position, so this has to follow the sort; before it,
            // they would land on the wrong rows.
            m_store.setMarks(list, marks.marks);
            m_progress.refreshStatusSoon();
        });
}

void ResultFilesController::markAll(bool marked)
{
    if (isBusy())
        return;
    m_store.setAllMarks(m_tabs.current(), marked);
}

// Works on the current tab only and adds marks: rows outside the selection keep the ones they
// have.
void ResultFilesController::markSelected()
{
    if (isBusy())
        return;
    const ListKind current = m_tabs.current();
    m_store.markRows(current, m_tabs.selectedRows(current));
}

} // namespace dedupix::ui
