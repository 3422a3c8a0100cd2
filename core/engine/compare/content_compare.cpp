// SPDX-License-Identifier: MIT
#include "content_compare.h"

#include "fuzzy_match.h"
#include "rounding.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <xxhash.h>

#include <unistd.h>

namespace dedupix {

std::int64_t GetBufferSz(std::int64_t size)
{
    return size < 1000000 ? size : kFuzzyBlock;
}

void MarkFailure(FileRecord& record, FileReader::Result result)
{
    record.Group = result == FileReader::Result::Missing ? Vanished : ReadError;
}

namespace {

bool stopNow(const StopFn& stop)
{
    return stop && stop();
}

// Groups left with one file are no groups; a group whose anchor failed to read goes on under
// its lowest remaining member, so that its files are still compared to the end.
void repairGroups(FileRecords& rec, std::int64_t s, std::int64_t e)
{
    const std::size_t n = std::size_t(e - s + 1);
    std::vector<std::int32_t> newAnchor(n, -1);
    std::vector<std::int32_t> members(n, 0);
    for (std::int64_t k = s; k <= e; ++k) {
        std::int32_t g = rec[k].Group;
        if (g < s || g > e)
            continue;
        if (ReadFailed(rec[g].Group)) {
            std::int32_t& moved = newAnchor[std::size_t(g - s)];
            if (moved < 0)
                moved = std::int32_t(k); // the lowest remaining member
            g = rec[k].Group = moved;
        }
        ++members[std::size_t(g - s)];
    }
    for (std::int64_t a = s; a <= e; ++a)
        if (rec[a].Group == a && members[std::size_t(a - s)] < 2)
            rec[a].Group = NoGroup;
}

// A stopped run lists nothing: its groups were not compared to the end.
void dropGroups(FileRecords& rec, std::int64_t s, std::int64_t e)
{
    for (std::int64_t k = s; k <= e; ++k)
        if (rec[k].Group >= 0 || rec[k].Group == DroppedFromGroup)
            rec[k].Group = NoGroup;
}

bool takesPart(const FileRecord& r, std::int64_t block, std::int64_t s)
{
    // Block 0: every file not yet in a group; later blocks: the files still in a group.
    return block == 0 ? r.Group == NoGroup : r.Group >= s;
}

// A buffer that is allocated once and never zero-filled.
struct Bytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t capacity = 0;
    unsigned char* reserve(std::size_t length)
    {
        if (length > capacity) {
            data.reset(new unsigned char[length]);
            capacity = length;
        }
        return data.get();
    }
};

} // namespace

bool CompFileCnt(FileTable& table, std::int64_t s, std::int64_t e, bool isTolerant,
                 const StopFn& stop)
{
    auto& rec = table.records;
    const std::int64_t S0 = rec[s].Size;
    const std::int64_t L = GetBufferSz(S0);
    if (L <= 0)
        return true;
    std::int64_t T = roundHalfEven(double(S0) / double(L) * 0.1);
    const std::size_t n = std::size_t(e - s + 1);

    std::vector<FileReader> readers;
    readers.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        readers.push_back(table.readerFor(rec[s + std::int64_t(k)]));
    std::vector<Bytes> buffers(n);

    std::vector<std::int32_t> passStart(n);
    for (std::int64_t b = 0; b * L + 1 <= S0; ++b) {
        int reads = 0;
        for (std::size_t k = 0; k < n; ++k) {
            FileRecord& r = rec[s + std::int64_t(k)];
            if (!takesPart(r, b, s))
                continue;
            ++reads;
            unsigned char* block = buffers[k].reserve(std::size_t(L));
            const auto result = readers[k].read(b * L, block, std::size_t(L));
            if (result != FileReader::Result::Ok)
                MarkFailure(r, result);
            if (stopNow(stop)) {
                dropGroups(rec, s, e);
                return false;
            }
        }
        repairGroups(rec, s, e);
        if (reads <= 1)
            break;
        for (std::size_t k = 0; k < n; ++k)
            passStart[k] = rec[s + std::int64_t(k)].Group;

        for (std::int64_t a = s; a < e; ++a) {
            const std::int32_t ga = rec[a].Group;
            if (ReadFailed(ga) || (b == 0 ? ga != NoGroup : ga == NoGroup))
                continue;
            for (std::int64_t c = a + 1; c <= e; ++c) {
                const std::int32_t gc = rec[c].Group;
                if (b == 0) {
                    if (gc != NoGroup)
                        continue;
                } else if (gc != a) {
                    // A file dropped in this pass may join only a file of the group it was
                    // dropped from: files of other groups already differ from it in an earlier
                    // block.
                    if (gc != DroppedFromGroup || passStart[c - s] != passStart[a - s])
                        continue;
                }
                if (rec[a].Size != rec[c].Size)
                    continue;
                const unsigned char* blockA = buffers[a - s].data.get();
                const unsigned char* blockC = buffers[c - s].data.get();
                // Identical blocks always match; the fuzzy match only widens that.
                const bool match =
                    std::memcmp(blockA, blockC, std::size_t(L)) == 0 ||
                    (isTolerant && T > 0 && FuzzyMatch(blockA, blockC, std::size_t(L)) > 0.9f);
                if (match) {
                    rec[c].Group = std::int32_t(a);
                    rec[a].Group = std::int32_t(a);
                } else if (gc == a) {
                    --T;
                    if (isTolerant && T >= 0)
                        continue;
                    rec[c].Group = DroppedFromGroup;
                    std::int64_t left = 0;
                    for (std::int64_t m = s; m <= e; ++m)
                        left += rec[m].Group == a;
                    if (left <= 1)
                        rec[a].Group = NoGroup;
                }
            }
        }
        for (std::int64_t k = s; k <= e; ++k)
            if (rec[k].Group == DroppedFromGroup)
                rec[k].Group = NoGroup;
        repairGroups(rec, s, e);
    }
    // A file rewritten while it was compared is not the copy it seemed to be.
    for (std::size_t k = 0; k < n; ++k) {
        FileRecord& r = rec[s + std::int64_t(k)];
        if (r.Group < s)
            continue; // in no group of this run
        const auto result = readers[k].checkUnchanged();
        if (result != FileReader::Result::Ok)
            MarkFailure(r, result);
    }
    repairGroups(rec, s, e);
    return true;
}

