// SPDX-License-Identifier: MIT
#include "gray_reduction.h"

#include <algorithm>
#include <vector>

namespace dedupix::pictures {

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

    // Source column x adds to output column x * outWidth / width; source rows likewise.
    std::vector<int> columnOf(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> columnCount(static_cast<std::size_t>(outWidth), 0);
    for (int x = 0; x < width; ++x) {
        columnOf[std::size_t(x)] = int(std::int64_t(x) * outWidth / width);
        ++columnCount[std::size_t(columnOf[std::size_t(x)])];
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(outWidth));
    for (int outY = 0; outY < outHeight; ++outY) {
        const int firstRow = int(std::int64_t(outY) * height / outHeight);
        const int endRow = int(std::int64_t(outY + 1) * height / outHeight);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = firstRow; y < endRow; ++y) {
            lumaOf(y, row.data());
            for (int x = 0; x < width; ++x)
                sums[std::size_t(columnOf[std::size_t(x)])] += row[std::size_t(x)];
        }
        const std::uint64_t rows = std::uint64_t(endRow - firstRow);
        std::uint8_t* out = gray + std::size_t(outY) * std::size_t(outWidth);
        for (int x = 0; x < outWidth; ++x) {
            const std::uint64_t count = columnCount[std::size_t(x)] * rows;
            out[x] = std::uint8_t((sums[std::size_t(x)] + count / 2) / count);
        }
    }
    picture.grayWidth = outWidth;
    picture.grayHeight = outHeight;
    return true;
}

} // namespace dedupix::pictures
