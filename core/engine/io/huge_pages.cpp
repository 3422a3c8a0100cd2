// SPDX-License-Identifier: MIT
#include "huge_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace dedupix {

void AdviseHugePages(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Below two pages' worth, at most one would be whole, for an advice's system call.
    if (!data || bytes < 2 * kHugePage)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (first < last)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace dedupix
