// SPDX-License-Identifier: MIT
#include "result_tabs.h"

#include "list_sorter.h"
#include "result_presentation.h"
#include "result_sort.h"
#include "row_removal.h"
#include "settings_store.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTabBar>
#include <QTableView>

#include <algorithm>

namespace dedupix::ui {

ResultTabs::ResultTabs(ResultStore& store, SettingsStore& settings, ListSorter& sorter,
                       QWidget* parent)
    : QTabWidget(parent), m_store(store), m_settings(settings), m_sorter(sorter)
{
    setToolTip(QStringLiteral("Search result"));
    // Every tab's caption whole, counts included: no scrolling tab strip, no shortened captions.
    tabBar()->setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    for (ListKind i : kAllLists) {
        auto* view = new QTableView;
        ResultListModel* model = store.model(i);
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setShowGrid(false);
        view->setWordWrap(false);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
        view->horizontalHeader()->setSectionsClickable(true);
        view->horizontalHeader()->setHighlightSections(false);
        // To draw its sections the header asks whether the columns next to each are wholly
        // selected, which goes through every row of a long list when all of them are selected:
        // 0.1 s a repaint at a million rows. Rows are selected here, never columns, so the
        // header gets a selection model of its own that stays empty.
        view->horizontalHeader()->setSelectionModel(
            new QItemSelectionModel(model, view->horizontalHeader()));
        view->horizontalHeader()->setMinimumSectionSize(0);
        view->setToolTip(QStringLiteral(
            "Double-click to open file; Click to preview; Check the box to mark for deletion."));
        connect(view->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this, i](int section) { onHeaderClicked(i, section); });
        connect(model, &ResultListModel::markToggled, this, &ResultTabs::marksOrSelectionChanged);
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &ResultTabs::marksOrSelectionChanged);
        m_views[i] = view;
        setUpColumns(i);
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this, i](int section, int oldSize, int newSize) {
                    onSectionResized(i, section, oldSize, newSize);
                });
        view->viewport()->installEventFilter(this);
        addTab(view, ResultListCaption(i));
    }
    updateCounts();
}

namespace {

// The characters each column shows at its first width: a camera's or a document's name whole
// ("IMG_20230702_140509.jpg"), a folder path of some length, a group number, a size in bytes and
// a version, a picture's size in pixels and a percentage.
constexpr std::array<int, kColumnCount> kColumnCharacters{24, 30, 6, 13, 0, 16, 13, 5};

} // namespace

void ResultTabs::setUpColumns(ListKind list)
{
    QTableView* view = m_views[list];
    const ResultListModel* model = m_store.model(list);
    const auto shown = DesignedColumnWidths(list);
    const QFontMetrics metrics(view->font());
    ColumnWidthList designed{};
    for (int c = 0; c < int(designed.size()); ++c) {
        if (shown[std::size_t(c)] == 0) {
            view->setColumnHidden(c, true);
            continue;
        }
        // Wide enough for the caption with its sort arrow, and a date for the date column.
        int minimum =
            metrics.horizontalAdvance(QStringLiteral("^ ") + model->headerCaption(c)) + 16;
        if (c == SectionOf(Column::Date))
            minimum = std::max(
                minimum, metrics.horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 12);
        designed[std::size_t(c)] =
            std::max(kColumnCharacters[std::size_t(c)] * metrics.averageCharWidth(), minimum);
        // Name and Folder shrink with the window down to their designed widths; below that the
        // list scrolls rather than cut every name short.
        m_minimumWidths[list][std::size_t(c)] =
            c == kNameColumn || c == kFolderColumn ? designed[std::size_t(c)] : minimum;
    }
    const auto stored = m_settings.columnWidths(list);
    setColumnWidths(list, stored ? RestoredColumnWidths(designed, *stored) : designed);
}

int ResultTabs::columnsWidth(ListKind list) const
{
    int width = 0;
    for (int w : columnWidths(list))
        width += w;
    return width;
}

QSize ResultTabs::sizeHint() const
{
    // Every column of the widest list whole, beside a scroll bar, and a dozen rows.
    const QTableView* view = m_views[ListKind::ZeroSize];
    int columns = 0;
    for (ListKind i : kAllLists)
        columns = std::max(columns, columnsWidth(i));
    const int frame =
        2 * view->frameWidth() + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int rows = view->verticalHeader()->defaultSectionSize() * 12;
    return {columns + scrollBar + frame + 4, tabBar()->sizeHint().height() +
                                                 view->horizontalHeader()->sizeHint().height() +
                                                 rows + frame};
}

ColumnWidthList ResultTabs::columnWidths(ListKind list) const
{
    const QTableView* view = m_views[list];
    ColumnWidthList widths{};
    for (int c = 0; c < int(widths.size()); ++c)
        widths[std::size_t(c)] = view->isColumnHidden(c) ? 0 : view->columnWidth(c);
    return widths;
}

