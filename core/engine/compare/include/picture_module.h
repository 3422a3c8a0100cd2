// SPDX-License-Identifier: MIT
#pragma once
// The plain C interface between PictureDecoder and its module, libdedupix-pictures.so, which it
// loads with dlopen. Only C types cross it, so that the module and the programs may be built by
// different compilers or standard libraries; the version tells a module of another build apart.
#include <stddef.h>
#include <stdint.h>

#define DEDUPIX_PICTURES_ABI_VERSION 1
#define DEDUPIX_PICTURES_MODULE_NAME "libdedupix-pictures.so"
// Neither side of the reduced grey picture is above this many pixels.
#define DEDUPIX_PICTURES_MAX_SIDE 512

// The values of DedupixPicture::error beside 0 and the system's error numbers.
#define DEDUPIX_PICTURES_DAMAGED (-1)
#define DEDUPIX_PICTURES_TOO_LARGE (-2)

#ifdef __cplusplus
extern "C" {
#endif

struct DedupixPicture {
    // The picture's own size as shown (after its orientation tag), also when it is too large.
    int32_t width;
    int32_t height;
    // The reduced grey picture written to the caller's buffer, one byte a pixel, row after row.
    int32_t grayWidth;
    int32_t grayHeight;
    // 0, an errno value (the file could not be read) or one of the values above.
    int32_t error;
};

// The interface version the module was built with: DEDUPIX_PICTURES_ABI_VERSION.
typedef uint32_t (*DedupixPicturesAbiVersion)(void);
// The suffixes of the file names the module decodes, lower case, separated by single spaces.
// The text stays valid as long as the module is loaded. Thread-safe.
typedef const char* (*DedupixPicturesSuffixes)(void);
// Decodes the picture of the open file fd, read from its start without moving the descriptor's
// offset. `gray` holds at least `capacity` bytes; a capacity below
// DEDUPIX_PICTURES_MAX_SIDE * DEDUPIX_PICTURES_MAX_SIDE may give DEDUPIX_PICTURES_TOO_LARGE.
// Thread-safe.
typedef void (*DedupixPicturesDecode)(int fd, struct DedupixPicture* picture, uint8_t* gray,
                                      size_t capacity);

#ifdef __cplusplus
}
#endif
