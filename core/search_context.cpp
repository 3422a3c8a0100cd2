/*
 * Turns table entries into result rows and announces them, and supplies the progress texts of a
 * search.
 */
#include "search_context.h"

#include "result_item.h"

namespace dedupix {

void SearchContext::addRow(int list, std::size_t index)
{
    const ResultRow& row =
        AddResultItem(lists[std::size_t(list)], table[index], criteria.options.showFileVersion);
    events.rowAdded(list, row);
}

void SearchContext::progress(const QString& templateText)
{
    // The text may hold "[value]", which SearchControl::progressText replaces with the counter
    // when it is read.
    control.setProgressMsg(templateText);
}

QString SearchContext::ofAllFiles() const
{
    return QStringLiteral(" of ") + QString::number(filesCollected) + QStringLiteral(" files...");
}

} // namespace dedupix
