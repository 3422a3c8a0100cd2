// SPDX-License-Identifier: MIT
#include "name_compare.h"
#include "path_helpers.h"
#include "search_phases.h"

namespace dedupix {

// Sorts the table by file name, so that equal names become neighbours, and lists each run of them
// in one pass. A record is added one step late, once its successor has been compared.
bool SameNamePhase(SearchContext& ctx)
{
    ctx.announce(SearchPhase::SameNames);
    ctx.progress(SearchPhase::SameNames);
    ctx.control.percent = 0;
    const std::int64_t U = std::int64_t(ctx.table.size()) - 1;
    QuickSort(ctx.table, 0, U, CompareKey::ByFileName);

    auto sameName = [&ctx](std::int64_t i, std::int64_t j) {
        return CompareNamesIgnoringCase(FileNameView(ctx.table[std::size_t(i)].Path()),
                                        FileNameView(ctx.table[std::size_t(j)].Path())) == 0;
    };
    bool inRun = false;
    for (std::int64_t i = 1; i <= U; ++i) {
        if (sameName(i, i - 1)) {
            ctx.addRow(ListKind::SameName, std::size_t(i - 1));
            inRun = true;
        } else if (inRun) {
            ctx.addRow(ListKind::SameName, std::size_t(i - 1)); // the last member of the run
            inRun = false;
        }
        ctx.control.setCounter(i);
        if (ctx.stopped())
            return false;
    }
    // The loop adds only index i - 1, so a run reaching the end still lacks its last record: for
    // a, b, b it lists 1 and this adds 2.
    if (U >= 1 && sameName(U, U - 1))
        ctx.addRow(ListKind::SameName, std::size_t(U));
    return true;
}

} // namespace dedupix
