// SPDX-License-Identifier: MIT
#include "column_widths.h"

#include <algorithm>
#include <cmath>

namespace dedupix {
namespace {

// Wider than any screen: a stored width beyond it is not one the user set.
constexpr int kWidestColumn = 20000;

} // namespace

ColumnWidthList FitNameAndFolder(int available, const ColumnWidthList& widths,
                                 const ColumnWidthList& minimums)
{
    ColumnWidthList fitted = widths;
    int others = 0;
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (int(c) != kNameColumn && int(c) != kFolderColumn)
            others += widths[c];
    const int name = std::max(widths[kNameColumn], 0);
    const int folder = std::max(widths[kFolderColumn], 0);
    const int left = std::max(available - others, 0);
    // Name's share as the user left it; the designed share when both are gone.
    const double share = name + folder > 0 ? double(name) / double(name + folder) : 1440.0 / 4440.0;
    int newName = int(std::lround(left * share));
    int newFolder = left - newName;
    const int minName = minimums[kNameColumn];
    const int minFolder = minimums[kFolderColumn];
    if (newName < minName) {
        newName = minName;
        newFolder = std::max(left - newName, minFolder);
    } else if (newFolder < minFolder) {
        newFolder = minFolder;
        newName = std::max(left - newFolder, minName);
    }
    fitted[kNameColumn] = newName;
    fitted[kFolderColumn] = newFolder;
    return fitted;
}

ColumnWidthList RestoredColumnWidths(const ColumnWidthList& designed, const ColumnWidthList& stored)
{
    ColumnWidthList restored = designed;
    for (std::size_t c = 0; c < designed.size(); ++c)
        if (designed[c] > 0 && stored[c] > 0 && stored[c] <= kWidestColumn)
            restored[c] = stored[c];
    return restored;
}

} // namespace dedupix
