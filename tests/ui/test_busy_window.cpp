// SPDX-License-Identifier: MIT
// While a job of the window runs the lists are the job's: no command may read or change them,
// whichever way it is reached, and closing the window stops the job and waits for it.
#include "criteria_panel.h"
#include "fixture_tree.h"
#include "list_sorter.h"
#include "qt_printers.h"
#include "result_tabs.h"
#include "search_options_panel.h"
#include "smart_marking_dialog.h"
#include "task_column.h"
#include "window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Holds the `holdAt`-th job the window starts (counting from 1) before its work begins, until
// released or asked to stop.
class HeldJob {
public:
    // Create this before starting the job to hold, and after any set-up jobs that should not
    // count, because counting begins when the hook is installed.
    HeldJob(ui::MainWindow& window, int holdAt) : m_window(window), m_holdAt(holdAt)
    {
        const SearchControl& control = window.jobs()->control();
        // The hook outlives this constructor. Capturing control by reference is fine because it
        // refers to the object behind the local reference, not to the local name.
        window.jobs()->setBeforeWork([this, &control] {
            // With holdAt 2 the first job makes the count 1 and passes straight through; the
            // second makes it 2 and is held. Later jobs pass as well, as the count has moved on.
            if (++m_started != m_holdAt)
                return;
            m_held = true;
            // Watching stopping() as well as m_release lets a window that closes end the held job
            // without release() being called.
            while (!m_release && !control.stopping())
                QThread::msleep(2);
        });
    }
    // The release comes first, so a test that returns early on a failed ASSERT does not leave the
    // job looping. The hook is then taken out because it captures this, and a later job must not
    // call into a destroyed object.
    ~HeldJob()
    {
        m_release = true;
        m_window.jobs()->setBeforeWork({});
    }
    // m_held is not reset after the release, so this tells that the job was reached, not that it
    // is still waiting.
    bool waitUntilHeld()
    {
        return waitUntil([this] { return m_held.load(); });
    }
    void release() { m_release = true; }

private:
    // The window must outlive this object, since the destructor uses it; the tests declare the
    // window's owner first.
    ui::MainWindow& m_window;
    const int m_holdAt;
    // These three are shared between the thread that runs the hook and the test's own thread,
    // which goes on while the job is held; hence atomics.
    std::atomic<int> m_started{0};
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
};

// A window that has searched three copies of a photo and saved the list, with every file
// dialog and input box answered and counted, and the second row marked.
struct Searched {
    // Members are destroyed in reverse order, so the window in f goes before the files and the
    // Trash it works on.
    TemporaryTrash trash;
    FixtureTree tree;
    WindowFixture f;
    QString listFile, savedAgain, csvFile;
    QByteArray target;
    int fileDialogs = 0;
    int inputBoxes = 0;

    // Three files with the same 3000 bytes form one group of three rows. The checks are EXPECTs
    // because GoogleTest's ASSERT macros cannot be used in a constructor.
    Searched()
    {
        const QByteArray photo = patternBytes(3000, 1);
        tree.write("a/photo.jpg", photo);
        tree.write("b/photo copy.jpg", photo);
        tree.write("c/photo.jpg", photo);
        target = tree.mkdir("target");
        listFile = QFile::decodeName(tree.path("saved.Dedupix"));
        savedAgain = QFile::decodeName(tree.path("again.Dedupix"));
        csvFile = QFile::decodeName(tree.path("out.csv"));
        ui::MainWindow& w = f.window();
        f.addFolder(tree.root());
        w.searchOptions()->setSearchTypes({false, true, false, false});
        EXPECT_TRUE(f.searchAndWait());
        w.results()->setCurrent(ListKind::Duplicates);
        // A true result means the save has started, not that it is done, so the wait for idle must
        // follow before anything else is asked of the window.
        EXPECT_TRUE(w.saveResultListFile(listFile));
        EXPECT_TRUE(waitForIdle(w));
        // The order of the tests matters: a folder request is answered first, then an export by
        // its title, and what is left is saving or loading a result list. Saving goes to a second
        // file, so saved.Dedupix stays as it is for the load case.
        f.dialogs.file = [this](const ui::FileDialogRequest& r) {
            ++fileDialogs;
            if (r.folder)
                return QFile::decodeName(target);
            if (r.title.contains(QStringLiteral("Export")))
                return csvFile;
            return r.save ? savedAgain : listFile;
        };
        f.dialogs.text = [this](const QString&, const QString&) {
            ++inputBoxes;
            return QStringLiteral("renamed.jpg");
        };
        // One marked row of three gives the delete and move cases something to act on: afterwards
        // two rows are left.
        setMark(w, ListKind::Duplicates, 1);
        // A current row that is not selected: preview would show it, the file commands would
        // ask for a selection.
        QTableView* view = w.results()->view(ListKind::Duplicates);
        view->clearSelection();
        view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
                                                QItemSelectionModel::NoUpdate);
        // A marker text: a preview of the current row would overwrite it with a file name.
        w.taskColumn()->fileNameBox->setPlainText(QStringLiteral("untouched"));
    }
    // The two callbacks capture this and use strings and counters declared after f, which are
    // destroyed before the window. They are removed here while those members still exist.
    ~Searched()
    {
        f.dialogs.file = {};
        f.dialogs.text = {};
    }
    ui::MainWindow& w() { return f.window(); }
    // A reference into the live list, not a copy. Copy a path or the rows before a command that
    // may change them.
    const std::vector<ResultRow>& rows() { return w().lists()[ListKind::Duplicates].rows; }
    // Visibility is checked because a closed dialog may still be a child of the window. The result
    // is null when no dialog is on show.
    ui::SmartMarkingDialog* openDialog()
    {
        for (auto* dialog : w().findChildren<ui::SmartMarkingDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
};

// The sort column, direction and state are compared along with the rows, so a header click that
// changed only the sort indicator would be noticed too.
bool sameLists(const ResultLists& a, const ResultLists& b)
{
    for (ListKind i : kAllLists)
        if (a[i].rows != b[i].rows || a[i].tag != b[i].tag || a[i].sorted != b[i].sorted ||
            a[i].sortColumn != b[i].sortColumn || a[i].sortDirection != b[i].sortDirection)
            return false;
    return true;
}

// Comparing this list before and after shows whether a command opened a dialog or another window
// of its own.
QList<QWidget*> visibleWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            windows << widget;
    return windows;
}

