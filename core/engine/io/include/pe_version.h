// SPDX-License-Identifier: MIT
#pragma once
// Reads the file version from the fixed file-information block (VS_FIXEDFILEINFO) of the version
// resource of a PE file (.exe, .dll and the like). Written for untrusted input: every offset and
// size is checked before it is used.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace dedupix {

struct FileVersionWords {
    std::uint32_t ms = 0; // dwFileVersionMS
    std::uint32_t ls = 0; // dwFileVersionLS
    friend bool operator==(const FileVersionWords&, const FileVersionWords&) = default;
};

// From a whole image held in memory.
std::optional<FileVersionWords> PeFileVersionFromBytes(QByteArrayView image);

// From a file on disk; reads only the parts it needs. Nothing for a file that is not a PE file
// with a version resource, or that cannot be read.
std::optional<FileVersionWords> PeFileVersionFromFile(const QByteArray& path);

} // namespace dedupix
