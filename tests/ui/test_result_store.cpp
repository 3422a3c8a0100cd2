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
    ResultList list;
    for (int i = 0; i < 6; ++i)
        list.rows.push_back(MakeRow("/data/f" + QByteArray::number(i), i / 2 + 1, 10 * (i + 1)));
    return list;
}

// What a model told its views, signal by signal.
struct ModelSignals {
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

TEST(ResultStore, EachChangeEmitsItsOwnSignalAndNoReset)
{
    struct Case {
        const char* what;
        std::function<void(ui::ResultStore&)> change;
        int changed, removed, layout;
        // The rows [first, last] and columns of the one dataChanged, when there is one.
        int first = -1, last = -1, left = -1, right = -1;
    };
    const std::vector<Case> cases{
        {"mark all", [](ui::ResultStore& s) { s.setAllMarks(DuplicatesList, true); }, 1, 0, 0, 0, 5,
         0, 0},
        {"mark some rows",
         [](ui::ResultStore& s) {
             s.markRows(DuplicatesList, {{1, 2}});
         },
         1, 0, 0, 1, 2, 0, 0},
        {"marks one per row",
         [](ui::ResultStore& s) {
             s.setMarks(DuplicatesList, {1, 0, 0, 0, 0, 1});
         },
         1, 0, 0, 0, 5, 0, 0},
        {"versions",
         [](ui::ResultStore& s) {
             s.setVersions(DuplicatesList, std::vector<QByteArray>(6, "1.0"));
         },
         1, 0, 0, 0, 5, 5, 5},
        {"rename", [](ui::ResultStore& s) { s.renamed("/data/f3", "/data/g3"); }, 1, 0, 0, 3, 3, 0,
         5},
        {"remove a run of rows",
         [](ui::ResultStore& s) {
             s.removeRows(DuplicatesList, {2, 3});
         },
         0, 1, 0},
        {"remove scattered rows",
         [](ui::ResultStore& s) {
             s.removeRows(DuplicatesList, {0, 4});
         },
         0, 0, 1},
        {"sort", [](ui::ResultStore& s) { s.sort(DuplicatesList, 3, 1); }, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::ResultStore store;
        QAbstractItemModelTester tester(store.model(DuplicatesList),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        store.replaceList(DuplicatesList, sixRows());
        ModelSignals heard(store.model(DuplicatesList));
        // What a job was given before the change stays as it was.
        const std::shared_ptr<const ResultList> snapshot = store.snapshot(DuplicatesList);
        c.change(store);
        EXPECT_EQ(snapshot->rows, sixRows().rows);
        EXPECT_NE(store.list(DuplicatesList).rows, sixRows().rows);
        EXPECT_EQ(heard.reset.count(), 0);
        EXPECT_EQ(heard.changed.count(), c.changed);
        EXPECT_EQ(heard.removed.count(), c.removed);
        EXPECT_EQ(heard.layout.count(), c.layout);
        if (c.first >= 0 && heard.changed.count() == 1) {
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
    ModelSignals heard(store.model(DuplicatesList));
    ResultList marked = sixRows();
    marked.rows[4].marked = true;
    store.replaceList(DuplicatesList, marked);
    EXPECT_EQ(heard.reset.count(), 1);
    EXPECT_EQ(store.model(DuplicatesList)->markTotals().count, 1);
    EXPECT_EQ(store.model(DuplicatesList)->markTotals().bytes, 50);
    store.markRows(DuplicatesList, {{0, 0}, {4, 5}});
    EXPECT_EQ(store.model(DuplicatesList)->markTotals().count, 3);
    EXPECT_EQ(store.model(DuplicatesList)->markTotals().bytes, 10 + 50 + 60);
}

TEST(ResultStore, GroupColoursFollowTheRowsThroughASort)
{
    ui::ResultStore store;
    store.replaceList(DuplicatesList, sixRows());
    store.colourGroups(DuplicatesList);
    const auto colourOf = [&store](int row) {
        const auto* model = store.model(DuplicatesList);
        return model->data(model->index(row, 0), Qt::ForegroundRole).value<QColor>();
    };
    const QColor first = colourOf(0), last = colourOf(5);
    EXPECT_NE(first, last);
    store.sort(DuplicatesList, 4, 1); // by size, descending: the last row comes first
    EXPECT_EQ(store.list(DuplicatesList).rows[0].path, QByteArray("/data/f5"));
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
    w.results()->setCurrentIndex(DuplicatesList);
    const ResultList& dups = w.lists()[DuplicatesList];
    ASSERT_GE(dups.rows.size(), 4u);

    // Two rows apart: exactly those are marked.
    QTableView* view = w.results()->view(DuplicatesList);
    QItemSelectionModel* selection = view->selectionModel();
    selection->select(view->model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(view->model()->index(2, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.updateMenuStates();
    w.markSelectedAction->trigger();
    for (std::size_t r = 0; r < dups.rows.size(); ++r)
        EXPECT_EQ(dups.rows[r].marked, r == 0 || r == 2) << r;

    // Smart marking's Get Selections takes the folders of the rows selected in the view.
    selection->clearSelection();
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
    QSignalSpy toggled(w.results()->model(DuplicatesList), &ui::ResultListModel::markToggled);
    dialog->clearMarks();
    EXPECT_EQ(toggled.count(), 1);
    for (const ResultRow& row : dups.rows)
        EXPECT_FALSE(row.marked);
    dialog->reject();
}

TEST(JobSnapshots, ShareTheListUntilTheWindowChangesItWhileAJobReadsIt)
{
    ui::ResultStore store;
    store.replaceList(DuplicatesList, sixRows());
    const ResultList* shown = &store.list(DuplicatesList);
    {
        const auto snapshot = store.snapshot(DuplicatesList);
        EXPECT_EQ(snapshot.get(), shown) << "a snapshot is not a copy";
    }
    store.setAllMarks(DuplicatesList, true);
    EXPECT_EQ(&store.list(DuplicatesList), shown) << "no job reads it: changed in place";

    auto snapshot = store.snapshot(DuplicatesList);
    store.setAllMarks(DuplicatesList, false);
    EXPECT_TRUE(snapshot->rows[0].marked);
    EXPECT_FALSE(store.list(DuplicatesList).rows[0].marked);
    EXPECT_EQ(store.model(DuplicatesList)->markTotals().count, 0);

    // A new list replaces the window's without touching the snapshot's rows.
    snapshot = store.snapshot(DuplicatesList);
    store.replaceList(DuplicatesList, {});
    EXPECT_EQ(snapshot->rows.size(), 6u);
    EXPECT_TRUE(store.list(DuplicatesList).rows.empty());
}

TEST(JobSnapshots, ASaveWritesTheListsAsTheyWereWhenItStarted)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    const ResultLists before = w.lists().copy();
    ASSERT_FALSE(before[DuplicatesList].rows.empty());

    // The job waits until the list it was given has been emptied in the window.
    std::atomic<bool> held = false, release = false;
    w.jobs()->setBeforeWork([&] {
        held = true;
        while (!release)
            QThread::msleep(2);
    });
    const QString file = QFile::decodeName(sample.tree.path("held.Dedupix"));
    w.saveResultListFile(file);
    ASSERT_TRUE(waitUntil([&] { return held.load(); }));
    w.results()->store().replaceList(DuplicatesList, {});
    release = true;
    ASSERT_TRUE(waitForIdle(w));
    w.jobs()->setBeforeWork({});

    SearchSession saved;
    ASSERT_TRUE(LoadResultList(file, saved).ok);
    ASSERT_EQ(saved.lists[DuplicatesList].rows.size(), before[DuplicatesList].rows.size());
    for (std::size_t r = 0; r < before[DuplicatesList].rows.size(); ++r)
        EXPECT_EQ(saved.lists[DuplicatesList].rows[r].path, before[DuplicatesList].rows[r].path);
}
