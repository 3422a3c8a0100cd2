/*
 * Builds path-list rows and turns their KB texts into whole numbers, keeping an empty text (no
 * limit) apart from one that is no number.
 */
#include "path_row.h"

#include "rounding.h"

#include <cmath>
#include <limits>

namespace dedupix {

PathRow PathRow::make(const QByteArray& spec, bool subFolders, const QByteArray& minKb,
                      const QByteArray& maxKb, const QByteArray& date)
{
    return PathRow{
        spec,
        {subFolders ? QByteArrayLiteral("Yes") : QByteArrayLiteral("No"), minKb, maxKb, date}};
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
    // The range is checked after rounding: 2147483647.4 passes as 2147483647, while 2147483647.5
    // rounds to 2147483648 and is refused.
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<qint32>::min() ||
        rounded > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return roundHalfEven(value);
}

} // namespace dedupix
