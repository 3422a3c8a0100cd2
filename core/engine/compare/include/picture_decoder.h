// SPDX-License-Identifier: MIT
#pragma once
// Pictures decoded for their perceptual hash. The decoding itself (Qt's image plugins, libheif for
// HEIC and HEIF) lives in a module loaded on first use, so that the command line and every search
// without pictures start without those libraries.
#include "picture_hash.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace dedupix {

// Why a picture gave no hash, beside the system's error numbers (which are positive): the values
// a read-error row carries for it.
constexpr int kPictureDamaged = -1;   // not decodable: broken, cut short, or not what its name says
constexpr int kPictureTooLarge = -2;  // larger than can be decoded within the memory allowed
constexpr int kPictureNoDecoder = -3; // the decoder module is missing or could not be loaded
// "the picture is damaged or cut short and cannot be decoded", ...; empty for other values.
QString PictureErrorText(int error);

struct DecodedPicture {
    // The picture's own size in pixels, as it is shown (after its orientation tag is applied).
    int width = 0;
    int height = 0;
    // The picture reduced (neither side above a few hundred pixels), for PerceptualHash.
    GrayPicture gray;
    // 0, an errno value (the file could not be read), or one of the kPicture... values above.
    int error = 0;
};
// The text of picture.error as PictureErrorText gives it, with the picture's size where it is
// too large: "the picture is too large to decode (20000 x 20000 pixels)".
QString PictureErrorText(const DecodedPicture& picture);

class PictureDecoder {
public:
    // The decoder of this process, its module loaded on the first call (thread-safe).
    static const PictureDecoder& instance();
    // Where instance() loads the module from: <program's folder>/../<libdir>/dedupix/, where the
    // package installs it and where a build puts it beside its programs' folders.
    static QByteArray modulePath();
    // A decoder of the module at this path (instance() is the one to use; this is for tests).
    explicit PictureDecoder(const QByteArray& modulePath);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Whether the module is there; when not, why not (for a message that names the module).
    bool available() const;
    QString unavailableReason() const;
    // Whether a file of this name is a picture the decoder reads, by its suffix, ignoring case:
    // every format the installed Qt image plugins read, and HEIC/HEIF/AVIF where libheif
    // decodes them. Without the module, the common formats (JPEG, PNG, GIF, BMP, WebP, TIFF,
    // HEIC), so that such files are reported as not decoded rather than passed over in silence.
    bool isPictureName(QByteArrayView fileName) const;
    // Decodes the picture of an open file (read from its start; the descriptor stays open),
    // scaled while decoding where the format allows (JPEG at 1/2 to 1/8), with memory bounded
    // whatever the picture's size. Safe on any number of threads at once.
    DecodedPicture decode(int fd) const;

private:
    struct Module;
    std::unique_ptr<const Module> m_module;
};

} // namespace dedupix
