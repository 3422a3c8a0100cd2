#include "result_row.h"

namespace dedupix {

QString ResultListCaption(int index)
{
    switch (index) {
    case ZeroSizeList: return QStringLiteral("Zero Size");
    case DuplicatesList: return QStringLiteral("Duplicates");
    case SameNameList: return QStringLiteral("Same Name");
    case PortionsList: return QStringLiteral("Portions");
    case ReadErrorsList: return QStringLiteral("Report - read errors");
    }
    return {};
}

} // namespace dedupix
