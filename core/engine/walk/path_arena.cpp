// SPDX-License-Identifier: MIT
#include "path_arena.h"

#include <algorithm>
#include <cstring>

namespace dedupix {

QByteArrayView PathArena::add(QByteArrayView folder, QByteArrayView name)
{
    const std::size_t length = std::size_t(folder.size() + name.size());
    if (length + 1 > m_blockFree) {
        const std::size_t size = std::max(kBlockSize, length + 1);
        m_blocks.push_back(std::make_unique<char[]>(size));
        m_cursor = m_blocks.back().get();
        m_blockFree = size;
    }
    char* start = m_cursor;
    if (!folder.isEmpty())
        std::memcpy(start, folder.data(), std::size_t(folder.size()));
    if (!name.isEmpty())
        std::memcpy(start + folder.size(), name.data(), std::size_t(name.size()));
    start[length] = '\0';
    m_cursor += length + 1;
    m_blockFree -= length + 1;
    m_used += length + 1;
    return QByteArrayView(start, qsizetype(length));
}

void PathArena::clear()
{
    m_blocks.clear();
    m_blockFree = 0;
    m_cursor = nullptr;
    m_used = 0;
}

} // namespace dedupix
