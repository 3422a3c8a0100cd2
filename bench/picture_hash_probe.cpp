// SPDX-License-Identifier: MIT
// Prints the perceptual hash of every picture under the given folders (or of the given files),
// one `HASH PATH` line each (16 hex digits), so that the picture bench can group them and
// measure the hash before the command line's search exists. Pictures are decoded whole with
// QImageReader; HEIF/HEIC with libheif where the probe was built with it. Pictures that cannot
// be read are named on standard error and left out.
//
// Usage: picture_hash_probe [-j THREADS] [--grid FILE] PATH...
//        picture_hash_probe --steps   prints each similarity step as `NAME=DISTANCE`
//   --grid FILE  also writes each picture in grey, smoothly scaled to 256 x 256, as raw bytes
//                in the order of the output lines: for trying other hash designs on the same
//                decoded pictures.
#include "picture_hash.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef DEDUPIX_PROBE_HEIF
#include <libheif/heif.h>
#endif

using namespace dedupix;

namespace {

#ifdef DEDUPIX_PROBE_HEIF
// Collects the picture paths from the arguments, sorts them and lets a pool of threads decode,
// hash and, with --grid, shrink each picture. The threads share an atomic counter that hands out
// indexes and result vectors sized beforehand, where one index belongs to one thread. Printing
// waits until the whole pool has joined, so hash lines and grid records follow path order however
// the work was scheduled. This reader serves HEIF files in builds that have it and QImageReader
// the rest; both return an empty optional for a picture they cannot decode.
std::optional<QImage> readHeif(const QString& path)
{
    heif_context* context = heif_context_alloc();
    std::optional<QImage> out;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // The chain stops at the first step that fails, so no later call is given a handle or image
    // that was not made.
    if (heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                .code == heif_error_Ok) {
        int stride = 0;
        const std::uint8_t* data =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        const int w = heif_image_get_width(image, heif_channel_interleaved);
        const int h = heif_image_get_height(image, heif_channel_interleaved);
        // The QImage built here only borrows the decoder's buffer; copy() gives it pixels of its
        // own before the release below. The stride is passed because a row may be padded beyond
        // its 3 * w bytes.
        if (data && w > 0 && h > 0)
            out = QImage(data, w, h, stride, QImage::Format_RGB888).copy();
    }
    // Reached on success and failure alike; the null checks cover a chain that ended early.
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
    return out;
}
#endif

std::optional<QImage> read(const QString& path)
{
#ifdef DEDUPIX_PROBE_HEIF
    // The suffix alone decides, in any case of letters: "A.HEIC" goes to libheif, the same file
    // named "a.jpg" to QImageReader.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("heic") || suffix == QLatin1String("heif"))
        return readHeif(path);
#endif
    QImageReader reader(path);
    // Applies the orientation kept in the picture's metadata, so that a turned photo is hashed the
    // way it is shown.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Copies line by line because QImage pads its scan lines to a multiple of four bytes, while the
// pixels here are packed: a picture 5 wide has lines of 8 bytes, of which 5 are taken.
GrayPicture gray(const QImage& image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    GrayPicture p{g.width(), g.height(), {}};
    p.pixels.resize(std::size_t(p.width) * std::size_t(p.height));
    for (int y = 0; y < p.height; ++y)
        std::memcpy(p.pixels.data() + std::size_t(y) * std::size_t(p.width), g.constScanLine(y),
                    std::size_t(p.width));
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    // hardware_concurrency() may return 0 when the number is not known; at least one worker is
    // needed.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    QString gridFile;
    std::vector<QString> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Accepts both "-j 4" and "-j4". Text that atoi cannot read gives 0, which is raised to 1.
        if (a == "-j" && i + 1 < argc)
            threads = unsigned(std::max(1, std::atoi(argv[++i])));
        else if (a.size() > 2 && a.starts_with("-j"))
            threads = unsigned(std::max(1, std::atoi(a.c_str() + 2)));
        else if (a == "--grid" && i + 1 < argc)
            gridFile = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--steps") {
            const std::pair<const char*, SimilarityStep> steps[] = {
                {"Very high", SimilarityStep::VeryHigh},
                {"High", SimilarityStep::High},
                {"Medium", SimilarityStep::Medium},
                {"Low", SimilarityStep::Low}};
            for (const auto& [name, step] : steps)
                std::printf("%s=%d\n", name, MaxDistanceFor(StepPercent(step)));
            return 0;
        } else if (a == "-h" || a == "--help") {
            std::printf("usage: picture_hash_probe [-j THREADS] [--grid FILE] PATH...\n");
            return 0;
        } else {
            const QString path = QString::fromLocal8Bit(argv[i]);
            if (QFileInfo(path).isDir()) {
                QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext())
                    paths.push_back(it.next());
            } else
                paths.push_back(path);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: picture_hash_probe [-j THREADS] [--grid FILE] PATH...\n");
        return 2;
    }
    // A directory is read in no fixed order; sorting makes two runs comparable line by line. A
    // path named twice stays in twice.
    std::sort(paths.begin(), paths.end());

    constexpr int kGrid = 256;
    std::vector<std::optional<PictureHash>> hashes(paths.size());
    // Empty without --grid, which is also how the workers know to skip the scaling.
    std::vector<std::vector<std::uint8_t>> grids(gridFile.isEmpty() ? 0 : paths.size());
    std::atomic<std::size_t> next{0};
    std::mutex errors;
    auto work = [&] {
        // Each next++ yields a different index, so hashes[i] and grids[i] need no lock.
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            const std::optional<QImage> image = read(paths[i]);
            if (!image) {
                const std::lock_guard lock(errors);
                std::fprintf(stderr, "cannot read: %s\n", qPrintable(paths[i]));
                continue;
            }
            hashes[i] = PerceptualHash(gray(*image));
            if (!grids.empty()) {
                // Dropping the aspect ratio makes every record 256 * 256 = 65,536 bytes, so the
                // record of output line n, counted from 0, starts at n * 65,536.
                const QImage small =
                    image->convertToFormat(QImage::Format_Grayscale8)
                        .scaled(kGrid, kGrid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                for (int y = 0; y < kGrid; ++y)
                    grids[i].insert(grids[i].end(), small.constScanLine(y),
                                    small.constScanLine(y) + kGrid);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(work);
    for (std::thread& t : pool)
        t.join();

    std::FILE* grid = nullptr;
    // Opened before the first hash is printed: if it fails, standard output stays empty.
    if (!gridFile.isEmpty() &&
        !(grid = std::fopen(QFile::encodeName(gridFile).constData(), "wb"))) {
        std::fprintf(stderr, "cannot write: %s\n", qPrintable(gridFile));
        return 1;
    }
    int failed = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Skipping the picture in both outputs keeps grid records in step with the hash lines; it
        // still turns the exit status into 1.
        if (!hashes[i]) {
            ++failed;
            continue;
        }
        std::printf("%016llx %s\n", static_cast<unsigned long long>(*hashes[i]),
                    qPrintable(paths[i]));
        if (grid)
            std::fwrite(grids[i].data(), 1, grids[i].size(), grid);
    }
    if (grid)
        std::fclose(grid);
    return failed ? 1 : 0;
}
