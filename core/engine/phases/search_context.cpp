// SPDX-License-Identifier: MIT
#include "search_context.h"

#include <algorithm>

namespace dedupix {

void SearchContext::listFailure(std::size_t index)
{
    FileRecord& r = table[index];
    if (r.errorListed)
        return;
    r.errorListed = true;
    if (r.Group == ReadError) {
        addRow(ListKind::ReadErrors, index);
    } else if (r.Group == Vanished && typeChecked(SearchType::ZeroSize)) {
        r.Size = -1;
        r.Group = NoGroup; // shown as in no group, like any zero-size row
        addRow(ListKind::ZeroSize, index);
        r.Group = Vanished;
    }
}

void SearchContext::listGroups(ListKind list, SearchPhase phase, bool clearListedGroups)
{
    progress(phase);
    // Group by group, each in table order: the order the lists are shown in, so that putting
    // them in order moves no row. (Group and index packed into one number sort fastest.)
    std::vector<std::uint64_t> grouped;
    grouped.reserve(std::size_t(std::count_if(table.records.begin(), table.records.end(),
                                              [](const FileRecord& r) { return r.Group >= 0; })));
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].Group >= 0)
            grouped.push_back(std::uint64_t(table[i].Group) << 32 | std::uint64_t(i));
    std::sort(grouped.begin(), grouped.end());
    events.willFind(list, grouped.size()); // a list of a million rows is made once
    qint64 done = 0;
    for (const std::uint64_t packed : grouped) {
        const std::size_t i = std::size_t(packed & 0xffffffffu);
        addRow(list, i);
        if (clearListedGroups)
            table[i].Group = NoGroup;
        control.setCounter(++done);
    }
    for (std::size_t i = 0; i < table.size(); ++i)
        if (ReadFailed(table[i].Group))
            listFailure(i);
}

} // namespace dedupix
