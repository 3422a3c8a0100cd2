#include "result_row.h"

#include <cstring>

#include "name_compare.h"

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

bool StartsNewGroup(int listIndex, const ResultRow& previous, const ResultRow& row)
{
    switch (listIndex) {
    case DuplicatesList:
    case PortionsList: return row.group != previous.group;
    case SameNameList: return CompareNamesIgnoringCase(row.name(), previous.name()) != 0;
    default: return false;
    }
}

QString ResultRow::readErrorText() const
{
    return readError ? QString::fromLocal8Bit(std::strerror(readError)) : QString();
}

} // namespace dedupix
