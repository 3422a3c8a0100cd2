// SPDX-License-Identifier: MIT
#pragma once
// How the columns of a result list share the width of its view: "Name" and "In Folder" take what
// the other columns leave, in the proportion the user last gave them, never below what shows
// their captions. Widths are in pixels; 0 is a hidden column.
#include "result_row.h"

#include <array>

namespace dedupix {

using ColumnWidthList = std::array<int, kColumnCount>;

constexpr int kNameColumn = 0;
constexpr int kFolderColumn = 1;

// `available` is the view's inner width; `widths` are the columns' present widths and
// `minimums` the narrowest each may be. The other columns keep their widths; when even the
// minimums do not fit, Name and Folder keep their minimums and the view scrolls.
ColumnWidthList FitNameAndFolder(int available, const ColumnWidthList& widths,
                                 const ColumnWidthList& minimums);

// Widths read back from the settings: each visible column takes its stored width where that is
// a sane one; hidden columns stay hidden.
ColumnWidthList RestoredColumnWidths(const ColumnWidthList& designed,
                                     const ColumnWidthList& stored);

} // namespace dedupix
