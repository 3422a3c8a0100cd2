// SPDX-License-Identifier: MIT
#include "result_item.h"

#include "file_details.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace dedupix {

namespace {

// Whole seconds, rounded down as the system's own seconds are for times before 1970.
qint64 secondsOf(std::int64_t nanoseconds)
{
    constexpr std::int64_t second = 1000000000;
    const std::int64_t whole = nanoseconds / second;
    return whole - (nanoseconds % second < 0 ? 1 : 0);
}

void fillRow(ResultRow& row, const FileTable& table, const FileRecord& record, bool showVersion,
             bool sharePath)
{
    row.path = sharePath ? table.paths.shared(record.Path()) : record.Path().toByteArray();
    row.group = record.Group;
    row.size = record.Size;
    row.reference = record.reference;
    // The walk's time: the one the comparison held the file to. A file gone since has none.
    row.modified = record.Group == Vanished || record.modifiedNs == kUnknownModified
                       ? kUnknownDate
                       : secondsOf(record.modifiedNs);
    if (record.Group != Vanished)
        row.setStamp(table.stampOf(record));
    if (showVersion) {
        row.hasVersion = true;
        row.setVersion(GetFileVersion(row.path));
    }
}

} // namespace

ResultRow MakeResultRow(const FileTable& table, const FileRecord& record, bool showVersion)
{
    ResultRow row;
    fillRow(row, table, record, showVersion, false);
    return row;
}

ResultRow UnreadableRow(const QByteArray& path, int error)
{
    ResultRow row;
    row.path = path;
    row.group = ReadError;
    row.setReadError(error);
    // A folder that cannot be listed can still be looked at from its parent.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0) {
        row.size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
        row.modified = qint64(st.st_mtim.tv_sec);
    }
    return row;
}

const ResultRow& AddResultItem(ResultList& target, const FileTable& table, const FileRecord& record,
                               bool showVersion)
{
    // Made where it stays: a million rows are not made twice.
    ResultRow& row = target.rows.emplace_back();
    fillRow(row, table, record, showVersion, true);
    if (showVersion)
        target.tag = kVersionFlag;
    return row;
}

void GatherRowPaths(ResultLists& lists, std::size_t walkPathBytes)
{
    std::size_t bytes = 0;
    for (const ResultList& list : lists)
        for (const ResultRow& row : list.rows)
            bytes += std::size_t(row.path.size()) + 1;
    if (bytes * 2 >= walkPathBytes)
        return;
    // No larger than they need, and no larger than the walk's first: one row left keeps one
    // block of at most 1 MiB.
    const auto blockSize = qsizetype(std::min<std::size_t>(bytes, PathArena::kBlockSize));
    PathArena paths(blockSize, blockSize);
    for (ResultList& list : lists)
        for (ResultRow& row : list.rows)
            row.path = paths.shared(paths.add(row.path, {}));
}

} // namespace dedupix
