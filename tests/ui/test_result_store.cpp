// SPDX-License-Identifier: MIT
// The result store as the one writer of the rows: each change reaches the views as the signal
// that fits it, commands on the selection ask the view, and a job works on what it was given.
#include "job_runner.h"
#include "qt_printers.h"
#include "result_list_file.h"
#include "result_rows.h"
#include "result_store.h"
#include "result_tabs.h"
#include "smart_marking_dialog.h"
#include "window_fixture.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Six rows in three groups of two, as a search shows them.
ResultList sixRows()
{
    // Groups come from integer division: i / 2 + 1 gives 1, 1, 2, 2, 3, 3. Sizes run 10, 20 ...
    // 60, so path order, group order and size order agree, and a descending sort by size reverses
    // the rows exactly.
    ResultList list;
    for (int i = 0; i < 6; ++i)
        list.rows.push_back(MakeRow("/data/f" + QByteArray::number(i), i / 2 + 1, 10 * (i + 1)));
    return list;
}

// What a model told its views, signal by signal.
struct ModelSignals {
    // The spies count from the moment they are built. Build this after the list is loaded, or the
    // reset of that load is counted too.
    explicit ModelSignals(ui::ResultListModel* model)
        : reset(model, &QAbstractItemModel::modelReset),
          changed(model, &QAbstractItemModel::dataChanged),
          removed(model, &QAbstractItemModel::rowsRemoved),
          layout(model, &QAbstractItemModel::layoutChanged)
    {
    }
    QSignalSpy reset, changed, removed, layout;
};

} // namespace

