// SPDX-License-Identifier: MIT
#include "jpeg_pictures.h"

#include "decode_limits.h"
#include "fd_device.h"
#include "gray_reduction.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <memory>
#include <unistd.h>

#include <jpeglib.h>

namespace dedupix::pictures {
namespace {

// The size of one refill. The buffer lies inside Source, which lies inside Decode, so this also
// sets most of what decodeJpegAsGray allocates on the heap.
constexpr std::size_t kReadBytes = 64 * 1024;

// libjpeg reads the file through this, with pread at an offset of its own.
struct Source {
    jpeg_source_mgr manager; // first, so that libjpeg's pointer is this
    int fd;
    // The file position just past what the buffer holds, and so where the next refill reads.
    std::int64_t offset = 0;
    int readError = 0;
    std::array<JOCTET, kReadBytes> buffer;
};

// Nothing to set up or release: decodeJpegAsGray fills in the manager itself, and the descriptor
// stays the caller's.
void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// Returns TRUE even when nothing could be read, because FALSE would tell libjpeg to suspend and
// wait for more data. A failed read is only noted in readError, so the caller has to look there
// even after a decode that seems to succeed.
boolean fillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<Source*>(info->src);
    const qint64 n = readAt(source->fd, source->buffer.data(), qint64(kReadBytes), source->offset);
    if (n > 0) {
        source->offset += n;
        source->manager.next_input_byte = source->buffer.data();
        source->manager.bytes_in_buffer = std::size_t(n);
        return TRUE;
    }
    if (n < 0 && source->readError == 0)
        source->readError = errno;
    // The end of the file, or of what could be read: an end-of-image marker, so that libjpeg
    // fills in what is missing (a file cut short) or stops.
    static const JOCTET kEnd[2] = {0xff, JPEG_EOI};
    source->manager.next_input_byte = kEnd;
    source->manager.bytes_in_buffer = sizeof kEnd;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<Source*>(info->src);
    if (count <= 0)
        return;
    // Within the buffer only the pointer moves. Beyond it, the offset moves by what the buffer
    // does not cover, without reading the skipped bytes: with 1000 bytes left, offset 65536 and a
    // skip of 5000, the next refill reads at 69536.
    if (std::size_t(count) <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= std::size_t(count);
        return;
    }
    source->offset += count - std::int64_t(source->manager.bytes_in_buffer);
    source->manager.bytes_in_buffer = 0;
}

// libjpeg's errors end the decode by a jump back; its warnings and messages are not printed,
// since the search reports what it needs to itself.
struct Errors {
    jpeg_error_mgr manager; // first, so that libjpeg's pointer is this
    std::jmp_buf jump;
};

// libjpeg relies on this not returning. The jump lands in the setjmp of decodeRows, which must
// still be running at that point.
[[noreturn]] void errorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1);
}

void outputMessage(j_common_ptr) {}

// The EXIF orientation (1 to 8; 1 when there is none), from the first APP1 segment.
int exifOrientation(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        // 14 bytes are the 6 of the signature and the 8 of the TIFF header, so the reads at
        // tiff[0] to tiff[7] below stay inside the segment. An APP1 segment with another
        // signature, such as XMP, is passed over.
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 14 ||
            !std::equal(marker->data, marker->data + 6, "Exif\0\0"))
            continue;
        const JOCTET* tiff = marker->data + 6;
        const std::size_t size = marker->data_length - 6;
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
            return 1;
        // The bytes 06 00 give 6 in little-endian order and 00 06 give 6 in big-endian. Neither
        // reader checks bounds, so each use needs a check before it.
        const auto read16 = [&](std::size_t at) -> unsigned {
            return little ? unsigned(tiff[at] | tiff[at + 1] << 8)
                          : unsigned(tiff[at] << 8 | tiff[at + 1]);
        };
        const auto read32 = [&](std::size_t at) -> std::size_t {
            return little ? std::size_t(read16(at)) | std::size_t(read16(at + 2)) << 16
                          : std::size_t(read16(at)) << 16 | std::size_t(read16(at + 2));
        };
        const std::size_t directory = read32(4);
        // The order matters: the first test keeps the unsigned subtraction in the second from
        // wrapping round. Two bytes are needed for the entry count.
        if (directory > size || size - directory < 2)
            return 1;
        const unsigned entries = read16(directory);
        for (unsigned i = 0; i < entries; ++i) {
            const std::size_t entry = directory + 2 + std::size_t(i) * 12;
            if (entry + 12 > size)
                return 1;
            if (read16(entry) == 0x0112) { // Orientation, a SHORT
                // A SHORT sits in the first two bytes of the four-byte value field, which starts 8
                // bytes into the entry, in either byte order.
                const unsigned value = read16(entry + 8);
                return value >= 1 && value <= 8 ? int(value) : 1;
            }
        }
        return 1;
    }
    return 1;
}

