// SPDX-License-Identifier: MIT
#include "fd_device.h"

#include <cerrno>
#include <unistd.h>

namespace dedupix::pictures {

qint64 readAt(int fd, void* data, qint64 size, qint64 offset)
{
    auto* bytes = static_cast<char*>(data);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, bytes + done, size_t(size - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? done : -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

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
