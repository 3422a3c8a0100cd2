// SPDX-License-Identifier: MIT
#include "content_verify.h"

#include "file_io.h"
#include "long_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace dedupix {

namespace {

constexpr std::size_t kChunk = std::size_t(1) << 20;

class OpenFile {
public:
    explicit OpenFile(QByteArrayView path)
        // O_NONBLOCK: a file replaced by a pipe must not hang the check.
        : m_fd(OpenAnyLength(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)),
          m_error(m_fd < 0 ? errno : 0)
    {
    }
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return m_fd; }
    int error() const { return m_error; }
    // The stamp of the open file, or false (with error()) when it is not a regular file.
    bool stamp(FileStamp& out)
    {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            m_error = errno;
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            m_error = EINVAL;
            return false;
        }
        out = StampOf(st);
        return true;
    }

private:
    int m_fd;
    int m_error;
};

// Reads exactly `want` bytes at `offset`; false with errno on failure or an early end.
bool readAt(int fd, unsigned char* buffer, std::size_t want, std::int64_t offset)
{
    const ssize_t n = ReadFully(fd, buffer, want, off_t(offset));
    if (n >= 0 && std::size_t(n) != want)
        errno = EIO; // the file ended early: it changed while it was read
    return n >= 0 && std::size_t(n) == want;
}

} // namespace

ContentCheck CompareLeadingBytes(QByteArrayView first, QByteArrayView second, std::int64_t length)
{
    using Outcome = ContentCheck::Outcome;
    ContentCheck check;
    OpenFile a(first), b(second);
    for (OpenFile* f : {&a, &b}) {
        if (f->fd() < 0) {
            check.error = f->error();
            return check;
        }
    }
    if (!a.stamp(check.first) || !b.stamp(check.second)) {
        check.error = a.error() ? a.error() : b.error();
        return check;
    }
    if (check.first.sameFileAs(check.second)) {
        check.outcome = Outcome::SameFile;
        return check;
    }
    if (check.first.size < length || check.second.size < length) {
        check.outcome = Outcome::Differ;
        return check;
    }
    // Sized to the file and left unfilled: most files are small, and filling a large buffer
    // for each of thousands of files costs more than reading them.
    const std::size_t chunk = std::size_t(std::min<std::int64_t>(length, kChunk));
    const auto bufferA = std::make_unique_for_overwrite<unsigned char[]>(chunk);
    const auto bufferB = std::make_unique_for_overwrite<unsigned char[]>(chunk);
    for (std::int64_t offset = 0; offset < length;) {
        const std::size_t want = std::size_t(std::min<std::int64_t>(length - offset, kChunk));
        if (!readAt(a.fd(), bufferA.get(), want, offset) ||
            !readAt(b.fd(), bufferB.get(), want, offset)) {
            check.error = errno;
            return check;
        }
        if (std::memcmp(bufferA.get(), bufferB.get(), want) != 0) {
            check.outcome = Outcome::Differ;
            return check;
        }
        offset += std::int64_t(want);
    }
    FileStamp afterA, afterB;
    if (!a.stamp(afterA) || !b.stamp(afterB)) {
        check.error = a.error() ? a.error() : b.error();
        return check;
    }
    check.outcome =
        afterA == check.first && afterB == check.second ? Outcome::Equal : Outcome::Changed;
    return check;
}

} // namespace dedupix
