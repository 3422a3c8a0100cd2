/*
 * Looks for duplicate files in a table that must be ordered by size. Files without data come first
 * and are passed over, or listed if their type is checked; the records from `start` on are cut
 * into runs of equal size, and each run is compared on its own. The groups found are listed in a
 * separate step.
 */
#include "content_compare.h"
#include "run_pool.h"
#include "run_scan.h"
#include "search_phases.h"

namespace dedupix {

std::size_t ZeroSizePhase(SearchContext& ctx)
{
    std::size_t i = 0;
    const bool listThem = ctx.typeChecked(ZeroSizeType);
    // Ends at the first positive size: sizes 0, 0, 5 return 2, whether or not the files are
    // listed.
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
    std::vector<FileRun> runs;
    ForEachRun(
        ctx, std::max<std::int64_t>(std::int64_t(start), 1), std::int64_t(rec.size()) - 1,
        [&rec](std::int64_t i, std::int64_t j) { return rec[i].Size == rec[j].Size; },
        [&](std::int64_t DupStart, std::int64_t DupEnd) {
            runs.push_back(FileRun{DupStart, DupEnd});
        });
    CompareRuns(ctx, runs, [&](const FileRun& run) {
        CompareDuplicatesRun(ctx.table, run.first, run.last, isTolerant, stop);
    });
}

void DuplicateResultsPhase(SearchContext& ctx)
{
    // The listed groups are cleared: the portions search starts from files in no group.
    ctx.listGroups(DuplicatesList,
                   QStringLiteral("Showing search result - duplicate files... processing [value]"),
                   true);
}

} // namespace dedupix
