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
    // A list of a million rows is made once, not grown twenty times.
    events.willFind(list,
                    std::size_t(std::count_if(table.records.begin(), table.records.end(),
                                              [](const FileRecord& r) { return r.Group >= 0; })));
    for (std::size_t i = 0; i < table.size(); ++i) {
        FileRecord& r = table[i];
        if (r.Group >= 0) {
            addRow(list, i);
            if (clearListedGroups)
                r.Group = NoGroup;
        } else if (ReadFailed(r.Group)) {
            listFailure(i);
        }
        control.setCounter(qint64(i));
    }
}

} // namespace dedupix
