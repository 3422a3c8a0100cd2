// SPDX-License-Identifier: MIT
#include "result_store.h"

namespace dedupix::ui {

ResultStore::ResultStore(QObject* parent) : QObject(parent)
{
    for (ListKind i : kAllLists)
        m_models[i] = new ResultListModel(i, this);
}

ResultListsView ResultStore::lists() const
{
    PerList<const ResultList*> lists{};
    for (ListKind i : kAllLists)
        lists[i] = &list(i);
    return ResultListsView(lists);
}

ResultListSnapshots ResultStore::snapshots() const
{
    ResultListSnapshots lists;
    for (ListKind i : kAllLists)
        lists[i] = snapshot(i);
    return lists;
}

void ResultStore::replaceAll(ResultLists lists, bool foundWithFuzzy)
{
    m_foundWithFuzzy = foundWithFuzzy;
    for (ListKind i : kAllLists)
        model(i)->replace(std::move(lists[i]));
    Q_EMIT listsReplaced();
}

void ResultStore::clearAll()
{
    m_foundWithFuzzy = false;
    for (ListKind i : kAllLists) {
        // The sort direction stays with the list: a header click flips it, and a new search
        // does not reset which way the next click goes.
        ResultList empty;
        empty.sortColumn = list(i).sortColumn;
        empty.sortDirection = list(i).sortDirection;
        model(i)->replace(std::move(empty));
    }
    Q_EMIT listsReplaced();
}

void ResultStore::renamed(const QByteArray& oldPath, const QByteArray& newPath,
                          const std::optional<FileStamp>& before,
                          const std::optional<FileStamp>& after)
{
    // Only the change time may differ: anything else is not what the rename did.
    const bool carried = before && after && before->sameFileAs(*after) &&
                         before->size == after->size && before->modifiedNs == after->modifiedNs;
    for (ListKind i : kAllLists)
        model(i)->renamed(oldPath, newPath, carried ? &*before : nullptr,
                          carried ? &*after : nullptr);
}

} // namespace dedupix::ui
