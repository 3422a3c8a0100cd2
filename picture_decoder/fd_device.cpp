// SPDX-License-Identifier: MIT
#include "fd_device.h"

namespace dedupix::pictures {

FdDevice::FdDevice(int fd, qint64 size) : m_fd(fd), m_size(size)
{
    open(QIODevice::ReadOnly);
}

bool FdDevice::seek(qint64 pos)
{
    // As QFile does: QIODevice keeps its buffer right, this class the position of the next read.
    if (!QIODevice::seek(pos))
        return false;
    m_offset = pos;
    return true;
}

qint64 FdDevice::readData(char* data, qint64 maxSize)
{
    const qint64 n = readAt(m_fd, data, maxSize, m_offset);
    if (n < 0) {
        if (m_readError == 0)
            m_readError = errno;
        return -1;
    }
    m_offset += n;
    return n;
}

} // namespace dedupix::pictures
