/*
 * Looks for files of different size that begin with the same content, and fills the portions list
 * with them. PortionsPhase passes over the small files, reads the head of each remaining one and
 * sorts by head, so that files with equal heads become neighbours. Long runs of them go to
 * CompFileCnt2, which opens the files and records its matches in the Group field of the shared
 * table. The rows are built from that field at the end.
 */
#include "content_compare.h"
#include "file_reader.h"
#include "run_scan.h"
#include "search_phases.h"

#include <cerrno>
#include <cstring>

namespace dedupix {

namespace {

constexpr std::int64_t kSmallestPortionFile = 20480;

bool sameHead(const FileTable& t, std::size_t i, std::size_t j)
{
    return std::memcmp(t.headOf(t[i]), t.headOf(t[j]), kHeadSize) == 0;
}

// The first 400 bytes of every file of the range; a file that cannot be read is a read error.
void readHeads(SearchContext& ctx, std::size_t P)
{
    FileTable& t = ctx.table;
    t.heads.assign(t.size() - P, FileHead{});
    for (std::size_t k = P; k < t.size(); ++k) {
        FileRecord& r = t[k];
        // Heads are numbered from P, not from the start of the table: with P = 3, the record at 5
        // gets head 2. The number sits in the record, so it still leads to the right head after
        // sorting.
        r.head = std::int32_t(k - P);
        FileReader reader;
        if (!reader.open(r.Path()) || !reader.readBlock(0, t.heads[k - P].data(), kHeadSize)) {
            // The zeroed head gives the sort a defined value, while ReadError keeps the file out
            // of CompFileCnt2, which takes only NoGroup records.
            t.heads[k - P].fill(0);
            r.Group = ReadError;
        }
        ctx.control.setCounter(qint64(k));
    }
}

void reportComparisonFailure(SearchContext& ctx, int error, QByteArrayView path)
{
    ctx.events.message(SearchMessage{SearchMessage::Icon::Critical,
                                     QString::fromLocal8Bit(std::strerror(error)) +
                                         QStringLiteral("\nFile: '") + QString::fromUtf8(path) +
                                         QStringLiteral("'"),
                                     QStringLiteral("Dedupix")});
}

} // namespace

// Pairwise comparison of a long run of equal heads: two files open at a time. A pair joins a
// group only when at least one block was compared and all compared blocks were equal.
void CompFileCnt2(SearchContext& ctx, std::int64_t DupStart, std::int64_t DupEnd)
{
    auto& rec = ctx.table.records;
    const std::int64_t U = std::int64_t(rec.size()) - 1;
    std::vector<unsigned char> blockY(kPortionBlock), blockX(kPortionBlock);
    for (std::int64_t x = DupStart; x <= DupEnd; ++x) {
        // A file that has already joined a group starts no new one. The group number is the index
        // x of the file that started it, so the table must not be reordered while these numbers
        // are assigned.
        if (rec[x].Group == NoGroup) {
            for (std::int64_t y = x + 1; y <= DupEnd; ++y) {
                if (rec[y].Group != NoGroup || rec[y].Size == rec[x].Size)
                    continue;
                FileReader readerY, readerX;
                if (!readerY.open(rec[y].Path()))
                    return reportComparisonFailure(ctx, errno, rec[y].Path());
                if (!readerX.open(rec[x].Path()))
                    return reportComparisonFailure(ctx, errno, rec[x].Path());
                bool same = true;
                bool compared = false;
                // Only whole blocks with at least two bytes of x behind them are compared. With a
                // block size of B, a file of 2B + 1 bytes has one block compared and one of 2B + 2
                // bytes has two; at B + 1 bytes or less there is none, and `compared` stays false.
                for (std::int64_t b = 0;
                     b * kPortionBlock + kPortionBlock + 1 < rec[x].Size && same; ++b) {
                    if (!readerY.readBlock(b * kPortionBlock, blockY.data(), blockY.size()))
                        return reportComparisonFailure(ctx, errno, rec[y].Path());
                    if (!readerX.readBlock(b * kPortionBlock, blockX.data(), blockX.size()))
                        return reportComparisonFailure(ctx, errno, rec[x].Path());
                    same = std::memcmp(blockY.data(), blockX.data(), blockX.size()) == 0;
                    compared = true;
                }
                // A stop request is honoured between pairs and drops the result of the pair just
                // read; groups found earlier remain.
                if (ctx.stopped())
                    return;
                if (same && compared) {
                    rec[y].Group = std::int32_t(x);
                    rec[x].Group = std::int32_t(x);
                }
            }
        }
        ctx.control.pbMain = U > 0 ? int(x * 100 / U) : 0;
    }
}

void PortionsPhase(SearchContext& ctx)
{
    FileTable& t = ctx.table;
    ctx.status(QStringLiteral("Searching file portions ..."));
    ctx.progress(QStringLiteral("Reading file heads... [value]") + ctx.ofAllFiles());
    ctx.control.pbMain = 0;
    std::size_t P = 0;
    // This ends at the first file of 20480 bytes or more, so it relies on the table being in
    // ascending order of size on entry.
    while (P < t.size() && t[P].Size < kSmallestPortionFile)
        ++P;
    if (P < t.size()) {
        readHeads(ctx, P);
        const std::int64_t U = std::int64_t(t.size()) - 1;
        QuickSort(t, std::int64_t(P), U, ByHead);

        ctx.progress(QStringLiteral("Search file portions in [value]") + ctx.ofAllFiles());
        ctx.control.pbMain = 0;
        const bool isTolerant = ctx.criteria.options.simpleFuzzyMatch;
        ForEachRun(
            ctx, std::int64_t(P) + 1, U,
            [&t](std::int64_t i, std::int64_t j) {
                return sameHead(t, std::size_t(i), std::size_t(j));
            },
            [&](std::int64_t DupStart, std::int64_t DupEnd) {
                // DupEnd is inclusive, so this is true from kMaxWindowFiles files upwards.
                if (DupEnd - DupStart >= kMaxWindowFiles - 1)
                    CompFileCnt2(ctx, DupStart, DupEnd);
                else
                    CompFileCnt(t, DupStart, DupEnd, isTolerant, false);
            });
    }

    ctx.events.listVisible(PortionsList, false);
    ctx.progress(QStringLiteral("Showing search result - file portions... [value]") +
                 ctx.ofAllFiles());
    for (std::size_t i = 0; i < t.size(); ++i) {
        FileRecord& r = t[i];
        if (r.Group >= 0) {
            ctx.addRow(PortionsList, i);
        } else if (r.Group == ReadError && !r.errorListed) {
            // The flag keeps a file from being listed twice as a read error.
            ctx.addRow(ReadErrorsList, i);
            r.errorListed = true;
        }
        ctx.control.setCounter(qint64(i));
    }
    ctx.events.listVisible(PortionsList, true);
}

} // namespace dedupix
