// SPDX-License-Identifier: MIT
#include "row_text.h"

#include <QLocale>

#include <cstdio>
#include <ctime>

namespace dedupix {

namespace {

// Turns the fields of a result row into the text of its list cells and reads date cells back.
// CellText picks the text for a column and leans on PadNumber and DateCellText; ParseDateCell goes
// the other way through SplitDateCell and LocalTimeOf. Both directions work in local time and
// share this constant for an unknown date, so a cell written with it reads back as unknown. The
// helpers for captions, header arrows and sizes stand apart from that path.
const QByteArray kUnknownDateText = QByteArrayLiteral("1899/12/30 00:00:00");

// The digits at text[at..at+count), or -1 when one of them is not a digit.
int digitsAt(QByteArrayView text, qsizetype at, int count)
{
    // Does no bounds check of its own; SplitDateCell has confirmed the length of 19 before it asks
    // for digits.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

// Strips spaces only, not tabs or line ends. The result is a view into the caller's bytes, which
// must outlive it; a cell of nothing but spaces gives an empty view.
QByteArrayView TrimBlanks(QByteArrayView cell)
{
    qsizetype begin = 0;
    qsizetype end = cell.size();
    while (begin < end && cell[begin] == ' ')
        ++begin;
    while (end > begin && cell[end - 1] == ' ')
        --end;
    return cell.sliced(begin, end - begin);
}

// Right-aligns in ten characters, so 42 gets eight spaces in front. Longer numbers are kept whole,
// never cut.
QByteArray PadNumber(qint64 value)
{
    const QByteArray digits = QByteArray::number(value);
    return digits.size() >= 10 ? digits : QByteArray(10 - digits.size(), ' ') + digits;
}

QByteArray DateCellText(qint64 modified)
{
    if (modified == kUnknownDate)
        return kUnknownDateText;
    const std::time_t when = std::time_t(modified);
    std::tm local{};
    if (!localtime_r(&when, &local))
        return kUnknownDateText;
    // %04d sets a least width only: a year above 9999 makes the text longer than 19 characters,
    // and SplitDateCell then refuses it.
    char text[64];
    const int length =
        std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return QByteArray(text, length);
}

std::optional<DateCellParts> SplitDateCell(QByteArrayView text)
{
    // The length test must come first, since the separator tests and digitsAt index up to position
    // 18.
    if (text.size() != 19 || text[4] != '/' || text[7] != '/' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const DateCellParts parts{digitsAt(text, 0, 4),  digitsAt(text, 5, 2),  digitsAt(text, 8, 2),
                              digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2)};
    // The -1 that digitsAt gives for a non-digit lies below each lower bound, so these range
    // checks refuse bad characters too.
    if (parts.year < 0 || parts.month < 1 || parts.month > 12 || parts.day < 1 || parts.day > 31 ||
        parts.hour < 0 || parts.hour > 23 || parts.minute < 0 || parts.minute > 59 ||
        parts.second < 0 || parts.second > 59)
        return std::nullopt;
    return parts;
}

qint64 LocalTimeOf(const DateCellParts& parts)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: 2024/03 becomes 124 and 2.
    local.tm_year = parts.year - 1900;
    local.tm_mon = parts.month - 1;
    local.tm_mday = parts.day;
    local.tm_hour = parts.hour;
    local.tm_min = parts.minute;
    local.tm_sec = parts.second;
    local.tm_isdst = -1; // the time as the clock on the wall showed it
    return qint64(std::mktime(&local));
}

std::optional<qint64> ParseDateCell(QByteArrayView text)
{
    // Must come before the split: this text is also a well-formed date and would otherwise turn
    // into a real time in 1899.
    if (text == QByteArrayView(kUnknownDateText))
        return kUnknownDate;
    const std::optional<DateCellParts> parts = SplitDateCell(text);
    if (!parts)
        return std::nullopt;
    return LocalTimeOf(*parts);
}

QByteArray CellText(const ResultRow& row, Column column)
{
    switch (column) {
    case Column::Name: return row.name().toByteArray();
    case Column::Folder: return row.folder().toByteArray();
    case Column::Group: return PadNumber(row.group);
    case Column::Size: return PadNumber(row.size);
    case Column::Date: return DateCellText(row.modified);
    case Column::Version: return row.hasVersion ? row.version() : QByteArray();
    case Column::Resolution:
        // A width of 0 or less leaves the cell empty, while a similarity is left out only when
        // negative, so 0 shows as "0 %".
        return row.pictureWidth() > 0 ? QByteArray::number(row.pictureWidth()) + " x " +
                                            QByteArray::number(row.pictureHeight())
                                      : QByteArray();
    case Column::Similarity:
        return row.similarity() >= 0 ? QByteArray::number(row.similarity()) + " %" : QByteArray();
    }
    return {};
}

QStringList ColumnCaptions(ListKind listIndex)
{
    // The zero-size list spells its version column with a capital V. The captions also head the
    // CSV export, where a reader may match them letter for letter.
    const QString version = listIndex == ListKind::ZeroSize ? QStringLiteral("File Version")
                                                            : QStringLiteral("File version");
    // The captions stand in the same order as the cases in CellText; keep the two in step.
    return {QStringLiteral("Name"),          QStringLiteral("In Folder"),
            QStringLiteral("Duplicate #"),   QStringLiteral("Size (Bytes)"),
            QStringLiteral("Date Modified"), version,
            QStringLiteral("Resolution"),    QStringLiteral("Similarity")};
}

// Relies on no plain caption starting with "^" or a small "v": "version" would come back as
// "rsion".
QString HeaderWithoutArrow(const QString& caption)
{
    // Only the first character is looked at: the arrow and its blank are two characters.
    if (caption.startsWith(QLatin1Char('^')) || caption.startsWith(QLatin1Char('v')))
        return caption.mid(2);
    return caption;
}

QString HeaderWithArrow(const QString& caption, SortDirection direction)
{
    const QString arrow =
        direction == SortDirection::Ascending ? QStringLiteral("^ ") : QStringLiteral("v ");
    // An arrow already there is taken off first, so "v Name" turned to ascending gives "^ Name"
    // and arrows never pile up.
    return arrow + HeaderWithoutArrow(caption);
}

// Steps up only above 1024, so 1024 stays "1024 Bytes" and 1536 becomes 1.50 KB.
QString SizeText(double bytes)
{
    static const char* const units[] = {"Bytes", "KB", "MB", "GB"};
    // Must stay the index of the last entry in `units`, as it is what stops the loop from running
    // past the array.
    constexpr int largestUnit = 3;
    double x = bytes;
    int unit = 0;
    // GB is the largest unit: a terabyte or more is still given in GB, as a larger number.
    while (x > 1024 && unit < largestUnit) {
        x /= 1024;
        ++unit;
    }
    const QLatin1String unitName(units[unit]);
    if (unit == 0)
        return QString::number(x, 'g', QLocale::FloatingPointShortest) + QLatin1Char(' ') +
               unitName;
    // The locale's decimal separator, but no digit grouping: "1024.00 KB", not "1,024.00 KB".
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(x, 'f', 2) + QLatin1Char(' ') + unitName;
}

} // namespace dedupix