// Runs a table of changes, each on a store of its own, and compares the number of signals heard
// with the row's expectations. The last part then loads a list with the spies already listening,
// to show the one change that does reset the model.
TEST(ResultStore, EachChangeEmitsItsOwnSignalAndNoReset)
{
    // One row of the table. The three counts are required. The range may be left out, and first ==
    // -1 then skips the range check, as for removals and sorts, which emit no dataChanged.
    struct Case {
        const char* what;
        std::function<void(ui::ResultStore&)> change;
        int changed, removed, layout;
        // The rows [first, last] and columns of the one dataChanged, when there is one.
        int first = -1, last = -1, left = -1, right = -1;
    };
    // After the lambda the numbers read changed, removed, layout, then first, last, left, right.
    // So "1, 0, 0, 3, 3, 0, 5" means one dataChanged over row 3, columns 0 to 5.
    const std::vector<Case> cases{
        {"mark all", [](ui::ResultStore& s) { s.setAllMarks(ListKind::Duplicates, true); }, 1, 0, 0,
         0, 5, 0, 0},
        {"mark some rows",
         [](ui::ResultStore& s) {
             // The pair is a first and last row, both included: rows 1 and 2 are marked, and the
             // signal covers just those two.
             s.markRows(ListKind::Duplicates, {{1, 2}});
         },
         1, 0, 0, 1, 2, 0, 0},
        {"marks one per row",
         [](ui::ResultStore& s) {
             // Only rows 0 and 5 end up marked, yet one signal spans rows 0 to 5 instead of one
             // signal for each row.
             s.setMarks(ListKind::Duplicates, {1, 0, 0, 0, 0, 1});
         },
         1, 0, 0, 0, 5, 0, 0},
        {"versions",
         [](ui::ResultStore& s) {
             // Versions touch a single column, so left and right are both 5 and the mark column is
             // not announced as changed.
             s.setVersions(ListKind::Duplicates, std::vector<QByteArray>(6, "1.0"));
         },
         1, 0, 0, 0, 5, 5, 5},
        {"rename", [](ui::ResultStore& s) { s.renamed("/data/f3", "/data/g3"); }, 1, 0, 0, 3, 3, 0,
         5},
        {"remove a run of rows",
         [](ui::ResultStore& s) {
             // These are row numbers, not a range. Rows 2 and 3 are neighbours, so one rowsRemoved
             // can describe them.
             s.removeRows(ListKind::Duplicates, {2, 3});
         },
         0, 1, 0},
        {"remove scattered rows",
         [](ui::ResultStore& s) {
             // Rows 0 and 4 have a gap between them, which one rowsRemoved cannot express. The
             // removal is announced as a single layoutChanged instead.
             s.removeRows(ListKind::Duplicates, {0, 4});
         },
         0, 0, 1},
        {"sort",
         [](ui::ResultStore& s) {
             // Descending, because the rows already stand in ascending group order and an
             // ascending sort would leave nothing for the "list has changed" check to find.
             s.sort(ListKind::Duplicates, Column::Group, SortDirection::Descending);
         },
         0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ResultStore store;
        // In Fatal mode the tester aborts the run as soon as the model breaks the item model
        // rules. It is attached before the list is loaded, so it watches that reset as well as the
        // change.
        QAbstractItemModelTester tester(store.model(ListKind::Duplicates),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        store.replaceList(ListKind::Duplicates, sixRows());
        ModelSignals heard(store.model(ListKind::Duplicates));
        // What a job was given before the change stays as it was.
        const std::shared_ptr<const ResultList> snapshot = store.snapshot(ListKind::Duplicates);
        c.change(store);
        // The snapshot must still equal a freshly built list, while the store's own list must
        // differ. The second check keeps a change that did nothing from passing.
        EXPECT_EQ(snapshot->rows, sixRows().rows);
        EXPECT_NE(store.list(ListKind::Duplicates).rows, sixRows().rows);
        EXPECT_EQ(heard.reset.count(), 0);
        EXPECT_EQ(heard.changed.count(), c.changed);
        EXPECT_EQ(heard.removed.count(), c.removed);
        EXPECT_EQ(heard.layout.count(), c.layout);
        // A failed EXPECT does not stop the test, so the count is checked again before the first
        // emission is indexed.
        if (c.first >= 0 && heard.changed.count() == 1) {
            // heard.changed[0] holds the arguments of the first emission: argument 0 is the top
            // left index, argument 1 the bottom right.
            const auto topLeft = heard.changed[0][0].value<QModelIndex>();
            const auto bottomRight = heard.changed[0][1].value<QModelIndex>();
            EXPECT_EQ(topLeft.row(), c.first);
            EXPECT_EQ(bottomRight.row(), c.last);
            EXPECT_EQ(topLeft.column(), c.left);
            EXPECT_EQ(bottomRight.column(), c.right);
        }
    }

    // A whole new list is a reset, and the marks are counted with it.
    ui::ResultStore store;
    // Here the spies come before the load, because the reset itself is what is being counted.
    ModelSignals heard(store.model(ListKind::Duplicates));
    ResultList marked = sixRows();
    // Row 4 has size 10 * (4 + 1) = 50, which is the byte total expected below.
    marked.rows[4].marked = true;
    store.replaceList(ListKind::Duplicates, marked);
    EXPECT_EQ(heard.reset.count(), 1);
    EXPECT_EQ(store.model(ListKind::Duplicates)->markTotals().count, 1);
    EXPECT_EQ(store.model(ListKind::Duplicates)->markTotals().bytes, 50);
    // Two ranges, 0 to 0 and 4 to 5, name three rows. Row 4 is marked already and must not be
    // counted twice: 3 rows, 120 bytes.
    store.markRows(ListKind::Duplicates, {{0, 0}, {4, 5}});
    EXPECT_EQ(store.model(ListKind::Duplicates)->markTotals().count, 3);
    EXPECT_EQ(store.model(ListKind::Duplicates)->markTotals().bytes, 10 + 50 + 60);
}

TEST(ResultStore, GroupColoursFollowTheRowsThroughASort)
{
    ui::ResultStore store;
    store.replaceList(ListKind::Duplicates, sixRows());
    store.colourGroups(ListKind::Duplicates);
    // Builds a new index on each call, so it gives the colour of whichever row stands at that
    // position now, not of a row remembered from before the sort.
    const auto colourOf = [&store](int row) {
        const auto* model = store.model(ListKind::Duplicates);
        return model->data(model->index(row, 0), Qt::ForegroundRole).value<QColor>();
    };
    // Rows 0 and 5 are in groups 1 and 3. The colours are kept as values to compare after the rows
    // have moved.
    const QColor first = colourOf(0), last = colourOf(5);
    EXPECT_NE(first, last);
    store.sort(ListKind::Duplicates, Column::Size,
               SortDirection::Descending); // by size, descending: the last row comes first
    EXPECT_EQ(store.list(ListKind::Duplicates).rows[0].path, QByteArray("/data/f5"));
    // The sort turns f0 ... f5 into f5 ... f0, so the two colours must have changed places with
    // their rows.
    EXPECT_EQ(colourOf(0), last);
    EXPECT_EQ(colourOf(5), first);
}

TEST(SelectionCommands, UseTheViewsSelection)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    w.results()->setCurrent(ListKind::Duplicates);
    // A reference, not a copy: the loops below read the marks as the commands leave them.
    const ResultList& dups = w.lists()[ListKind::Duplicates];
    ASSERT_GE(dups.rows.size(), 4u);

    // Two rows apart: exactly those are marked.
    QTableView* view = w.results()->view(ListKind::Duplicates);
    QItemSelectionModel* selection = view->selectionModel();
    // Select without Clear adds to what is selected, so row 0 stays selected when row 2 follows.
    // Rows widens the single index to its full row.
    selection->select(view->model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(view->model()->index(2, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Brings the actions up to date with the new selection before one of them is triggered.
    w.updateMenuStates();
    w.markSelectedAction->trigger();
    for (std::size_t r = 0; r < dups.rows.size(); ++r)
        EXPECT_EQ(dups.rows[r].marked, r == 0 || r == 2) << r;

    // Smart marking's Get Selections takes the folders of the rows selected in the view.
    selection->clearSelection();
    // With at least four rows this is row 3 or later, so it is neither of the two rows marked
    // above.
    const int pick = int(dups.rows.size()) - 1;
    selection->select(view->model()->index(pick, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.smartMarkingAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    auto* dialog = w.findChild<ui::SmartMarkingDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->getSelections();
    QStringList chosen;
    for (const QTreeWidgetItem* item : dialog->folderList->selectedItems())
        chosen << item->text(0);
    EXPECT_EQ(chosen,
              QStringList{QFile::decodeName(dups.rows[std::size_t(pick)].folder().toByteArray())});

    // Its Clear Marks goes through the list's owner: the views hear of it.
    QSignalSpy toggled(w.results()->model(ListKind::Duplicates), &ui::ResultListModel::markToggled);
    // Rows 0 and 2 still carry their marks from the first command; clearing both is heard as one
    // signal.
    dialog->clearMarks();
    EXPECT_EQ(toggled.count(), 1);
    for (const ResultRow& row : dups.rows)
        EXPECT_FALSE(row.marked);
    dialog->reject();
}

TEST(JobSnapshots, ShareTheListUntilTheWindowChangesItWhileAJobReadsIt)
{
    ui::ResultStore store;
    store.replaceList(ListKind::Duplicates, sixRows());
    // The address is kept so that the checks below can tell a shared list from a copied one.
    const ResultList* shown = &store.list(ListKind::Duplicates);
    {
        // The inner scope drops the snapshot again. If it lived on, the next change could not be
        // made in place.
        const auto snapshot = store.snapshot(ListKind::Duplicates);
        EXPECT_EQ(snapshot.get(), shown) << "a snapshot is not a copy";
    }
    store.setAllMarks(ListKind::Duplicates, true);
    EXPECT_EQ(&store.list(ListKind::Duplicates), shown) << "no job reads it: changed in place";

    // This snapshot stays alive across the change, so the store must not write into the shared
    // rows: the snapshot keeps its marks while the window's list and its totals lose them.
    auto snapshot = store.snapshot(ListKind::Duplicates);
    store.setAllMarks(ListKind::Duplicates, false);
    EXPECT_TRUE(snapshot->rows[0].marked);
    EXPECT_FALSE(store.list(ListKind::Duplicates).rows[0].marked);
    EXPECT_EQ(store.model(ListKind::Duplicates)->markTotals().count, 0);

    // A new list replaces the window's without touching the snapshot's rows.
    snapshot = store.snapshot(ListKind::Duplicates);
    store.replaceList(ListKind::Duplicates, {});
    EXPECT_EQ(snapshot->rows.size(), 6u);
    EXPECT_TRUE(store.list(ListKind::Duplicates).rows.empty());
}

TEST(JobSnapshots, ASaveWritesTheListsAsTheyWereWhenItStarted)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    // A real copy is needed, since the list in the window is emptied before the saved file is
    // compared.
    const ResultLists before = w.lists().copy();
    ASSERT_FALSE(before[ListKind::Duplicates].rows.empty());

    // The job waits until the list it was given has been emptied in the window.
    std::atomic<bool> held = false, release = false;
    // The loop ends only when the test sets release further down, so the hook has to run on
    // another thread than the test. Both flags are captured by reference and are atomic because
    // two threads use them.
    w.jobs()->setBeforeWork([&] {
        held = true;
        while (!release)
            QThread::msleep(2);
    });
    const QString file = QFile::decodeName(sample.tree.path("held.Dedupix"));
    w.saveResultListFile(file);
    // Emptying the list before the job has reached the hook would not prove that a running save
    // keeps its own rows.
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    w.results()->store().replaceList(ListKind::Duplicates, {});
    release = true;
    ASSERT_TRUE(waitForIdle(w));
    // The hook refers to local variables of this test, so it is taken out once the job is done.
    w.jobs()->setBeforeWork({});

    SearchSession saved;
    ASSERT_TRUE(LoadResultList(file, saved).ok);
    ASSERT_EQ(saved.lists[ListKind::Duplicates].rows.size(),
              before[ListKind::Duplicates].rows.size());
    for (std::size_t r = 0; r < before[ListKind::Duplicates].rows.size(); ++r)
        EXPECT_EQ(saved.lists[ListKind::Duplicates].rows[r].path,
                  before[ListKind::Duplicates].rows[r].path);
}

// A reference row has no box to tick, refuses a mark from a view, and no command marks it.
TEST(ReferenceRowsInTheWindow, NoViewOrCommandMarksThem)
{
    ui::ResultStore store;
    ResultList list = sixRows();
    list.rows[2].reference = true;
    store.replaceList(ListKind::Duplicates, list);
    ui::ResultListModel* model = store.model(ListKind::Duplicates);
    const QModelIndex reference = model->index(2, 0);
    EXPECT_FALSE(model->flags(reference) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model->flags(model->index(3, 0)) & Qt::ItemIsUserCheckable);
    // An invalid value for the check state is what makes a view draw no box at all; Unchecked
    // would draw an empty one.
    EXPECT_FALSE(model->data(reference, Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model->data(reference, Qt::FontRole).value<QFont>().italic());
    EXPECT_FALSE(model->setData(reference, Qt::Checked, Qt::CheckStateRole));

    // Three ways to mark, each of them covering row 2: the full list, the range 0 to 5, and one
    // flag per row. Five of the six rows end up marked.
    store.setAllMarks(ListKind::Duplicates, true);
    store.markRows(ListKind::Duplicates, {{0, 5}});
    store.setMarks(ListKind::Duplicates, std::vector<char>(6, 1));
    EXPECT_FALSE(store.list(ListKind::Duplicates).rows[2].marked);
    EXPECT_EQ(model->markTotals().count, 5);
}
