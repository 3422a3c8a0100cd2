// SPDX-License-Identifier: MIT
#include "gray_reduction.h"

#include <algorithm>
#include <vector>

namespace dedupix::pictures {
namespace {

// Where a source pixel's share goes along one side: a source line of `length` pixels onto `cells`
// cells puts `cells` parts of each pixel into the cell it starts in (`first` of them) and the
// next (the rest), so that each cell receives exactly `length` parts. Sums stay exact integers.
struct Split {
    int cell;
    std::uint64_t first;
    std::uint64_t second;
};

Split splitOf(std::int64_t index, std::int64_t length, std::int64_t cells)
{
    const std::int64_t start = index * cells;
    const std::int64_t cell = start / length;
    const std::int64_t boundary = (cell + 1) * length;
    const std::int64_t end = start + cells;
    if (end <= boundary)
        return {int(cell), std::uint64_t(cells), 0};
    return {int(cell), std::uint64_t(boundary - start), std::uint64_t(end - boundary)};
}

// The exact area average: every output pixel the mean of the source area it covers, border
// pixels counted by the share that falls inside, so that no source column or row weighs more
// than another. A row at a time, as the rows come.
void reduceByArea(int width, int height, const LumaRow& lumaOf, int outWidth, int outHeight,
                  std::uint8_t* gray)
{
    std::vector<Split> columns(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[std::size_t(x)] = splitOf(x, width, outWidth);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    // Sums of the row (below 255 * width each) and of the output rows being filled (below
    // 255 * width * height: within 64 bits for any picture that can be decoded).
    std::vector<std::uint64_t> across(static_cast<std::size_t>(outWidth) + 1);
    std::vector<std::uint64_t> current(static_cast<std::size_t>(outWidth));
    std::vector<std::uint64_t> next(static_cast<std::size_t>(outWidth));
    const std::uint64_t total = std::uint64_t(width) * std::uint64_t(height);
    int outY = 0;
    for (int y = 0; y < height && outY < outHeight; ++y) {
        lumaOf(y, row.data());
        std::fill(across.begin(), across.end(), 0);
        for (int x = 0; x < width; ++x) {
            const Split& split = columns[std::size_t(x)];
            const std::uint64_t value = row[std::size_t(x)];
            across[std::size_t(split.cell)] += value * split.first;
            across[std::size_t(split.cell) + 1] += value * split.second;
        }
        const Split down = splitOf(y, height, outHeight);
        for (int x = 0; x < outWidth; ++x) {
            current[std::size_t(x)] += across[std::size_t(x)] * down.first;
            next[std::size_t(x)] += across[std::size_t(x)] * down.second;
        }
        const bool rowDone =
            std::int64_t(y + 1) * outHeight >= std::int64_t(down.cell + 1) * height;
        if (rowDone) {
            std::uint8_t* out = gray + std::size_t(outY) * std::size_t(outWidth);
            for (int x = 0; x < outWidth; ++x)
                out[x] = std::uint8_t((current[std::size_t(x)] + total / 2) / total);
            ++outY;
            current.swap(next);
            std::fill(next.begin(), next.end(), 0);
        }
    }
}

} // namespace

bool reduceToGray(int width, int height, const LumaRow& lumaOf, DedupixPicture& picture,
                  std::uint8_t* gray, std::size_t capacity)
{
    if (width <= 0 || height <= 0)
        return false;
    const std::int64_t longer = std::max(width, height);
    const std::int64_t maxSide = DEDUPIX_PICTURES_MAX_SIDE;
    const int outWidth =
        longer <= maxSide ? width : int(std::max<std::int64_t>(1, width * maxSide / longer));
    const int outHeight =
        longer <= maxSide ? height : int(std::max<std::int64_t>(1, height * maxSide / longer));
    if (std::size_t(outWidth) * std::size_t(outHeight) > capacity)
        return false;

    if (outWidth == width && outHeight == height) {
        for (int y = 0; y < height; ++y)
            lumaOf(y, gray + std::size_t(y) * std::size_t(width));
    } else {
        reduceByArea(width, height, lumaOf, outWidth, outHeight, gray);
    }
    picture.grayWidth = outWidth;
    picture.grayHeight = outHeight;
    return true;
}

} // namespace dedupix::pictures
