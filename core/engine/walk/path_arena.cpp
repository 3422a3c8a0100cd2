// SPDX-License-Identifier: MIT
#include "path_arena.h"

#include "page_advice.h"

#include <algorithm>
#include <cstring>

namespace dedupix {

QByteArrayView PathArena::add(QByteArrayView folder, QByteArrayView name)
{
    const qsizetype length = folder.size() + name.size();
    if (length + 1 > m_blockFree) {
        // A walk of many files takes larger blocks after its first, backed by huge pages (where
        // they hold two or more); a small one stays small.
        const qsizetype size = m_blocks.empty() ? m_firstBlock : m_laterBlocks;
        // Not zeroed: every byte handed out is written first.
        QByteArray& block = m_blocks.emplace_back(std::max(size, length + 1), Qt::Uninitialized);
        if (m_blocks.size() > 1)
            AdviseHugePages(block.constData(), std::size_t(block.size()));
        m_cursor = block.data();
        m_blockFree = block.size();
        const std::pair<const char*, std::size_t> start(m_cursor, m_blocks.size() - 1);
        m_starts.insert(std::upper_bound(m_starts.begin(), m_starts.end(), start), start);
    }
    char* start = m_cursor;
    if (!folder.isEmpty())
        std::memcpy(start, folder.data(), std::size_t(folder.size()));
    if (!name.isEmpty())
        std::memcpy(start + folder.size(), name.data(), std::size_t(name.size()));
    start[length] = '\0';
    m_cursor += length + 1;
    m_blockFree -= length + 1;
    m_used += std::size_t(length) + 1;
    return QByteArrayView(start, length);
}

QByteArray PathArena::shared(QByteArrayView path) const
{
    const char* at = path.data();
    auto next = std::upper_bound(
        m_starts.begin(), m_starts.end(), at,
        [](const char* p, const std::pair<const char*, std::size_t>& s) { return p < s.first; });
    if (next == m_starts.begin() || path.isEmpty())
        return path.toByteArray();
    // The block is only read through the copy: its data pointer is not changed.
    QByteArray& block = const_cast<QByteArray&>(m_blocks[std::prev(next)->second]);
    const char* begin = block.constData();
    // Its terminating zero lies inside the block too.
    if (at < begin || at + path.size() >= begin + block.size())
        return path.toByteArray();
    QByteArray::DataPointer& whole = block.data_ptr();
    whole.d_ptr()->ref(); // the new array's own hold on the block
    return QByteArray(QByteArray::DataPointer(whole.d_ptr(), const_cast<char*>(at), path.size()));
}

void PathArena::clear()
{
    m_blocks.clear();
    m_starts.clear();
    m_blockFree = 0;
    m_cursor = nullptr;
    m_used = 0;
}

} // namespace dedupix
