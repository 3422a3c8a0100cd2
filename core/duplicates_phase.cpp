#include "content_compare.h"
#include "run_scan.h"
#include "search_phases.h"

namespace dedupix {

std::size_t ZeroSizePhase(SearchContext& ctx)
{
    std::size_t i = 0;
    const bool listThem = ctx.typeChecked(ZeroSizeType);
    while (i < ctx.table.size() && ctx.table[i].Size <= 0) {
        if (listThem)
            ctx.addRow(ZeroSizeList, i);
        ++i;
    }
    return i;
}

namespace {

void compareRun(SearchContext& ctx, std::int64_t DupStart, std::int64_t DupEnd)
{
    const bool isTolerant = ctx.criteria.options.simpleFuzzyMatch;
    const std::int64_t last = kMaxWindowFiles - 1; // a window holds 251 files
    if (DupEnd - DupStart < last) {
        CompareDuplicatesWindow(ctx.table, DupStart, DupEnd, isTolerant);
    } else {
        // The quick comparison of a long run: its first and its last 251 files only.
        CompareDuplicatesWindow(ctx.table, DupStart, DupStart + last, isTolerant);
        CompareDuplicatesWindow(ctx.table, DupEnd - last, DupEnd, isTolerant);
    }
}

} // namespace

void DuplicatesPhase(SearchContext& ctx, std::size_t start)
{
    const auto& rec = ctx.table.records;
    ForEachRun(
        ctx, std::max<std::int64_t>(std::int64_t(start), 1), std::int64_t(rec.size()) - 1,
        [&rec](std::int64_t i, std::int64_t j) { return rec[i].Size == rec[j].Size; },
        [&ctx](std::int64_t DupStart, std::int64_t DupEnd) { compareRun(ctx, DupStart, DupEnd); });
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
            r.Group = NoGroup;
        } else if (r.Group == ReadError && !r.errorListed) {
            ctx.addRow(ReadErrorsList, i);
            r.errorListed = true;
        }
        ctx.control.setCounter(qint64(i));
    }
    ctx.events.listVisible(DuplicatesList, true);
}

} // namespace dedupix
