// SPDX-License-Identifier: MIT
#include "picture_decoder.h"

#include "picture_module.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace dedupix {

// Loads the picture module with dlopen, checks it, and turns the results of its C functions into
// DecodedPicture values. The PictureDecoder constructor settles everything once: either the
// module's decode function and suffix list, or a reason text and a built-in list. The other
// members only read that state, and a null decode pointer is their sign that there is no module.
// Error numbers pass through decode() untranslated, which is why these asserts tie both sets of
// constants together.
static_assert(kPictureDamaged == DEDUPIX_PICTURES_DAMAGED);
static_assert(kPictureTooLarge == DEDUPIX_PICTURES_TOO_LARGE);

namespace {

// Suffixes longer than this are no picture's; a name's suffix is lowered in a buffer this long.
constexpr std::size_t kMaxSuffix = 15;

// Without the module: the formats that any Qt with its image plugins and libheif read.
constexpr std::array kCommonSuffixes = {"bmp", "gif", "heic", "heif", "jpeg",
                                        "jpg", "png", "tif",  "tiff", "webp"};

// Sorted because isPictureName() finds suffixes by binary search. Empty pieces, as from two spaces
// in a row, are dropped, and so are overlong suffixes, which isPictureName() would refuse anyway.
std::vector<std::string> sortedSuffixes(std::string_view text)
{
    std::vector<std::string> suffixes;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view suffix = text.substr(0, space);
        if (!suffix.empty() && suffix.size() <= kMaxSuffix)
            suffixes.emplace_back(suffix);
        // Without a space left, `space` is npos and npos + 1 wraps to 0: substr would return the
        // same text again and the loop would never end.
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    std::sort(suffixes.begin(), suffixes.end());
    return suffixes;
}

QString loadError(const QString& what)
{
    // dlerror() reports the latest failure and clears it, so call this right after the failing
    // dlopen or dlsym, with no other dl call between.
    const char* error = dlerror();
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1StringView(DEDUPIX_PICTURES_MODULE_NAME), what,
             error ? QString::fromLocal8Bit(error) : QStringLiteral("unknown error"));
}

// The folder of the running program, from the kernel (no application object needed).
QByteArray programFolder()
{
    std::array<char, 4096> path{};
    // readlink writes no terminating zero, so the length comes from n alone.
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    QByteArray folder(path.data(), qsizetype(n));
    // "/usr/bin/tool" gives "/usr/bin", with no slash at the end; modulePath() adds its own.
    return folder.left(folder.lastIndexOf('/'));
}

} // namespace

struct PictureDecoder::Module {
    DedupixPicturesDecode decode = nullptr;
    std::vector<std::string> suffixes;
    QString unavailableReason;
};

QByteArray PictureDecoder::modulePath()
{
    const QByteArray folder = programFolder();
    const QByteArray beside =
        folder + "/../" DEDUPIX_PICTURE_MODULE_DIR "/" DEDUPIX_PICTURES_MODULE_NAME;
    // The path beside the program wins if it exists. It is also the final fallback, so that a
    // failed load has a path to complain about.
    if (::access(beside.constData(), F_OK) == 0)
        return beside;
    // Programs of the build deeper than one folder (tests/ui/) use the build's module; programs
    // anywhere else never load from the build tree.
    const QByteArray build = DEDUPIX_BUILD_DIR;
    // The added slash keeps a sibling such as /src/build2 from passing for /src/build.
    if (folder.startsWith(build + '/'))
        return build + "/" DEDUPIX_PICTURE_MODULE_DIR "/" DEDUPIX_PICTURES_MODULE_NAME;
    return beside;
}

const PictureDecoder& PictureDecoder::instance()
{
    // A failed load is kept as well: the module is not tried again in this process.
    static const PictureDecoder decoder(modulePath());
    return decoder;
}

PictureDecoder::PictureDecoder(const QByteArray& modulePath)
{
    auto module = std::make_unique<Module>();
    // Never unloaded: Qt Gui and libheif keep state for the rest of the process.
    void* handle = dlopen(modulePath.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        module->unavailableReason = loadError(QStringLiteral("could not be loaded"));
    } else {
        const auto version = reinterpret_cast<DedupixPicturesAbiVersion>(
            dlsym(handle, "dedupix_pictures_abi_version"));
        const auto suffixes =
            reinterpret_cast<DedupixPicturesSuffixes>(dlsym(handle, "dedupix_pictures_suffixes"));
        const auto decode =
            reinterpret_cast<DedupixPicturesDecode>(dlsym(handle, "dedupix_pictures_decode"));
        // The version function may only be called once its symbol is found, and suffixes() only
        // once the version matches.
        if (!version || !suffixes || !decode) {
            module->unavailableReason = loadError(QStringLiteral("is not the picture decoder"));
        } else if (version() != DEDUPIX_PICTURES_ABI_VERSION) {
            module->unavailableReason =
                QStringLiteral("%1 is of another version (interface %2; this program needs %3)")
                    .arg(QLatin1StringView(DEDUPIX_PICTURES_MODULE_NAME))
                    .arg(version())
                    .arg(DEDUPIX_PICTURES_ABI_VERSION);
        } else {
            module->decode = decode;
            module->suffixes = sortedSuffixes(suffixes());
        }
    }
    // The built-in list is copied as it stands, so kCommonSuffixes must stay in sorted order for
    // the binary search.
    if (!module->decode)
        module->suffixes.assign(kCommonSuffixes.begin(), kCommonSuffixes.end());
    m_module = std::move(module);
}

