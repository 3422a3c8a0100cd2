// SPDX-License-Identifier: MIT
#pragma once
// The five result lists on their tab strip.
#include "column_widths.h"
#include "result_list_model.h"
#include "result_row.h"
#include "result_store.h"

#include <QTabWidget>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QTableView;

namespace dedupix {
class SettingsStore;
}

namespace dedupix::ui {

class ListSorter;

class ResultTabs : public QTabWidget {
    Q_OBJECT
public:
    // Column widths the user sets are kept in `settings`; a header click sorts through `sorter`.
    ResultTabs(ResultStore& store, SettingsStore& settings, ListSorter& sorter,
               QWidget* parent = nullptr);

    QTableView* view(ListKind list) const { return m_views[list]; }
    ResultListModel* model(ListKind list) const { return m_store.model(list); }
    // The owner of the lists the tabs show, the one that changes them.
    ResultStore& store() const { return m_store; }
    // The list in front; each list's tab is at its ListNumber.
    ListKind current() const { return ListAt(currentIndex()); }
    void setCurrent(ListKind list) { setCurrentIndex(ListNumber(list)); }

    // Tab captions with the row counts.
    void updateCounts();
    // Sorts a list by a column in a direction and puts the arrow in its header; a
    // long list is sorted as a job. False when it cannot start now.
    bool sortList(ListKind list, Column column, SortDirection direction);
    // Removes the rows at the indexes (ascending) from a list. The selection stays with the rows
    // that stay; a current row that goes moves to the row above the removed rows around it (below
    // them at the top of the list).
    void removeRows(ListKind list, const std::vector<std::size_t>& rows);
    // The selected rows of a list as runs [first, last], ascending and apart, from the view's
    // selection.
    RowRuns selectedRows(ListKind list) const;
    // The selected rows of a list and their bytes, from the view's selection.
    struct SelectionTotals {
        qint64 count = 0;
        qint64 bytes = 0;
    };
    SelectionTotals selectionTotals(ListKind list) const;
    // While `busy` holds, header clicks do not sort and check boxes do not mark.
    void setBusyCheck(const std::function<bool()>& busy);

    // Wide enough for every column of every list at the widths they have.
    QSize sizeHint() const override;

Q_SIGNALS:
    void marksOrSelectionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onHeaderClicked(ListKind list, int section);
    void setUpColumns(ListKind list);
    ColumnWidthList columnWidths(ListKind list) const;
    int columnsWidth(ListKind list) const;
    void setColumnWidths(ListKind list, const ColumnWidthList& widths);
    // Name and Folder take the width the other columns leave.
    void fitColumns(ListKind list);
    void onSectionResized(ListKind list, int section, int oldSize, int newSize);

    ResultStore& m_store;
    SettingsStore& m_settings;
    ListSorter& m_sorter;
    PerList<ColumnWidthList> m_minimumWidths{};
    bool m_fitting = false;
    std::function<bool()> m_busy;
    PerList<QTableView*> m_views{};
};

} // namespace dedupix::ui
