// SPDX-License-Identifier: MIT
#pragma once
// Sizes in bytes as --min-size and --max-size take them: a whole number with an optional K, M or
// G (KiB, MiB, GiB), powers of 1024, in any letter case.
#include <QByteArray>

#include <optional>

namespace dedupix::cli {

struct ByteSize {
    std::optional<qint64> bytes; // nothing when the text is no size
    bool tooLarge = false;       // a size, but beyond 64 bits
};

ByteSize ParseByteSize(const QByteArray& text);

} // namespace dedupix::cli
