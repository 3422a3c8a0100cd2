// SPDX-License-Identifier: MIT
// Long lists: a sort runs as a job and gives the order a sort at once gives, the selection and
// the current row following their rows; the status line keeps its counts through every change
// without counting the list again.
#include "list_sorter.h"
#include "qt_printers.h"
#include "result_presentation.h"
#include "result_sort.h"
#include "result_tabs.h"
#include "search_options_panel.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// The window after searching the sample tree, versions shown, so that every column has values.
struct SearchedSample {
    // Declared before the window so that it is destroyed after it: the files outlast the window
    // that lists them.
    SampleTree sample;
    WindowFixture f;
    SearchedSample()
    {
        f.addFolder(sample.tree.root());
        f.window().searchOptions()->fileVersionCheck->setChecked(true);
        // EXPECT rather than ASSERT, since ASSERT returns from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(f.searchAndWait());
    }
    ui::MainWindow& w() { return f.window(); }
};

// The path of the row the view's current index is on, and of each selected row.
QByteArray currentPath(ui::MainWindow& w, ListKind list)
{
    // A view row is used directly as an index into the list's rows, so this holds only while view
    // and list are in the same order.
    const QModelIndex current = w.results()->view(list)->currentIndex();
    return current.isValid() ? w.lists()[list].rows[std::size_t(current.row())].path : QByteArray();
}

QList<QByteArray> selectedPaths(ui::MainWindow& w, ListKind list)
{
    QList<QByteArray> paths;
    // selectedRows() gives only rows selected in all their columns; a row with a single selected
    // cell is left out.
    for (const QModelIndex& index : w.results()->view(list)->selectionModel()->selectedRows())
        paths << w.lists()[list].rows[std::size_t(index.row())].path;
    // Sorted by path so that two results compare equal when the same rows are selected, whatever
    // order they were selected or now stand in.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The status line as a count of every row gives it: marks from the rows, the selection from
// the view's selected rows.
QString countedStatus(ui::MainWindow& w, ListKind list)
{
    const ResultList& counted = w.lists()[list];
    RowRuns selected;
    for (const QModelIndex& index : w.results()->view(list)->selectionModel()->selectedRows())
        selected.emplace_back(std::size_t(index.row()), std::size_t(index.row()));
    // Starts from empty stats and counts the rows afresh, so the result does not lean on any
    // totals the window keeps while marks and selection change.
    ListStats stats;
    CountMarks(counted, stats);
    CountSelection(counted, selected, stats);
    return StatusLineText(stats, qint64(counted.rows.size()));
}

} // namespace

