#pragma once
// The texts of a result row's cells, made from its values: the window's lists, the result-list
// file, the CSV export and the command line all show the same texts.
#include "result_row.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace dedupix {

// Column numbers as the headers count them, from 1.
enum ResultColumn {
    NameColumn = 1,
    FolderColumn = 2,
    GroupColumn = 3,
    SizeColumn = 4,
    DateColumn = 5,
    VersionColumn = 6,
};

// A number as text, preceded by blanks up to 10 characters; longer numbers are written in full.
QByteArray PadNumber(qint64 value);

// "yyyy/MM/dd HH:mm:ss" in local time; kUnknownDate gives "1899/12/30 00:00:00".
QByteArray DateCellText(qint64 modified);

// The seconds of a "yyyy/MM/dd HH:mm:ss" cell read as local time ("1899/12/30 00:00:00" is
// kUnknownDate); nothing when the text is not such a date.
std::optional<qint64> ParseDateCell(QByteArrayView text);

// The text of one cell as the lists show it: name and folder as the file system's bytes,
// group and size padded, the date, and the version (empty without one).
QByteArray CellText(const ResultRow& row, int column);

} // namespace dedupix
