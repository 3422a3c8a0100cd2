// SPDX-License-Identifier: MIT
#pragma once
// Comparing the contents of a run of files of one size and writing group numbers: the anchor of
// a group is its member with the lowest index, and every member carries that index in Group.
// A run is compared whole, however long, without keeping every file open at once. A file that
// cannot be read, or that changed since the walk, leaves every group.
#include "file_reader.h"
#include "file_table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace dedupix {

constexpr std::int64_t kFuzzyBlock = 50000;

// Asked between reads; true stops the comparison. An empty function never stops.
using StopFn = std::function<bool()>;

// Block length of the block-by-block comparison: the whole file below 1,000,000 bytes.
std::int64_t GetBufferSz(std::int64_t size);

// Marks a record whose read went wrong: Vanished when the file is gone, else ReadError.
void MarkFailure(FileRecord& record, FileReader::Result result);

// The block-by-block comparison of a run, exact or with the simple fuzzy match. Every file taking
// part holds a block buffer. False when stopped: the run's groups are then left out.
bool CompFileCnt(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd, bool isTolerant,
                 const StopFn& stop = {});

// Exact duplicates of a run: the same groups as CompFileCnt in exact mode, reading only as far as
// it takes to tell the files apart. False when stopped: groups not yet confirmed are left out.
// `heads`, when given, holds HeadHash of every file of the run by table index: a file whose
// head differs from all others' is not read again.
bool CompFileCntExact(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd,
                      const StopFn& stop = {}, const std::uint64_t* heads = nullptr);

// Classes of files (table indexes), one after another in one array: a tree of a million small
// files makes hundreds of thousands of classes of two, which as arrays of their own would cost an
// allocation and some 60 bytes each.
class FileClasses {
public:
    using Class = std::span<const std::uint32_t>;
    void add(Class files)
    {
        m_files.insert(m_files.end(), files.begin(), files.end());
        m_ends.push_back(std::uint32_t(m_files.size()));
    }
    // Keeps the memory, for the next run's classes.
    void clear()
    {
        m_files.clear();
        m_ends.clear();
    }
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    std::size_t fileCount() const { return m_files.size(); }
    Class operator[](std::size_t c) const
    {
        const std::size_t from = c == 0 ? 0 : m_ends[c - 1];
        return Class(m_files.data() + from, m_ends[c] - from);
    }

    class Iterator {
    public:
        Iterator(const FileClasses& classes, std::size_t c) : m_classes(&classes), m_c(c) {}
        Class operator*() const { return (*m_classes)[m_c]; }
        Iterator& operator++()
        {
            ++m_c;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_c == other.m_c; }

    private:
        const FileClasses* m_classes;
        std::size_t m_c;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size()); }

private:
    // 32 bits, as table indexes are: a class holds each file once, so both fit.
    std::vector<std::uint32_t> m_files;
    std::vector<std::uint32_t> m_ends; // of each class, into m_files
};

// The files of a run that are in no group yet, in classes of equal heads (HeadHash by table
// index), each of two or more files in table order, added to `classes`.
void HeadClasses(const FileTable& table, std::int64_t DupStart, std::int64_t DupEnd,
                 const std::uint64_t* heads, FileClasses& classes);
// The same in a list of their own.
FileClasses HeadClasses(const FileTable& table, std::int64_t DupStart, std::int64_t DupEnd,
                        const std::uint64_t* heads);

// The hash of every byte of a file (XXH3-128), for the content cache.
using WholeHash = std::array<std::uint64_t, 2>;
// Told of each file read through to its end, with the hash of all its bytes; on the thread that
// compares.
using WholeHashFn = std::function<void(std::int64_t index, const WholeHash& hash)>;

// Exact duplicates among `files`, table indexes in order, all of one size. The classes of one
// run are independent of one another, so they may be compared on different threads. False when
// stopped: groups not yet confirmed are left out. `learnt`, when given, hears the whole hash of
// each file of a group as the group is confirmed, its anchor first and its Group already set,
// and of a file left alone that was read to its end.
bool CompareClassExact(FileTable& table, std::span<const std::uint32_t> files,
                       const StopFn& stop = {}, const WholeHashFn& learnt = {});

// Whether CompareDuplicatesRun takes heads for the run (it compares exactly).
bool ComparesExactly(const FileTable& table, std::int64_t DupStart, bool isTolerant);

// The comparison the duplicates search uses: the fast path wherever it gives the same groups.
bool CompareDuplicatesRun(FileTable& table, std::int64_t DupStart, std::int64_t DupEnd,
                          bool isTolerant, const StopFn& stop = {},
                          const std::uint64_t* heads = nullptr);

// Reads the first chunk of the record's file and returns its hash in `hash`; marks the record
// as failed when it cannot be read. Files with different heads are never duplicates.
bool HeadHash(FileTable& table, FileRecord& record, std::uint64_t& hash);

// Files of one size above this whose heads are equal have their tails compared next (TailHash):
// copies that differ only near their end are told apart without being read through.
constexpr std::int64_t kTailsAbove = 64 * 1024;
constexpr std::int64_t kTailLength = 4096;

// Reads the last kTailLength bytes of the record's file and returns their hash in `hash`; marks
// the record as failed when they cannot be read.
bool TailHash(FileTable& table, FileRecord& record, std::uint64_t& hash);

// The hash that sorts chunks before they are compared byte for byte: the table's own one where
// a test gave it (to make every chunk collide), else the real one.
std::uint64_t ChunkHash(const FileTable& table, const unsigned char* data, std::size_t length);

} // namespace dedupix