QList<QAction*> listActions(ui::MainWindow& w)
{
    return {w.searchAction,         w.newSearchAction,        w.loadResultListAction,
            w.saveResultListAction, w.saveResultListAsAction, w.openFileAction,
            w.openFolderAction,     w.deleteMarkedAction,     w.moveMarkedAction,
            w.renameAction,         w.exportAction,           w.propertiesAction,
            w.showVersionsAction,   w.smartMarkingAction,     w.markAllAction,
            w.markSelectedAction,   w.clearMarksAction};
}

// Every way to the lists, each past the menus' enabling rules: the commands themselves, the
// menu items' own signals (as a shortcut would fire them), the views' clicks, double-clicks and
// context menus, header clicks, the Task button and the model's check boxes.
void tryEveryListCommand(Searched& s)
{
    ui::MainWindow& w = s.w();
    using Command = void (ui::MainWindow::*)();
    // Calling the methods directly passes by the actions, so a disabled menu item does not help
    // here: the refusal has to be in each command itself.
    for (Command command :
         {&ui::MainWindow::openFile, &ui::MainWindow::openFolder, &ui::MainWindow::renameFile,
          &ui::MainWindow::showProperties, &ui::MainWindow::deleteMarked,
          &ui::MainWindow::moveMarked, &ui::MainWindow::preview,
          &ui::MainWindow::loadResultListCommand, &ui::MainWindow::saveResultListCommand,
          &ui::MainWindow::saveAsResultListCommand, &ui::MainWindow::exportCommand,
          &ui::MainWindow::showVersionsCommand, &ui::MainWindow::smartMarkingCommand,
          &ui::MainWindow::newSearch, &ui::MainWindow::updateStatusLine})
        (w.*command)();
    // The file is a good one saved earlier, so a load that is refused is refused for the running
    // job and not for its content.
    w.loadResultListFile(s.listFile);
    EXPECT_FALSE(w.saveResultListFile(s.savedAgain));
    // While searching, Search is the Cancel button, which stays possible.
    const bool searching = w.isSearching();
    // Calling search() during a search would cancel the held job, and the later check that the
    // window is still busy would fail.
    if (!searching)
        w.search();
    // The signal is emitted directly because QAction::trigger() does nothing on a disabled action,
    // and the slots behind it would go untested.
    for (QAction* action : listActions(w))
        if (!(searching && action == w.searchAction))
            Q_EMIT action->triggered(false);
    const ListKind current = w.results()->current();
    QTableView* view = w.results()->view(current);
    ui::ResultListModel* model = w.results()->model(current);
    // The index is invalid when the list in front has no rows. The view's signals are sent with it
    // all the same, so the slots must cope with that; only the check box tries need a real row.
    const QModelIndex first = model->index(0, 0);
    Q_EMIT view->clicked(first);
    Q_EMIT view->doubleClicked(first);
    Q_EMIT view->customContextMenuRequested(QPoint(2, 2));
    Q_EMIT view->horizontalHeader()->sectionClicked(3);
    Q_EMIT w.taskColumn()->taskButton->clicked(false);
    if (first.isValid()) {
        EXPECT_FALSE(model->flags(first) & Qt::ItemIsUserCheckable);
        // The opposite of the present state is offered, so a model that wrongly accepted it would
        // change the list. Offering the same state could go unnoticed.
        const bool marked = model->data(first, Qt::CheckStateRole).toInt() == Qt::Checked;
        EXPECT_FALSE(
            model->setData(first, marked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
    }
    waitUntil([] { return false; }, 100); // let anything queued by the tries happen
}

} // namespace

TEST(BusyWindow, NoListCommandRunsWhileAJobRuns)
{
    struct Case {
        const char* job;
        int holdAt; // the job to hold, counting the jobs the start makes
        std::function<void(Searched&)> start;
        // Runs after the release and the wait for idle. It shows that the job still ends with its
        // normal result after the commands tried against it.
        std::function<void(Searched&)> outcome; // once released
    } cases[] = {
        {"search", 1, [](Searched& s) { s.w().search(); },
         [](Searched& s) { EXPECT_EQ(s.rows().size(), 3u); }},
        {"load", 1, [](Searched& s) { s.w().loadResultListFile(s.listFile); },
         [](Searched& s) {
             EXPECT_EQ(s.rows().size(), 3u);
             EXPECT_EQ(s.w().resultListFile(), s.listFile);
         }},
        {"save", 1, [](Searched& s) { s.w().saveAsResultListCommand(); },
         [](Searched& s) { EXPECT_EQ(s.w().resultListFile(), s.savedAgain); }},
        {"export", 1, [](Searched& s) { s.w().exportCommand(); },
         [](Searched& s) { EXPECT_TRUE(QFile::exists(s.csvFile)); }},
        {"versions", 1, [](Searched& s) { s.w().showVersionsCommand(); },
         [](Searched& s) {
             EXPECT_TRUE(s.w().lists()[ListKind::Duplicates].hasVersionFlag());
             for (const ResultRow& row : s.rows())
                 EXPECT_TRUE(row.hasVersion);
         }},
        {"smart marking folders", 1, [](Searched& s) { s.w().smartMarkingCommand(); },
         [](Searched& s) {
             // The dialog appears once the folder job is over, which is why it is looked for here
             // and not in start. It is closed again before the window is taken down.
             ui::SmartMarkingDialog* dialog = s.openDialog();
             ASSERT_NE(dialog, nullptr);
             EXPECT_GT(dialog->folderList->topLevelItemCount(), 0);
             dialog->reject();
         }},
        {"smart marking", 2,
         [](Searched& s) {
             s.w().smartMarkingCommand();
             // The first job collects the folders and passes unheld; mark() then starts the
             // second. The ASSERT leaves just this lambda, after which waitUntilHeld() fails the
             // case itself.
             ASSERT_TRUE(waitUntil([&] { return s.openDialog() != nullptr; }));
             ui::SmartMarkingDialog* dialog = s.openDialog();
             dialog->patternBox->setEditText(QStringLiteral("*.jpg"));
             dialog->mark();
         },
         [](Searched& s) {
             int marked = 0;
             for (const ResultRow& row : s.rows())
                 marked += row.marked;
             EXPECT_EQ(marked, 2); // three photos, one kept
         }},
        {"sort", 1,
         [](Searched& s) {
             // A limit of 0 sends even three rows through a background job. Without a job there
             // would be nothing for HeldJob to hold.
             s.w().sorter()->setJobRowLimit(0);
             Q_EMIT s.w()
                 .results()
                 ->view(ListKind::Duplicates)
                 ->horizontalHeader()
                 ->sectionClicked(0);
         },
         [](Searched& s) {
             EXPECT_EQ(s.w().results()->model(ListKind::Duplicates)->headerCaption(0),
                       QStringLiteral("v Name"));
             // In byte order a space (0x20) comes before a dot (0x2E), so "photo copy.jpg" in last
             // place means descending order.
             EXPECT_EQ(s.rows().front().name(), QByteArrayView("photo.jpg"));
             EXPECT_EQ(s.rows().back().name(), QByteArrayView("photo copy.jpg"));
         }},
        {"delete", 1, [](Searched& s) { s.w().deleteMarked(); },
         [](Searched& s) { EXPECT_EQ(s.rows().size(), 2u); }},
        {"move", 1, [](Searched& s) { s.w().moveMarked(); },
         [](Searched& s) { EXPECT_EQ(s.rows().size(), 2u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        Searched s;
        ui::MainWindow& w = s.w();
        // Made after Searched, whose constructor already ran a search and a save that must not be
        // counted. Being declared later, it is also destroyed first, while the window still
        // exists.
        HeldJob hold(w, c.holdAt);
        c.start(s);
        ASSERT_TRUE(hold.waitUntilHeld());
        ASSERT_TRUE(w.isBusy());
        // A search or load empties the preview as it starts; what counts is that nothing
        // tried while the job runs writes to it.
        w.taskColumn()->fileNameBox->setPlainText(QStringLiteral("untouched"));

        const ResultLists before = w.lists().copy();
        const int pathRows = w.criteria()->pathList->topLevelItemCount();
        const QString listFile = w.resultListFile();
        const QList<QWidget*> windows = visibleWindows();
        // Taken after the start, since the save, export and move cases have already used a file
        // dialog to get going. Input boxes need no such starting value and are compared with 0.
        const int fileDialogs = s.fileDialogs;
        s.f.messages.clear();
        // Set only now: deleting and moving ask before they start, and a No at that point would
        // leave no job to hold.
        s.f.answer = QMessageBox::No; // questions at the jobs' ends: do not open anything

        // Sending the signal lets the menu's enabling rules run in the busy state, as when a user
        // opens it.
        Q_EMIT w.resultFilesMenu->aboutToShow();
        for (QAction* action : listActions(w))
            EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        EXPECT_FALSE(w.resultFilesMenu->menuAction()->isEnabled());
        EXPECT_FALSE(w.searchSessionMenu->menuAction()->isEnabled());
        EXPECT_FALSE(w.taskColumn()->taskButton->isEnabled());

        tryEveryListCommand(s);

        // Still busy means that no command cancelled the held job or waited it out.
        EXPECT_TRUE(w.isBusy());
        EXPECT_TRUE(sameLists(w.lists().copy(), before));
        EXPECT_EQ(w.criteria()->pathList->topLevelItemCount(), pathRows);
        EXPECT_EQ(w.resultListFile(), listFile);
        EXPECT_TRUE(s.f.messages.isEmpty()) << s.f.messages.value(0).text.toStdString();
        EXPECT_EQ(s.fileDialogs, fileDialogs);
        EXPECT_EQ(s.inputBoxes, 0);
        EXPECT_EQ(visibleWindows(), windows);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(w.taskColumn()->fileNameBox->toPlainText(), QStringLiteral("untouched"));

        hold.release();
        ASSERT_TRUE(waitForIdle(w));
        c.outcome(s);
        EXPECT_TRUE(w.searchAction->isEnabled());
    }
}

TEST(BusyWindow, ClosingStopsTheJobAndWaitsForIt)
{
    Searched s;
    ui::MainWindow& w = s.w();
    for (std::size_t row = 0; row < s.rows().size(); ++row)
        setMark(w, ListKind::Duplicates, row);
    // The paths are copied before the deletion starts, because its rows could leave the list and
    // take their paths with them.
    std::vector<QByteArray> paths;
    for (const ResultRow& row : s.rows())
        paths.push_back(row.path);
    HeldJob hold(w, 1);
    w.deleteMarked();
    ASSERT_TRUE(hold.waitUntilHeld());

    // Nobody calls hold.release(), so the job gets out of its loop only when a stop is requested.
    // close() must therefore ask for the stop before it waits, or the two would wait for each
    // other.
    w.close();

    // Stopped before its first file, and over by the time the window is closed.
    EXPECT_FALSE(w.isBusy());
    EXPECT_FALSE(w.isVisible());
    for (const QByteArray& path : paths)
        EXPECT_TRUE(QFile::exists(QFile::decodeName(path))) << path.toStdString();
}

TEST(BusyWindow, ClosingWhileASortRunsLeavesTheRowsAsTheyWere)
{
    Searched s;
    ui::MainWindow& w = s.w();
    // A copy of the rows in their order before the sort; comparing it later also catches rows that
    // only changed places.
    const std::vector<ResultRow> rows = s.rows();
    w.sorter()->setJobRowLimit(0);
    HeldJob hold(w, 1);
    Q_EMIT w.results()->view(ListKind::Duplicates)->horizontalHeader()->sectionClicked(0);
    ASSERT_TRUE(hold.waitUntilHeld());

    w.close();

    EXPECT_FALSE(w.isBusy());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(s.rows() == rows);
    waitUntil([] { return false; }, 50); // nothing of the dropped sort arrives later
    EXPECT_TRUE(s.rows() == rows);
}
