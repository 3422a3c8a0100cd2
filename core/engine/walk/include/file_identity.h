// SPDX-License-Identifier: MIT
#pragma once
// A file or folder as the system knows it, whatever path leads to it.
#include <sys/types.h>

#include <cstdint>
#include <functional>

namespace dedupix {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept
    {
        return std::hash<std::uint64_t>()(std::uint64_t(id.inode) * 0x9E3779B97F4A7C15ull ^
                                          std::uint64_t(id.device));
    }
};

} // namespace dedupix
