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
    // A value outside the cases gives a null string; with no default label, compilers can warn
    // when a new ListKind lacks a caption.
    return {};
}

// Looks only at the two rows given, so a group shows as one block only while its rows are
// adjacent; a sort by another column can split it.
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
    const int error = readError();
    // The sign picks the source: negative codes go to the picture decoder's texts, positive ones
    // are errno values, and 0 yields a null string.
    if (error < 0)
        return PictureErrorText(error);
    // strerror may reuse its buffer, so the text is converted to a QString at once.
    return error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

const ResultRow::Details& ResultRow::noDetails()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const Details none;
    return none;
}

bool operator==(const ResultRow& a, const ResultRow& b)
{
    return a.path == b.path && a.size == b.size && a.modified == b.modified && a.group == b.group &&
           a.hasVersion == b.hasVersion && a.marked == b.marked && a.reference == b.reference &&
           a.link == b.link && a.device == b.device && a.inode == b.inode &&
           a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs && a.details() == b.details();
}

// At 88 bytes, a million rows take 88 MB before their texts; a field that pushes the size past
// this stops the build.
static_assert(sizeof(ResultRow) <= 88, "a row of a million-row list");

} // namespace dedupix
