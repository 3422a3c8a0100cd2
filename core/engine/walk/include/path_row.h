// SPDX-License-Identifier: MIT
#pragma once
// A row of the path list and the search criteria as a whole.
#include "enum_array.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <array>
#include <optional>

namespace dedupix {

// One row of the path list: where to look, for which names, and which files to take. The folder
// and the patterns are kept as the file system's bytes, so that a folder whose name is not valid
// UTF-8 still works.
struct PathRow {
    QByteArray folder; // up to and including its last "/"; empty when the row names no folder
    // The pattern text split at ";", each piece as written (the walk trims it), so that the row
    // is shown and saved as it was typed.
    QList<QByteArray> patterns;
    bool subFolders = true;
    // Bytes, whole KB (a multiple of 1024); both bounds are exclusive. Nothing: no limit.
    std::optional<qint64> minimumSize;
    std::optional<qint64> maximumSize;
    std::optional<QDateTime> modifiedSince; // local time; files modified at or after it
    // The limits are bytes and both inclusive, as the command line's --min-size and --max-size
    // give them, instead of whole KB, exclusive.
    bool byteLimits = false;
    // The user's originals: files reached through this row are listed but never marked, and no
    // command acts on them.
    bool reference = false;

    // The folder followed by the patterns joined with ";", as the path list shows it.
    QByteArray fileSpec() const;
    // A row of the folder and patterns that `spec` names: the folder is everything up to its
    // last "/", so a "/" inside the pattern text belongs to the folder.
    static PathRow ofFileSpec(const QByteArray& spec);
    friend bool operator==(const PathRow&, const PathRow&) = default;
};

// What a search looks for, in the order the search-type list shows them.
enum class SearchType { ZeroSize, Duplicates, SameFileName, Portions, SimilarPictures };
constexpr std::size_t kSearchTypeCount = 5;
constexpr std::array<SearchType, kSearchTypeCount> kAllSearchTypes{
    SearchType::ZeroSize, SearchType::Duplicates, SearchType::SameFileName, SearchType::Portions,
    SearchType::SimilarPictures};
// The types every result-list format holds, one line each: a file that a build without similar
// pictures can read has no line for that type.
constexpr std::array<SearchType, 4> kExactSearchTypes{
    SearchType::ZeroSize, SearchType::Duplicates, SearchType::SameFileName, SearchType::Portions};
// Which search types are checked.
using SearchTypes = EnumArray<SearchType, bool, kSearchTypeCount>;

// The similarity a search of similar pictures asks for unless told otherwise.
constexpr int kDefaultSimilarityPercent = 90;

struct SearchOptions {
    bool simpleFuzzyMatch = false;
    bool hiddenFiles = false;
    bool protectWindowsFolder = true;
    bool showFileVersion = false;
    // The walk does not enter a folder on another device than its path row's folder.
    bool oneFileSystem = false;
    // Only groups with at least one file of a reference row are listed.
    bool onlyWithReference = false;
    // How alike two pictures must be to be listed as similar, in percent (the "High" step).
    int similarityPercent = kDefaultSimilarityPercent;
    friend bool operator==(const SearchOptions&, const SearchOptions&) = default;
};

struct SearchCriteria {
    QList<PathRow> rows;
    // "Zero Size", "Duplicates", "Same File Name" checked, "Portions" not, as a new search has
    // them.
    SearchTypes types{true, true, true, false, false};
    SearchOptions options;
    // Names ("node_modules", "*.tmp") or, with a "/", whole paths ("*/build/*") that the walk
    // leaves out: an excluded folder is not entered.
    QList<QByteArray> exclusions;
    friend bool operator==(const SearchCriteria&, const SearchCriteria&) = default;
};

} // namespace dedupix
