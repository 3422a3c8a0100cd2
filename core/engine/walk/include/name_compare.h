// SPDX-License-Identifier: MIT
#pragma once
// Comparing file names as names: without regard to letter case.
#include <QByteArray>
#include <QByteArrayView>

namespace dedupix {

inline bool IsAscii(QByteArrayView s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Only A to Z: other bytes may be parts of UTF-8 sequences.
inline char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// -1, 0 or 1. Names are compared case-folded; names that are not valid UTF-8 are told apart
// by their bytes, so two different undecodable names never count as the same name.
int CompareNamesIgnoringCase(QByteArrayView a, QByteArrayView b);

// A key whose plain byte order sorts names without regard to case: two keys are equal exactly
// when CompareNamesIgnoringCase calls the names equal. For sorting many names at once.
QByteArray NameSortKey(QByteArrayView name);

} // namespace dedupix
