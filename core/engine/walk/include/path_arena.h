// SPDX-License-Identifier: MIT
#pragma once
// Storage for many paths: bytes in large blocks that never move, so that a path can be held as
// a pointer and a length (16 bytes a file instead of a heap object per path).
#include <QByteArray>
#include <QByteArrayView>

#include <utility>
#include <vector>

namespace dedupix {

class PathArena {
public:
    static constexpr qsizetype kBlockSize = 1 << 20;
    // The blocks after the first of a large arena: on huge pages.
    static constexpr qsizetype kLargeBlockSize = 8 << 20;
    // The bytes of the first block and of each after it (more for a longer path).
    explicit PathArena(qsizetype firstBlock = kBlockSize, qsizetype laterBlocks = kLargeBlockSize)
        : m_firstBlock(firstBlock), m_laterBlocks(laterBlocks)
    {
    }
    // Copies `folder` followed by `name` and a terminating zero, so that the path can be handed
    // to the system as it is; the view (without the zero) stays valid as long as the arena
    // lives.
    QByteArrayView add(QByteArrayView folder, QByteArrayView name);
    // A byte array of a path this arena returned from add(), sharing its block instead of
    // copying it: a result list of every file costs no second copy of the paths. The block is
    // counted like any implicitly shared data, so the array stays valid after the arena is gone,
    // and changing it copies it first while anything else still holds the block. A view from
    // elsewhere is copied.
    QByteArray shared(QByteArrayView path) const;
    void clear();
    std::size_t bytesUsed() const { return m_used; }

private:
    qsizetype m_firstBlock;
    qsizetype m_laterBlocks;
    std::vector<QByteArray> m_blocks;
    // The blocks' first bytes, ascending, with their places in m_blocks: shared() finds the
    // block of a path by its address.
    std::vector<std::pair<const char*, std::size_t>> m_starts;
    qsizetype m_blockFree = 0;
    char* m_cursor = nullptr;
    std::size_t m_used = 0;
};

} // namespace dedupix
