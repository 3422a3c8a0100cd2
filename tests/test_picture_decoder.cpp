// SPDX-License-Identifier: MIT
// The picture decoder and its module: pictures of each format made at test time, orientation,
// damaged files, descriptors that cannot be read, pictures too large (memory stays bounded),
// file names, several threads at once, and a missing module.
#include "picture_decoder.h"
#include "picture_hash.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

using namespace dedupix;

namespace {

// The decoded picture's hash is this close to the original's: decoding adds only the format's
// own loss.
constexpr int kMaxDistance = 4;

const PictureDecoder& decoder()
{
    // Every test but the missing-module one shares this object, and
    // ManyThreadsDecodeAtOnceAsOneDoes calls decode() on it from eight threads at the same time.
    return PictureDecoder::instance();
}

// A colour picture with soft shapes and waves, bigger than the decoder's reduced size.
QImage scene(int width = 1200, int height = 800)
{
    // Format_RGB32 stores each pixel as one QRgb, which is what makes the cast of the scan line
    // below valid.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Positions are fractions of the picture, so any size shows the same scene: scene(600,
            // 400) is scene() at half scale. The default 1200 x 800 has the 3:2 shape that
            // PictureFormat checks as 1.5.
            const double u = double(x) / width, v = double(y) / height;
            const double blob = std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.6) * (v - 0.6)) / 0.02);
            const double wave = std::sin(u * 9 + 1) * std::cos(v * 5);
            // With `wave` in -1..1 and `blob` in 0..1, red stays within 40..250, green within
            // 40..250 and blue within 70..210. The clamps below matter only if these amplitudes
            // are raised.
            const int red = int(120 + 80 * wave + 50 * blob);
            const int green = int(100 + 60 * std::sin(u * 4 + v * 7) + 90 * blob);
            // The sign flips at 70% of the width, which puts one hard vertical edge among the soft
            // shapes. The scene has no symmetry, and the orientation test relies on that: a turned
            // or mirrored copy must hash far from the original.
            const int blue = int(140 - 70 * wave * (u < 0.7 ? 1 : -1));
            row[x] =
                qRgb(std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255));
        }
    }
    return image;
}

// A picture's grey (luma as JPEG defines it), at its full size.
GrayPicture grayOf(const QImage& image)
{
    // The input may come from a reader in any pixel format; converting first lets the rows be read
    // as QRgb.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    GrayPicture picture{rgb.width(), rgb.height(), {}};
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // The weights add up to 1, so the result stays in 0..255 and fits the byte; white gives
        // 255. Pixels are appended row after row without padding, so pixel (x, y) is at y * width
        // + x, which the jpg_gray case depends on.
        for (int x = 0; x < rgb.width(); ++x)
            picture.pixels.push_back(std::uint8_t(std::lround(
                0.299 * qRed(row[x]) + 0.587 * qGreen(row[x]) + 0.114 * qBlue(row[x]))));
    }
    return picture;
}

PictureHash hashOf(const QImage& image)
{
    // The reference hash comes from the full-size grey, so a distance to it also includes whatever
    // the decoder's reduction changes.
    return PerceptualHash(grayOf(image));
}

double meanOf(const GrayPicture& picture)
{
    double sum = 0;
    for (const std::uint8_t value : picture.pixels)
        sum += value;
    // An empty picture gives 0 instead of a division by zero.
    return picture.pixels.empty() ? 0 : sum / double(picture.pixels.size());
}

DecodedPicture decodeFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. After a failed
    // open the test is marked as failed but carries on with descriptor -1.
    EXPECT_GE(fd, 0) << path.toStdString();
    DecodedPicture decoded = decoder().decode(fd);
    ::close(fd);
    return decoded;
}

