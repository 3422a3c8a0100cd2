// SPDX-License-Identifier: MIT
#include "csv_export.h"

#include "file_io.h"
#include "row_text.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace dedupix {
namespace {

const QByteArray kCsvLineEnd = QByteArrayLiteral("\r\n");

bool isWholeNumber(const QByteArray& cell)
{
    const qsizetype digitsFrom = cell.startsWith('-') ? 1 : 0;
    if (cell.size() == digitsFrom)
        return false;
    for (qsizetype i = digitsFrom; i < cell.size(); ++i) {
        if (cell[i] < '0' || cell[i] > '9')
            return false;
    }
    return true;
}

// A spreadsheet takes a cell that begins with "=", "+", "-", "@", a tab or a carriage return
// for a formula, and a file name or a cell of a loaded result list can begin so: a leading
// apostrophe makes the cell text. A number is no formula, so the group and size cells keep
// "-1" (no group, a vanished file) as a number.
QByteArray notAFormula(const QByteArray& cell, bool numberColumn = false)
{
    if (cell.isEmpty() || std::string_view("=+-@\t\r").find(cell.front()) == std::string_view::npos)
        return cell;
    if (numberColumn && isWholeNumber(cell))
        return cell;
    return '\'' + cell;
}

// Doubling the quotes keeps a name with quotes, commas or line breaks one field.
QByteArray quoted(const QByteArray& text)
{
    QByteArray field = text;
    field.replace('"', QByteArrayLiteral("\"\""));
    return '"' + field + '"';
}

QByteArray headerLine(const QStringList& captions, const std::array<bool, kColumnCount>& visible)
{
    // Every row carries name and folder, so their captions are there even for a hidden column.
    QStringList fields = {HeaderWithoutArrow(captions.value(0)),
                          HeaderWithoutArrow(captions.value(1))};
    for (int k = 2; k < int(kColumnCount); ++k) {
        if (visible[k])
            fields.append(HeaderWithoutArrow(captions.value(k)));
    }
    return fields.join(QLatin1Char(',')).toUtf8() + kCsvLineEnd;
}

QByteArray rowLine(const ResultRow& row, const std::array<bool, kColumnCount>& visible)
{
    QByteArray line = quoted(notAFormula(CellText(row, Column::Name))) + ',' +
                      quoted(notAFormula(TrimBlanks(CellText(row, Column::Folder)).toByteArray()));
    // A row without a version ends at its date, so that lists without versions export no empty
    // cell; the picture columns follow the version cell, which is then written empty so that they
    // stay under their captions.
    const bool pictureColumns = visible[std::size_t(SectionOf(Column::Resolution))] ||
                                visible[std::size_t(SectionOf(Column::Similarity))];
    const Column lastColumn = pictureColumns   ? Column::Similarity
                              : row.hasVersion ? Column::Version
                                               : Column::Date;
    for (Column column : kAllColumns) {
        if (column < Column::Group || column > lastColumn)
            continue;
        if (visible[std::size_t(SectionOf(column))])
            line += ',' + notAFormula(TrimBlanks(CellText(row, column)).toByteArray(),
                                      column == Column::Group || column == Column::Size);
    }
    return line + kCsvLineEnd;
}

CsvResult exportFailed(int code, const QString& description)
{
    CsvResult result;
    result.ok = false;
    result.icon = Message::Icon::Critical;
    result.text = QStringLiteral("Result list export failed. File may already opened by other "
                                 "programs. If so, close it.\r\nError : #") +
                  QString::number(code) + QLatin1Char(' ') + description;
    result.caption = QStringLiteral("Failed");
    return result;
}

} // namespace

QByteArray CsvText(const ResultList& list, const QStringList& captions,
                   const std::array<bool, kColumnCount>& visible)
{
    QByteArray text = headerLine(captions, visible);
    for (const ResultRow& row : list.rows)
        text += rowLine(row, visible);
    return text;
}

CsvResult ExportCsv(const QString& fileName, const ResultList& list, const QStringList& captions,
                    const std::array<bool, kColumnCount>& visible)
{
    if (const auto failure = SaveWhole(fileName, CsvText(list, captions, visible)))
        return exportFailed(failure->code, failure->reason);
    return {};
}

} // namespace dedupix
