// SPDX-License-Identifier: MIT
#pragma once
// A read-only QIODevice over an open file descriptor that reads with pread at its own offset, so
// that the caller's descriptor keeps its offset and the same file may be read by several decoders.
#include <QIODevice>

#include <cerrno>
#include <unistd.h>

namespace dedupix::pictures {

class FdDevice : public QIODevice {
public:
    // The file's size comes from the caller's fstat.
    FdDevice(int fd, qint64 size);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    int fd() const { return m_fd; }
    bool seek(qint64 pos) override;
    // The errno of the first read that failed; 0 when none did.
    int readError() const { return m_readError; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int m_fd;
    qint64 m_size;
    qint64 m_offset = 0;
    int m_readError = 0;
};

// Reads up to `size` bytes at `offset`, retrying short reads; the count read, or -1 with errno.
inline qint64 readAt(int fd, void* data, qint64 size, qint64 offset)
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

} // namespace dedupix::pictures
