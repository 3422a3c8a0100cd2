// SPDX-License-Identifier: MIT
#pragma once
// What one state of one file is: which file (device and inode) and, as far as the system tells,
// whether anybody wrote to it since (size, modification and change time in nanoseconds). A file
// rewritten in place keeps its size and may get its modification time set back (touch -r, an
// unpacker), but its change time moves on: only all five together say "untouched".
#include <QByteArrayView>

#include <cstdint>
#include <optional>

#include <sys/stat.h>

namespace dedupix {

struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    // A row loaded from a result-list file has no stamp: the file keeps no identities.
    bool known() const { return device != 0 || inode != 0; }
    bool sameFileAs(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode;
    }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const struct stat& st);

// The stamp of the regular file at `path` (any length; a link at the end is not followed), or
// nothing when there is none: gone, not a regular file, or unreadable (errno says which).
std::optional<FileStamp> ReadStamp(QByteArrayView path);

} // namespace dedupix
