// SPDX-License-Identifier: MIT
#pragma once
// The lists a search fills.
#include "enum_array.h"
#include "path_row.h"

#include <array>
#include <cstddef>

namespace dedupix {

// In the order of the window's tabs and of the result-list file. The similar pictures stand behind
// the read-error report so that every other list keeps the number that settings, result-list
// files and scripts know it by.
enum class ListKind { ZeroSize, Duplicates, SameName, Portions, ReadErrors, SimilarPictures };
constexpr std::size_t kResultListCount = 6;
constexpr std::array<ListKind, kResultListCount> kAllLists{
    ListKind::ZeroSize, ListKind::Duplicates, ListKind::SameName,
    ListKind::Portions, ListKind::ReadErrors, ListKind::SimilarPictures};

// One thing for each list.
template <class T> using PerList = EnumArray<ListKind, T, kResultListCount>;

// A list's place among the lists: its tab, its number in the result-list file and the settings.
constexpr int ListNumber(ListKind list)
{
    return int(list);
}
// The list at a place that ListNumber gives (0 to 5).
constexpr ListKind ListAt(int number)
{
    return ListKind(number);
}

// Each search type fills a list of its own; the read errors come with any search, so
// SearchTypeOf takes any list but ListKind::ReadErrors.
constexpr ListKind ListOf(SearchType type)
{
    return type == SearchType::SimilarPictures ? ListKind::SimilarPictures : ListKind(type);
}
constexpr SearchType SearchTypeOf(ListKind list)
{
    return list == ListKind::SimilarPictures ? SearchType::SimilarPictures : SearchType(list);
}

} // namespace dedupix
