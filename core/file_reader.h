#pragma once
// Reading files for comparison: one open handle per file, blocks at any offset.
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace dedupix {

class FileReader {
public:
    FileReader() = default;
    ~FileReader() { close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    FileReader(FileReader&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileReader& operator=(FileReader&& other) noexcept;

    // Opens a regular file for reading without following a link; false on failure (errno set).
    bool open(QByteArrayView path);
    bool isOpen() const { return m_fd >= 0; }
    void close();
    // Reads `length` bytes at `offset`; bytes past the end of the file are zero. False on a read
    // error (errno set).
    bool readBlock(std::int64_t offset, unsigned char* buffer, std::size_t length);

private:
    int m_fd = -1;
};

} // namespace dedupix
