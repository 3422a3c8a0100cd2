/*
 * Lists empty files, groups files of equal size by content, then lists those groups. The steps
 * share the record table: the comparison leaves group numbers and failure marks in Group, and the
 * results step turns them into rows, so it must run last.
 */
#include "content_compare.h"
#include "run_scan.h"
#include "search_phases.h"

namespace dedupix {

std::size_t ZeroSizePhase(SearchContext& ctx)
{
    std::size_t i = 0;
    const bool listThem = ctx.typeChecked(ZeroSizeType);
    // Stops at the first non-empty record, so empty ones must come first: sizes 0, 0, 5 give 2,
    // whether or not they are listed.
    while (i < ctx.table.size() && ctx.table[i].Size <= 0) {
        if (listThem)
            ctx.addRow(ZeroSizeList, i);
        ++i;
    }
    return i;
}

void DuplicatesPhase(SearchContext& ctx, std::size_t start)
{
    const auto& rec = ctx.table.records;
    const bool isTolerant = ctx.criteria.options.simpleFuzzyMatch;
    const StopFn stop = [&ctx] { return ctx.stopped(); };
    ForEachRun(
        ctx, std::max<std::int64_t>(std::int64_t(start), 1), std::int64_t(rec.size()) - 1,
        [&rec](std::int64_t i, std::int64_t j) { return rec[i].Size == rec[j].Size; },
        [&](std::int64_t DupStart, std::int64_t DupEnd) {
            // Even when tolerant, a run of files below 1,000,000 bytes is compared exactly.
            CompareDuplicatesRun(ctx.table, DupStart, DupEnd, isTolerant, stop);
        });
}

void DuplicateResultsPhase(SearchContext& ctx)
{
    ctx.events.listVisible(DuplicatesList, false);
    ctx.progress(QStringLiteral("Showing search result - duplicate files... processing [value]") +
                 ctx.ofAllFiles());
    for (std::size_t i = 0; i < ctx.table.size(); ++i) {
        FileRecord& r = ctx.table[i];
        if (r.Group >= 0) {
            ctx.addRow(DuplicatesList, i);
            // Group numbers are cleared once listed; failure marks stay.
            r.Group = NoGroup;
        } else if (ReadFailed(r.Group)) {
            ctx.listFailure(i);
        }
        ctx.control.setCounter(qint64(i));
    }
    ctx.events.listVisible(DuplicatesList, true);
}

} // namespace dedupix
