// SPDX-License-Identifier: MIT
#pragma once
// A result list as a table model: six columns, a check box per row for its mark, group colours.
// The rows live in core's ResultList, changed only through the ResultStore; every change of them
// goes through the store to the model and reaches the views as the signal that fits it, so that
// the selection and the scroll position follow the rows. A job reads a snapshot: the list itself,
// shared, which the model copies only if it must change the rows while a job still reads them.
#include "result_row.h"
#include "result_sort.h"
#include "row_removal.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace dedupix::ui {

class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ResultListModel(ListKind listIndex, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    ListKind listIndex() const { return m_index; }
    const ResultList& list() const { return *m_list; }
    // The rows as they are now, for a job: shared rather than copied, and never changed after.
    std::shared_ptr<const ResultList> snapshot() const { return m_list; }
    // How many rows are marked and their bytes, kept as the marks change so that the status
    // line never counts a long list again.
    struct MarkTotals {
        qint64 count = 0;
        qint64 bytes = 0;
    };
    MarkTotals markTotals() const { return m_marked; }
    // Header captions by section, with the sort arrow where the list was sorted.
    QString headerCaption(int section) const { return m_headers.value(section); }
    void setHeaderArrow(Column column, SortDirection direction);
    // While `busy` holds, the check boxes cannot be changed.
    void setBusyCheck(std::function<bool()> busy) { m_busy = std::move(busy); }

Q_SIGNALS:
    // Any mark changed: one by its check box, or many at once.
    void markToggled();

private:
    // The rows change only through their owner, the store, which calls these.
    friend class ResultStore;
    // A new list as a whole (a search, a load, versions or smart marking done on a copy).
    void replace(ResultList list);
    // Removes the rows at the indexes (ascending) in one step: one run of rows as a removal,
    // scattered rows as one layout change, in which a selection or current row whose row went
    // is dropped (ResultTabs::removeRows keeps them).
    void removeRowsAt(const std::vector<std::size_t>& rows);
    // Sorts by the column in the direction; the selection stays with its rows.
    void sort(Column column, SortDirection direction);
    // Puts the rows in the plan's order (PlanSort's, made for the rows as they are) in one step,
    // records the sort and shows its arrow; the selection and the current row stay with their
    // rows.
    void applySortPlan(SortPlan plan, Column column, SortDirection direction);
    // New marks for every row, and the versions of every row (which sets the list's flag).
    void setMarks(const std::vector<char>& marks);
    void setVersions(std::vector<QByteArray> versions);
    // Every row marked, or none.
    void setAllMarks(bool marked);
    // Marks the rows of the runs [first, last]; the other marks stay.
    void markRows(const RowRuns& runs);
    // Colours the groups in the order the rows have now.
    void colourGroups();
    // Changes rows in place (marks, stamps, link states), not their number or order.
    void changeRows(const std::function<void(ResultList&)>& change);
    // Every row of the file at `oldPath` names `newPath`; a row that showed the file as `before`
    // takes `after` when both are given. The selection stays.
    void renamed(const QByteArray& oldPath, const QByteArray& newPath, const FileStamp* before,
                 const FileStamp* after);

    ListKind m_index;
    std::shared_ptr<ResultList> m_list;
    // The list to change: the shared one, or a copy of it first while a snapshot still reads it.
    ResultList& own();
    QStringList m_headers;
    std::function<bool()> m_busy;
    MarkTotals m_marked;
    void countMarks();
    // Marks of every row were set.
    void allMarksChanged();
    bool busy() const { return m_busy && m_busy(); }
};

} // namespace dedupix::ui