// Defined here because unique_ptr needs the complete Module type to delete it.
PictureDecoder::~PictureDecoder() = default;

bool PictureDecoder::available() const
{
    return m_module->decode != nullptr;
}

QString PictureDecoder::unavailableReason() const
{
    return m_module->unavailableReason;
}

bool PictureDecoder::isPictureName(QByteArrayView fileName) const
{
    const qsizetype dot = fileName.lastIndexOf('.');
    // A slash after the last dot means the dot belongs to a folder: "a.b/photo" has no suffix.
    if (dot < 0 || fileName.indexOf('/', dot) >= 0)
        return false;
    const QByteArrayView suffix = fileName.sliced(dot + 1);
    // This limit also keeps the lowering below within its fixed buffer.
    if (suffix.isEmpty() || std::size_t(suffix.size()) > kMaxSuffix)
        return false;
    std::array<char, kMaxSuffix> lower{};
    std::transform(suffix.begin(), suffix.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    const std::string_view key(lower.data(), std::size_t(suffix.size()));
    const auto& suffixes = m_module->suffixes;
    const auto found =
        std::lower_bound(suffixes.begin(), suffixes.end(), key,
                         [](const std::string& a, std::string_view b) { return a < b; });
    // lower_bound gives the first suffix not below the key, so "jpe" lands on "jpeg" and must
    // still be compared.
    return found != suffixes.end() && *found == key;
}

DecodedPicture PictureDecoder::decode(int fd) const
{
    DecodedPicture decoded;
    if (!m_module->decode) {
        decoded.error = kPictureNoDecoder;
        return decoded;
    }
    constexpr std::size_t capacity =
        std::size_t(DEDUPIX_PICTURES_MAX_SIDE) * DEDUPIX_PICTURES_MAX_SIDE;
    // A buffer for each call, so that threads decoding at once share nothing.
    std::vector<std::uint8_t> gray(capacity);
    DedupixPicture picture{};
    m_module->decode(fd, &picture, gray.data(), gray.size());
    decoded.width = picture.width;
    decoded.height = picture.height;
    decoded.error = picture.error;
    // Negative sides become 0 before the conversion to an unsigned type, which would turn them
    // into huge numbers.
    const std::size_t grayBytes =
        std::size_t(std::max(0, picture.grayWidth)) * std::size_t(std::max(0, picture.grayHeight));
    if (decoded.error == 0 && grayBytes > 0 && grayBytes <= capacity) {
        // A 300 x 200 result keeps 60,000 of the 262,144 bytes, since the vector moves into the
        // returned picture.
        gray.resize(grayBytes);
        gray.shrink_to_fit();
        decoded.gray = GrayPicture{picture.grayWidth, picture.grayHeight, std::move(gray)};
    } else if (decoded.error == 0) {
        decoded.error = kPictureDamaged; // a module that decoded nothing
    }
    return decoded;
}

QString PictureErrorText(int error)
{
    switch (error) {
    case kPictureDamaged:
        return QStringLiteral("the picture is damaged or cut short and cannot be decoded");
    case kPictureTooLarge: return QStringLiteral("the picture is too large to decode");
    case kPictureNoDecoder: {
        // May load the module if nothing has yet; the reason is that of the process's shared
        // decoder, not of one built from another path.
        const QString reason = PictureDecoder::instance().unavailableReason();
        return reason.isEmpty() ? QStringLiteral("the picture decoder is missing")
                                : QStringLiteral("the picture decoder is missing: %1").arg(reason);
    }
    default: return {};
    }
}

QString PictureErrorText(const DecodedPicture& picture)
{
    // The size is named only when the module could tell it; otherwise the general text is used.
    if (picture.error == kPictureTooLarge && picture.width > 0 && picture.height > 0)
        return QStringLiteral("the picture is too large to decode (%1 x %2 pixels)")
            .arg(picture.width)
            .arg(picture.height);
    return PictureErrorText(picture.error);
}

} // namespace dedupix