// Writes a JPEG with libjpeg a row at a time, so that a huge one is never in memory at once;
// with an EXIF orientation tag unless `orientation` is 0.
void writeJpeg(const QString& path, int width, int height, int components,
               const std::function<void(int y, JSAMPLE* row)>& rowOf, int orientation = 0)
{
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    // A failed ASSERT leaves this function only; the calling test goes on, already marked as
    // failed.
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    // Must be set before jpeg_set_defaults, which picks the JPEG's own colour space from it. The
    // quality comes after the defaults because they would overwrite it.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    jpeg_start_compress(&info, TRUE);
    // A marker can be written only between jpeg_start_compress and the first scan line. The tag's
    // value is a little-endian SHORT, so an orientation of 1 to 8 fits in its first byte and the
    // bytes after it stay 0.
    if (orientation != 0) {
        // "Exif", a little-endian TIFF header and one IFD entry: Orientation (0x0112), SHORT.
        const JOCTET exif[] = {'E', 'x',  'i',  'f',  0,
                               0,   'I',  'I',  0x2a, 0,
                               8,   0,    0,    0,    1,
                               0,   0x12, 0x01, 3,    0,
                               1,   0,    0,    0,    JOCTET(orientation),
                               0,   0,    0,    0,    0,
                               0,   0};
        jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
    }
    // One row is reused for the whole picture: 20,000 bytes for the huge grey JPEG, whose pixels
    // together take 400 MB. `rowOf` has to fill all width * components samples, or the rest of the
    // previous row shows through.
    std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(components));
    JSAMPROW rows[] = {row.data()};
    for (int y = 0; y < height; ++y) {
        rowOf(y, row.data());
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Needs all `height` rows written before it. It flushes the last data into the stdio stream,
    // so the file can be closed only afterwards.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void writeJpegOf(const QImage& image, const QString& path, int orientation)
{
    // RGB888 has three bytes a pixel in the order JCS_RGB expects. QImage pads its scan lines to a
    // multiple of four bytes, so exactly width * 3 bytes are copied from each.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    writeJpeg(
        path, rgb.width(), rgb.height(), 3,
        [&](int y, JSAMPLE* row) { std::copy_n(rgb.constScanLine(y), rgb.width() * 3, row); },
        orientation);
}

// What `work` writes to standard error (fd 2).
QByteArray standardErrorDuring(const std::function<void()>& work)
{
    // A temporary file takes any amount of output, whereas a pipe that nobody reads would block
    // the writer once it is full.
    std::FILE* capture = std::tmpfile();
    const int saved = ::dup(2);
    // The text returned here is not empty, so a test that expects silence fails instead of passing
    // without having captured anything.
    if (!capture || saved < 0)
        return "cannot capture standard error";
    ::dup2(::fileno(capture), 2);
    // Descriptor 2 itself is redirected, so output from C libraries is caught as well as that of
    // C++ streams. It is put back right after.
    work();
    ::dup2(saved, 2);
    ::close(saved);
    QFile file;
    QByteArray written;
    // The descriptor shares its offset with the redirected fd 2 and stands after the last byte
    // written, hence the seek to the start. QFile does not take ownership of a descriptor opened
    // this way, so fclose below is what closes it.
    if (file.open(::fileno(capture), QIODevice::ReadOnly) && file.seek(0))
        written = file.readAll();
    file.close();
    std::fclose(capture);
    return written;
}

// The highest resident size so far, from the kernel's VmHWM line: "VmHWM:   12345 kB" loses its
// six-character label, is trimmed and split at the space, and gives 12345. The result is -1 where
// the file or the line is missing.
std::int64_t peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// How much the peak of resident memory grows while `work` runs, in MiB; nothing where the
// kernel does not let the process reset its peak.
std::optional<std::int64_t> peakGrowthMiB(const std::function<void()>& work)
{
    // Writing "5" to clear_refs sets the process's peak resident size back to its current size, so
    // the value read next is the starting level and not an older, higher peak.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    const bool reset = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    const std::int64_t before = peakResidentKiB();
    if (!reset || before < 0)
        return std::nullopt;
    work();
    // Whole MiB, rounded down: a growth of 16383 KiB counts as 15, so a limit of "less than 16"
    // holds right up to 16 MiB.
    return (peakResidentKiB() - before) / 1024;
}

// Each test gets a new object and so its own temporary folder, which is removed with everything in
// it afterwards. When an ASSERT in SetUp fails, GoogleTest does not run the test's body.
class PictureDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(decoder().available()) << decoder().unavailableReason().toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

// Runs a program that makes a fixture; the reason it could not, or empty.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to two minutes. The wait also fails when the program could not be started, for
    // example because it is not installed, and errorString() then says why. The exit code below
    // means something only after a normal exit.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return program + QStringLiteral(" could not run: ") + process.errorString();
    if (process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(process.readAllStandardError());
    return {};
}

