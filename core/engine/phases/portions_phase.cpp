// SPDX-License-Identifier: MIT
#include "content_compare.h"
#include "disk_order.h"
#include "file_reader.h"
#include "run_pool.h"
#include "run_scan.h"
#include "search_phases.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace dedupix {

namespace {

constexpr std::int64_t kSmallestPortionFile = 20480;

bool sameHead(const FileTable& t, std::size_t i, std::size_t j)
{
    return std::memcmp(t.headAt(i), t.headAt(j), kHeadSize) == 0;
}

// The first 400 bytes of every file of the range, in the order of the disk; a file that cannot be
// read is a read error.
void readHeads(SearchContext& ctx, std::size_t P)
{
    FileTable& t = ctx.table;
    t.heads.assign(t.size() - P, FileHead{});
    t.headsFrom = P;
    TableIndexes toRead;
    for (std::size_t k = P; k < t.size(); ++k)
        if (t[k].Group == NoGroup) // else it failed in the duplicates search already
            toRead.push_back(std::uint32_t(k));
    ReadInDiskOrder(ctx, std::move(toRead), [&t, P](std::int64_t k) {
        FileRecord& r = t[std::size_t(k)];
        const auto result = t.readerFor(r).read(0, t.heads[std::size_t(k) - P].data(), kHeadSize);
        if (result != FileReader::Result::Ok)
            MarkFailure(r, result);
    });
}

// Files that could not be read go behind the others, in their order, so that they never split a
// run of equal heads; their heads go with them. Returns the end of the readable ones.
std::size_t moveFailuresBack(FileTable& t, std::size_t P)
{
    std::vector<std::pair<FileRecord, FileHead>> failed;
    std::size_t to = P;
    for (std::size_t k = P; k < t.size(); ++k) {
        if (ReadFailed(t[k].Group)) {
            failed.emplace_back(t[k], t.heads[k - P]);
            continue;
        }
        if (to != k) {
            t[to] = t[k];
            t.heads[to - P] = t.heads[k - P];
        }
        ++to;
    }
    const std::size_t readable = to;
    for (const auto& [record, head] : failed) {
        t[to] = record;
        t.heads[to - P] = head;
        ++to;
    }
    return readable;
}

using Indexes = std::vector<std::int64_t>;

// Files can begin with one another only when their first 20,480 bytes are equal (every file
// here has at least that many), so a long run is first split by a hash of them.
std::vector<Indexes> splitByFirstBytes(FileTable& table, const Indexes& files, const StopFn& stop)
{
    auto& rec = table.records;
    if (files.size() <= 2)
        return {files};
    std::vector<unsigned char> bytes(kSmallestPortionFile);
    std::vector<std::pair<std::uint64_t, std::int64_t>> keyed;
    for (std::int64_t f : files) {
        FileReader reader = table.readerFor(rec[f]);
        const auto result = reader.read(0, bytes.data(), bytes.size());
        if (stop && stop())
            return {};
        if (result != FileReader::Result::Ok) {
            MarkFailure(rec[f], result);
            continue;
        }
        keyed.emplace_back(ChunkHash(table, bytes.data(), bytes.size()), f);
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<Indexes> parts;
    for (std::size_t i = 0, j; i < keyed.size(); i = j) {
        Indexes part;
        for (j = i; j < keyed.size() && keyed[j].first == keyed[i].first; ++j)
            part.push_back(keyed[j].second);
        if (part.size() >= 2)
            parts.push_back(std::move(part));
    }
    return parts;
}

struct Candidate {
    std::int64_t index;
    FileReader reader;
};

// Whether every byte of file x begins each of the candidates; drops those that differ or fail.
// False when stopped.
bool keepThoseBeginningWith(FileTable& table, std::int64_t x, std::vector<Candidate>& candidates,
                            const StopFn& stop)
{
    auto& rec = table.records;
    const std::int64_t size = rec[x].Size;
    FileReader reader = table.readerFor(rec[x]);
    // Once per thread, not once per file.
    thread_local std::vector<unsigned char> blockX(131072), blockY(131072);
    std::int64_t length = 65536;
    for (std::int64_t offset = 0; offset < size && !candidates.empty(); offset += length) {
        length = std::min<std::int64_t>(offset == 0 ? 65536 : 131072, size - offset);
        const auto result = reader.read(offset, blockX.data(), std::size_t(length));
        if (result != FileReader::Result::Ok) {
            MarkFailure(rec[x], result);
            candidates.clear();
            return true;
        }
        for (std::size_t c = 0; c < candidates.size();) {
            const auto got = candidates[c].reader.read(offset, blockY.data(), std::size_t(length));
            if (stop && stop())
                return false;
            const bool same = got == FileReader::Result::Ok &&
                              std::memcmp(blockX.data(), blockY.data(), std::size_t(length)) == 0;
            if (got != FileReader::Result::Ok)
                MarkFailure(rec[candidates[c].index], got);
            if (same)
                ++c;
            else
                candidates.erase(candidates.begin() + std::ptrdiff_t(c));
        }
    }
    if (candidates.empty())
        return true;
    // Files rewritten while they were compared are no portions of anything.
    if (const auto result = reader.checkUnchanged(); result != FileReader::Result::Ok) {
        MarkFailure(rec[x], result);
        candidates.clear();
        return true;
    }
    std::erase_if(candidates, [&rec](Candidate& c) {
        const auto result = c.reader.checkUnchanged();
        if (result != FileReader::Result::Ok)
            MarkFailure(rec[c.index], result);
        return result != FileReader::Result::Ok;
    });
    return true;
}

} // namespace

// The portions comparison of a run of equal heads, sorted by size: each file not yet in a group
// anchors the larger files of the run that begin with all of its bytes. Files are compared in
// blocks and only as long as they agree, without keeping the run open at once.
void ComparePortionsRun(SearchContext& ctx, std::int64_t DupStart, std::int64_t DupEnd)
{
    auto& rec = ctx.table.records;
    const std::int64_t U = std::int64_t(rec.size()) - 1;
    const StopFn stop = [&ctx] { return ctx.stopped(); };
    Indexes files;
    for (std::int64_t k = DupStart; k <= DupEnd; ++k)
        if (rec[k].Group == NoGroup)
            files.push_back(k);
    for (const Indexes& part : splitByFirstBytes(ctx.table, files, stop)) {
        for (std::size_t xi = 0; xi < part.size(); ++xi) {
            const std::int64_t x = part[xi];
            if (rec[x].Group != NoGroup)
                continue;
            std::vector<Candidate> candidates;
            for (std::size_t yi = xi + 1; yi < part.size(); ++yi) {
                const std::int64_t y = part[yi];
                if (rec[y].Group == NoGroup && rec[y].Size != rec[x].Size)
                    candidates.push_back(Candidate{y, ctx.table.readerFor(rec[y])});
            }
            if (candidates.empty())
                continue;
            if (!keepThoseBeginningWith(ctx.table, x, candidates, stop))
                return;
            for (const Candidate& c : candidates)
                rec[c.index].Group = std::int32_t(x);
            if (!candidates.empty())
                rec[x].Group = std::int32_t(x);
            ctx.control.percent = U > 0 ? int(x * 100 / U) : 0;
        }
        if (ctx.stopped())
            return;
    }
}

void PortionsPhase(SearchContext& ctx)
{
    FileTable& t = ctx.table;
    ctx.announce(SearchPhase::Portions);
    ctx.progress(SearchPhase::ReadingHeads);
    ctx.control.percent = 0;
    std::size_t P = 0;
    while (P < t.size() && t[P].Size < kSmallestPortionFile)
        ++P;
    if (P < t.size()) {
        readHeads(ctx, P);
        const std::int64_t U = std::int64_t(moveFailuresBack(t, P)) - 1;
        QuickSort(t, std::int64_t(P), U, CompareKey::ByHead);

        ctx.progress(SearchPhase::Portions);
        ctx.control.percent = 0;
        std::vector<FileRun> runs;
        ForEachRun(
            ctx, std::int64_t(P) + 1, U,
            [&t](std::int64_t i, std::int64_t j) {
                return sameHead(t, std::size_t(i), std::size_t(j));
            },
            [&](std::int64_t DupStart, std::int64_t DupEnd) {
                runs.push_back(FileRun{DupStart, DupEnd});
            });
        CompareRuns(ctx, runs,
                    [&](const FileRun& run) { ComparePortionsRun(ctx, run.first, run.last); });
    }

    ctx.listGroups(ListKind::Portions, SearchPhase::ListingPortions, false);
}

} // namespace dedupix
