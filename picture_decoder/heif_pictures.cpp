// SPDX-License-Identifier: MIT
#include "heif_pictures.h"

#include "decode_limits.h"
#include "fd_device.h"
#include "gray_reduction.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace dedupix::pictures {
namespace {

void initHeif()
{
    // Once for the process: the module is never unloaded, so libheif is never deinitialised.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// libheif reads the file through these, with pread at an offset of their own.
struct HeifInput {
    int fd;
    std::int64_t size;
    std::int64_t position = 0;
    int readError = 0;
};

std::int64_t heifPosition(void* userdata)
{
    return static_cast<HeifInput*>(userdata)->position;
}

int heifRead(void* data, size_t size, void* userdata)
{
    auto* input = static_cast<HeifInput*>(userdata);
    const qint64 n = readAt(input->fd, data, qint64(size), input->position);
    if (n < 0 && input->readError == 0)
        input->readError = errno;
    if (n != qint64(size))
        return 1;
    input->position += n;
    return 0;
}

int heifSeek(std::int64_t position, void* userdata)
{
    auto* input = static_cast<HeifInput*>(userdata);
    if (position < 0 || position > input->size)
        return 1;
    input->position = position;
    return 0;
}

heif_reader_grow_status heifWaitForSize(std::int64_t target, void* userdata)
{
    return target > static_cast<HeifInput*>(userdata)->size
               ? heif_reader_grow_status_size_beyond_eof
               : heif_reader_grow_status_size_reached;
}

const heif_reader kReader = {1, heifPosition, heifRead, heifSeek, heifWaitForSize};

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// Decodes to luma only: the decoder's own Y plane, without a conversion to colour.
std::unique_ptr<heif_image, ImageDeleter> decodeLuma(heif_image_handle* handle)
{
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    heif_image* image = nullptr;
    heif_error error = heif_decode_image(handle, &image, heif_colorspace_monochrome,
                                         heif_chroma_monochrome, options.get());
    if (error.code != heif_error_Ok) {
        // A picture that libheif cannot turn to monochrome (RGB-coded): its colours.
        image = nullptr;
        options->convert_hdr_to_8bit = 1;
        error = heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                  options.get());
        if (error.code != heif_error_Ok)
            return nullptr;
    }
    return std::unique_ptr<heif_image, ImageDeleter>(image);
}

} // namespace

bool isHeifFile(int fd, std::int64_t fileSize)
{
    std::uint8_t head[32];
    // A header of a regular file comes whole in one read.
    const ssize_t n =
        ::pread(fd, head, std::size_t(std::clamp<std::int64_t>(fileSize, 0, sizeof head)), 0);
    if (n < 12)
        return false;
    initHeif();
    return heif_check_filetype(head, int(n)) != heif_filetype_no;
}

void decodeWithHeif(int fd, std::int64_t fileSize, DedupixPicture& picture, std::uint8_t* gray,
                    std::size_t capacity)
{
    initHeif();
    HeifInput input{fd, fileSize};
    const auto failed = [&] {
        picture.error = input.readError != 0 ? input.readError : DEDUPIX_PICTURES_DAMAGED;
    };
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    // Many pictures are decoded at once already: the tiles of one are decoded on this thread.
    heif_context_set_max_decoding_threads(context.get(), 0);
    if (heif_context_read_from_reader(context.get(), &kReader, &input, nullptr).code !=
        heif_error_Ok) {
        failed();
        return;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        failed();
        return;
    }
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    // The size as shown: libheif gives it with the rotation applied.
    picture.width = heif_image_handle_get_width(handle.get());
    picture.height = heif_image_handle_get_height(handle.get());
    if (picture.width <= 0 || picture.height <= 0) {
        failed();
        return;
    }
    // libheif cannot scale while decoding. Decoding holds the decoder's picture (luma and chroma,
    // up to two bytes a sample) and the luma handed out.
    const int bytesPerSample = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 ? 2 : 1;
    const std::int64_t pixels = std::int64_t(picture.width) * picture.height;
    if (pixels * bytesPerSample * 5 / 2 > kMaxDecodeBytes) {
        picture.error = DEDUPIX_PICTURES_TOO_LARGE;
        return;
    }
    const std::unique_ptr<heif_image, ImageDeleter> image = decodeLuma(handle.get());
    if (!image) {
        failed();
        return;
    }
    const bool monochrome = heif_image_get_colorspace(image.get()) == heif_colorspace_monochrome;
    const heif_channel channel = monochrome ? heif_channel_Y : heif_channel_interleaved;
    const int width = heif_image_get_width(image.get(), channel);
    const int height = heif_image_get_height(image.get(), channel);
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), channel);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), channel, &stride);
    if (!plane || width <= 0 || height <= 0 || bits <= 0 || bits > 16 ||
        (!monochrome && bits != 8)) {
        failed();
        return;
    }
    LumaRow lumaOf;
    if (monochrome && bits <= 8) {
        lumaOf = [&](int y, std::uint8_t* out) {
            std::copy_n(plane + std::size_t(y) * std::size_t(stride), width, out);
        };
    } else if (monochrome) {
        lumaOf = [&](int y, std::uint8_t* out) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(
                plane + std::size_t(y) * std::size_t(stride));
            for (int x = 0; x < width; ++x)
                out[x] = std::uint8_t(in[x] >> (bits - 8));
        };
    } else {
        lumaOf = [&](int y, std::uint8_t* out) {
            const std::uint8_t* in = plane + std::size_t(y) * std::size_t(stride);
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = std::uint8_t(luma(in[0], in[1], in[2]));
        };
    }
    if (!reduceToGray(width, height, lumaOf, picture, gray, capacity))
        picture.error = DEDUPIX_PICTURES_TOO_LARGE;
}

QByteArrayList heifPictureSuffixes()
{
    initHeif();
    QByteArrayList suffixes;
    const bool hevc = heif_have_decoder_for_format(heif_compression_HEVC);
    const bool av1 = heif_have_decoder_for_format(heif_compression_AV1);
    if (hevc)
        suffixes << "heic"
                 << "hif"; // hif: the name some cameras give their HEIF files
    if (hevc || av1)
        suffixes << "heif";
    if (av1)
        suffixes << "avif";
    return suffixes;
}

} // namespace dedupix::pictures
