// SPDX-License-Identifier: MIT
#include "file_io.h"

#include "streamed_save.h"

#include <cerrno>

#include <unistd.h>

namespace dedupix {

ssize_t ReadFully(int fd, void* buffer, std::size_t size, off_t offset)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // pread leaves the descriptor's own position alone, so `done` has to move the offset as
        // well as the buffer.
        const ssize_t n = ::pread(fd, bytes + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // The file ended: 100 bytes asked for at offset 950 of a 1000-byte file return 50.
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

// Writes from the descriptor's current position; on false errno tells why, and part of the bytes
// may already be written.
bool WriteFully(int fd, const char* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // nothing taken and no reason given: would loop for ever
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

std::optional<SaveFailure> SaveWhole(const QString& fileName, const QByteArray& bytes)
{
    StreamedSave file(fileName);
    file.write(bytes);
    return file.commit();
}

} // namespace dedupix