// The largest of 1, 2, 4 and 8 that keeps the shorter side at kScaledShorterSide or more.
int scaleDenominator(int width, int height)
{
    const int shorter = std::min(width, height);
    if (shorter <= kScaleAbove)
        return 1;
    int denominator = 1;
    // Tests the side that the next doubling would give: for a shorter side of 4000 that is 2000,
    // then 1000, then 500, stopping at the first one below the limit.
    while (denominator < 8 && shorter / (denominator * 2) >= kScaledShorterSide)
        denominator *= 2;
    return denominator;
}

enum class Outcome { Decoded, NotGray, TooLarge, Failed };

// All that must outlive a jump out of libjpeg. It belongs to decodeJpegAsGray, so decodeRows keeps
// no state of its own that an error could lose.
struct Decode {
    jpeg_decompress_struct info;
    Errors errors;
    Source source;
    JSAMPLE* pixels = nullptr; // output_width x output_height, in libjpeg's image pool
    int orientation = 1;
};

// Every libjpeg call that may fail, in a function without objects to destroy, since an error
// jumps back into it.
Outcome decodeRows(Decode& decode, DedupixPicture& picture)
{
    jpeg_decompress_struct& info = decode.info;
    // Must precede the libjpeg calls below: any error in them comes back here with the value 1.
    if (setjmp(decode.errors.jump) != 0)
        return Outcome::Failed;
    // libjpeg drops APP1 segments unless told before the header is read; 0xffff keeps them at full
    // length.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
        info.jpeg_color_space != JCS_RGB)
        return Outcome::NotGray;
    decode.orientation = exifOrientation(info);
    // Orientations 5 to 8 swap the sides: a stored 4000 x 3000 picture with tag 6 is reported as
    // 3000 x 4000. This is the full size, not the scaled one.
    const bool turned = decode.orientation >= 5;
    picture.width = int(turned ? info.image_height : info.image_width);
    picture.height = int(turned ? info.image_width : info.image_height);
    info.out_color_space = JCS_GRAYSCALE;
    info.scale_num = 1;
    info.scale_denom = unsigned(scaleDenominator(int(info.image_width), int(info.image_height)));
    // Gives output_width and output_height before decompression starts, so that a picture too
    // large is refused before its memory is taken.
    jpeg_calc_output_dimensions(&info);
    std::int64_t bytes = std::int64_t(info.output_width) * info.output_height;
    // Coefficients are held at full size whatever the scale. For 4000 x 3000 in 4:2:0, luma has
    // 500 x 375 blocks, counted as 501 x 376 x 64 x 2, about 24 MB, and the two chroma planes add
    // about 12 MB.
    if (info.progressive_mode) {
        for (int c = 0; c < info.num_components; ++c)
            bytes += std::int64_t(info.comp_info[c].width_in_blocks + 1) *
                     (info.comp_info[c].height_in_blocks + 1) * DCTSIZE2 * sizeof(JCOEF);
    }
    if (bytes > kMaxDecodeBytes)
        return Outcome::TooLarge;
    // A backstop for what the estimate leaves out: libjpeg refuses more than this.
    info.mem->max_memory_to_use = long(kMaxDecodeBytes);
    jpeg_start_decompress(&info);
    const std::size_t width = info.output_width;
    // The whole picture is kept because a turned one is read by columns. The image pool lives
    // until jpeg_destroy_decompress; jpeg_finish_decompress would free it early, so it is not
    // called here.
    decode.pixels = static_cast<JSAMPLE*>((*info.mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, width * info.output_height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decode.pixels + std::size_t(info.output_scanline) * width;
        jpeg_read_scanlines(&info, &row, 1);
    }
    return Outcome::Decoded;
}

} // namespace

bool isJpegFile(int fd)
{
    unsigned char head[3];
    return ::pread(fd, head, sizeof head, 0) == sizeof head && head[0] == 0xff && head[1] == 0xd8 &&
           head[2] == 0xff;
}

