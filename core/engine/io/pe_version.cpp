// SPDX-License-Identifier: MIT
#include "pe_version.h"

#include "file_io.h"
#include "long_path.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix {

namespace {

// Where the parser reads from: an image in memory or an open file. Both answer the same
// questions, so the fuzzer that feeds memory exercises exactly the code that reads files.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies exactly `length` bytes at `offset`; false when any of them is missing.
    virtual bool read(std::uint64_t offset, void* out, std::size_t length) const = 0;

    bool contains(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= size() && length <= size() - offset;
    }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArrayView image) : m_image(image) {}
    std::uint64_t size() const override { return std::uint64_t(m_image.size()); }
    bool read(std::uint64_t offset, void* out, std::size_t length) const override
    {
        if (!contains(offset, length))
            return false;
        if (length > 0)
            std::memcpy(out, m_image.data() + offset, length);
        return true;
    }

private:
    QByteArrayView m_image;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(const QByteArray& path)
    {
        // O_NONBLOCK: opening a FIFO or a device must not hang; such files are refused below.
        m_fd = OpenAnyLength(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            return;
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_size = std::uint64_t(st.st_size);
    }
    ~FileSource() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void* out, std::size_t length) const override
    {
        if (m_fd < 0 || !contains(offset, length))
            return false;
        // Fewer bytes: the file shrank since fstat.
        return ReadFully(m_fd, out, length, off_t(offset)) == ssize_t(length);
    }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

