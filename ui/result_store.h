// SPDX-License-Identifier: MIT
#pragma once
// The one owner of the five result lists and their models. The window, its controllers and the
// tabs read the lists and change them only through the operations here, so that every view
// hears of every change as the model signal that fits it. A job gets a snapshot of what it
// reads, which costs nothing until the window changes that list while the job still runs.
#include "result_list_model.h"
#include "result_row.h"

#include <QObject>

#include <optional>

namespace dedupix::ui {

class ResultStore : public QObject {
    Q_OBJECT
public:
    explicit ResultStore(QObject* parent = nullptr);

    ResultListsView lists() const;
    const ResultList& list(ListKind index) const { return model(index)->list(); }
    std::shared_ptr<const ResultList> snapshot(ListKind index) const
    {
        return model(index)->snapshot();
    }
    ResultListSnapshots snapshots() const;
    ResultListModel* model(ListKind index) const { return m_models[index]; }

    // Marks: of every row, of the rows of some runs [first, last] (others stay), or one per row.
    void setAllMarks(ListKind list, bool marked) { model(list)->setAllMarks(marked); }
    void markRows(ListKind list, const RowRuns& runs) { model(list)->markRows(runs); }
    void setMarks(ListKind list, const std::vector<char>& marks) { model(list)->setMarks(marks); }
    // The versions of every row, which sets the list's flag.
    void setVersions(ListKind list, std::vector<QByteArray> versions)
    {
        model(list)->setVersions(std::move(versions));
    }
    // Sorts by the column in the direction, at once or by a plan made beforehand.
    void sort(ListKind list, Column column, SortDirection direction)
    {
        model(list)->sort(column, direction);
    }
    void applySortPlan(ListKind list, SortPlan plan, Column column, SortDirection direction)
    {
        model(list)->applySortPlan(std::move(plan), column, direction);
    }
    // Colours the groups of a list in the order its rows have now.
    void colourGroups(ListKind list) { model(list)->colourGroups(); }
    // Removes the rows at the indexes (ascending).
    void removeRows(ListKind list, const std::vector<std::size_t>& rows)
    {
        model(list)->removeRowsAt(rows);
    }
    // Changes rows of a list in place, not their number or order.
    void changeRows(ListKind list, const std::function<void(ResultList&)>& change)
    {
        model(list)->changeRows(change);
    }
    // One list anew as a whole.
    void replaceList(ListKind list, ResultList rows) { model(list)->replace(std::move(rows)); }

    // New lists as a whole, after a search or a load; `foundWithFuzzy`: by a search with Simple
    // Fuzzy Match, so that the files of a Duplicates or Portions group may differ.
    void replaceAll(ResultLists lists, bool foundWithFuzzy);
    void clearAll();
    bool foundWithFuzzy() const { return m_foundWithFuzzy; }
    // Every row of the file at `oldPath`, in every list, now names `newPath`. A rename moves the
    // file's change time on: rows that showed the file untouched before (`before`) take its
    // stamp after the rename (`after`), so that acting still knows it.
    void renamed(const QByteArray& oldPath, const QByteArray& newPath,
                 const std::optional<FileStamp>& before = {},
                 const std::optional<FileStamp>& after = {});

Q_SIGNALS:
    // The lists were replaced as a whole or emptied: what was shown of a row is gone.
    void listsReplaced();

private:
    bool m_foundWithFuzzy = false;
    PerList<ResultListModel*> m_models{};
};

} // namespace dedupix::ui
