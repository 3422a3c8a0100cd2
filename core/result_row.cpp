/*
 * Supplies the list captions and converts numbers to padded cells and back.
 */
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

QByteArray PadNumber(qint64 value)
{
    const QByteArray digits = QByteArray::number(value);
    // The sign counts towards the width: 20480 gets five blanks in front, -1 gets eight.
    return digits.size() >= 10 ? digits : QByteArray(10 - digits.size(), ' ') + digits;
}

qint64 PaddedNumberValue(const QByteArray& cell)
{
    bool ok = false;
    const qint64 value = cell.trimmed().toLongLong(&ok);
    // An empty or unreadable cell therefore counts the same as a real 0.
    return ok ? value : 0;
}

} // namespace dedupix