std::uint16_t u16At(const unsigned char* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t u32At(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Layout constants of the PE/COFF format.
constexpr std::uint64_t kDosHeaderSize = 64;
constexpr std::uint64_t kLfanewOffset = 0x3C;
constexpr std::uint64_t kCoffHeaderSize = 20;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint64_t kResourceDirectorySize = 16;
constexpr std::uint64_t kResourceEntrySize = 8;
constexpr std::uint64_t kResourceDataEntrySize = 16;

// VS_VERSIONINFO: three words, the key "VS_VERSION_INFO" in UTF-16 with its terminator, padding
// to a 32-bit boundary (6 + 32 -> 40), then the 52-byte VS_FIXEDFILEINFO.
constexpr std::uint64_t kVersionKeyOffset = 6;
constexpr char16_t kVersionKey[] = u"VS_VERSION_INFO";
constexpr std::uint64_t kVersionKeyBytes = sizeof(kVersionKey); // includes the terminator
constexpr std::uint64_t kFixedInfoOffset = (kVersionKeyOffset + kVersionKeyBytes + 3) & ~3ull;
constexpr std::uint64_t kFixedInfoSize = 52;
constexpr std::uint64_t kVersionBlockMin = kFixedInfoOffset + kFixedInfoSize;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;

struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// A run of bytes in the file: where it starts and how many of them are available.
struct FileRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct PeHeaders {
    std::uint32_t resourceRva = 0;
    std::vector<Section> sections;
};

std::optional<PeHeaders> readHeaders(const ByteSource& src)
{
    std::array<unsigned char, kDosHeaderSize> dos{};
    if (!src.read(0, dos.data(), dos.size()) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    const std::uint64_t peOffset = u32At(dos.data() + kLfanewOffset);

    std::array<unsigned char, 4 + kCoffHeaderSize> pe{};
    if (!src.read(peOffset, pe.data(), pe.size()) || std::memcmp(pe.data(), "PE\0\0", 4) != 0)
        return std::nullopt;
    const unsigned char* coff = pe.data() + 4;
    const std::uint16_t sectionCount = u16At(coff + 2);
    const std::uint16_t optionalSize = u16At(coff + 16);

    // The optional header is at most 65535 bytes (its size is a 16-bit field).
    const std::uint64_t optionalOffset = peOffset + pe.size();
    std::vector<unsigned char> optional(optionalSize);
    if (optionalSize < 2 || !src.read(optionalOffset, optional.data(), optional.size()))
        return std::nullopt;
    std::uint64_t countOffset = 0;
    const std::uint16_t magic = u16At(optional.data());
    if (magic == kMagicPe32)
        countOffset = 92;
    else if (magic == kMagicPe32Plus)
        countOffset = 108;
    else
        return std::nullopt;
    // The directory entry must lie inside the optional header and be counted by it.
    const std::uint64_t entryOffset = countOffset + 4 + kResourceDirectoryIndex * 8;
    if (entryOffset + 8 > optionalSize || u32At(&optional[countOffset]) <= kResourceDirectoryIndex)
        return std::nullopt;

    PeHeaders headers;
    headers.resourceRva = u32At(&optional[entryOffset]);
    if (headers.resourceRva == 0)
        return std::nullopt;

    // At most 65535 sections of 40 bytes; a table that claims more than the file holds fails here.
    std::vector<unsigned char> table(std::size_t(sectionCount) * kSectionHeaderSize);
    if (!src.read(optionalOffset + optionalSize, table.data(), table.size()))
        return std::nullopt;
    headers.sections.reserve(sectionCount);
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const unsigned char* s = table.data() + i * kSectionHeaderSize;
        headers.sections.push_back({u32At(s + 12), u32At(s + 8), u32At(s + 16), u32At(s + 20)});
    }
    return headers;
}

// The file bytes behind `rva` up to the end of the raw data of the section holding it. Bytes a
// section has only in memory (past its raw size) are not in the file, so they are not offered.
std::optional<FileRange> mapRva(const PeHeaders& headers, const ByteSource& src, std::uint32_t rva)
{
    for (const Section& s : headers.sections) {
        if (rva < s.virtualAddress)
            continue;
        const std::uint64_t into = std::uint64_t(rva) - s.virtualAddress;
        const std::uint64_t extent = std::max(s.virtualSize, s.rawSize);
        if (into >= extent)
            continue;
        if (into >= s.rawSize)
            return std::nullopt;
        const std::uint64_t offset = std::uint64_t(s.rawOffset) + into;
        if (offset >= src.size())
            return std::nullopt;
        const std::uint64_t length = std::min<std::uint64_t>(s.rawSize - into, src.size() - offset);
        return FileRange{offset, length};
    }
    return std::nullopt;
}

// Reads `length` bytes at `offset` inside `range`, checking the bounds of the range first.
bool readIn(const ByteSource& src, const FileRange& range, std::uint64_t offset, void* out,
            std::size_t length)
{
    if (offset > range.length || length > range.length - offset)
        return false;
    return src.read(range.offset + offset, out, length);
}

struct DirectoryEntry {
    std::uint32_t name = 0;
    std::uint32_t target = 0;
    bool isNamed() const { return (name & kHighBit) != 0; }
    bool isDirectory() const { return (target & kHighBit) != 0; }
    std::uint32_t targetOffset() const { return target & ~kHighBit; }
};

struct Directory {
    std::vector<DirectoryEntry> entries;
    std::size_t namedCount = 0; // named entries come first, then those with a numeric id
};

// The resource directory at `offset` within the resource section. The counts in its header are
// not trusted: only the entries that lie inside the section are returned.
Directory readDirectory(const ByteSource& src, const FileRange& resources, std::uint64_t offset)
{
    std::array<unsigned char, kResourceDirectorySize> header{};
    if (!readIn(src, resources, offset, header.data(), header.size()))
        return {};
    const std::uint64_t named = u16At(&header[12]);
    const std::uint64_t claimed = named + u16At(&header[14]);
    const std::uint64_t first = offset + kResourceDirectorySize;
    const std::uint64_t fits = (resources.length - first) / kResourceEntrySize;
    const std::size_t count = std::size_t(std::min(claimed, fits));

    std::vector<unsigned char> raw(count * kResourceEntrySize);
    if (!readIn(src, resources, first, raw.data(), raw.size()))
        return {};
    Directory dir;
    dir.namedCount = std::size_t(named);
    dir.entries.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* e = &raw[i * kResourceEntrySize];
        dir.entries[i] = {u32At(e), u32At(e + 4)};
    }
    return dir;
}

// The version resource is found at a fixed depth: type RT_VERSION, then its first name, then the
// first language. Following a fixed path of three steps cannot loop, whatever the offsets say.
std::optional<std::uint64_t> findVersionDataEntry(const ByteSource& src, const FileRange& resources)
{
    const Directory types = readDirectory(src, resources, 0);
    std::optional<std::uint32_t> nameDirectory;
    for (std::size_t i = types.namedCount; i < types.entries.size(); ++i) {
        const DirectoryEntry& e = types.entries[i];
        if (!e.isNamed() && e.name == kRtVersion) {
            if (!e.isDirectory())
                return std::nullopt;
            nameDirectory = e.targetOffset();
            break;
        }
    }
    if (!nameDirectory)
        return std::nullopt;

    const Directory names = readDirectory(src, resources, *nameDirectory);
    if (names.entries.empty() || !names.entries.front().isDirectory())
        return std::nullopt;
    const Directory languages = readDirectory(src, resources, names.entries.front().targetOffset());
    if (languages.entries.empty() || languages.entries.front().isDirectory())
        return std::nullopt;
    return languages.entries.front().targetOffset();
}

std::optional<FileVersionWords> readVersionBlock(const ByteSource& src, const FileRange& block)
{
    std::array<unsigned char, kVersionBlockMin> raw{};
    if (!readIn(src, block, 0, raw.data(), raw.size()))
        return std::nullopt;
    const std::uint16_t totalLength = u16At(&raw[0]);
    const std::uint16_t valueLength = u16At(&raw[2]);
    if (totalLength < kVersionBlockMin || valueLength < kFixedInfoSize)
        return std::nullopt;
    for (std::size_t i = 0; i < std::size(kVersionKey); ++i) {
        if (u16At(&raw[kVersionKeyOffset + 2 * i]) != kVersionKey[i])
            return std::nullopt;
    }
    const unsigned char* fixed = &raw[kFixedInfoOffset];
    if (u32At(fixed) != kFixedInfoSignature)
        return std::nullopt;
    return FileVersionWords{u32At(fixed + 8), u32At(fixed + 12)};
}

std::optional<FileVersionWords> parse(const ByteSource& src)
{
    const std::optional<PeHeaders> headers = readHeaders(src);
    if (!headers)
        return std::nullopt;
    const std::optional<FileRange> resources = mapRva(*headers, src, headers->resourceRva);
    if (!resources)
        return std::nullopt;
    const std::optional<std::uint64_t> dataEntryOffset = findVersionDataEntry(src, *resources);
    if (!dataEntryOffset)
        return std::nullopt;

    std::array<unsigned char, kResourceDataEntrySize> dataEntry{};
    if (!readIn(src, *resources, *dataEntryOffset, dataEntry.data(), dataEntry.size()))
        return std::nullopt;
    const std::uint32_t dataRva = u32At(&dataEntry[0]);
    const std::uint32_t dataSize = u32At(&dataEntry[4]);
    std::optional<FileRange> block = mapRva(*headers, src, dataRva);
    if (!block)
        return std::nullopt;
    // The resource's own size bounds the block too, not only the section.
    block->length = std::min<std::uint64_t>(block->length, dataSize);
    return readVersionBlock(src, *block);
}

} // namespace

std::optional<FileVersionWords> PeFileVersionFromBytes(QByteArrayView image)
{
    return parse(MemorySource(image));
}

std::optional<FileVersionWords> PeFileVersionFromFile(const QByteArray& path)
{
    const FileSource src(path);
    if (!src.isOpen())
        return std::nullopt;
    return parse(src);
}

} // namespace dedupix
