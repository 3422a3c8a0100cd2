// SPDX-License-Identifier: MIT
// The entry points of libdedupix-pictures.so (see picture_module.h): each decode reads the file
// through its descriptor, picks libheif for HEIF files, libjpeg for JPEG files and Qt's image
// readers for the rest.
#include "fd_device.h"
#include "heif_pictures.h"
#include "jpeg_pictures.h"
#include "picture_module.h"
#include "qt_pictures.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <type_traits>

#include <sys/stat.h>

namespace {

using namespace dedupix::pictures;

// Qt's image readers print what they find wrong in a picture (libpng's and libjpeg's complaints)
// as warnings, a line on standard error for each damaged file of a search. The decoder reports
// that as the picture's error instead, so messages on a thread while it decodes are dropped;
// every other message goes to the handler that was there before.
thread_local bool t_decoding = false;
std::atomic<QtMessageHandler> g_nextHandler = nullptr;

void quietWhileDecoding(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (t_decoding && type != QtFatalMsg)
        return;
    if (const QtMessageHandler next = g_nextHandler.load())
        next(type, context, message);
}

class QuietWhileDecoding {
public:
    QuietWhileDecoding()
    {
        static std::once_flag once;
        std::call_once(once, [] { g_nextHandler = qInstallMessageHandler(quietWhileDecoding); });
        t_decoding = true;
    }
    ~QuietWhileDecoding() { t_decoding = false; }
    QuietWhileDecoding(const QuietWhileDecoding&) = delete;
    QuietWhileDecoding& operator=(const QuietWhileDecoding&) = delete;
};

void decodePicture(int fd, DedupixPicture& picture, std::uint8_t* gray, std::size_t capacity)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        picture.error = errno;
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        picture.error = EISDIR;
        return;
    }
    if (isHeifFile(fd, status.st_size)) {
        decodeWithHeif(fd, status.st_size, picture, gray, capacity);
        return;
    }
    if (isJpegFile(fd) && decodeJpegAsGray(fd, picture, gray, capacity))
        return;
    FdDevice device(fd, status.st_size);
    decodeWithQt(device, picture, gray, capacity);
}

QByteArray suffixText()
{
    QByteArrayList suffixes = qtPictureSuffixes() + heifPictureSuffixes();
    std::sort(suffixes.begin(), suffixes.end());
    suffixes.erase(std::unique(suffixes.begin(), suffixes.end()), suffixes.end());
    return suffixes.join(' ');
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t dedupix_pictures_abi_version(void)
{
    return DEDUPIX_PICTURES_ABI_VERSION;
}

__attribute__((visibility("default"))) const char* dedupix_pictures_suffixes(void)
{
    static const QByteArray text = suffixText();
    return text.constData();
}

__attribute__((visibility("default"))) void dedupix_pictures_decode(int fd, DedupixPicture* picture,
                                                                    uint8_t* gray, size_t capacity)
{
    *picture = DedupixPicture{};
    const QuietWhileDecoding quiet;
    // Nothing may escape into the C caller: an allocation that fails is a picture too large.
    try {
        decodePicture(fd, *picture, gray, capacity);
    } catch (...) {
        *picture = DedupixPicture{};
        picture->error = DEDUPIX_PICTURES_TOO_LARGE;
    }
    if (picture->error != 0)
        picture->grayWidth = picture->grayHeight = 0;
}

} // extern "C"

// The types of the entry points are the ones the loader expects.
static_assert(std::is_same_v<decltype(&dedupix_pictures_abi_version), DedupixPicturesAbiVersion>);
static_assert(std::is_same_v<decltype(&dedupix_pictures_suffixes), DedupixPicturesSuffixes>);
static_assert(std::is_same_v<decltype(&dedupix_pictures_decode), DedupixPicturesDecode>);
