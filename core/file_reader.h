#pragma once
// Reading files for comparison: one open handle per file, blocks at any offset.
#include <QByteArrayView>

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace dedupix {

class FileReader {
public:
    FileReader() = default;
    ~FileReader() { close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    FileReader(FileReader&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
    {
        other.m_fd = -1;
    }
    FileReader& operator=(FileReader&& other) noexcept;

    // Opens a regular file for reading without following a link; false on failure (errno set).
    bool open(QByteArrayView path);
    bool isOpen() const { return m_fd >= 0; }
    void close();
    // Reads `length` bytes at `offset`; bytes past the end of the file are zero. False on a read
    // error (errno set).
    bool readBlock(std::int64_t offset, unsigned char* buffer, std::size_t length);

    // Tests make reads fail on purpose: the function gets the path and the offset (-1 for the
    // open) and returns true to fail that call with EIO.
    using FaultFn = std::function<bool(const QByteArray& path, std::int64_t offset)>;
    static void setFaultForTests(FaultFn fault);

private:
    int m_fd = -1;
    QByteArray m_path;
};

} // namespace dedupix
