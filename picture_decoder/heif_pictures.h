// SPDX-License-Identifier: MIT
#pragma once
// HEIC, HEIF and AVIF pictures, decoded with libheif.
#include "picture_module.h"

#include <QByteArrayList>
#include <cstdint>

namespace dedupix::pictures {

// Whether the file starts as a HEIF file (HEIC, AVIF and the like) that libheif reads.
bool isHeifFile(int fd, std::int64_t fileSize);

// Decodes the primary picture of the HEIF file fd into `picture` and `gray`, its transformations
// (rotation, mirroring, cropping) applied; sets picture.error on failure.
void decodeWithHeif(int fd, std::int64_t fileSize, DedupixPicture& picture, std::uint8_t* gray,
                    std::size_t capacity);

// The lower-case suffixes of the HEIF kinds whose codec libheif has here.
QByteArrayList heifPictureSuffixes();

} // namespace dedupix::pictures
