#pragma once
// Comparing the contents of a window of the file table (at most 251 files) and writing group
// numbers: the anchor of a group is its member with the lowest index, and every member carries
// that index in Group.
#include "file_table.h"

#include <cstdint>

namespace dedupix {

constexpr std::int64_t kMaxWindowFiles = 251;
constexpr std::int64_t kPortionBlock = 50000;

// Block length of the duplicates comparison: the whole file below 1,000,000 bytes.
std::int64_t GetBufferSz(std::int64_t size);

// The block-by-block comparison: duplicates mode (`SameSizeOnly`) or portions mode, exact or
// with the simple fuzzy match. Reads every taking part file block by block with all of the
// window's handles open.
void CompFileCnt(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd, bool isTolerant,
                 bool SameSizeOnly);

// Exact duplicates of a window, the same groups as CompFileCnt in exact duplicates mode, but
// reading only as far as it takes to tell the files apart and without a whole-file buffer per
// file.
void CompFileCntExact(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd);

// The comparison the duplicates search uses: the fast path wherever it gives the same groups.
void CompareDuplicatesWindow(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd,
                             bool isTolerant);

} // namespace dedupix
