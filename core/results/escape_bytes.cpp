// SPDX-License-Identifier: MIT
#include "escape_bytes.h"

namespace dedupix {

// Builds an escaped copy byte by byte; doubling each backslash keeps a literal \n apart from an
// escaped line feed.
QByteArray EscapeControlBytes(QByteArrayView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        // As signed char, UTF-8 bytes from 0x80 up would be negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else if (byte < 0x20 || byte == 0x7f)
            out += QByteArray("\\x") + kHex[byte >> 4] + kHex[byte & 0xf];
        else
            out += c;
    }
    return out;
}

} // namespace dedupix
