// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes, as a file, to the picture module: it must never crash, read out of
// bounds or loop, whatever the picture claims, and its grey picture stays within the buffer.
// Seeds: fuzz/corpus/picture_decoder/ (a tiny picture of each format the module reads).
// libFuzzer adds what it finds to the first folder it is given, so give it a scratch folder first:
//   fuzz_picture_decoder -max_total_time=600 scratch/ fuzz/corpus/picture_decoder/
#include "picture_module.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

extern "C" void dedupix_pictures_decode(int fd, DedupixPicture* picture, uint8_t* gray,
                                        size_t capacity);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The module reads files through descriptors: the bytes become a file in memory.
    const int fd = ::memfd_create("picture", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size))
        std::abort();
    static std::vector<std::uint8_t> gray(DEDUPIX_PICTURES_MAX_SIDE * DEDUPIX_PICTURES_MAX_SIDE);
    DedupixPicture picture{};
    dedupix_pictures_decode(fd, &picture, gray.data(), gray.size());
    ::close(fd);
    if (picture.error == 0 && (picture.grayWidth <= 0 || picture.grayHeight <= 0 ||
                               picture.grayWidth > DEDUPIX_PICTURES_MAX_SIDE ||
                               picture.grayHeight > DEDUPIX_PICTURES_MAX_SIDE))
        std::abort();
    return 0;
}
