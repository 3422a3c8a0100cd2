// SPDX-License-Identifier: MIT
#include "cli_byte_size.h"

#include <array>
#include <limits>
#include <utility>

namespace dedupix::cli {

// Reads digits and an optional binary suffix, in any case and with spaces between them allowed: "4
// KiB" gives 4096. Text without leading digits, such as "-5", or with another suffix yields a
// default ByteSize.
ByteSize ParseByteSize(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    qsizetype digits = 0;
    while (digits < trimmed.size() && trimmed[digits] >= '0' && trimmed[digits] <= '9')
        ++digits;
    if (digits == 0)
        return {};
    static const std::array<std::pair<QByteArray, int>, 7> kSuffixes{
        {{"", 0}, {"k", 10}, {"kib", 10}, {"m", 20}, {"mib", 20}, {"g", 30}, {"gib", 30}}};
    const QByteArray suffix = trimmed.mid(digits).trimmed().toLower();
    for (const auto& [name, shift] : kSuffixes) {
        if (suffix != name)
            continue;
        bool fits = false;
        const qint64 number = trimmed.left(digits).toLongLong(&fits);
        // Checked before shifting, so the shift cannot overflow: with "g" the largest number
        // accepted is 8589934591.
        if (!fits || number > (std::numeric_limits<qint64>::max() >> shift))
            return ByteSize{std::nullopt, true};
        return ByteSize{number << shift, false};
    }
    return {};
}

} // namespace dedupix::cli
