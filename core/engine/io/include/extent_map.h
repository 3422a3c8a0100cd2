// SPDX-License-Identifier: MIT
#pragma once
// Where a file's data lie on the disk (FIEMAP), to tell files whose data a copy-on-write file
// system (btrfs, XFS) already shares from files that only hold the same bytes.
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <vector>

namespace dedupix {

struct Extent {
    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    std::uint64_t length = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// The extents of the open regular file `fd`, after flushing its pending writes, when every one
// of them is marked shared and lies at a known place; nothing when any extent is not shared,
// is inline, delayed, unknown or encoded, or the file system has no FIEMAP. Reading stops at
// the first extent that is not shared, so a file with no shared data costs one small call.
std::optional<std::vector<Extent>> SharedExtentsOf(int fd);

// Whether the regular files `a` and `b` (any path length, links not followed) of equal size
// are distinct inodes on one file system whose data lie at the very same places.
bool DataFullyShared(QByteArrayView a, QByteArrayView b);
// The same for two open files.
bool DataFullyShared(int fdA, int fdB);

// Whether any extent of the open file `fd` is marked shared (with another file, or a snapshot):
// then removing the file may free less than its size. False where there is no FIEMAP.
bool SharesAnyExtent(int fd);

// Whether the file system holding `path` can share data between files (FIDEDUPERANGE):
// btrfs, XFS, bcachefs, OCFS2 by their kind. A yes may still meet a refusal (an XFS made
// without reflink), which the sharing itself reports.
bool FileSystemCanShareData(QByteArrayView path);

} // namespace dedupix
