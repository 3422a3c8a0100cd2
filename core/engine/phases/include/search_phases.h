// SPDX-License-Identifier: MIT
#pragma once
// The phases of a search after the files are collected, in the order the driver runs them.
#include "search_context.h"

namespace dedupix {

// Lists every file whose name (letter case ignored) another collected file also has.
// Sorts the table by name. False when it ended on the stop flag.
bool SameNamePhase(SearchContext& ctx);

// Lists the files of size 0 or less (the table is sorted by size) when that type is checked,
// and returns the index of the first file with a positive size.
std::size_t ZeroSizePhase(SearchContext& ctx);

// Compares the runs of equal size from `start` on and writes group numbers.
void DuplicatesPhase(SearchContext& ctx, std::size_t start);

// Lists the duplicate groups and the read errors, and clears the group numbers it listed.
void DuplicateResultsPhase(SearchContext& ctx);

// Finds files that begin with the content of a smaller file and lists them.
void PortionsPhase(SearchContext& ctx);

// Decodes and hashes the pictures among the files on every core, and lists the groups of
// pictures whose hashes lie within the criteria's similarity.
void SimilarPicturesPhase(SearchContext& ctx);

// The portions comparison of a long run of equal heads, pair by pair with two files open.
void ComparePortionsRun(SearchContext& ctx, std::int64_t DupStart, std::int64_t DupEnd);

} // namespace dedupix