namespace {

struct WholeHashDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

using WholeState = std::unique_ptr<XXH3_state_t, WholeHashDeleter>;

struct Member {
    std::int64_t index;
    FileReader reader;
    // Where whole hashes are learnt, the first member of each class holds the hash of every
    // byte its class has read so far: the members of a class are equal up to there, so one hash
    // stands for all of them, and a class that splits off takes a copy of it.
    WholeState whole;
};
using FileClass = std::vector<Member>;

// Chunk sizes: a small first read tells most files apart; later reads grow to 256 KiB, so that a
// large file costs few system calls. Larger ones read no faster, and a class of a few large files
// holds a chunk of each at once on every thread.
std::int64_t chunkLength(int step)
{
    constexpr std::int64_t lengths[] = {4096, 65536, 262144};
    return lengths[std::min<std::size_t>(std::size_t(step), std::size(lengths) - 1)];
}

// What one class's kept chunks may take: a 128th of the machine's memory, at least 8 MiB and at
// most 256 MiB. It fills only as far as a class has classes of its own to tell apart, so a
// small search takes little of it.
std::size_t chunkCacheBudget()
{
    static const std::size_t budget = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        const std::size_t memory =
            pages > 0 && pageSize > 0 ? std::size_t(pages) * std::size_t(pageSize) : 0;
        return std::clamp<std::size_t>(memory / 128, std::size_t(8) << 20, std::size_t(256) << 20);
    }();
    return budget;
}

// Splits classes of files by the content of one chunk. Files are read one at a time and matched
// against one earlier file of each class seen so far (by hash, then byte for byte), so a class of
// any size needs neither all its files open nor all its chunks in memory.
class ChunkSplitter {
public:
    ChunkSplitter(FileTable& table, const StopFn& stop)
        : m_table(table), m_rec(table.records), m_stop(stop)
    {
    }

