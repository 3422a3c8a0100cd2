// SPDX-License-Identifier: MIT
#pragma once
// What describes a file in the result lists: its date, size with unit, version and its sort key.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace dedupix {

// Last-modification time of the file in whole seconds since the epoch; nothing when the file
// cannot be examined.
std::optional<qint64> GetFileModified(const QByteArray& path);

// The version text of a Windows executable's fixed version block, e.g. "5.01.2600.00";
// empty for every other file.
QByteArray GetFileVersion(const QByteArray& path);

// The version text of the two file-version words (most and least significant).
QByteArray VersionText(std::uint32_t ms, std::uint32_t ls);

// Each dotted part zero-filled to at least four digits, joined: "5.01.2600.00" ->
// "0005000126000000". The result-list file keeps this key beside the version; ordering goes by
// CompareVersions, since a part of five digits (a build number such as 19041) breaks the
// byte order of these keys.
QByteArray VersionSortKey(const QByteArray& version);

// Orders version texts numerically part by part: "6.03.9600.00" < "10.00.19041.01",
// "1.2" < "1.10". A missing or empty part counts as 0, so "1.00.0000" equals "1.00.00.00" and
// comes before "1.00.00.01". A part that is not a number comes after every number, ordered by
// its bytes. The empty text (a file without a version) comes before every version.
// Returns a negative number, 0 or a positive number.
int CompareVersions(QByteArrayView a, QByteArrayView b);

constexpr std::uint32_t HiWord(std::uint32_t word)
{
    return word >> 16;
}
constexpr std::uint32_t LoWord(std::uint32_t word)
{
    return word & 0xFFFFu;
}

} // namespace dedupix
