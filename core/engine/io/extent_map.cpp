// SPDX-License-Identifier: MIT
#include "extent_map.h"

#include "long_path.h"

#include <QByteArray>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace dedupix {
namespace {

// The first call asks for few extents: most files that share nothing stop at the first one.
constexpr std::uint32_t kFirstBatch = 8;
constexpr std::uint32_t kLaterBatch = 256;

// Extents whose place on the disk is not a plain, final run of blocks of this file alone.
constexpr std::uint32_t kUnplaced = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC |
                                    FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_DATA_INLINE |
                                    FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_DATA_ENCRYPTED;

constexpr std::uint32_t kOcfs2Magic = 0x7461636f;
constexpr std::uint32_t kBcachefsMagic = 0xca451a4e;

class CloseOnExit {
public:
    explicit CloseOnExit(int fd) : m_fd(fd) {}
    ~CloseOnExit()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

enum class Walk { Continue, Stop };

// Calls `visit` for each extent of `fd` in order, in batches, until it says Stop or the last
// extent has been seen. False when the file system has no FIEMAP (or the call fails).
template <typename Visit> bool ForEachExtent(int fd, Visit visit)
{
    struct FreeDeleter {
        void operator()(fiemap* map) const { std::free(map); }
    };
    const std::size_t bytes = sizeof(fiemap) + kLaterBatch * sizeof(fiemap_extent);
    std::unique_ptr<fiemap, FreeDeleter> map(static_cast<fiemap*>(std::calloc(1, bytes)));
    if (!map)
        return false;
    std::uint64_t start = 0;
    // Pending writes have no place yet (delayed allocation): flush them on the first call.
    std::uint32_t flags = FIEMAP_FLAG_SYNC;
    std::uint32_t batch = kFirstBatch;
    for (;;) {
        std::memset(map.get(), 0, sizeof(fiemap)); // the header; the kernel fills the extents
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = flags;
        map->fm_extent_count = batch;
        if (::ioctl(fd, FS_IOC_FIEMAP, map.get()) != 0)
            return false;
        if (map->fm_mapped_extents == 0)
            return true;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if (visit(extent) == Walk::Stop || (extent.fe_flags & FIEMAP_EXTENT_LAST))
                return true;
            start = extent.fe_logical + extent.fe_length;
        }
        flags = 0;
        batch = kLaterBatch;
    }
}

// Adjacent runs that continue one another on the disk are one run: file systems split extents
// at different places (btrfs at 128 MiB, after a partial rewrite, per sharing call), and two
// files whose bytes lie in the same runs share all their data however they are split.
void AppendMerged(std::vector<Extent>& extents, const Extent& next)
{
    if (!extents.empty()) {
        Extent& last = extents.back();
        if (last.logical + last.length == next.logical &&
            last.physical + last.length == next.physical) {
            last.length += next.length;
            return;
        }
    }
    extents.push_back(next);
}

// SharedExtentsOf with the adjacent extents merged.
std::optional<std::vector<Extent>> MergedSharedExtents(int fd)
{
    std::optional<std::vector<Extent>> result = SharedExtentsOf(fd);
    if (!result)
        return result;
    std::vector<Extent> merged;
    for (const Extent& extent : *result)
        AppendMerged(merged, extent);
    return merged;
}

QByteArray FolderPart(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.first(slash).toByteArray();
}

} // namespace

std::optional<std::vector<Extent>> SharedExtentsOf(int fd)
{
    std::vector<Extent> extents;
    bool allShared = true;
    const bool read = ForEachExtent(fd, [&](const fiemap_extent& extent) {
        if (!(extent.fe_flags & FIEMAP_EXTENT_SHARED) || (extent.fe_flags & kUnplaced)) {
            allShared = false;
            return Walk::Stop;
        }
        extents.push_back(Extent{extent.fe_logical, extent.fe_physical, extent.fe_length});
        return Walk::Continue;
    });
    // A file without any extent (empty, or one hole) has no data to share.
    if (!read || !allShared || extents.empty())
        return std::nullopt;
    return extents;
}

bool SharesAnyExtent(int fd)
{
    bool shared = false;
    ForEachExtent(fd, [&](const fiemap_extent& extent) {
        shared = (extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0;
        return shared ? Walk::Stop : Walk::Continue;
    });
    return shared;
}

bool DataFullyShared(int a, int b)
{
    struct stat stA, stB;
    if (::fstat(a, &stA) != 0 || ::fstat(b, &stB) != 0)
        return false;
    if (!S_ISREG(stA.st_mode) || !S_ISREG(stB.st_mode) || stA.st_dev != stB.st_dev ||
        stA.st_ino == stB.st_ino || stA.st_size != stB.st_size || stA.st_size == 0)
        return false;
    const std::optional<std::vector<Extent>> extentsA = MergedSharedExtents(a);
    if (!extentsA)
        return false;
    const std::optional<std::vector<Extent>> extentsB = MergedSharedExtents(b);
    return extentsB && *extentsA == *extentsB;
}

bool DataFullyShared(QByteArrayView a, QByteArrayView b)
{
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const CloseOnExit fdA(OpenAnyLength(a, kFlags));
    if (fdA.get() < 0)
        return false;
    const CloseOnExit fdB(OpenAnyLength(b, kFlags));
    return fdB.get() >= 0 && DataFullyShared(fdA.get(), fdB.get());
}

bool FileSystemCanShareData(QByteArrayView path)
{
    int raw = OpenAnyLength(path, O_PATH | O_CLOEXEC);
    if (raw < 0) // a file about to be made: its folder tells
        raw = OpenAnyLength(FolderPart(path), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const CloseOnExit fd(raw);
    if (fd.get() < 0)
        return false;
    struct statfs fs;
    if (::fstatfs(fd.get(), &fs) != 0)
        return false;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case kOcfs2Magic:
    case kBcachefsMagic: return true;
    default: return false;
    }
}

} // namespace dedupix
