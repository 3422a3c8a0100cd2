// SPDX-License-Identifier: MIT
#pragma once
// How the result lists are presented: tab captions with counts, column captions and widths,
// group colours, the list in front after a search, marks and the status line.
#include "result_row.h"
#include "row_removal.h"
#include "row_text.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace dedupix {

// The group text colours as red, green, blue: green, red-orange, light blue, dark blue, pink,
// black.
constexpr int kGroupColourCount = 6;
constexpr std::array<std::array<int, 3>, kGroupColourCount> kGroupColours{
    {{51, 153, 0}, {204, 51, 0}, {0, 153, 255}, {0, 0, 204}, {255, 51, 153}, {0, 0, 0}}};

// A tab caption with the row count: the caption cut before its first "(", then "(n)".
QString TabCaption(const QString& caption, qint64 rows);
// The tool tip of a row of a reference folder, which is shown in italics and cannot be marked.
QString ReferenceRowToolTip();

// Designed widths in twips; 0 hides a column.
std::array<int, kColumnCount> DesignedColumnWidths(ListKind listIndex);

// Colours the groups in the order of the rows (lists 1, 2 and 3): fills the list's colours with
// a palette index per group. A list of one row keeps the default colour.
void ColorGroups(ResultList& list, ListKind listIndex);
// The palette index of the row's group in list `listIndex`; -1 for the default text colour.
int GroupColour(const ResultList& list, ListKind listIndex, const ResultRow& row);
// A renamed row of the same-name list keeps the colour it had (`before`): its new name, when no
// group of the list has it, takes that colour.
void CarryGroupColour(ResultList& list, ListKind listIndex, const ResultRow& before,
                      const ResultRow& after);

// The lists as a finished search or a loaded file shows them: sorted (SortForShowing) and their
// groups coloured. The job that makes the lists runs it, so that the window only shows them.
void PrepareForShowing(ResultLists& lists);

// The list in front after showing results: the current one when it has rows, else the last
// non-empty one of lists 0 to 3, else the current one.
ListKind FrontListAfterShowing(ListKind current, ResultListsView lists);

void SetAllMarks(ResultList& list, bool marked);
// Marks the rows of the runs [first, last] (the view's selection); other marks stay.
void MarkSelected(ResultList& list, const RowRuns& selected);

struct ListStats {
    qint64 selectedCount = 0;
    qint64 selectedBytes = 0;
    qint64 markedCount = 0;
    double markedBytes = 0;
};

// Recounts the marks of the list into `stats`.
void CountMarks(const ResultList& list, ListStats& stats);
// Recounts the selected rows, the runs [first, last] of the view's selection, into `stats`.
void CountSelection(const ResultList& list, const RowRuns& selected, ListStats& stats);

// "2 files (1.50 KB) marked, 1 files (512 Bytes) selected, out of 40 files."
QString StatusLineText(const ListStats& stats, qint64 rows);

// The bar value 0..100 when there is a counter and a positive item count.
std::optional<int> ProgressBarValue(std::optional<qint64> counter, qint64 itemCount);

} // namespace dedupix
