// SPDX-License-Identifier: MIT
#pragma once
// Reading a file for comparison. The reader knows the size and modification time the walk found
// and insists on them: a file that is shorter, longer, replaced or rewritten since then has
// changed, and a changed file must never be taken for a copy of another. Readers hold their
// descriptor only while the process has descriptors to spare; a reader that had to let it go
// reopens the very same file.
#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>

#include <sys/types.h>

namespace dedupix {

// A modification time nobody saw: the reader then holds the file only to its size.
constexpr std::int64_t kUnknownModified = std::numeric_limits<std::int64_t>::min();

// Nanoseconds since the epoch, as the walk and the reader compare modification times.
inline std::int64_t NanosecondsOf(const timespec& t)
{
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class FolderDescriptors;

class FileReader {
public:
    enum class Result {
        Ok,
        Failed,  // could not be opened or read (errno kept in error())
        Changed, // not the file the walk saw: other size, other file, rewritten, not regular
        Missing, // gone since the walk
    };

    // Tests make opens and reads fail on purpose: the function gets the path and the offset (-1
    // for the open) and returns true to fail that call with EIO.
    using FaultFn = std::function<bool(const QByteArray& path, std::int64_t offset)>;

    FileReader() = default;
    // `path` must be followed by a terminating zero; it (and `fault`, when given) must outlive
    // the reader. Nothing is opened yet.
    FileReader(QByteArrayView path, std::int64_t expectedSize,
               std::int64_t expectedModifiedNs = kUnknownModified, const FaultFn* fault = nullptr)
        : m_path(path), m_expected(expectedSize), m_expectedModified(expectedModifiedNs),
          m_fault(fault && *fault ? fault : nullptr)
    {
    }
    ~FileReader() { close(); }
    // Opens the file below its folder's descriptor kept there; `folders` must outlive the
    // reader.
    void openBelow(FolderDescriptors* folders) { m_folders = folders; }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    FileReader(FileReader&& other) noexcept { *this = std::move(other); }
    FileReader& operator=(FileReader&& other) noexcept;

    // Opens the file, or reopens it after a release: it must be a regular file of the expected
    // size and, on a reopen, the same file unchanged.
    Result open();
    bool isOpen() const { return m_fd >= 0; }
    bool identified() const { return m_identified; } // opened once, its identity recorded
    void close();

    // Reads the bytes [offset, offset + length) that lie within the expected size, exactly, and
    // fills the rest of `length` with zeros. A read that reaches the expected end also checks
    // that the file ends there. Opens the file when needed and lets the descriptor go again
    // when the process is short of descriptors.
    Result read(std::int64_t offset, unsigned char* buffer, std::size_t length);

    // Whether the file is still the one first opened, with the same size and modification time.
    Result checkUnchanged();

    int error() const { return m_error; }
    // The open file, for a reader of its own (a decoder); -1 when closed.
    int descriptor() const { return m_fd; }
    QByteArrayView path() const { return m_path; }
    std::int64_t expectedSize() const { return m_expected; }

    // How many descriptors the readers of a search may keep at once: a share of the process's
    // limit, read again at the start of every search (the walk may have raised it).
    static void refreshOpenFileBudget();
    static int openFileBudget();

    // Bytes read by every reader of the process so far, for progress displays (which show the
    // difference since they began).
    static std::uint64_t bytesReadSoFar();

private:
    Result fail(Result result, int error);
    bool faultAt(std::int64_t offset) const;
    Result openDescriptor(bool reopening);
    Result readExactly(std::int64_t offset, unsigned char* buffer, std::size_t want, bool atEnd);
    void releaseIfShort();

    QByteArrayView m_path;
    std::int64_t m_expected = 0;
    std::int64_t m_expectedModified = kUnknownModified;
    const FaultFn* m_fault = nullptr;
    FolderDescriptors* m_folders = nullptr;
    int m_fd = -1;
    int m_error = 0;
    bool m_identified = false; // identity below recorded by the first open
    dev_t m_device = 0;
    ino_t m_inode = 0;
    timespec m_modified{};
};

} // namespace dedupix
