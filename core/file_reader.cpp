/*
 * Reads blocks of a regular file through one descriptor that the reader owns and closes. A
 * successful open() has to come before readBlock(), which otherwise fails with EBADF. Both ask a
 * fault function shared by all readers before they touch the file. It is held without a lock, so
 * it must be set while no other thread is reading.
 */
#include "file_reader.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix {

namespace {
FileReader::FaultFn& fault()
{
    static FileReader::FaultFn instance;
    return instance;
}
} // namespace

void FileReader::setFaultForTests(FaultFn f)
{
    fault() = std::move(f);
}

FileReader& FileReader::operator=(FileReader&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        // The source gives up the descriptor, or its destructor would close the one now held here.
        other.m_fd = -1;
    }
    return *this;
}

bool FileReader::open(QByteArrayView path)
{
    // The earlier file is closed first, so a failed open leaves the reader closed.
    close();
    QByteArray terminated = path.toByteArray();
    if (fault() && fault()(terminated, -1)) {
        errno = EIO;
        return false;
    }
    // O_NONBLOCK: a file replaced by a pipe since the walk must not hang the search.
    const int fd = ::open(terminated.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // The check is made on the open descriptor, not the path, so it holds for the very file that
    // will be read. errno is set after closing, which could change it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    m_fd = fd;
    m_path = std::move(terminated);
    return true;
}

void FileReader::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool FileReader::readBlock(std::int64_t offset, unsigned char* buffer, std::size_t length)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    if (fault() && fault()(m_path, offset)) {
        errno = EIO;
        return false;
    }
    std::size_t done = 0;
    // pread may return fewer bytes than asked for, so the loop goes on from `done` until the block
    // is full or the file ends.
    while (done < length) {
        const ssize_t n =
            ::pread(m_fd, buffer + done, length - done, off_t(offset + std::int64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    // With a file of 100 bytes and a block of 4096 at offset 0, the last 3996 bytes are zeroed, so
    // no old buffer contents reach a comparison.
    if (done < length)
        std::memset(buffer + done, 0, length - done);
    return true;
}

} // namespace dedupix
