// SPDX-License-Identifier: MIT
#include "size_limit_text.h"

#include "rounding.h"

#include <cmath>
#include <limits>

namespace dedupix {

namespace {
// Converts a size limit between the kilobytes typed in a text field and the bytes kept:
// KilobyteLimit parses and checks, ReadSizeLimit stores, SizeLimitText shows.
constexpr qint64 kKilobyte = 1024;
}

std::optional<qint64> KilobyteLimit(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    // The range is tested on the double, before the conversion to an integer; it also keeps the
    // later product with 1024 well inside qint64.
    if (rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return roundHalfEven(value);
}

// On text that is no valid limit, `bytes` keeps its former value.
bool ReadSizeLimit(const QByteArray& text, std::optional<qint64>& bytes)
{
    const std::optional<qint64> kilobytes = KilobyteLimit(text);
    if (!kilobytes)
        return false;
    // -1 KB typed as such stays a limit of its own, so that the row shows what was typed.
    if (text.trimmed().isEmpty())
        bytes.reset();
    else
        bytes = *kilobytes * kKilobyte;
    return true;
}

QByteArray SizeLimitText(const std::optional<qint64>& bytes)
{
    return bytes ? QByteArray::number(*bytes / kKilobyte) : QByteArray();
}

} // namespace dedupix
