// SPDX-License-Identifier: MIT
#pragma once
// Commands on files of the list in front: open, open folder, rename, properties, delete to the
// Trash, move, and the picture preview.
#include "file_actions.h"
#include "result_row.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class QTableView;
class QWidget;

namespace dedupix {
struct ResultRow;
}

namespace dedupix::ui {

class Dialogs;
class JobRunner;
class ProgressDisplay;
class ResultStore;
class ResultTabs;
class TaskColumn;

class FileActionsController : public QObject {
    Q_OBJECT
public:
    // `dialogParent` owns the messages and the properties sheets; `updateMenus` is run when rows
    // have left a list.
    FileActionsController(ResultStore& store, ResultTabs& tabs, TaskColumn& task, JobRunner& jobs,
                          Dialogs& dialogs, ProgressDisplay& progress, QWidget* dialogParent,
                          std::function<void()> updateMenus);

    void openFile();
    void openFolder();
    void renameFile();
    void showProperties();
    void deleteMarked();
    void moveMarked();
    // Replaces the marked files of the Duplicates list by links to the file each group keeps.
    void linkMarked();
    // Shows the current row's picture; it is read and decoded off the window's thread, so that
    // a huge or broken picture never freezes the window, and only the latest one is shown.
    void preview();
    // Empties the preview: no picture, no name.
    void clearPreview();

private:
    bool isBusy() const;
    // The selected row of the list in front, or nothing (with the message) when none is.
    const ResultRow* selectedRow();
    // The marked rows of the list in front; with rows but no mark, the message is shown.
    std::vector<std::size_t> markedOrExplain(const QString& nothingMarked);
    // Asks `question` with what the marked rows amount to, then, when they are every copy of
    // some groups, asks again naming them. Both default to No. True to go on.
    bool confirm(const ResultList& list, ListKind listIndex, const std::vector<std::size_t>& marked,
                 const QString& question, const QString& what);
    // Runs `act` on every marked file as a job; afterwards rows of files gone from their place
    // leave the list and `after` learns whether every file was done.
    void actOnMarked(ListKind current, const std::vector<std::size_t>& marked, const QString& what,
                     const std::function<platform::ActionResult(const QByteArray&)>& act,
                     const std::function<void(bool allDone)>& after = {});

    ResultStore& m_store;
    ResultTabs& m_tabs;
    TaskColumn& m_task;
    JobRunner& m_jobs;
    Dialogs& m_dialogs;
    ProgressDisplay& m_progress;
    QWidget* m_dialogParent;
    std::function<void()> m_updateMenus;
    QString m_lastDestination;
    // "Compare again before acting": as last answered in this run, and for the action asked now.
    bool m_compareAgain = false;
    bool m_compareNow = false;
    // The preview asked for last; older decodes are dropped, and skipped when not begun yet.
    std::shared_ptr<std::atomic<quint64>> m_previewTicket =
        std::make_shared<std::atomic<quint64>>(0);
    void showPicture(quint64 ticket, const QImage& image);
    // Two selected rows of one group of similar pictures, side by side; false for any other
    // selection.
    bool previewPair(QTableView* view, const std::vector<ResultRow>& rows);
};

} // namespace dedupix::ui