    // The classes of two or more files that `members` falls into; false when stopped. Where
    // whole hashes are learnt, files left alone that hold their class's hash go to `alone`.
    bool split(FileClass&& members, std::int64_t offset, std::size_t length,
               std::vector<FileClass>& out, std::vector<Member>& alone)
    {
        const bool few = members.size() <= kFewFiles;
        m_offset = offset;
        m_length = length;
        m_classes.clear();
        m_firstOfHash.clear();
        m_cache.clear();
        m_fewClasses.clear();
        // A small class keeps the first chunk of each of its classes side by side, and a chunk
        // that joins a class is read over; a large one reads every chunk into one buffer.
        unsigned char* buffer =
            few ? m_few.reserve(members.size() * length) : m_chunk.reserve(length);
        m_whole = members.empty() ? nullptr : std::move(members.front().whole);
        for (Member& m : members) {
            unsigned char* chunk = few ? buffer + m_fewClasses.size() * length : buffer;
            const auto result = m.reader.read(offset, chunk, length);
            if (stopNow(m_stop))
                return false;
            if (result != FileReader::Result::Ok) {
                MarkFailure(m_rec[std::size_t(m.index)], result);
                m.reader.close();
                continue;
            }
            if (few)
                placeAmongFew(std::move(m), chunk);
            else
                place(std::move(m), chunk);
        }
        auto keepGroups = [&out, &alone](auto& classes) {
            for (auto& c : classes) {
                if (c.files.size() >= 2)
                    out.push_back(std::move(c.files));
                else if (c.files.size() == 1 && c.files.front().whole)
                    alone.push_back(std::move(c.files.front()));
            }
        };
        keepGroups(m_fewClasses);
        keepGroups(m_classes);
        return true;
    }

private:
    // A class this small is split by comparing each chunk with one chunk of every class found so
    // far, with no hashing: most chunks match the first class or differ from it early.
    static constexpr std::size_t kFewFiles = 8;

    void placeAmongFew(Member&& m, const unsigned char* chunk)
    {
        auto same = std::find_if(m_fewClasses.begin(), m_fewClasses.end(), [&](const auto& c) {
            return std::memcmp(c.first, chunk, m_length) == 0;
        });
        if (same == m_fewClasses.end()) {
            same = m_fewClasses.insert(m_fewClasses.end(), FewClass{chunk, {}});
            m.whole = wholeOfNewClass(chunk);
        }
        same->files.push_back(std::move(m));
    }

    struct FewClass {
        const unsigned char* first;
        FileClass files;
    };

    struct Class {
        FileClass files;
        std::uint64_t hash;
        std::int64_t nextOfHash = -1;
        std::int64_t cached = -1; // offset of the first file's chunk in m_cache
    };
    // Chunks of new classes are kept as they come while they are few; beyond that only once a
    // second file points to them, so a run of a million different files holds no copies.
    static constexpr std::size_t kEagerCacheBudget = 1u << 20;

    void place(Member&& m, const unsigned char* chunk)
    {
        const std::uint64_t hash = ChunkHash(m_table, chunk, m_length);
        auto found = m_firstOfHash.find(hash);
        std::int64_t previous = -1;
        for (std::int64_t c = found == m_firstOfHash.end() ? -1 : found->second; c >= 0;
             c = m_classes[std::size_t(c)].nextOfHash) {
            previous = c;
            const unsigned char* first = firstChunk(m_classes[std::size_t(c)]);
            if (first && std::memcmp(first, chunk, m_length) == 0) {
                m_classes[std::size_t(c)].files.push_back(std::move(m));
                return;
            }
        }
        Class fresh{FileClass{}, hash};
        m.whole = wholeOfNewClass(chunk);
        if (m_cache.size() + m_length <= kEagerCacheBudget) {
            fresh.cached = std::int64_t(m_cache.size());
            m_cache.insert(m_cache.end(), chunk, chunk + m_length);
        }
        fresh.files.push_back(std::move(m));
        m_classes.push_back(std::move(fresh));
        const std::int64_t added = std::int64_t(m_classes.size()) - 1;
        if (previous < 0)
            m_firstOfHash.emplace(hash, added);
        else
            m_classes[std::size_t(previous)].nextOfHash = added;
    }

    // The chunk of a class's first file, kept or read again (and kept while the budget allows).
    // A first file that can no longer be read leaves the class, and the next one stands in for
    // it; null when none is left.
    const unsigned char* firstChunk(Class& c)
    {
        if (c.cached >= 0)
            return m_cache.data() + c.cached;
        unsigned char* again = m_again.reserve(m_length);
        while (!c.files.empty()) {
            Member& first = c.files.front();
            // What others are compared with now is read again, not what the class's hash took
            // in: should the file have changed between, the hash would not be theirs.
            first.whole.reset();
            const auto result = first.reader.read(m_offset, again, m_length);
            if (result == FileReader::Result::Ok) {
                if (m_cache.size() + m_length > chunkCacheBudget())
                    return again;
                c.cached = std::int64_t(m_cache.size());
                m_cache.insert(m_cache.end(), again, again + m_length);
                return m_cache.data() + c.cached;
            }
            MarkFailure(m_rec[std::size_t(first.index)], result);
            c.files.erase(c.files.begin());
        }
        return nullptr;
    }

    // The hash of a class that begins with this chunk: the split class's, and the chunk.
    WholeState wholeOfNewClass(const unsigned char* chunk)
    {
        if (!m_whole)
            return nullptr;
        WholeState state(XXH3_createState());
        if (!state)
            return nullptr;
        XXH3_copyState(state.get(), m_whole.get());
        XXH3_128bits_update(state.get(), chunk, m_length);
        return state;
    }

