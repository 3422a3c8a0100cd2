// SPDX-License-Identifier: MIT
#include "reference_groups.h"

#include "name_compare.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace dedupix {

namespace {

// Filled while every row is scanned, then read to decide whether the group's rows stay; both flags
// can be true.
struct GroupMembers {
    bool reference = false;
    bool other = false;
};

// Each row's key is made once: a name's key is a folded copy of the name.
template <typename KeyFn> void keepGroups(ResultList& list, bool onlyWithReference, KeyFn keyOf)
{
    using Key = decltype(keyOf(list.rows.front()));
    // Runs parallel to the rows: keys[i] belongs to the row that stood at i before any row moved.
    std::vector<Key> keys;
    keys.reserve(list.rows.size());
    QHash<Key, GroupMembers> groups;
    for (const ResultRow& row : list.rows) {
        GroupMembers& members = groups[keys.emplace_back(keyOf(row))];
        (row.reference ? members.reference : members.other) = true;
    }
    // Kept rows slide forward in their old order; kept never passes i, so no unread row is
    // overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const GroupMembers& members = groups[keys[i]];
        // Two reference rows alone are dropped. Two other rows stay, unless onlyWithReference is
        // set, which needs at least one of each.
        if (!members.other || (onlyWithReference && !members.reference))
            continue;
        // Skips moving a row onto itself, which might not preserve its contents.
        if (kept != i)
            list.rows[kept] = std::move(list.rows[i]);
        ++kept;
    }
    list.rows.erase(list.rows.begin() + std::ptrdiff_t(kept), list.rows.end());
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
                // Rows here are judged singly, not by group: onlyWithReference removes each one
                // whose size is not negative.
                return row.size >= 0 && (row.reference || onlyWithReference);
            };
            list.rows.erase(std::remove_if(list.rows.begin(), list.rows.end(), leftOut),
                            list.rows.end());
            break;
        }
        case ListKind::SameName:
            // Rows are grouped by the key of their name here, not by their group number.
            keepGroups(list, onlyWithReference,
                       [](const ResultRow& row) { return NameSortKey(row.name()); });
            break;
        case ListKind::Duplicates:
        case ListKind::Portions:
        case ListKind::SimilarPictures:
            keepGroups(list, onlyWithReference, [](const ResultRow& row) { return row.group; });
            break;
        case ListKind::ReadErrors: break;
        }
    }
}

} // namespace dedupix
