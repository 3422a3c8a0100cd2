// SPDX-License-Identifier: MIT
#include "qt_pictures.h"

#include "decode_limits.h"
#include "fd_device.h"
#include "gray_reduction.h"
#include "jpeg_pictures.h"

#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unistd.h>

namespace dedupix::pictures {
namespace {

// Formats left out although a Qt plugin reads them: libmng allocates for each picture inside an
// MNG file what that picture's own header claims (hundreds of MB for a few bytes of file), past
// the size the reader reports, so its memory cannot be bounded. MNG is an animation format that
// is hardly used.
bool isLeftOut(const QByteArray& format)
{
    return format == "mng";
}

// Whether every chunk of a PNG file fits in the file. libpng allocates the length a chunk claims
// before it reads the chunk, so a few bytes claiming 2 GB would have 2 GB allocated; a chunk of a
// real file never claims more than the file holds. Picture data (IDAT) is read as it streams, so
// a file cut short in it is left to the reader.
bool pngChunksFit(int fd, std::int64_t fileSize)
{
    std::int64_t offset = 8; // after the signature
    while (offset + 8 <= fileSize) {
        unsigned char head[8];
        if (::pread(fd, head, sizeof head, offset) != sizeof head)
            return true; // the reader meets the same error and reports it
        const std::int64_t length =
            std::int64_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
        const std::string_view type(reinterpret_cast<const char*>(head) + 4, 4);
        if (type == "IEND")
            return true;
        if (type != "IDAT" && offset + 12 + length > fileSize)
            return false;
        offset += 12 + length;
    }
    return true;
}

// The size to ask a handler that scales while decoding for: the shorter side
// kScaledShorterSide, the proportions kept; the picture itself when it is small already.
QSize scaledSizeFor(QSize size)
{
    const int shorter = std::min(size.width(), size.height());
    if (shorter <= kScaleAbove)
        return size;
    const double factor = double(kScaledShorterSide) / shorter;
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

// Whether the reader of this picture decodes it at the size asked for, holding no more than
// that: libjpeg's scaled DCT, libwebp's scaler (not for animations), SVG's renderer. Other
// readers that scale (PNG's) may decode the whole picture first.
bool scalesWhileDecoding(QImageReader& reader)
{
    const QByteArray format = reader.format();
    if (format == "webp")
        return !reader.supportsAnimation() || reader.imageCount() <= 1;
    return format == "jpeg" || format == "svg" || format == "svgz";
}

// The memory the decode of a picture of `size` needs, decided before it is decoded.
std::int64_t decodeBytes(QImageReader& reader, QSize size, QSize scaled, int fd,
                         std::int64_t fileSize)
{
    const QImage::Format format = reader.imageFormat();
    const int bitsPerPixel =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const std::int64_t bytesPerPixel = std::max(1, bitsPerPixel / 8);
    const std::int64_t scaledBytes = std::int64_t(scaled.width()) * scaled.height() * bytesPerPixel;
    std::int64_t bytes = scaledBytes;
    if (!scalesWhileDecoding(reader)) {
        bytes = std::int64_t(size.width()) * size.height() * bytesPerPixel +
                (scaled != size ? scaledBytes : 0);
    } else if (scaled != size && reader.format() == "jpeg") {
        // Qt's JPEG reader has libjpeg decode at the largest of 1/2, 1/4 and 1/8 that is not
        // below the size asked for, then scales the rest of the way.
        const int ratio = std::min(size.width() / scaled.width(), size.height() / scaled.height());
        const int denominator = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
        bytes += std::int64_t(size.width() / denominator + 1) * (size.height() / denominator + 1) *
                 bytesPerPixel;
        bytes += progressiveJpegBytes(fd, fileSize);
    }
    // Turning the picture to its orientation makes a copy.
    if (reader.transformation() != QImageIOHandler::TransformationNone)
        bytes *= 2;
    return bytes;
}

// The grey of a row of a decoded picture, over white where it is transparent.
class LumaOfImage {
public:
    explicit LumaOfImage(const QImage& image) : m_image(image)
    {
        if (image.format() == QImage::Format_Indexed8) {
            const QList<QRgb> colors = image.colorTable();
            for (int i = 0; i < 256; ++i)
                m_palette[std::size_t(i)] = i < colors.size() ? overWhite(colors[i]) : 0;
        }
    }

    void operator()(int y, std::uint8_t* out)
    {
        const int width = m_image.width();
        switch (m_image.format()) {
        case QImage::Format_Grayscale8: std::copy_n(m_image.constScanLine(y), width, out); return;
        case QImage::Format_Indexed8: {
            const uchar* in = m_image.constScanLine(y);
            for (int x = 0; x < width; ++x)
                out[x] = m_palette[in[x]];
            return;
        }
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
            lumaOfArgb(reinterpret_cast<const QRgb*>(m_image.constScanLine(y)), width, out);
            return;
        case QImage::Format_ARGB32_Premultiplied:
            lumaOfPremultiplied(reinterpret_cast<const QRgb*>(m_image.constScanLine(y)), width,
                                out);
            return;
        default:
            // Rarer formats are converted a band of rows at a time, so that no full copy is made.
            if (y < m_bandTop || y >= m_bandTop + m_band.height()) {
                m_bandTop = y;
                const int rows = std::min(kBandRows, m_image.height() - y);
                m_band = m_image.copy(0, y, width, rows).convertToFormat(QImage::Format_ARGB32);
            }
            lumaOfArgb(reinterpret_cast<const QRgb*>(m_band.constScanLine(y - m_bandTop)), width,
                       out);
        }
    }

private:
    static constexpr int kBandRows = 64;

    static std::uint8_t overWhite(QRgb pixel)
    {
        const int alpha = qAlpha(pixel);
        const int gray = luma(qRed(pixel), qGreen(pixel), qBlue(pixel));
        return std::uint8_t((gray * alpha + 255 * (255 - alpha) + 127) / 255);
    }
    static void lumaOfArgb(const QRgb* in, int width, std::uint8_t* out)
    {
        for (int x = 0; x < width; ++x)
            out[x] = overWhite(in[x]);
    }
    static void lumaOfPremultiplied(const QRgb* in, int width, std::uint8_t* out)
    {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = in[x];
            const int gray = luma(qRed(pixel), qGreen(pixel), qBlue(pixel)) + 255 - qAlpha(pixel);
            out[x] = std::uint8_t(std::min(gray, 255));
        }
    }

    const QImage& m_image;
    std::array<std::uint8_t, 256> m_palette{};
    QImage m_band;
    int m_bandTop = 0;
};

} // namespace

void decodeWithQt(FdDevice& device, DedupixPicture& picture, std::uint8_t* gray,
                  std::size_t capacity)
{
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    // The backstop for handlers that tell no size before decoding: Qt refuses the allocation.
    reader.setAllocationLimit(int(kMaxDecodeBytes >> 20));
    const auto failed = [&] {
        picture.error = device.readError() != 0 ? device.readError() : DEDUPIX_PICTURES_DAMAGED;
    };
    if (!reader.canRead() || isLeftOut(reader.format()) ||
        (reader.format() == "png" && !pngChunksFit(device.fd(), device.size()))) {
        failed();
        return;
    }
    const QSize size = reader.size();
    if (size.isValid()) {
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        picture.width = turned ? size.height() : size.width();
        picture.height = turned ? size.width() : size.height();
        const QSize scaled =
            reader.supportsOption(QImageIOHandler::ScaledSize) ? scaledSizeFor(size) : size;
        if (decodeBytes(reader, size, scaled, device.fd(), device.size()) > kMaxDecodeBytes) {
            picture.error = DEDUPIX_PICTURES_TOO_LARGE;
            return;
        }
        if (scaled != size)
            reader.setScaledSize(scaled);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        failed();
        return;
    }
    if (!size.isValid()) {
        picture.width = image.width();
        picture.height = image.height();
    }
    LumaOfImage lumaOf(image);
    if (!reduceToGray(image.width(), image.height(), std::ref(lumaOf), picture, gray, capacity))
        picture.error = DEDUPIX_PICTURES_TOO_LARGE;
}

QByteArrayList qtPictureSuffixes()
{
    QByteArrayList suffixes;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        if (!isLeftOut(format.toLower()))
            suffixes.append(format.toLower());
    return suffixes;
}

} // namespace dedupix::pictures
