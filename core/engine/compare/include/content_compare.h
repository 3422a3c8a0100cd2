// SPDX-License-Identifier: MIT
#pragma once
// Comparing the contents of a run of files of one size and writing group numbers: the anchor of
// a group is its member with the lowest index, and every member carries that index in Group.
// A run is compared whole, however long, without keeping every file open at once. A file that
// cannot be read, or that changed since the walk, leaves every group.
#include "file_reader.h"
#include "file_table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace dedupix {

constexpr std::int64_t kFuzzyBlock = 50000;

// Asked between reads; true stops the comparison. An empty function never stops.
using StopFn = std::function<bool()>;

// Block length of the block-by-block comparison: the whole file below 1,000,000 bytes.
std::int64_t GetBufferSz(std::int64_t size);

// Marks a record whose read went wrong: Vanished when the file is gone, else ReadError.
void MarkFailure(FileRecord& record, FileReader::Result result);

// The block-by-block comparison of a run, exact or with the simple fuzzy match. Every file taking
// part holds a block buffer. False when stopped: the run's groups are then left out.
bool CompFileCnt(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd, bool isTolerant,
                 const StopFn& stop = {});

// Exact duplicates of a run: the same groups as CompFileCnt in exact mode, reading only as far as
// it takes to tell the files apart. False when stopped: groups not yet confirmed are left out.
// `heads`, when given, holds HeadHash of every file of the run by table index: a file whose
// head differs from all others' is not read again.
bool CompFileCntExact(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd,
                      const StopFn& stop = {}, const std::uint64_t* heads = nullptr);

// The files of a run that are in no group yet, in classes of equal heads (HeadHash by table
// index), each of two or more files in table order.
std::vector<std::vector<std::int64_t>> HeadClasses(const FileTable& table, std::int64_t DupStart,
                                                   std::int64_t DupEnd, const std::uint64_t* heads);

// The hash of every byte of a file (XXH3-128), for the content cache.
using WholeHash = std::array<std::uint64_t, 2>;
// Told of each file read through to its end, with the hash of all its bytes; on the thread that
// compares.
using WholeHashFn = std::function<void(std::int64_t index, const WholeHash& hash)>;

// Exact duplicates among `files`, table indexes in order, all of one size. The classes of one
// run are independent of one another, so they may be compared on different threads. False when
// stopped: groups not yet confirmed are left out. `learnt`, when given, hears the whole hash of
// each file of a group as the group is confirmed.
bool CompareClassExact(FileTable& table, const std::vector<std::int64_t>& files,
                       const StopFn& stop = {}, const WholeHashFn& learnt = {});

// Whether CompareDuplicatesRun takes heads for the run (it compares exactly).
bool ComparesExactly(const FileTable& table, std::int64_t DupStart, bool isTolerant);

// The comparison the duplicates search uses: the fast path wherever it gives the same groups.
bool CompareDuplicatesRun(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd,
                          bool isTolerant, const StopFn& stop = {},
                          const std::uint64_t* heads = nullptr);

// Reads the first chunk of the record's file and returns its hash in `hash`; marks the record
// as failed when it cannot be read. Files with different heads are never duplicates.
bool HeadHash(FileTable& table, FileRecord& record, std::uint64_t& hash);

// Files of one size above this whose heads are equal have their tails compared next (TailHash):
// copies that differ only near their end are told apart without being read through.
constexpr std::int64_t kTailsAbove = 64 * 1024;
constexpr std::int64_t kTailLength = 4096;

// Reads the last kTailLength bytes of the record's file and returns their hash in `hash`; marks
// the record as failed when they cannot be read.
bool TailHash(FileTable& table, FileRecord& record, std::uint64_t& hash);

// The hash that sorts chunks before they are compared byte for byte: the table's own one where
// a test gave it (to make every chunk collide), else the real one.
std::uint64_t ChunkHash(const FileTable& table, const unsigned char* data, std::size_t length);

} // namespace dedupix
