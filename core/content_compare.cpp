#include "content_compare.h"

#include "file_reader.h"
#include "fuzzy_match.h"
#include "rounding.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace dedupix {

std::int64_t GetBufferSz(std::int64_t size)
{
    return size < 1000000 ? size : kPortionBlock;
}

namespace {

// Groups left with one file are no groups; a group whose anchor failed to read goes on under
// its lowest remaining member, so that its files are still compared to the end.
void repairGroups(std::vector<FileRecord>& rec, std::int64_t s, std::int64_t e)
{
    const std::size_t n = std::size_t(e - s + 1);
    std::vector<std::int32_t> newAnchor(n, -1);
    std::vector<std::int32_t> members(n, 0);
    for (std::int64_t k = s; k <= e; ++k) {
        std::int32_t g = rec[k].Group;
        if (g < s || g > e)
            continue;
        if (rec[g].Group == ReadError) {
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

bool takesPart(const FileRecord& r, std::int64_t block, std::int64_t s)
{
    // Block 0: every file not yet in a group; later blocks: the files still in a group of this
    // window. Files grouped by an earlier window of the same run stay as they are.
    return block == 0 ? r.Group == NoGroup : r.Group >= s;
}

} // namespace

void CompFileCnt(FileTable& table, std::int64_t s, std::int64_t e, bool isTolerant,
                 bool SameSizeOnly)
{
    auto& rec = table.records;
    const std::int64_t S0 = rec[s].Size;
    const std::int64_t L = SameSizeOnly ? GetBufferSz(S0) : kPortionBlock;
    const std::int64_t O = SameSizeOnly ? 0 : kPortionBlock;
    if (L <= 0)
        return;
    std::int64_t T = roundHalfEven(double(S0) / double(L) * 0.1);
    const std::size_t n = std::size_t(e - s + 1);

    std::vector<FileReader> readers(n);
    std::vector<std::unique_ptr<unsigned char[]>> buffers(n);
    for (std::size_t k = 0; k < n; ++k) {
        FileRecord& r = rec[s + std::int64_t(k)];
        if (r.Group != NoGroup)
            continue;
        if (!readers[k].open(r.Path())) {
            r.Group = ReadError;
            continue;
        }
        buffers[k].reset(new (std::nothrow) unsigned char[std::size_t(L)]);
        if (!buffers[k]) {
            readers[k].close();
            r.Group = ReadError;
        }
    }

    std::vector<std::int32_t> passStart(n);
    for (std::int64_t b = 0; b * L + O + 1 <= S0; ++b) {
        int reads = 0;
        for (std::size_t k = 0; k < n; ++k) {
            FileRecord& r = rec[s + std::int64_t(k)];
            if (!takesPart(r, b, s))
                continue;
            ++reads;
            if (!buffers[k] || !readers[k].readBlock(b * L, buffers[k].get(), std::size_t(L)))
                r.Group = ReadError;
        }
        repairGroups(rec, s, e);
        if (reads <= 1)
            break;
        for (std::size_t k = 0; k < n; ++k)
            passStart[k] = rec[s + std::int64_t(k)].Group;

        for (std::int64_t a = s; a < e; ++a) {
            const std::int32_t ga = rec[a].Group;
            if (ga == ReadError || (b == 0 ? ga != NoGroup : ga == NoGroup))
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
                const bool sizesEqual = rec[a].Size == rec[c].Size;
                if (SameSizeOnly != sizesEqual)
                    continue;
                const unsigned char* blockA = buffers[a - s].get();
                const unsigned char* blockC = buffers[c - s].get();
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
    repairGroups(rec, s, e);
}

namespace {

std::uint64_t hashBlock(const unsigned char* data, std::size_t length)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; i < length; ++i)
        h = (h ^ data[i]) * 0x100000001B3ull;
    return h ^ (h >> 29);
}

struct Member {
    std::int64_t index;
    FileReader reader;
};
using FileClass = std::vector<Member>;

// Chunk sizes: a small first read tells most files apart; later reads are larger.
std::int64_t chunkLength(int step)
{
    return step == 0 ? 4096 : (step == 1 ? 65536 : 131072);
}

// Splits a class by the content of one chunk; members that fail to read become read errors.
std::vector<FileClass> splitByChunk(FileClass&& members, std::vector<FileRecord>& rec,
                                    std::int64_t offset, std::size_t length)
{
    std::vector<std::unique_ptr<unsigned char[]>> data;
    struct Key {
        std::uint64_t hash;
        std::size_t slot;
    };
    std::vector<Key> keys;
    std::vector<Member> live;
    for (Member& m : members) {
        auto buffer = std::make_unique<unsigned char[]>(length);
        if (!m.reader.readBlock(offset, buffer.get(), length)) {
            rec[m.index].Group = ReadError;
            continue;
        }
        keys.push_back(Key{hashBlock(buffer.get(), length), live.size()});
        data.push_back(std::move(buffer));
        live.push_back(std::move(m));
    }
    // Stable by hash keeps the members of each class in index order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& x, const Key& y) { return x.hash < y.hash; });
    std::vector<FileClass> result;
    std::size_t i = 0;
    while (i < keys.size()) {
        std::size_t j = i;
        while (j < keys.size() && keys[j].hash == keys[i].hash)
            ++j;
        // Same hash: confirm byte for byte against each new class's first member.
        std::vector<std::pair<std::size_t, FileClass>> sameHash;
        for (std::size_t k = i; k < j; ++k) {
            const std::size_t slot = keys[k].slot;
            auto found = std::find_if(sameHash.begin(), sameHash.end(), [&](const auto& c) {
                return std::memcmp(data[c.first].get(), data[slot].get(), length) == 0;
            });
            if (found == sameHash.end()) {
                sameHash.emplace_back(slot, FileClass{});
                found = sameHash.end() - 1;
            }
            found->second.push_back(std::move(live[slot]));
        }
        for (auto& c : sameHash)
            if (c.second.size() >= 2)
                result.push_back(std::move(c.second));
        i = j;
    }
    return result;
}

} // namespace

void CompFileCntExact(FileTable& table, std::int64_t s, std::int64_t e)
{
    auto& rec = table.records;
    const std::int64_t size = rec[s].Size;
    FileClass first;
    for (std::int64_t k = s; k <= e; ++k) {
        if (rec[k].Group != NoGroup || rec[k].Size != size)
            continue;
        Member m{k, FileReader()};
        if (!m.reader.open(rec[k].Path())) {
            rec[k].Group = ReadError;
            continue;
        }
        first.push_back(std::move(m));
    }
    std::vector<FileClass> classes;
    if (first.size() >= 2)
        classes.push_back(std::move(first));

    std::int64_t offset = 0;
    int step = 0;
    // An empty file compares equal without a read; every file here has the same size.
    while (offset < size && !classes.empty()) {
        const std::int64_t length = std::min(chunkLength(step++), size - offset);
        std::vector<FileClass> next;
        for (FileClass& c : classes) {
            auto parts = splitByChunk(std::move(c), rec, offset, std::size_t(length));
            for (auto& p : parts)
                next.push_back(std::move(p));
        }
        classes = std::move(next);
        offset += length;
    }
    for (const FileClass& c : classes) {
        const std::int32_t anchor = std::int32_t(c.front().index); // members are in index order
        for (const Member& m : c)
            rec[m.index].Group = anchor;
    }
}

void CompareDuplicatesWindow(FileTable& table, std::int64_t s, std::int64_t e, bool isTolerant)
{
    // Below 1,000,000 bytes the whole file is one block and the tolerance budget is 0, so the
    // fuzzy match can never apply: exact comparison gives the same groups.
    if (!isTolerant || table.records[s].Size < 1000000)
        CompFileCntExact(table, s, e);
    else
        CompFileCnt(table, s, e, isTolerant, true);
}

} // namespace dedupix
