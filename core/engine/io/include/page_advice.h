// SPDX-License-Identifier: MIT
#pragma once
// What the system is told of large arrays' pages.
#include <cstddef>

namespace dedupix {

// Asks the system to back the whole 2 MiB pages inside an array of `bytes` at `data` with huge
// pages, where it keeps them for the programs that ask (transparent huge pages set to
// "madvise"). An array of a million rows then costs some hundreds of page faults instead of tens
// of thousands, each of which costs microseconds in a virtual machine. An array too small to
// hold such a page is left alone; nothing is reported when the system declines.
void AdviseHugePages(const void* data, std::size_t bytes);

// Gives the system back the whole pages inside `bytes` at `data`, an array whose values there
// are not read again before it is freed: the array's memory then shrinks while its end is still
// in use. A page given back reads as zeros if touched.
void ReleasePages(const void* data, std::size_t bytes);

} // namespace dedupix
