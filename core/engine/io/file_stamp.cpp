// SPDX-License-Identifier: MIT
#include "file_stamp.h"

#include "file_reader.h"
#include "long_path.h"

#include <cerrno>

#include <fcntl.h>

namespace dedupix {

// Turns the result of a stat call into the five values that tell one state of a file from another.
// ReadStamp examines the path itself, not a link's target, and passes only regular files on to
// StampOf.
FileStamp StampOf(const struct stat& st)
{
    return FileStamp{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
                     NanosecondsOf(st.st_mtim), NanosecondsOf(st.st_ctim)};
}

std::optional<FileStamp> ReadStamp(QByteArrayView path)
{
    struct stat st {};
    if (StatAnyLength(path, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (!S_ISREG(st.st_mode)) {
        // The stat call succeeded here, so errno would not explain the empty result by itself.
        errno = EINVAL;
        return std::nullopt;
    }
    return StampOf(st);
}

} // namespace dedupix
