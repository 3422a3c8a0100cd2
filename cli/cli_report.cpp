#include "cli_report.h"

#include "name_compare.h"
#include "row_text.h"

namespace dedupix::cli {

namespace {

// Whether `row` starts a new group after `previous` in list `index`.
bool startsGroup(int index, const ResultRow& previous, const ResultRow& row)
{
    switch (index) {
    case DuplicatesList:
    case PortionsList: return row.group != previous.group;
    case SameNameList: return CompareNamesIgnoringCase(row.name(), previous.name()) != 0;
    default: return false;
    }
}

// A folder or file name may hold a line break: written as it is, it could forge a row naming a
// file that the search never found.
QByteArray rowLine(const ResultList& list, const ResultRow& row)
{
    QByteArray line = CellText(row, GroupColumn) + "  " + CellText(row, SizeColumn) + "  " +
                      CellText(row, DateColumn) + "  ";
    if (list.hasVersionFlag()) {
        QByteArray version = row.hasVersion ? EscapeControlBytes(row.version) : QByteArray();
        line += version.leftJustified(16, ' ') + "  ";
    }
    return line + EscapeControlBytes(row.path) + '\n';
}

} // namespace

QByteArray EscapeControlBytes(QByteArrayView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else if (byte < 0x20 || byte == 0x7f)
            out += QByteArray("\\x") + kHex[byte >> 4] + kHex[byte & 0xf];
        else
            out += c;
    }
    return out;
}

QByteArray ReportText(const ResultLists& lists)
{
    QByteArray out;
    for (int i = 0; i < kResultListCount; ++i) {
        const ResultList& list = lists[std::size_t(i)];
        if (list.rows.empty())
            continue;
        out += ResultListCaption(i).toUtf8() + '(' + QByteArray::number(qint64(list.rows.size())) +
               ")\n";
        for (std::size_t r = 0; r < list.rows.size(); ++r) {
            if (r > 0 && startsGroup(i, list.rows[r - 1], list.rows[r]))
                out += '\n';
            out += rowLine(list, list.rows[r]);
        }
        out += '\n';
    }
    return out;
}

QByteArray ReportFdupes(const ResultLists& lists, bool nullSeparated)
{
    const char end = nullSeparated ? '\0' : '\n';
    const ResultList& list = lists[std::size_t(DuplicatesList)];
    QByteArray out;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        if (r > 0 && startsGroup(DuplicatesList, list.rows[r - 1], list.rows[r]))
            out += end;
        out += list.rows[r].path;
        out += end;
    }
    if (!list.rows.empty())
        out += end;
    return out;
}

} // namespace dedupix::cli