    const FileTable& m_table;
    FileRecords& m_rec;
    const StopFn& m_stop;
    WholeState m_whole; // of the class being split, up to this chunk
    std::int64_t m_offset = 0;
    std::size_t m_length = 0;
    std::vector<Class> m_classes;
    std::unordered_map<std::uint64_t, std::int64_t> m_firstOfHash;
    std::vector<unsigned char> m_cache;
    Bytes m_chunk;
    Bytes m_again;
    Bytes m_few;
    std::vector<FewClass> m_fewClasses;
};

// A file split off from its class is read on to its end, when the rest is no longer than what was
// read of it, so that its whole hash is learnt: a later search then tells it from the files it
// was compared with without reading any of them. Learnt only when the file held still.
void finishAlone(FileTable& table, Member& m, std::int64_t from, const StopFn& stop,
                 const WholeHashFn& learnt)
{
    const std::int64_t size = table.records[std::size_t(m.index)].Size;
    if (!m.whole || !learnt || size - from > from)
        return;
    thread_local Bytes buffer;
    constexpr std::size_t kPiece = std::size_t(256) << 10;
    unsigned char* piece = buffer.reserve(kPiece);
    for (std::int64_t at = from; at < size;) {
        if (stopNow(stop))
            return;
        const std::size_t length = std::size_t(std::min<std::int64_t>(kPiece, size - at));
        if (m.reader.read(at, piece, length) != FileReader::Result::Ok)
            return; // not a failure of the comparison: the file is in no group either way
        XXH3_128bits_update(m.whole.get(), piece, length);
        at += std::int64_t(length);
    }
    if (m.reader.checkUnchanged() != FileReader::Result::Ok)
        return;
    const XXH128_hash_t hash = XXH3_128bits_digest(m.whole.get());
    learnt(m.index, WholeHash{hash.low64, hash.high64});
}

// Gives a class that was compared to its end its group number, after making sure that none of
// its files changed between its reads. A file read whole in one read has no such between. The
// class's whole hash is learnt for each of them only when the file it was taken from held still
// too: the others were compared with what was read of that file, again where it was read again.
void confirmGroup(FileRecords& rec, FileClass& files, bool readInOne, const WholeHashFn& learnt)
{
    std::vector<std::int64_t> same;
    std::optional<WholeHash> whole;
    for (Member& m : files) {
        const bool holdsHash = m.whole && learnt;
        auto result = FileReader::Result::Ok;
        if (!m.reader.identified())
            result = m.reader.open();
        else if (!readInOne || holdsHash)
            result = m.reader.checkUnchanged();
        m.reader.close();
        if (result == FileReader::Result::Ok) {
            same.push_back(m.index);
            if (holdsHash) {
                const XXH128_hash_t hash = XXH3_128bits_digest(m.whole.get());
                whole = WholeHash{hash.low64, hash.high64};
            }
        } else {
            MarkFailure(rec[std::size_t(m.index)], result);
        }
    }
    if (same.size() >= 2) {
        const std::int32_t anchor = std::int32_t(same.front()); // members are in index order
        for (std::int64_t index : same)
            rec[std::size_t(index)].Group = anchor;
    }
    // Told once the group is numbered, the anchor first, so that a listener can keep one hash
    // for the group.
    if (whole)
        for (std::int64_t index : same)
            learnt(index, *whole);
}

} // namespace

std::uint64_t ChunkHash(const FileTable& table, const unsigned char* data, std::size_t length)
{
    return table.chunkHash ? table.chunkHash(data, length) : XXH3_64bits(data, length);
}

namespace {

// The hash of `length` bytes of the record's file from `offset`; the record marked as failed
// when they cannot be read.
bool hashOfPiece(FileTable& table, FileRecord& record, std::int64_t offset, std::size_t length,
                 std::uint64_t& hash)
{
    thread_local Bytes buffer;
    unsigned char* piece = buffer.reserve(length);
    const auto result = table.readerFor(record).read(offset, piece, length);
    if (result != FileReader::Result::Ok) {
        MarkFailure(record, result);
        return false;
    }
    hash = ChunkHash(table, piece, length);
    return true;
}

} // namespace

bool HeadHash(FileTable& table, FileRecord& record, std::uint64_t& hash)
{
    return hashOfPiece(table, record, 0, std::size_t(std::min(chunkLength(0), record.Size)), hash);
}

