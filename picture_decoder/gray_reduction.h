// SPDX-License-Identifier: MIT
#pragma once
// The last step of every decode: the picture in grey, reduced by area averaging so that neither
// side is above DEDUPIX_PICTURES_MAX_SIDE. It asks for one source row at a time, so that no grey
// copy of a large picture is ever made.
#include "picture_module.h"

#include <cstdint>
#include <functional>

namespace dedupix::pictures {

// Writes the grey values (luma) of source row y, `width` bytes, to `row`.
using LumaRow = std::function<void(int y, std::uint8_t* row)>;

// Fills picture.grayWidth, grayHeight and `gray`; false when the result would not fit `capacity`.
bool reduceToGray(int width, int height, const LumaRow& lumaOf, DedupixPicture& picture,
                  std::uint8_t* gray, std::size_t capacity);

// The luma of a colour (ITU-R BT.601, as JPEG and HEIC store it), in fixed point.
inline int luma(int red, int green, int blue)
{
    return (red * 19595 + green * 38470 + blue * 7471 + 32768) >> 16;
}

} // namespace dedupix::pictures
