// SPDX-License-Identifier: MIT
#pragma once
// Storage for many paths: bytes in large blocks that never move, so that a path can be held as
// a pointer and a length (16 bytes a file instead of a heap object per path).
#include <QByteArrayView>

#include <memory>
#include <vector>

namespace dedupix {

class PathArena {
public:
    // Copies `folder` followed by `name` and a terminating zero, so that the path can be handed
    // to the system as it is; the view (without the zero) stays valid as long as the arena
    // lives.
    QByteArrayView add(QByteArrayView folder, QByteArrayView name);
    void clear();
    std::size_t bytesUsed() const { return m_used; }

private:
    static constexpr std::size_t kBlockSize = 1 << 20;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockFree = 0;
    char* m_cursor = nullptr;
    std::size_t m_used = 0;
};

} // namespace dedupix
