// SPDX-License-Identifier: MIT
#include "page_advice.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace dedupix {

namespace {

// Calls madvise with `advice` on the whole pages of `page` bytes inside `bytes` at `data`, if
// any: the allocator keeps its own words just before and after an array.
void adviseWithin(const void* data, std::size_t bytes, std::uintptr_t page, int advice)
{
    if (!data)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

} // namespace

void AdviseHugePages(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Below two pages' worth, at most one would be whole, for an advice's system call.
    if (bytes >= 2 * kHugePage)
        adviseWithin(data, bytes, kHugePage, MADV_HUGEPAGE);
}

void ReleasePages(const void* data, std::size_t bytes)
{
    static const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    adviseWithin(data, bytes, page, MADV_DONTNEED);
}

} // namespace dedupix