bool TailHash(FileTable& table, FileRecord& record, std::uint64_t& hash)
{
    const std::int64_t length = std::min(kTailLength, record.Size);
    return hashOfPiece(table, record, record.Size - length, std::size_t(length), hash);
}

namespace {

// The files of the run in no group yet, of the run's size, in table order.
TableIndexes ungroupedFiles(const FileTable& table, std::int64_t s, std::int64_t e)
{
    const auto& rec = table.records;
    TableIndexes files;
    for (std::int64_t k = s; k <= e; ++k)
        if (rec[std::size_t(k)].Group == NoGroup &&
            rec[std::size_t(k)].Size == rec[std::size_t(s)].Size)
            files.push_back(std::uint32_t(k));
    return files;
}

} // namespace

void HeadClasses(const FileTable& table, std::int64_t s, std::int64_t e, const std::uint64_t* heads,
                 FileClasses& classes)
{
    TableIndexes files = ungroupedFiles(table, s, e);
    std::stable_sort(files.begin(), files.end(),
                     [heads](std::uint32_t a, std::uint32_t b) { return heads[a] < heads[b]; });
    for (auto from = files.begin(); from != files.end();) {
        const auto to = std::find_if(from, files.end(),
                                     [&](std::uint32_t k) { return heads[k] != heads[*from]; });
        if (to - from >= 2)
            classes.add(FileClasses::Class(from, to));
        from = to;
    }
}

FileClasses HeadClasses(const FileTable& table, std::int64_t s, std::int64_t e,
                        const std::uint64_t* heads)
{
    FileClasses classes;
    HeadClasses(table, s, e, heads, classes);
    return classes;
}

bool CompareClassExact(FileTable& table, std::span<const std::uint32_t> files, const StopFn& stop,
                       const WholeHashFn& learnt)
{
    auto& rec = table.records;
    if (files.size() < 2)
        return true;
    const std::int64_t size = rec[std::size_t(files.front())].Size;
    struct Work {
        FileClass files;
        std::int64_t offset;
        int step;
    };
    FileClass first;
    for (const std::uint32_t k : files)
        first.push_back(Member{std::int64_t(k), table.readerFor(rec[k]), nullptr});
    if (learnt) {
        first.front().whole.reset(XXH3_createState());
        if (first.front().whole)
            XXH3_128bits_reset(first.front().whole.get());
    }
    std::vector<Work> work;
    work.push_back(Work{std::move(first), 0, 0});
    ChunkSplitter splitter(table, stop);
    // One class at a time to its end keeps the number of files in flight low.
    while (!work.empty()) {
        Work w = std::move(work.back());
        work.pop_back();
        if (w.offset >= size) {
            confirmGroup(rec, w.files, size <= chunkLength(0), learnt);
            continue;
        }
        const std::int64_t length = std::min(chunkLength(w.step), size - w.offset);
        std::vector<FileClass> parts;
        std::vector<Member> alone;
        if (!splitter.split(std::move(w.files), w.offset, std::size_t(length), parts, alone))
            return false;
        for (Member& m : alone) {
            finishAlone(table, m, w.offset + length, stop, learnt);
            m.reader.close();
        }
        for (auto part = parts.rbegin(); part != parts.rend(); ++part)
            work.push_back(Work{std::move(*part), w.offset + length, w.step + 1});
    }
    return true;
}

bool CompFileCntExact(FileTable& table, std::int64_t s, std::int64_t e, const StopFn& stop,
                      const std::uint64_t* heads)
{
    if (heads) {
        // Files of equal heads are read again from the start, so that every group is still
        // confirmed byte for byte; the others are told apart already.
        for (const auto files : HeadClasses(table, s, e, heads))
            if (!CompareClassExact(table, files, stop))
                return false;
        return true;
    }
    return CompareClassExact(table, ungroupedFiles(table, s, e), stop);
}

bool ComparesExactly(const FileTable& table, std::int64_t s, bool isTolerant)
{
    // Below 1,000,000 bytes the whole file is one block and the tolerance budget is 0, so the
    // fuzzy match can never apply: exact comparison gives the same groups.
    return !isTolerant || table.records[std::size_t(s)].Size < 1000000;
}

bool CompareDuplicatesRun(FileTable& table, std::int64_t s, std::int64_t e, bool isTolerant,
                          const StopFn& stop, const std::uint64_t* heads)
{
    if (ComparesExactly(table, s, isTolerant))
        return CompFileCntExact(table, s, e, stop, heads);
    return CompFileCnt(table, s, e, isTolerant, stop);
}

} // namespace dedupix
