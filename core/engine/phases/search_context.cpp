// SPDX-License-Identifier: MIT
#include "search_context.h"

#include "page_advice.h"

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
    for (std::size_t i = 0; i < table.size(); ++i)
        if (ReadFailed(table[i].Group))
            listFailure(i);
    // Group by group, each in table order: the order the lists are shown in, so that putting
    // them in order moves no row. (Group and index packed into one number sort fastest.)
    std::vector<std::uint64_t> grouped;
    grouped.reserve(std::size_t(std::count_if(table.records.begin(), table.records.end(),
                                              [](const FileRecord& r) { return r.Group >= 0; })));
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].Group >= 0)
            grouped.push_back(std::uint64_t(table[i].Group) << 32 | std::uint64_t(i));
    std::sort(grouped.begin(), grouped.end());
    // The last listing gives back the records below the lowest index still to list, a step at a
    // time: a group's files lie among the files of its size, so the records go about as fast as
    // the rows come.
    constexpr std::size_t kStep = 4096;
    std::vector<std::size_t> lowestFrom; // of each step of `grouped`, the lowest index from it on
    if (lastListing == list) {
        lowestFrom.resize((grouped.size() + kStep - 1) / kStep);
        std::size_t lowest = table.size();
        for (std::size_t step = lowestFrom.size(); step-- > 0;) {
            const std::size_t end = std::min(grouped.size(), (step + 1) * kStep);
            for (std::size_t at = step * kStep; at < end; ++at)
                lowest = std::min(lowest, std::size_t(grouped[at] & 0xffffffffu));
            lowestFrom[step] = lowest;
        }
    }
    events.willFind(list, grouped.size()); // a list of a million rows is made once
    qint64 done = 0;
    for (std::size_t at = 0; at < grouped.size(); ++at) {
        if (!lowestFrom.empty() && at % kStep == 0)
            ReleasePages(table.records.data(), lowestFrom[at / kStep] * sizeof(FileRecord));
        const std::size_t i = std::size_t(grouped[at] & 0xffffffffu);
        addRow(list, i);
        if (clearListedGroups)
            table[i].Group = NoGroup;
        control.setCounter(++done);
    }
    if (lastListing == list)
        table.records.clear(); // nothing reads them again
}

} // namespace dedupix
