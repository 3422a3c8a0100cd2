// SPDX-License-Identifier: MIT
#pragma once
// JPEG pictures decoded with libjpeg straight to grey: only the luma plane is decoded (no
// chroma, no colour conversion), scaled by libjpeg's DCT, and turned as the EXIF tag says.
#include "picture_module.h"

#include <cstdint>

namespace dedupix::pictures {

// Whether the file starts as a JPEG file.
bool isJpegFile(int fd);

// Decodes the JPEG file fd into `picture` and `gray`. False, with nothing set, for a JPEG whose
// colours libjpeg cannot turn to grey (CMYK, YCCK), which is left to Qt's reader; otherwise
// true, with picture.error set on failure. A file cut short is filled in by libjpeg, as every
// viewer shows it.
bool decodeJpegAsGray(int fd, DedupixPicture& picture, std::uint8_t* gray, std::size_t capacity);

// The memory a progressive JPEG needs beside its output: libjpeg keeps every DCT coefficient of
// the whole picture (two bytes each) until the last scan, even when it scales while decoding.
// 0 for a sequential JPEG, which is decoded row by row. Read from the frame header.
std::int64_t progressiveJpegBytes(int fd, std::int64_t fileSize);

} // namespace dedupix::pictures