bool decodeJpegAsGray(int fd, DedupixPicture& picture, std::uint8_t* gray, std::size_t capacity)
{
    auto decode = std::make_unique<Decode>();
    // The error manager has to be in place before jpeg_create_decompress, which clears the rest of
    // the struct; src is therefore set after it.
    decode->info.err = jpeg_std_error(&decode->errors.manager);
    decode->errors.manager.error_exit = errorExit;
    decode->errors.manager.output_message = outputMessage;
    jpeg_create_decompress(&decode->info);
    Source& source = decode->source;
    source.fd = fd;
    source.manager.init_source = initSource;
    source.manager.fill_input_buffer = fillInputBuffer;
    source.manager.skip_input_data = skipInputData;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = termSource;
    source.manager.next_input_byte = nullptr;
    // An empty buffer makes libjpeg call fillInputBuffer for its first byte.
    source.manager.bytes_in_buffer = 0;
    decode->info.src = &source.manager;

    const Outcome outcome = decodeRows(*decode, picture);
    bool handled = true;
    switch (outcome) {
    case Outcome::NotGray:
        picture = DedupixPicture{};
        handled = false;
        break;
    case Outcome::TooLarge: picture.error = DEDUPIX_PICTURES_TOO_LARGE; break;
    case Outcome::Failed:
        picture.error = source.readError != 0 ? source.readError : DEDUPIX_PICTURES_DAMAGED;
        break;
    case Outcome::Decoded: {
        // After a failed read libjpeg got an end marker and may have made up the remaining rows,
        // so the result is dropped in favour of the errno.
        if (source.readError != 0) {
            picture.error = source.readError;
            break;
        }
        // The picture as shown: each shown row is a line through the stored picture, from
        // where the tag says it starts, in steps along a stored row or column.
        const int width = int(decode->info.output_width);
        const int height = int(decode->info.output_height);
        const JSAMPLE* pixels = decode->pixels;
        const int orientation = decode->orientation;
        const bool turned = orientation >= 5;
        const int shownWidth = turned ? height : width;
        const int shownHeight = turned ? width : height;
        // For a stored 4 x 3 picture with orientation 6, shown row 0 starts at index(0, 2) = 8
        // with step -4 and takes pixels 8, 4, 0: the first column from the bottom up.
        const LumaRow lumaOf = [&](int y, std::uint8_t* out) {
            const auto index = [&](int x, int row) { return std::ptrdiff_t(row) * width + x; };
            std::ptrdiff_t start = 0, step = 1;
            switch (orientation) {
            case 2: start = index(width - 1, y), step = -1; break;
            case 3: start = index(width - 1, height - 1 - y), step = -1; break;
            case 4: start = index(0, height - 1 - y); break;
            case 5: start = index(y, 0), step = width; break;
            case 6: start = index(y, height - 1), step = -width; break;
            case 7: start = index(width - 1 - y, height - 1), step = -width; break;
            case 8: start = index(width - 1 - y, 0), step = width; break;
            default: std::copy_n(pixels + index(0, y), width, out); return;
            }
            for (int x = 0; x < shownWidth; ++x)
                out[x] = pixels[start + x * step];
        };
        if (!reduceToGray(shownWidth, shownHeight, lumaOf, picture, gray, capacity))
            picture.error = DEDUPIX_PICTURES_TOO_LARGE;
        break;
    }
    }
    // Frees the pixels too, so it must come after reduceToGray has read them through lumaOf.
    jpeg_destroy_decompress(&decode->info);
    return handled;
}

std::int64_t progressiveJpegBytes(int fd, std::int64_t fileSize)
{
    std::int64_t offset = 2; // after the start-of-image marker
    // The count bounds the number of small reads a file can cause; fill bytes use it up as well.
    for (int segment = 0; segment < 4096 && offset + 4 <= fileSize; ++segment) {
        unsigned char head[4];
        if (::pread(fd, head, sizeof head, offset) != sizeof head || head[0] != 0xff)
            return 0;
        const int marker = head[1];
        if (marker == 0xff) { // fill byte
            ++offset;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) // end of image, start of scan: no frame header
            return 0;
        const int length = head[2] << 8 | head[3];
        // The codes 0xc0 to 0xcf start frames, except 0xc4 (Huffman tables), 0xc8 (reserved) and
        // 0xcc (arithmetic conditioning).
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (!frame) {
            // The length counts its own two bytes but not the marker's: a segment at offset 2 with
            // length 16 is followed by one at 20.
            offset += 2 + length;
            continue;
        }
        const bool progressive =
            marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
        unsigned char sof[6 + 3 * 4];
        // The frame header, no further than its segment goes.
        const std::size_t wanted =
            std::min<std::size_t>(sizeof sof, std::size_t(std::max(0, length - 2)));
        const ssize_t n = ::pread(fd, sof, wanted, offset + 4);
        if (!progressive || n < 6)
            return 0;
        const std::int64_t height = sof[1] << 8 | sof[2];
        const std::int64_t width = sof[3] << 8 | sof[4];
        // Only components whose three bytes were really read are counted, four at most.
        const int components = std::min<int>(sof[5], int(n - 6) / 3);
        int maxH = 1, maxV = 1;
        for (int c = 0; c < components; ++c) {
            maxH = std::max(maxH, sof[6 + 3 * c + 1] >> 4);
            maxV = std::max(maxV, sof[6 + 3 * c + 1] & 15);
        }
        std::int64_t coefficients = 0;
        for (int c = 0; c < components; ++c) {
            const int h = std::max(1, sof[6 + 3 * c + 1] >> 4);
            const int v = std::max(1, sof[6 + 3 * c + 1] & 15);
            // The 8 allows for rounding up to whole blocks. For 4000 x 3000 in 4:2:0 this gives
            // 4008 x 3008 plus twice 2008 x 1508, or 18,112,192 coefficients and 36,224,384 bytes.
            coefficients += (width * h / maxH + 8) * (height * v / maxV + 8);
        }
        return 2 * coefficients;
    }
    return 0;
}

} // namespace dedupix::pictures
