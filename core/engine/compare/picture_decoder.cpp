// SPDX-License-Identifier: MIT
// Stand-in until the module loader lands.
#include "picture_decoder.h"

namespace dedupix {

QString PictureErrorText(int error)
{
    switch (error) {
    case kPictureDamaged:
        return QStringLiteral("the picture is damaged or cut short and cannot be decoded");
    case kPictureTooLarge: return QStringLiteral("the picture is too large to decode");
    case kPictureNoDecoder: return QStringLiteral("the picture decoder is missing");
    default: break;
    }
    return {};
}

const PictureDecoder& PictureDecoder::instance()
{
    static const PictureDecoder decoder;
    return decoder;
}

bool PictureDecoder::available() const
{
    return false;
}

QString PictureDecoder::unavailableReason() const
{
    return QStringLiteral("the picture decoder is missing");
}

bool PictureDecoder::isPictureName(QByteArrayView) const
{
    return false;
}

DecodedPicture PictureDecoder::decode(int) const
{
    DecodedPicture picture;
    picture.error = kPictureNoDecoder;
    return picture;
}

} // namespace dedupix
