// SPDX-License-Identifier: MIT
#pragma once
// Pictures decoded with Qt's image readers (the formats of Qt Gui and its image plugins).
#include "picture_module.h"

#include <QByteArrayList>
#include <cstdint>

namespace dedupix::pictures {

class FdDevice;

// Decodes the picture on `device` into `picture` and `gray`; sets picture.error on failure.
void decodeWithQt(FdDevice& device, DedupixPicture& picture, std::uint8_t* gray,
                  std::size_t capacity);

// The lower-case suffixes Qt's image readers read.
QByteArrayList qtPictureSuffixes();

} // namespace dedupix::pictures