TEST(ListSorting, AsAJobGivesTheOrderOfASortAtOnce)
{
    SearchedSample s;
    ui::MainWindow& w = s.w();
    // With a limit of 0 even the short sample lists are sorted by a job.
    w.sorter()->setJobRowLimit(0);
    for (ListKind list : {ListKind::Duplicates, ListKind::SameName}) {
        QTableView* view = w.results()->view(list);
        w.results()->setCurrent(list);
        // Two rows selected, the current one among them.
        view->selectionModel()->setCurrentIndex(view->model()->index(1, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        // Adds row 0 to the selection without moving the current index, which stays on row 1.
        view->selectionModel()->select(view->model()->index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        for (SortDirection direction : {SortDirection::Descending, SortDirection::Ascending}) {
            for (Column column : kAllColumns) {
                SCOPED_TRACE(testing::Message() << "list " << ListNumber(list) << " column "
                                                << int(column) << " direction " << int(direction));
                // Copied anew for each sort, because each one starts from the order the last one
                // left. Both ways of sorting need the same starting order for rows with equal keys
                // to be comparable.
                ResultList atOnce = w.lists()[list];
                SortRows(atOnce, column, direction);
                // Paths are remembered rather than row numbers, as the sort moves the rows and the
                // selection has to move with them.
                const QByteArray current = currentPath(w, list);
                const QList<QByteArray> selected = selectedPaths(w, list);

                ASSERT_TRUE(w.results()->sortList(list, column, direction));
                // Checked before any waiting: the sort must have been handed to a job and not be
                // done within the call.
                EXPECT_TRUE(w.isBusy());
                ASSERT_TRUE(waitForIdle(w));

                const ResultList& sorted = w.lists()[list];
                EXPECT_TRUE(sorted.rows == atOnce.rows);
                EXPECT_EQ(sorted.sortColumn, column);
                EXPECT_EQ(sorted.sortDirection, direction);
                EXPECT_EQ(currentPath(w, list), current);
                EXPECT_EQ(selectedPaths(w, list), selected);
                // The sorted column's caption carries the direction in front, "^ " for ascending
                // and "v " for descending. SectionOf turns the column into its header section.
                EXPECT_TRUE(w.results()
                                ->model(list)
                                ->headerCaption(SectionOf(column))
                                .startsWith(direction == SortDirection::Ascending
                                                ? QStringLiteral("^ ")
                                                : QStringLiteral("v ")));
            }
        }
    }
}

TEST(ListSorting, AHeaderClickSortsALongListAsAJob)
{
    SearchedSample s;
    ui::MainWindow& w = s.w();
    w.results()->setCurrent(ListKind::Duplicates);
    QHeaderView* header = w.results()->view(ListKind::Duplicates)->horizontalHeader();
    // A short list is sorted at once.
    Q_EMIT header->sectionClicked(0);
    // Not busy straight after the click means the sort was finished inside the signal's handler.
    EXPECT_FALSE(w.isBusy());
    EXPECT_EQ(w.results()->model(ListKind::Duplicates)->headerCaption(0), QStringLiteral("v Name"));

    w.sorter()->setJobRowLimit(0);
    // Copied after the click on Name, so that it starts from the same order as the job. The first
    // click on Size is expected to sort ascending, where the click on Name turned to descending.
    ResultList expected = w.lists()[ListKind::Duplicates];
    SortRows(expected, Column::Size, SortDirection::Ascending);
    Q_EMIT header->sectionClicked(SectionOf(Column::Size));
    EXPECT_TRUE(w.isBusy());
    ASSERT_TRUE(waitForIdle(w));
    EXPECT_TRUE(w.lists()[ListKind::Duplicates].rows == expected.rows);
    EXPECT_EQ(w.results()->model(ListKind::Duplicates)->headerCaption(SectionOf(Column::Size)),
              QStringLiteral("^ Size (Bytes)"));
}

TEST(StatusLine, CountsStayRightThroughEveryChange)
{
    TemporaryTrash trash;
    SearchedSample s;
    ui::MainWindow& w = s.w();
    // Made after the search in SearchedSample's constructor, so it plays no part in the results.
    const QByteArray target = s.sample.tree.mkdir("target");
    const QString listFile = QFile::decodeName(s.sample.tree.path("marks.Dedupix"));
    // Answers each file dialog with the target folder, so the move step runs without a user.
    s.f.dialogs.file = [&](const ui::FileDialogRequest&) { return QFile::decodeName(target); };
    w.results()->setCurrent(ListKind::Duplicates);
    ui::ResultListModel* model = w.results()->model(ListKind::Duplicates);
    QTableView* view = w.results()->view(ListKind::Duplicates);
    QItemSelectionModel* selection = view->selectionModel();
    // Sets a mark through the model's check state role, the way a check box in the view does, so
    // the model can keep its totals.
    const auto check = [&](int row, bool marked) {
        model->setData(model->index(row, 0), marked ? Qt::Checked : Qt::Unchecked,
                       Qt::CheckStateRole);
    };
    // Read from the list at each call, since the delete and move steps change the number of rows.
    const auto rows = [&] { return int(w.lists()[ListKind::Duplicates].rows.size()); };
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The steps run in this order on one list, each from the marks, selection and rows the one
    // before left. Moving or dropping one changes what the later ones test.
    const Step steps[] = {
        {"a check box", [&] { check(0, true); }},
        {"another", [&] { check(2, true); }},
        {"the same again", [&] { check(2, true); }},
        {"one cleared", [&] { check(0, false); }},
        {"rows selected, overlapping",
         [&] {
             // Row 1, then rows 1 to 3, then row 2 again: three rows are selected, and each must
             // count once although the ranges overlap.
             view->selectRow(1);
             selection->select(QItemSelection(model->index(1, 0), model->index(3, 5)),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
             selection->select(model->index(2, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
         }},
        {"one cell of another row",
         [&] { selection->select(model->index(4, 2), QItemSelectionModel::Select); }},
        {"a row taken out of the selection",
         [&] {
             // Takes the middle out of rows 1 to 3, leaving rows 1 and 3. The single cell selected
             // in row 4 does not make that row count.
             selection->select(model->index(2, 0),
                               QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
         }},
        {"Mark selected", [&] { w.markSelectedAction->trigger(); }},
        {"Mark all", [&] { w.markAllAction->trigger(); }},
        {"Clear marks", [&] { w.clearMarksAction->trigger(); }},
        {"sorted",
         [&] { Q_EMIT view->horizontalHeader()->sectionClicked(SectionOf(Column::Size)); }},
        {"marked to delete", [&] { check(rows() - 1, true); }},
        {"deleted", [&] { w.deleteMarkedAction->trigger(); }},
        {"marked to move",
         [&] {
             // Two marked rows, the first of them also selected, so the move takes a row out of
             // the marks and the selection at once.
             check(0, true);
             check(1, true);
             view->selectRow(0);
         }},
        {"moved", [&] { w.moveMarkedAction->trigger(); }},
        {"marked and saved",
         [&] {
             // One mark goes into the saved file, and it is the one the status line must show
             // again after the load.
             check(0, true);
             w.saveResultListFile(listFile);
         }},
        {"loaded", [&] { w.loadResultListFile(listFile); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The menu actions have to match the marks and selection left by the last step, since a
        // disabled action would ignore trigger().
        w.updateMenuStates();
        step.run();
        // Some steps may leave a job running; the counts are compared only once the window is
        // idle.
        ASSERT_TRUE(waitForIdle(w));
        // countedStatus counts the Duplicates list, so that list must be the current one when the
        // two texts are compared.
        w.results()->setCurrent(ListKind::Duplicates);
        w.updateStatusLine();
        EXPECT_EQ(w.statusText(), countedStatus(w, ListKind::Duplicates));
    }
    // The steps did what they say: rows went, and the marks came back with the list.
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(w.statusText().startsWith(QStringLiteral("1 files (")))
        << w.statusText().toStdString();
    // The handler refers to target, which is destroyed before s, so it is removed while target
    // still exists.
    s.f.dialogs.file = {};
}

namespace {

// Rows made up for the list: two of every three marked, sizes that tell them apart.
ResultList MadeUpRows(int count)
{
    ResultList list;
    for (int i = 0; i < count; ++i) {
        ResultRow row;
        row.path = "/made/up/" + QByteArray::number(i);
        // Groups of three: rows 0 to 2 are group 0, rows 3 to 5 group 1. The last group is short
        // when count is not a multiple of three.
        row.group = i / 3;
        // Each size is a power of two, so for up to 40 rows a byte total belongs to just one set
        // of rows. The remainder keeps the shift within 64 bits.
        row.size = qint64(1) << (i % 40);
        // The first row of each group stays unmarked: of 20 rows, 0, 3, 6 and so on to 18 are
        // unmarked and 13 are marked.
        row.marked = i % 3 != 0;
        list.rows.push_back(row);
    }
    return list;
}

} // namespace

TEST(ListRemoval, ScatteredRowsGoInOneStepAndTheRestKeepTheirSelectionMarksAndStatus)
{
    struct Case {
        const char* what;
        std::vector<int> selected; // rows selected before
        int current;
        std::vector<std::size_t> removed;
        int currentAfter; // the row (before the removal) the current row is on after it; -1 none
    };
    const std::vector<std::size_t> everySecond{0, 2, 4, 6, 8, 10, 12, 14, 16, 18};
    // Also serves as the sign for selectAll() in the loop below, which compares a case's selection
    // with it.
    const std::vector<int> every{0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // A current row that is kept stays current. One that is removed hands over to the nearest kept
    // row above it, or to the first one below if there is none: with 5 to 8 removed, current row 6
    // gives 4, while removing row 0 gives 1.
    const Case cases[] = {
        {"every second row, a kept one current", {1, 2, 3, 9}, 3, everySecond, 3},
        {"every second row, a removed one current", {4, 5}, 4, everySecond, 3},
        {"every second row, the first one current", {}, 0, everySecond, 1},
        {"every row selected", every, 7, everySecond, 7},
        {"runs of rows", {5, 6, 7, 12}, 6, {5, 6, 7, 8, 13, 14}, 4},
        {"every row",
         {2},
         2,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
         -1},
    };
    SearchedSample s;
    ui::MainWindow& w = s.w();
    w.results()->setCurrent(ListKind::Duplicates);
    ui::ResultListModel* model = w.results()->model(ListKind::Duplicates);
    QTableView* view = w.results()->view(ListKind::Duplicates);
    QItemSelectionModel* selection = view->selectionModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh list of 20 rows, so the row numbers in the table hold whatever
        // the case before removed.
        w.results()->store().replaceList(ListKind::Duplicates, MadeUpRows(20));
        // A copy from before the removal, because the expected paths below are looked up by the
        // old row numbers.
        const std::vector<ResultRow> before = w.lists()[ListKind::Duplicates].rows;
        // NoUpdate moves the current index alone, so a case can have a current row that is not
        // selected.
        selection->setCurrentIndex(model->index(c.current, 1), QItemSelectionModel::NoUpdate);
        for (int row : c.selected)
            selection->select(model->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Selects the same rows again through the view, so this case also covers a selection made
        // in one go.
        if (c.selected == every)
            view->selectAll();

        w.results()->removeRows(ListKind::Duplicates, c.removed);

        QList<QByteArray> kept;
        QList<QByteArray> keptSelected;
        for (int row = 0; row < int(before.size()); ++row) {
            if (std::find(c.removed.begin(), c.removed.end(), std::size_t(row)) != c.removed.end())
                continue;
            kept << before[std::size_t(row)].path;
            // Only rows both selected and kept remain selected: with 1, 2, 3 and 9 selected and
            // the even rows removed, that is 1, 3 and 9.
            if (std::find(c.selected.begin(), c.selected.end(), row) != c.selected.end())
                keptSelected << before[std::size_t(row)].path;
        }
        QList<QByteArray> rows;
        for (const ResultRow& row : w.lists()[ListKind::Duplicates].rows)
            rows << row.path;
        // The kept paths are compared unsorted, so the rows left must also stand in their old
        // order.
        EXPECT_EQ(rows, kept);
        EXPECT_EQ(model->rowCount(), kept.size());
        // The header's count shows that the view, and not only the model, has followed the
        // removal.
        EXPECT_EQ(view->verticalHeader()->count(), kept.size());
        std::sort(keptSelected.begin(), keptSelected.end());
        EXPECT_EQ(selectedPaths(w, ListKind::Duplicates), keptSelected);
        EXPECT_EQ(currentPath(w, ListKind::Duplicates),
                  c.currentAfter < 0 ? QByteArray() : before[std::size_t(c.currentAfter)].path);
        // The totals kept as marks change are those of the rows left.
        ResultList counted = w.lists()[ListKind::Duplicates];
        // Counted from the rows themselves. With the even rows removed, rows 1, 5, 7, 11, 13, 17
        // and 19 are the marked ones left: 7 marks and 665762 bytes.
        qint64 marked = 0;
        qint64 markedBytes = 0;
        for (const ResultRow& row : counted.rows) {
            marked += row.marked ? 1 : 0;
            markedBytes += row.marked ? row.size : 0;
        }
        EXPECT_EQ(model->markTotals().count, marked);
        EXPECT_EQ(model->markTotals().bytes, markedBytes);
        w.updateStatusLine();
        EXPECT_EQ(w.statusText(), countedStatus(w, ListKind::Duplicates));
    }
}
