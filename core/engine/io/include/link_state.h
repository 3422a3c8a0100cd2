// SPDX-License-Identifier: MIT
#pragma once
// How a file of a group of duplicates already shares its content with another file of the
// group: then removing or replacing it frees nothing more.
#include <cstdint>

namespace dedupix {

enum class LinkState : std::uint8_t {
    None,
    HardLink,     // the same inode as another row of its group (another name of one file)
    SharedData,   // its own inode, but every byte lies in extents another row's data use too
    SymbolicLink, // replaced by a symbolic link to a file of its group
};

} // namespace dedupix
