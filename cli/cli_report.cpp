// SPDX-License-Identifier: MIT
#include "cli_report.h"

#include "csv_export.h"
#include "link_states.h"
#include "result_presentation.h"
#include "row_text.h"

namespace dedupix::cli {

namespace {

// A folder or file name may hold a line break: written as it is, it could forge a row naming a
// file that the search never found.
QByteArray rowLine(ListKind kind, const ResultList& list, const ResultRow& row)
{
    QByteArray line = CellText(row, Column::Group) + "  " + CellText(row, Column::Size) + "  " +
                      CellText(row, Column::Date) + "  ";
    // Padding only adds spaces and never cuts: 1920x1080 takes 9 of the 11 places, and 100% fills
    // its 4 exactly. A longer size pushes the rest of its row to the right.
    if (kind == ListKind::SimilarPictures)
        line +=
            (QByteArray::number(row.pictureWidth()) + 'x' + QByteArray::number(row.pictureHeight()))
                .leftJustified(11, ' ') +
            " " + (QByteArray::number(row.similarity()) + '%').rightJustified(4, ' ') + "  ";
    // The flag belongs to the whole list, so a row without a version still gets 16 spaces and its
    // path starts in the same column as the others.
    if (list.hasVersionFlag()) {
        QByteArray version = row.hasVersion ? EscapeControlBytes(row.version()) : QByteArray();
        line += version.leftJustified(16, ' ') + "  ";
    }
    line += EscapeControlBytes(row.path);
    // A tab in a path is written as "\t", so the one before the reason cannot be mistaken.
    if (row.readError())
        line += '\t' + row.readErrorText().toLocal8Bit();
    if (row.reference)
        line += "\t(reference)";
    if (row.link != LinkState::None)
        line += "\t(" + LinkStateText(row.link).toLatin1() + ')';
    return line + '\n';
}

} // namespace

bool WriteReportText(const ResultLists& lists, const OutputSink& sink)
{
    OutputPieces out(sink);
    for (ListKind kind : kAllLists) {
        const ResultList& list = lists[kind];
        if (list.rows.empty())
            continue;
        // The number counts rows, not groups: two groups of three files give (6).
        out.text += ResultListCaption(kind).toUtf8() + '(' +
                    QByteArray::number(qint64(list.rows.size())) + ")\n";
        for (std::size_t r = 0; r < list.rows.size(); ++r) {
            // The blank line goes before the first row of a new group, so r > 0 both guards rows[r
            // - 1] and keeps one from following the caption.
            if (r > 0 && StartsNewGroup(kind, list.rows[r - 1], list.rows[r]))
                out.text += '\n';
            out.text += rowLine(kind, list, list.rows[r]);
            if (!out.pass())
                return false;
        }
        // Ends the last group, which the loop leaves open, and sets off the next list.
        out.text += '\n';
    }
    return out.flush();
}

bool WriteReportFdupes(const ResultLists& lists, bool nullSeparated, ListKind listIndex,
                       const OutputSink& sink)
{
    // This must stay a char: appended as a C string, "\0" would add nothing.
    const char end = nullSeparated ? '\0' : '\n';
    const ResultList& list = lists[listIndex];
    OutputPieces out(sink);
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        if (r > 0 && StartsNewGroup(listIndex, list.rows[r - 1], list.rows[r]))
            out.text += end;
        out.text += list.rows[r].path;
        out.text += end;
        if (!out.pass())
            return false;
    }
    // Closes the last group: groups a, b and c, d give "a\nb\n\nc\nd\n\n". An empty list writes no
    // terminator at all.
    if (!list.rows.empty())
        out.text += end;
    return out.flush();
}

QByteArray ReportCsv(const ResultLists& lists, ListKind listIndex)
{
    const std::array<int, kColumnCount> widths = DesignedColumnWidths(listIndex);
    std::array<bool, kColumnCount> visible{};
    // A designed width of 0 marks a column as hidden, so it is left out of the CSV.
    for (std::size_t c = 0; c < visible.size(); ++c)
        visible[c] = widths[c] > 0;
    return CsvText(lists[listIndex], ColumnCaptions(listIndex), visible);
}

} // namespace dedupix::cli