void ResultTabs::setColumnWidths(ListKind list, const ColumnWidthList& widths)
{
    const QScopedValueRollback fitting(m_fitting, true);
    QTableView* view = m_views[list];
    for (int c = 0; c < int(widths.size()); ++c)
        if (!view->isColumnHidden(c) && view->columnWidth(c) != widths[std::size_t(c)])
            view->setColumnWidth(c, widths[std::size_t(c)]);
}

void ResultTabs::fitColumns(ListKind list)
{
    const int available = m_views[list]->viewport()->width();
    setColumnWidths(list, FitNameAndFolder(available, columnWidths(list), m_minimumWidths[list]));
}

void ResultTabs::onSectionResized(ListKind list, int section, int oldSize, int newSize)
{
    if (m_fitting)
        return;
    // Dragging the edge between Name and Folder moves only that edge: Folder gives or takes
    // what Name takes or gives. Other columns keep the width the user gives them; Name and
    // Folder share the rest again when the view changes size.
    if (section == kNameColumn) {
        ColumnWidthList widths = columnWidths(list);
        widths[kFolderColumn] = std::max(widths[kFolderColumn] - (newSize - oldSize),
                                         m_minimumWidths[list][kFolderColumn]);
        setColumnWidths(list, widths);
    }
    m_settings.setColumnWidths(list, columnWidths(list));
}

bool ResultTabs::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        for (ListKind i : kAllLists)
            if (watched == m_views[i]->viewport())
                fitColumns(i);
    return QTabWidget::eventFilter(watched, event);
}

void ResultTabs::updateCounts()
{
    for (ListKind i : kAllLists)
        setTabText(ListNumber(i),
                   TabCaption(tabText(ListNumber(i)), qint64(m_store.list(i).rows.size())));
}

bool ResultTabs::sortList(ListKind list, Column column, SortDirection direction)
{
    // The selection and the current row travel with their rows.
    return m_sorter.sort(list, column, direction);
}

void ResultTabs::removeRows(ListKind list, const std::vector<std::size_t>& rows)
{
    if (rows.empty())
        return;
    QItemSelectionModel* selection = m_views[list]->selectionModel();
    const QModelIndex current = selection->currentIndex();
    const std::size_t rowCount = m_store.list(list).rows.size();
    // The selection comes down before the rows go and goes up again on the rows that stay:
    // carried through the model's layout change, it would cost a persistent index per selected
    // row, and a selection of the whole list would be lost with the row count changing.
    const RowRuns selected = selectedRows(list);
    if (!selected.empty())
        selection->clearSelection();
    ResultListModel* rowsModel = model(list);
    m_store.removeRows(list, rows);
    QItemSelection kept;
    const int lastColumn = rowsModel->columnCount() - 1;
    for (const auto& [first, last] : RunsAfterRemoval(selected, rows))
        kept.append(QItemSelectionRange(rowsModel->index(int(first), 0),
                                        rowsModel->index(int(last), lastColumn)));
    if (!kept.isEmpty())
        selection->select(kept, QItemSelectionModel::Select);
    if (!current.isValid() || PlaceAfterRemoval(std::size_t(current.row()), rows))
        return; // the current row stayed, and moved with its row
    if (const auto row = CurrentRowAfterRemoval(std::size_t(current.row()), rows, rowCount))
        selection->setCurrentIndex(rowsModel->index(int(*row), current.column()),
                                   QItemSelectionModel::NoUpdate);
}

void ResultTabs::setBusyCheck(const std::function<bool()>& busy)
{
    m_busy = busy;
    for (ListKind i : kAllLists)
        model(i)->setBusyCheck(busy);
}

void ResultTabs::onHeaderClicked(ListKind list, int section)
{
    if (m_busy && m_busy())
        return;
    // The direction belongs to the list: every click on any of its headers flips it.
    sortList(list, ColumnAtSection(section), Reversed(m_store.list(list).sortDirection));
}

RowRuns ResultTabs::selectedRows(ListKind list) const
{
    const QItemSelectionModel* selection = m_views[list]->selectionModel();
    const int lastColumn = model(list)->columnCount() - 1;
    std::vector<std::pair<int, int>> runs;
    // A row selection spans every column; a range of some columns only (made by code, not by
    // the view) counts the rows whose every column is selected, as selectedRows() does.
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.left() == 0 && range.right() == lastColumn) {
            runs.emplace_back(range.top(), range.bottom());
            continue;
        }
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (selection->isRowSelected(row, {}))
                runs.emplace_back(row, row);
    }
    // Ranges may overlap: each row counts once.
    std::sort(runs.begin(), runs.end());
    RowRuns merged;
    for (const auto& [first, last] : runs) {
        if (!merged.empty() && std::size_t(first) <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, std::size_t(last));
        else
            merged.emplace_back(std::size_t(first), std::size_t(last));
    }
    return merged;
}

ResultTabs::SelectionTotals ResultTabs::selectionTotals(ListKind list) const
{
    ListStats stats;
    CountSelection(m_store.list(list), selectedRows(list), stats);
    return {stats.selectedCount, stats.selectedBytes};
}

} // namespace dedupix::ui
