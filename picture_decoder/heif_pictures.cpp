// SPDX-License-Identifier: MIT
#include "heif_pictures.h"

#include "decode_limits.h"
#include "fd_device.h"
#include "gray_reduction.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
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

struct NclxDeleter {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};

// How the picture's luma is to be read from what the decoder gives.
struct LumaCoding {
    bool rgbCoded = false; // its planes are G, B and R (matrix 0): no luma plane to take
    bool fullRange = true; // luma spans 0..max; else 16..235 (scaled to 8 bits), widened here
};

LumaCoding lumaCodingOf(heif_image_handle* handle)
{
    LumaCoding coding;
    heif_color_profile_nclx* raw = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok || !raw)
        return coding; // libheif's own default when converting: full range, not RGB-coded
    const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(raw);
    coding.rgbCoded = nclx->matrix_coefficients == heif_matrix_coefficients_RGB_GBR;
    coding.fullRange = nclx->full_range_flag != 0;
    return coding;
}

// Decodes to the decoder's own luma plane where the picture is coded as luma and chroma, as
// nearly every camera's is: in 4:2:0, which is how they are coded, so that libheif converts
// nothing. (libheif 1.15 decodes a whole picture before it finds it cannot turn it to
// monochrome, so asking for that first would decode every picture twice.) RGB-coded pictures,
// and any libheif cannot give as luma and chroma, are decoded to their colours.
std::unique_ptr<heif_image, ImageDeleter> decodeLuma(heif_image_handle* handle, bool rgbCoded)
{
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    heif_image* image = nullptr;
    if (!rgbCoded &&
        heif_decode_image(handle, &image, heif_colorspace_YCbCr, heif_chroma_420, options.get())
                .code == heif_error_Ok)
        return std::unique_ptr<heif_image, ImageDeleter>(image);
    image = nullptr;
    options->convert_hdr_to_8bit = 1;
    if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          options.get())
            .code != heif_error_Ok)
        return nullptr;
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
    // libheif cannot scale while decoding: it and its HEVC decoder hold the whole picture, in
    // luma and chroma, more than once. Measured with libheif 1.15: 4.6 to 4.8 bytes a pixel for
    // 8-bit pictures (24 megapixels: 111 MB), twice that for deeper ones.
    const int bytesPerSample = heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8 ? 2 : 1;
    const std::int64_t pixels = std::int64_t(picture.width) * picture.height;
    if (pixels * bytesPerSample * 5 > kMaxHeifDecodeBytes) {
        picture.error = DEDUPIX_PICTURES_TOO_LARGE;
        return;
    }
    const LumaCoding coding = lumaCodingOf(handle.get());
    const std::unique_ptr<heif_image, ImageDeleter> image =
        decodeLuma(handle.get(), coding.rgbCoded);
    if (!image) {
        failed();
        return;
    }
    const bool lumaPlane = heif_image_get_colorspace(image.get()) == heif_colorspace_YCbCr;
    const heif_channel channel = lumaPlane ? heif_channel_Y : heif_channel_interleaved;
    const int width = heif_image_get_width(image.get(), channel);
    const int height = heif_image_get_height(image.get(), channel);
    const int bits = heif_image_get_bits_per_pixel_range(image.get(), channel);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image.get(), channel, &stride);
    if (!plane || width <= 0 || height <= 0 || bits <= 0 || bits > 16 ||
        (!lumaPlane && bits != 8)) {
        failed();
        return;
    }
    // Luma samples to 8 bits: the top bits of deeper ones, limited range widened to 0..255 as
    // the conversion to colour would.
    std::array<std::uint8_t, 256> widened{};
    for (int value = 0; value < 256; ++value)
        widened[std::size_t(value)] =
            coding.fullRange
                ? std::uint8_t(value)
                : std::uint8_t(std::clamp((value - 16) * 255 + 219 / 2, 0, 255 * 219) / 219);
    LumaRow lumaOf;
    if (lumaPlane && bits <= 8) {
        lumaOf = [&](int y, std::uint8_t* out) {
            const std::uint8_t* in = plane + std::size_t(y) * std::size_t(stride);
            for (int x = 0; x < width; ++x)
                out[x] = widened[in[x]];
        };
    } else if (lumaPlane) {
        lumaOf = [&](int y, std::uint8_t* out) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(
                plane + std::size_t(y) * std::size_t(stride));
            for (int x = 0; x < width; ++x)
                out[x] = widened[std::uint8_t(in[x] >> (bits - 8))];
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
