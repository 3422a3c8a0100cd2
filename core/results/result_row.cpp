// SPDX-License-Identifier: MIT
#include "result_row.h"

#include <cstring>

#include "name_compare.h"
#include "picture_decoder.h"

namespace dedupix {

QString ResultListCaption(ListKind list)
{
    switch (list) {
    case ListKind::ZeroSize: return QStringLiteral("Zero Size");
    case ListKind::Duplicates: return QStringLiteral("Duplicates");
    case ListKind::SameName: return QStringLiteral("Same Name");
    case ListKind::Portions: return QStringLiteral("Portions");
    case ListKind::ReadErrors: return QStringLiteral("Report - read errors");
    case ListKind::SimilarPictures: return QStringLiteral("Similar Pictures");
    }
    return {};
}

bool StartsNewGroup(ListKind listIndex, const ResultRow& previous, const ResultRow& row)
{
    switch (listIndex) {
    case ListKind::Duplicates:
    case ListKind::Portions:
    case ListKind::SimilarPictures: return row.group != previous.group;
    case ListKind::SameName: return CompareNamesIgnoringCase(row.name(), previous.name()) != 0;
    default: return false;
    }
}

QString ResultRow::readErrorText() const
{
    if (readError < 0)
        return PictureErrorText(readError);
    return readError ? QString::fromLocal8Bit(std::strerror(readError)) : QString();
}

} // namespace dedupix
