/*
 * Sorts the file table with ByFileName, then walks it once, comparing each file's name with the
 * one before it, and adds the members of each run of equal names to the same-name list. A stop
 * ends the walk early with false, keeping the rows already added.
 */
#include "name_compare.h"
#include "search_phases.h"

namespace dedupix {

namespace {

QByteArrayView nameOf(const FileRecord& r)
{
    const QByteArrayView path = r.Path();
    return path.sliced(path.lastIndexOf('/') + 1);
}

} // namespace

bool SameNamePhase(SearchContext& ctx)
{
    ctx.status(QStringLiteral("Searching same file name  ..."));
    ctx.progress(QStringLiteral("Search files with same name in [value]") + ctx.ofAllFiles());
    ctx.control.pbMain = 0;
    // Signed, so an empty table gives -1 and neither the loop nor the check after it runs.
    const std::int64_t U = std::int64_t(ctx.table.size()) - 1;
    QuickSort(ctx.table, 0, U, ByFileName);

    auto sameName = [&ctx](std::int64_t i, std::int64_t j) {
        return CompareNamesIgnoringCase(nameOf(ctx.table[std::size_t(i)]),
                                        nameOf(ctx.table[std::size_t(j)])) == 0;
    };
    ctx.events.listVisible(SameNameList, false);
    bool inRun = false;
    for (std::int64_t i = 1; i <= U; ++i) {
        // A match adds the earlier neighbour, so a run's last member is still owed when the name
        // changes: for a, a, b, i = 1 adds index 0 and i = 2 adds index 1.
        if (sameName(i, i - 1)) {
            ctx.addRow(SameNameList, std::size_t(i - 1));
            inRun = true;
        } else if (inRun) {
            ctx.addRow(SameNameList, std::size_t(i - 1)); // the last member of the run
            inRun = false;
        }
        ctx.control.setCounter(i);
        if (ctx.stopped()) {
            ctx.events.listVisible(SameNameList, true);
            return false;
        }
    }
    // A run that reaches the table's end meets no differing name in the loop, so its last member
    // is added here.
    if (U >= 1 && sameName(U, U - 1))
        ctx.addRow(SameNameList, std::size_t(U));
    ctx.events.listVisible(SameNameList, true);
    return true;
}

} // namespace dedupix