// One way of making a picture file. `write` receives the scene both in memory and as a PNG already
// on disk, for encoders that are separate programs. A reason returned by it makes the test skip,
// not fail.
struct FormatCase {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Writes `image` to `path`; the reason it could not, or empty.
    std::function<QString(const QImage& image, const QString& path, const QString& png)> write;
    const char* suffix = nullptr; // the file's suffix where it is not the name
};

QString writeWithQt(const QImage& image, const QString& path, const char* format)
{
    // The format is given explicitly, so it does not depend on the path's suffix. canWrite() is
    // false where Qt has no plugin for it.
    QImageWriter writer(path, format);
    if (!writer.canWrite())
        return QStringLiteral("Qt cannot write %1 here").arg(QLatin1StringView(format));
    return writer.write(image) ? QString() : writer.errorString();
}

std::string caseName(const ::testing::TestParamInfo<FormatCase>& info)
{
    return info.param.name;
}

class PictureFormat : public PictureDecoderTest,
                      public ::testing::WithParamInterface<FormatCase> {};

TEST_P(PictureFormat, DecodesToTheOriginalsSizeAndNearlyItsHash)
{
    const QImage original = scene();
    const QString png = path("original.png");
    ASSERT_TRUE(original.save(png));
    const QString file = path("picture.") +
                         QString::fromUtf8(GetParam().suffix ? GetParam().suffix : GetParam().name);
    // A tool or plugin that is absent on this machine says nothing about the decoder, so the case
    // is skipped with the reason.
    const QString failure = GetParam().write(original, file, png);
    if (!failure.isEmpty())
        GTEST_SKIP() << failure.toStdString();

    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The decoder reads from the start and leaves the descriptor's offset where it was.
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    // Called directly and not through decodeFile, because the descriptor has to stay open for the
    // offset check that follows.
    const DecodedPicture decoded = decoder().decode(fd);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 5);
    ::close(fd);

    ASSERT_EQ(decoded.error, 0) << PictureErrorText(decoded).toStdString();
    // `width` and `height` give the picture's full size, 1200 x 800, while `gray` holds the
    // reduced copy with at most 512 pixels on a side.
    EXPECT_EQ(decoded.width, original.width());
    EXPECT_EQ(decoded.height, original.height());
    EXPECT_LE(decoded.gray.width, 512);
    EXPECT_LE(decoded.gray.height, 512);
    // Whole pixels cannot keep the ratio exactly: 512 x 341 gives 1.5015, hence the tolerance.
    EXPECT_NEAR(double(decoded.gray.width) / decoded.gray.height, 1.5, 0.02);
    EXPECT_LE(HashDistance(PerceptualHash(decoded.gray), hashOf(original)), kMaxDistance);
    // As bright as the original: the hash alone would not see grey levels read in the wrong
    // range or from the wrong plane.
    EXPECT_NEAR(meanOf(decoded.gray), meanOf(grayOf(original)), 4);
}

// heif-enc with these arguments and the original, or from the original in 16 bits a sample.
std::function<QString(const QImage&, const QString&, const QString&)>
heifEncoder(const char* codec, std::initializer_list<const char*> options, bool sixteenBits = false)
{
    // The options are copied into a list because the array behind an initializer_list is gone by
    // the time the test runs the returned function.
    QStringList arguments;
    for (const char* option : options)
        arguments << QString::fromUtf8(option);
    // Captures by value, as `arguments` is a local of a function that has long returned when this
    // runs. `codec` is only a pointer and has to point to a string literal.
    return [=](const QImage&, const QString& p, const QString& png) {
        // Asked when the test runs, not while the list of cases is built. A codec that the decoder
        // does not recognise by name leads to a skip.
        if (!decoder().isPictureName(QByteArrayLiteral("x.") + codec))
            return QStringLiteral("libheif has no decoder for .%1 here")
                .arg(QLatin1StringView(codec));
        QString source = png;
        if (sixteenBits) {
            // The 16-bit copy gets a name derived from the output's, and the PNG48 prefix makes
            // convert store 16 bits for each of the three channels.
            source = p + QStringLiteral(".16.png");
            if (const QString failure = run(QStringLiteral("convert"),
                                            {png, QStringLiteral("-depth"), QStringLiteral("16"),
                                             QStringLiteral("PNG48:") + source});
                !failure.isEmpty())
                return failure;
        }
        return run(QStringLiteral("heif-enc"),
                   arguments + QStringList{QStringLiteral("-o"), p, source});
    };
}

