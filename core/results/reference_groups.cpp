// SPDX-License-Identifier: MIT
#include "reference_groups.h"

#include "name_compare.h"

#include <QHash>

#include <algorithm>

namespace dedupix {

namespace {

struct GroupMembers {
    bool reference = false;
    bool other = false;
};

template <typename KeyFn> void keepGroups(ResultList& list, bool onlyWithReference, KeyFn keyOf)
{
    using Key = decltype(keyOf(list.rows.front()));
    QHash<Key, GroupMembers> groups;
    for (const ResultRow& row : list.rows) {
        GroupMembers& members = groups[keyOf(row)];
        (row.reference ? members.reference : members.other) = true;
    }
    const auto leftOut = [&](const ResultRow& row) {
        const GroupMembers& members = groups[keyOf(row)];
        return !members.other || (onlyWithReference && !members.reference);
    };
    list.rows.erase(std::remove_if(list.rows.begin(), list.rows.end(), leftOut), list.rows.end());
}

} // namespace

void KeepGroupsForReferences(ResultLists& lists, bool onlyWithReference)
{
    for (ListKind kind : kAllLists) {
        ResultList& list = lists[kind];
        if (list.rows.empty())
            continue;
        switch (kind) {
        case ListKind::ZeroSize: {
            // A file gone since the walk is a notice, not a finding.
            const auto leftOut = [&](const ResultRow& row) {
                return row.size >= 0 && (row.reference || onlyWithReference);
            };
            list.rows.erase(std::remove_if(list.rows.begin(), list.rows.end(), leftOut),
                            list.rows.end());
            break;
        }
        case ListKind::SameName:
            keepGroups(list, onlyWithReference,
                       [](const ResultRow& row) { return NameSortKey(row.name()); });
            break;
        case ListKind::Duplicates:
        case ListKind::Portions:
            keepGroups(list, onlyWithReference, [](const ResultRow& row) { return row.group; });
            break;
        case ListKind::ReadErrors: break;
        }
    }
}

} // namespace dedupix
