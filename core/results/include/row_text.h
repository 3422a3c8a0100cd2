// SPDX-License-Identifier: MIT
#pragma once
// The texts of the result lists: captions, and the cells of a row made from its values. The
// window's lists, the result-list file, the CSV export and the command line show the same texts.
#include "result_row.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace dedupix {

// A number as text, preceded by blanks up to 10 characters; longer numbers are written in full.
QByteArray PadNumber(qint64 value);

// A cell without the blanks it is padded with. Only blanks: any other byte at either end is the
// cell's own (a file name's, or a byte that makes a number cell no number).
QByteArrayView TrimBlanks(QByteArrayView cell);

// "yyyy/MM/dd HH:mm:ss" in local time; kUnknownDate gives "1899/12/30 00:00:00".
QByteArray DateCellText(qint64 modified);

// The fields of a "yyyy/MM/dd HH:mm:ss" cell, each in its range (a day up to 31 in any month);
// nothing when the text is not such a date.
struct DateCellParts {
    int year, month, day, hour, minute, second;
};
std::optional<DateCellParts> SplitDateCell(QByteArrayView text);
// The seconds since the epoch of the local time the parts give (mktime's reading of it).
qint64 LocalTimeOf(const DateCellParts& parts);

// The seconds of a "yyyy/MM/dd HH:mm:ss" cell read as local time ("1899/12/30 00:00:00" is
// kUnknownDate); nothing when the text is not such a date.
std::optional<qint64> ParseDateCell(QByteArrayView text);

// The text of one cell as the lists show it: name and folder as the file system's bytes,
// group and size padded, the date, and the version (empty without one).
QByteArray CellText(const ResultRow& row, Column column);

// "Name", "In Folder", "Duplicate #", "Size (Bytes)", "Date Modified", "File version"
// ("File Version" in list 0).
QStringList ColumnCaptions(ListKind listIndex);
// A header caption with the sort arrow: "^ " ascending, "v " descending; `caption` may carry
// an old arrow, which is dropped.
QString HeaderWithArrow(const QString& caption, SortDirection direction);
QString HeaderWithoutArrow(const QString& caption);

// A byte count with the unit "Bytes", "KB", "MB" or "GB" (steps of 1024; exactly 1024 stays in
// the lower unit); two decimals with the locale's decimal separator above "Bytes".
QString SizeText(double bytes);

} // namespace dedupix