// The tests are named after their case, for example
// Formats/PictureFormat.DecodesToTheOriginalsSizeAndNearlyItsHash/png. A case without a suffix
// writes to picture.<name>.
INSTANTIATE_TEST_SUITE_P(
    Formats, PictureFormat,
    ::testing::Values(
        FormatCase{"png", [](const QImage& i, const QString& p,
                             const QString&) { return writeWithQt(i, p, "png"); }},
        FormatCase{"jpg", [](const QImage& i, const QString& p,
                             const QString&) { return writeWithQt(i, p, "jpeg"); }},
        FormatCase{"bmp", [](const QImage& i, const QString& p,
                             const QString&) { return writeWithQt(i, p, "bmp"); }},
        FormatCase{"webp", [](const QImage& i, const QString& p,
                              const QString&) { return writeWithQt(i, p, "webp"); }},
        FormatCase{"tiff", [](const QImage& i, const QString& p,
                              const QString&) { return writeWithQt(i, p, "tiff"); }},
        // Qt writes no GIF; ImageMagick does.
        FormatCase{"gif",
                   [](const QImage&, const QString& p, const QString& png) {
                       // convert chooses the output format from the suffix of the path, so this
                       // depends on the case being named "gif".
                       return run(QStringLiteral("convert"), {png, p});
                   }},
        // One component: the original's luma, which the others are compared with.
        FormatCase{"jpg_gray",
                   [](const QImage& i, const QString& p, const QString&) {
                       const GrayPicture luma = grayOf(i);
                       // Row y starts at y * width in the packed grey. Capturing by reference is
                       // fine here, because writeJpeg has finished with the function when it
                       // returns.
                       writeJpeg(p, luma.width, luma.height, 1, [&](int y, JSAMPLE* row) {
                           std::copy_n(luma.pixels.data() +
                                           std::size_t(y) * std::size_t(luma.width),
                                       luma.width, row);
                       });
                       return QString();
                   },
                   "jpg"},
        FormatCase{"jpg_progressive",
                   [](const QImage& i, const QString& p, const QString&) {
                       QImageWriter writer(p, "jpeg");
                       writer.setProgressiveScanWrite(true);
                       return writer.write(i) ? QString() : writer.errorString();
                   },
                   "jpg"},
        // CMYK, which libjpeg cannot give in grey: Qt's reader decodes it.
        FormatCase{"jpg_cmyk",
                   [](const QImage&, const QString& p, const QString& png) {
                       // The path ends in .jpg because of this case's suffix, and that is what
                       // makes convert write a JPEG.
                       return run(QStringLiteral("convert"),
                                  {png, QStringLiteral("-colorspace"), QStringLiteral("CMYK"), p});
                   },
                   "jpg"},
        FormatCase{"heic", heifEncoder("heic", {"-q", "90"})},
        FormatCase{"heic_10bit", heifEncoder("heic", {"-q", "90"}, true), "heic"},
        FormatCase{"heic_444", heifEncoder("heic", {"-q", "90", "-p", "chroma=444"}), "heic"},
        FormatCase{"avif", heifEncoder("avif", {"-A", "-q", "90"})}),
    caseName);

TEST_F(PictureDecoderTest, TurnsAJpegAsItsOrientationTagSays)
{
    const QImage original = scene(600, 400);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString file = path("turned.jpg");
        writeJpegOf(original, file, orientation);
        // As Qt's own reader shows it.
        QImageReader reader(file);
        // Off by default in QImageReader; without it `shown` would be the unturned picture and no
        // longer the reference for orientations 2 to 8.
        reader.setAutoTransform(true);
        const QImage shown = reader.read();
        ASSERT_FALSE(shown.isNull());
        // Orientations 5 to 8 include a quarter turn, so width and height change places: 600 x 400
        // is shown as 400 x 600.
        const bool turned = orientation >= 5;
        ASSERT_EQ(shown.width(), turned ? 400 : 600);

        const DecodedPicture decoded = decodeFile(file);
        ASSERT_EQ(decoded.error, 0);
        EXPECT_EQ(decoded.width, shown.width());
        EXPECT_EQ(decoded.height, shown.height());
        // The shorter side follows from the ratio: 400 * 512 / 600 = 341.3, so 341.
        EXPECT_EQ(decoded.gray.width, turned ? 341 : 512); // 512 on the longer side
        EXPECT_EQ(decoded.gray.height, turned ? 512 : 341);
        EXPECT_LE(HashDistance(PerceptualHash(decoded.gray), hashOf(shown)), kMaxDistance);
        // Orientations 2 to 4 keep the size, so only the hash shows whether the tag was applied.
        // It must be near the turned picture and also clearly away from the unturned one.
        if (orientation != 1) {
            EXPECT_GT(HashDistance(PerceptualHash(decoded.gray), hashOf(original)), 16);
        }
    }
}

