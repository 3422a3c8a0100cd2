// SPDX-License-Identifier: MIT
#pragma once
// The table of collected files that one search works on, and its sort.
#include "file_reader.h"
#include "file_stamp.h"
#include "folder_descriptors.h"
#include "growing_array.h"
#include "path_arena.h"
#include "path_devices.h"

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace dedupix {

constexpr int kHeadSize = 400;
using FileHead = std::array<unsigned char, kHeadSize>;

// Values of FileRecord::Group besides a group's anchor index.
enum GroupValue : std::int32_t {
    NoGroup = -1,
    DroppedFromGroup = -2, // only inside one comparison pass
    ReadError = -3,
    Vanished = -4, // gone since the walk: listed with the zero-size files, size -1
};

inline bool ReadFailed(std::int32_t group)
{
    return group == ReadError || group == Vanished;
}

// Paths as long as this or longer are not collected: a record keeps its path's length in 30 bits.
// No walk comes near it (a path of nested folders a gigabyte long).
constexpr std::size_t kLongestPath = std::size_t(1) << 30;

struct FileRecord {
    const char* pathData = nullptr; // followed by a terminating zero
    std::int64_t Size = 0;
    std::int64_t modifiedNs = kUnknownModified; // as the walk saw it, nanoseconds since the epoch
    // Where the file lies on its disk, roughly: files are read in this order while the cache is
    // cold.
    std::uint64_t inode = 0;
    std::int64_t changedNs = 0; // the change time the walk saw: with the rest, the file's stamp
    std::int32_t Group = NoGroup;
    std::uint32_t pathLength : 30 = 0; // below kLongestPath
    bool errorListed : 1 = false;      // a failure already listed (read error or gone)
    bool reference : 1 = false;        // reached through a reference row
    // The file's device is the table's to tell (FileTable::deviceOf): a million records are 8 MB
    // smaller for not carrying it.

    QByteArrayView Path() const { return QByteArrayView(pathData, qsizetype(pathLength)); }
};
static_assert(sizeof(FileRecord) <= 48, "a record a file: keep it small");

// Table indexes, which fit in 32 bits as the records' groups do: a list of every file of a
// million-file table is 4 MB smaller than with 64-bit ones.
using TableIndexes = std::vector<std::uint32_t>;

// Grown in place: a walk of millions of files never holds its records twice.
using FileRecords = GrowingArray<FileRecord>;

// Tests: a hash for the comparison's chunks that makes them collide on purpose.
using ChunkHashFn = std::uint64_t (*)(const unsigned char* data, std::size_t length);

struct FileTable {
    FileRecords records;
    // The first 400 bytes of the records from headsFrom on, by their place in the table: read
    // only for the files the portions search looks at, so the table does not carry them for
    // every file. They move with their records when sorted (QuickSort by CompareKey::ByHead).
    std::vector<FileHead> heads;
    std::size_t headsFrom = 0;
    PathArena paths;                 // owns the bytes the records point to
    FileReader::FaultFn readFault;   // tests: opens and reads that fail on purpose
    ChunkHashFn chunkHash = nullptr; // tests: null is the real hash
    // Where the search opens its files from; none: by their whole paths.
    std::unique_ptr<FolderDescriptors> folders;

    // A reader for the record's file at the size the walk found.
    FileReader readerFor(const FileRecord& r) const
    {
        FileReader reader(r.Path(), r.Size, r.modifiedNs, &readFault);
        reader.openBelow(folders.get());
        return reader;
    }

    // The devices of the records, by where their paths lie.
    PathDevices devices;

    std::size_t size() const { return records.size(); }
    std::uint64_t deviceOf(const FileRecord& r) const { return devices.deviceOf(r.pathData); }
    FileStamp stampOf(const FileRecord& r) const
    {
        return FileStamp{deviceOf(r), r.inode, r.Size, r.modifiedNs, r.changedNs};
    }
    FileRecord& operator[](std::size_t i) { return records[i]; }
    const FileRecord& operator[](std::size_t i) const { return records[i]; }
    // The head of the record at `index`; zeros where none was read.
    const unsigned char* headAt(std::size_t index) const;
};

// ByHead: the heads, then the sizes; the heads move with their records.
enum class CompareKey { BySize, ByFileName, ByHead };

// -1, 0 or 1 for records p and q under the key (BySize or ByFileName).
int CompareRecords(const FileRecord& p, const FileRecord& q, CompareKey key);
// The same for heads and the sizes of their files.
int CompareHeads(const unsigned char* p, std::int64_t pSize, const unsigned char* q,
                 std::int64_t qSize);

// Hoare partition sort of entries l..r. Not stable: the order it leaves equal records in decides
// which file anchors a group and so the number the group is listed with; another sort would
// number the same groups differently.
void QuickSort(FileTable& table, std::int64_t l, std::int64_t r, CompareKey key);

} // namespace dedupix
