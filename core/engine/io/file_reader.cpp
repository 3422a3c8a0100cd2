// SPDX-License-Identifier: MIT
#include "file_reader.h"

#include "folder_descriptors.h"
#include "long_path.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace dedupix {

namespace {

std::atomic<int> g_openReaders{0};
// Above this size a file is read in several chunks, one after the other.
constexpr std::int64_t kSequentialFrom = 1 << 20;
std::atomic<int> g_budget{0};
std::atomic<std::uint64_t> g_bytesRead{0};

int budgetFromLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    // A quarter of the limit leaves room for the walk, the window and the libraries.
    return int(std::clamp<rlim_t>(limit.rlim_cur / 4, 4, 1024));
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

void FileReader::refreshOpenFileBudget()
{
    g_budget = budgetFromLimit();
}

std::uint64_t FileReader::bytesReadSoFar()
{
    return g_bytesRead.load(std::memory_order_relaxed);
}

int FileReader::openFileBudget()
{
    int budget = g_budget.load(std::memory_order_relaxed);
    if (budget == 0) {
        budget = budgetFromLimit();
        g_budget = budget;
    }
    return budget;
}

FileReader& FileReader::operator=(FileReader&& other) noexcept
{
    if (this != &other) {
        close();
        m_path = other.m_path;
        m_expected = other.m_expected;
        m_expectedModified = other.m_expectedModified;
        m_fault = other.m_fault;
        m_folders = other.m_folders;
        m_fd = other.m_fd;
        m_error = other.m_error;
        m_identified = other.m_identified;
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_modified = other.m_modified;
        other.m_fd = -1;
    }
    return *this;
}

bool FileReader::faultAt(std::int64_t offset) const
{
    // Tests script their faults in order; comparisons on several threads take turns at them.
    static std::mutex turns;
    const std::lock_guard lock(turns);
    return (*m_fault)(m_path.toByteArray(), offset);
}

FileReader::Result FileReader::fail(Result result, int error)
{
    close();
    m_error = error;
    return result;
}

FileReader::Result FileReader::open()
{
    return isOpen() ? Result::Ok : openDescriptor(m_identified);
}

FileReader::Result FileReader::openDescriptor(bool reopening)
{
    if (m_fault && faultAt(-1))
        return fail(Result::Failed, EIO);
    // O_NONBLOCK: a file replaced by a pipe since the walk must not hang the search. The path
    // ends in a zero and goes to the system as it is, unless it is too long for one call.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd = m_path.size() >= PATH_MAX ? OpenAnyLength(m_path, flags)
                   : m_folders               ? m_folders->open(m_path, flags)
                                             : ::open(m_path.data(), flags);
    if (fd < 0) {
        const int error = errno;
        return fail(error == ENOENT ? Result::Missing
                                    : (error == ELOOP ? Result::Changed : Result::Failed),
                    error);
    }
    m_fd = fd;
    g_openReaders.fetch_add(1, std::memory_order_relaxed);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(Result::Failed, errno);
    if (!S_ISREG(st.st_mode) || st.st_size != m_expected ||
        (m_expectedModified != kUnknownModified && NanosecondsOf(st.st_mtim) != m_expectedModified))
        return fail(Result::Changed, EINVAL);
    if (reopening) {
        if (st.st_dev != m_device || st.st_ino != m_inode || !sameTime(st.st_mtim, m_modified))
            return fail(Result::Changed, EINVAL);
    } else {
        // Large files are read from start to end: a longer read-ahead serves that best.
        if (m_expected > kSequentialFrom)
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        m_identified = true;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        m_modified = st.st_mtim;
    }
    return Result::Ok;
}

void FileReader::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        g_openReaders.fetch_sub(1, std::memory_order_relaxed);
    }
    m_fd = -1;
}

void FileReader::releaseIfShort()
{
    if (g_openReaders.load(std::memory_order_relaxed) > openFileBudget())
        close();
}

FileReader::Result FileReader::read(std::int64_t offset, unsigned char* buffer, std::size_t length)
{
    if (const Result opened = open(); opened != Result::Ok)
        return opened;
    if (m_fault && faultAt(offset))
        return fail(Result::Failed, EIO);
    const std::int64_t inFile =
        std::clamp<std::int64_t>(m_expected - offset, 0, std::int64_t(length));
    const std::size_t want = std::size_t(inFile);
    const Result result = readExactly(offset, buffer, want, offset + inFile == m_expected);
    if (result != Result::Ok)
        return result;
    std::memset(buffer + want, 0, length - want);
    releaseIfShort();
    return Result::Ok;
}

FileReader::Result FileReader::readExactly(std::int64_t offset, unsigned char* buffer,
                                           std::size_t want, bool atEnd)
{
    // A read that reaches the expected end asks for one byte more: getting it means the file
    // has grown.
    unsigned char beyond = 0;
    const std::size_t total = want + (atEnd ? 1 : 0);
    std::size_t done = 0;
    while (done < total) {
        ssize_t n;
        std::size_t asked;
        if (done < want) {
            iovec parts[2] = {{buffer + done, want - done}, {&beyond, 1}};
            asked = total - done;
            n = ::preadv(m_fd, parts, atEnd ? 2 : 1, off_t(offset + std::int64_t(done)));
        } else {
            asked = 1;
            n = ::pread(m_fd, &beyond, 1, off_t(offset + std::int64_t(done)));
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(Result::Failed, errno);
        }
        if (n == 0)
            break;
        done += std::size_t(n);
        g_bytesRead.fetch_add(std::uint64_t(n), std::memory_order_relaxed);
        // A short read that delivered every wanted byte stopped at the end of the file; one that
        // did not is asked again, and only a read of nothing means the end came early.
        if (std::size_t(n) < asked && done >= want)
            break;
    }
    if (done != want)
        return fail(Result::Changed, EINVAL); // ended early, or went on past the expected end
    return Result::Ok;
}

FileReader::Result FileReader::checkUnchanged()
{
    struct stat st {};
    int status;
    if (isOpen()) {
        status = ::fstat(m_fd, &st);
    } else {
        status = StatAnyLength(m_path, &st, AT_SYMLINK_NOFOLLOW);
    }
    if (status != 0)
        return fail(errno == ENOENT ? Result::Missing : Result::Failed, errno);
    if (!m_identified || !S_ISREG(st.st_mode) || st.st_size != m_expected ||
        st.st_dev != m_device || st.st_ino != m_inode || !sameTime(st.st_mtim, m_modified))
        return fail(Result::Changed, EINVAL);
    return Result::Ok;
}

} // namespace dedupix