TEST_F(PictureDecoderTest, DamagedPicturesAreReportedNotDecoded)
{
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(scene(300, 200).save(&buffer, "png"));
    // The filler is the same on every run. Its values are 0 to 250, starting with 13 and 151, so
    // it never contains 0xff and cannot form a JPEG marker by accident.
    QByteArray garbage(4096, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The cuts follow the layout of a PNG: 8 bytes of signature and 25 of IHDR make 33, so
    // left(40) ends inside the next chunk, and the last 12 bytes are IEND. The false tEXt chunk
    // goes just before IEND, with a length of 0x747fffff, about 1.95 billion. Literals holding
    // zero bytes are given their length, as they would otherwise end at the first zero.
    const Case cases[] = {
        {"garbage.jpg", garbage},
        {"empty.png", QByteArray()},
        {"no-data.gif", QByteArrayLiteral("GIF89a")},
        {"cut.png", png.left(png.size() / 2)},
        {"header-only.png", png.left(40)},
        // A chunk claiming 2 GB, which libpng would allocate before finding the file too short.
        {"chunk-claims-2gb.png",
         png.left(png.size() - 12) + QByteArray("\x74\x7f\xff\xfftEXtabc", 11) + png.right(12)},
        {"png-then-garbage.png", png.left(33) + garbage},
        {"jpeg-start.jpg", QByteArrayLiteral("\xff\xd8\xff\xe0") + garbage},
        {"fake.heic", QByteArray("\0\0\0\x18"
                                 "ftypheic\0\0\0\0mif1heic",
                                 24) +
                          garbage},
        {"cut.heic", QByteArray("\0\0\0\x18"
                                "ftypheic\0\0\0\0mif1heic",
                                24)},
    };
    for (const Case& c : cases) {
        QFile file(path(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        const DecodedPicture decoded = decodeFile(file.fileName());
        EXPECT_EQ(decoded.error, kPictureDamaged) << c.name;
        // No partial pixels come with an error, so there is nothing a caller could hash by
        // mistake.
        EXPECT_TRUE(decoded.gray.pixels.empty()) << c.name;
    }
    EXPECT_EQ(PictureErrorText(kPictureDamaged),
              QStringLiteral("the picture is damaged or cut short and cannot be decoded"));
}

TEST_F(PictureDecoderTest, AJpegCutShortIsFilledInByItsDecoder)
{
    const QString whole = path("whole.jpg");
    writeJpegOf(scene(600, 400), whole, 0);
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QFile cut(path("cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The first two thirds keep the header, so the full size is still known. Unlike the half PNG
    // in the test above, this counts as decoded: the result has error 0 and the full dimensions.
    cut.write(bytes.left(bytes.size() * 2 / 3));
    cut.close();
    // libjpeg's complaint is not printed: the search reports what it needs to itself.
    DecodedPicture decoded;
    EXPECT_EQ(standardErrorDuring([&] { decoded = decodeFile(cut.fileName()); }), QByteArray());
    ASSERT_EQ(decoded.error, 0);
    EXPECT_EQ(decoded.width, 600);
    EXPECT_EQ(decoded.height, 400);
    EXPECT_EQ(decoded.gray.width, 512);
}

TEST_F(PictureDecoderTest, DescriptorsThatCannotBeReadGiveTheirErrno)
{
    const QString file = path("picture.png");
    ASSERT_TRUE(scene(64, 48).save(file));
    const QByteArray name = QFile::encodeName(file);

    // The descriptor is valid when opened and its number is unused after the close. Nothing may
    // open a file between the close and the decode, or the number could be in use again.
    const int closed = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    ::close(closed);
    EXPECT_EQ(decoder().decode(closed).error, EBADF);

    const int writeOnly = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(decoder().decode(writeOnly).error, EBADF);
    ::close(writeOnly);

    const int folder =
        ::open(QFile::encodeName(m_dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(decoder().decode(folder).error, EISDIR);
    ::close(folder);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The pipe holds the first bytes of a PNG, so a plain read would succeed. The expected error
    // comes from a pipe having no offset to read at.
    EXPECT_EQ(::write(pipeEnds[1], "\x89PNG", 4), 4);
    EXPECT_EQ(decoder().decode(pipeEnds[0]).error, ESPIPE);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST_F(PictureDecoderTest, AHugeJpegIsDecodedScaledInLittleMemory)
{
    const int side = 20000;
    const QString file = path("huge.jpg");
    // The picture is a product of a wave across and a wave down. Working out the columns once
    // saves a sine for each of the 400 million pixels.
    std::vector<double> columnWave(side);
    for (int x = 0; x < side; ++x)
        columnWave[std::size_t(x)] = std::sin(x / 1500.0);
    writeJpeg(file, side, side, 1, [&](int y, JSAMPLE* row) {
        // The product of the waves is within -100..100, so samples lie in 28..228 and fit a
        // JSAMPLE.
        const double rowWave = 100 * std::cos(y / 2500.0);
        for (int x = 0; x < side; ++x)
            row[x] = JSAMPLE(128 + rowWave * columnWave[std::size_t(x)]);
    });
    // The first decode loads Qt's JPEG plugin, which is not the decode's memory.
    ASSERT_TRUE(scene(64, 48).save(path("warm-up.jpg")));
    // The result is dropped on purpose; only the loading matters, and it has to happen before the
    // peak is measured.
    decodeFile(path("warm-up.jpg"));
    DecodedPicture decoded;
    const std::optional<std::int64_t> growth = peakGrowthMiB([&] { decoded = decodeFile(file); });
    ASSERT_EQ(decoded.error, 0) << PictureErrorText(decoded).toStdString();
    EXPECT_EQ(decoded.width, side);
    EXPECT_EQ(decoded.height, side);
    EXPECT_EQ(decoded.gray.width, decoded.gray.height);
    // The bounds 256 to 512 leave the decoder free in how it reaches its reduced size, but rule
    // out a picture too small to be useful.
    EXPECT_LE(decoded.gray.width, 512);
    EXPECT_GE(decoded.gray.width, 256);
    if (!growth)
        GTEST_SKIP()
            << "the kernel does not let the process reset its peak memory (/proc/self/clear_refs)";
    // The full grey picture alone would take about 381 MiB, so this limit can hold only if the
    // JPEG is never expanded at full size.
    EXPECT_LT(*growth, 64) << "MiB more at the peak while decoding";
}

// Most significant byte first, as PNG, MNG and HEIC store numbers: 20000 is 0x4e20 and becomes 00
// 00 4e 20.
void appendBigEndian(QByteArray& bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char(value >> shift));
}

// A PNG chunk: length, type and data, and the CRC of type and data.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    // The CRC covers the type and the data but not the length. It has to be right, so that a file
    // is refused for the size it claims and not for a broken chunk.
    const QByteArray typed = QByteArray(type) + data;
    quint32 crc = 0xffffffff;
    for (char byte : typed) {
        // The cast to quint8 matters where char is signed: 0x89 would otherwise be extended to
        // 0xffffff89 and spoil the upper bits.
        crc ^= quint8(byte);
        // CRC-32 one bit at a time, lowest bit first. 0 - (crc & 1) is all ones when the bit is
        // set and zero when it is not, so the polynomial is applied only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    QByteArray chunk;
    // The length counts the data alone, without the four letters of the type.
    appendBigEndian(chunk, quint32(data.size()));
    chunk += typed;
    appendBigEndian(chunk, crc ^ 0xffffffff);
    return chunk;
}

// A PNG file whose header claims `width` x `height`, with a few bytes of picture data.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, not interlaced
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) +
           pngChunk("IEND", QByteArray());
}

TEST_F(PictureDecoderTest, PicturesThatCannotScaleAreRefusedFromTheSizeTheirHeaderClaims)
{
    QFile png(path("huge.png"));
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    // As 8-bit RGB this would be 1.2 GB of pixels, claimed by a file of well under a hundred
    // bytes.
    png.write(pngClaiming(20000, 20000));
    png.close();

    // A progressive JPEG needs all its coefficients at once, scaled or not.
    QImageWriter writer(path("progressive.jpg"), "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(scene(64, 48)));
    QFile jpeg(writer.fileName());
    ASSERT_TRUE(jpeg.open(QIODevice::ReadWrite));
    QByteArray bytes = jpeg.readAll();
    // 0xff 0xc2 starts the frame header of a progressive JPEG. After the marker come two bytes of
    // length and one of precision, so height and width, two bytes each, begin at offset 5. Both
    // become 0x4e20, so their order does not matter.
    const qsizetype frame = bytes.indexOf("\xff\xc2");
    ASSERT_GT(frame, 0);
    bytes.replace(frame + 5, 4, QByteArray("\x4e\x20\x4e\x20", 4)); // 20000 x 20000
    // readAll left the position at the end. The patch keeps the length, so writing from the start
    // replaces the file exactly.
    jpeg.seek(0);
    jpeg.write(bytes);
    jpeg.close();

    QStringList files{png.fileName(), jpeg.fileName()};
    // HEIC cannot scale while decoding either: the size of its picture (its ispe box) decides.
    const QString heic = path("huge.heic");
    ASSERT_TRUE(scene(64, 48).save(path("small.png")));
    const QString heicFailure =
        decoder().isPictureName("x.heic")
            ? run(QStringLiteral("heif-enc"), {QStringLiteral("-o"), heic, path("small.png")})
            : QStringLiteral("libheif has no HEVC decoder here");
    if (heicFailure.isEmpty()) {
        QFile file(heic);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray heicBytes = file.readAll();
        // A file may hold several ispe boxes, so each one found is patched. From the type's first
        // letter, four bytes of type and four of version and flags lead to the width and height at
        // offset 8. The replacement has the same length, so no other offset in the file moves.
        for (qsizetype at = heicBytes.indexOf("ispe"); at >= 0;
             at = heicBytes.indexOf("ispe", at + 1)) {
            QByteArray size;
            appendBigEndian(size, 20000);
            appendBigEndian(size, 20000);
            heicBytes.replace(at + 8, 8, size); // after the box's version and flags
        }
        file.seek(0);
        file.write(heicBytes);
        files << heic;
    } else {
        std::cout << "HEIC left out: " << heicFailure.toStdString() << '\n';
    }
    // MNG is left out: libmng allocates what a picture inside claims (here 16 million pixels
    // wide), past the size the reader reports. It is reported as not decodable, in little memory.
    QByteArray mngHeader, inner;
    for (quint32 value : {24u, 16u, 1u, 0u, 1u, 0u, 1u})
        appendBigEndian(mngHeader, value);
    // 0x00f80018 is 16,252,952, the width that the inner picture claims, while the MNG's own
    // header says 24 x 16.
    appendBigEndian(inner, 0x00f80018);
    appendBigEndian(inner, 16);
    inner.append("\x08\x02\x00\x00\x00", 5);
    QFile mng(path("claims.mng"));
    ASSERT_TRUE(mng.open(QIODevice::WriteOnly));
    mng.write(QByteArray("\x8aMNG\r\n\x1a\n", 8) + pngChunk("MHDR", mngHeader) +
              pngChunk("IHDR", inner) +
              pngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) +
              pngChunk("IEND", QByteArray()) + pngChunk("MEND", QByteArray()));
    mng.close();
    DecodedPicture decodedMng;
    const std::optional<std::int64_t> mngGrowth =
        peakGrowthMiB([&] { decodedMng = decodeFile(mng.fileName()); });
    // Reported as damaged and not as too large, because the size the reader gives is the small
    // outer one.
    EXPECT_EQ(decodedMng.error, kPictureDamaged);
    if (mngGrowth) {
        EXPECT_LT(*mngGrowth, 16);
    }

    for (const QString& file : files) {
        DecodedPicture decoded;
        const std::optional<std::int64_t> growth =
            peakGrowthMiB([&] { decoded = decodeFile(file); });
        // The claimed size is returned along with the error although nothing was decoded; the
        // message checked below needs it.
        EXPECT_EQ(decoded.error, kPictureTooLarge) << file.toStdString();
        EXPECT_EQ(decoded.width, 20000);
        EXPECT_EQ(decoded.height, 20000);
        EXPECT_EQ(PictureErrorText(decoded),
                  QStringLiteral("the picture is too large to decode (20000 x 20000 pixels)"));
        if (growth) {
            EXPECT_LT(*growth, 16) << file.toStdString();
        }
    }
    // With only the code, and no DecodedPicture, there is no size to name, so the text is the
    // shorter one.
    EXPECT_EQ(PictureErrorText(kPictureTooLarge),
              QStringLiteral("the picture is too large to decode"));
}

TEST_F(PictureDecoderTest, ManyThreadsDecodeAtOnceAsOneDoes)
{
    const QImage original = scene(700, 500);
    QStringList files;
    for (const char* format : {"png", "jpg", "bmp", "webp", "tiff"}) {
        files << path("picture.") + QString::fromUtf8(format);
        // A format that Qt cannot write here is left out, so the list may be shorter than five.
        if (!original.save(files.last()))
            files.removeLast();
    }
    std::vector<std::vector<std::uint8_t>> expected;
    // Decoded one after another before any thread starts. The threads must match these pixels
    // exactly, not just come within a hash distance.
    for (const QString& file : files)
        expected.push_back(decodeFile(file).gray.pixels);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    // Eight threads go through up to five files three times, 120 decodes in all, so different
    // formats overlap as well as the same one.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 3; ++round)
                for (qsizetype i = 0; i < files.size(); ++i)
                    if (decodeFile(files[i]).gray.pixels != expected[std::size_t(i)])
                        ++mismatches;
        });
    // All threads must be joined before `mismatches` is read and before the locals they captured
    // by reference go away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(PictureNames, AreKnownBySuffixIgnoringCase)
{
    // The suffix has to follow a dot in the last part of the path: "jpg" has no dot, and in
    // "trip.jpg/readme" it belongs to the folder. Only the last suffix counts, so "a.b.png" is a
    // picture and "photo.jpg.txt" is not.
    const struct {
        const char* name;
        bool picture;
    } cases[] = {
        {"photo.jpg", true},
        {"PHOTO.JPG", true},
        {"scan.Tiff", true},
        {"a.b.png", true},
        {"anim.gif", true},
        {"icon.bmp", true},
        {"image.webp", true},
        {"notes.txt", false},
        {"jpg", false},
        {"photo.jpg.txt", false},
        {"photo.", false},
        {"", false},
        {"trip.jpg/readme", false},
        {"photo.jpgx", false},
        {"anim.mng", false},
        {"photo.averyveryverylongsuffix", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoder().isPictureName(c.name), c.picture) << c.name;
}

TEST(PictureDecoderModule, AMissingModuleIsReportedAndDecodesNothing)
{
    // A separate object with its own module path, so the shared instance used by the other tests
    // is not affected.
    const PictureDecoder missing(QByteArrayLiteral("/nonexistent/dedupix/libdedupix-pictures.so"));
    EXPECT_FALSE(missing.available());
    EXPECT_TRUE(missing.unavailableReason().contains(QStringLiteral("libdedupix-pictures.so")));
    EXPECT_TRUE(missing.unavailableReason().contains(QStringLiteral("No such file")))
        << missing.unavailableReason().toStdString();
    // The program's own file is always there and can be read, so the error can come only from the
    // missing module and not from the descriptor.
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(missing.decode(fd).error, kPictureNoDecoder);
    ::close(fd);
    // Pictures are still recognised, so that they are reported rather than passed over.
    EXPECT_TRUE(missing.isPictureName("a.JPG"));
    EXPECT_FALSE(missing.isPictureName("a.txt"));
    EXPECT_TRUE(PictureErrorText(kPictureNoDecoder)
                    .startsWith(QStringLiteral("the picture decoder is missing")));
    // Success has no text, and neither does a plain errno value such as ENOENT; the texts tested
    // here belong to the decoder's own codes.
    EXPECT_TRUE(PictureErrorText(0).isEmpty());
    EXPECT_TRUE(PictureErrorText(ENOENT).isEmpty());
}

} // namespace
