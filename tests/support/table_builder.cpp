// SPDX-License-Identifier: MIT
#include "table_builder.h"

#include <sys/stat.h>

namespace dedupix::test {

// Builds a table from one stat per path, symlinks followed, and reads the groups back as a plain
// vector indexed like the records.
FileTable MakeTable(const std::vector<QByteArray>& paths)
{
    FileTable table;
    for (const QByteArray& path : paths) {
        // Zeroed first because the result of stat is not checked: a missing path still gets a
        // record, with size 0.
        struct stat st {};
        ::stat(path.constData(), &st);
        const QByteArrayView stored = table.paths.add(path, {});
        FileRecord r;
        // Points at the bytes add() returned, not at the caller's path.
        r.pathData = stored.data();
        r.pathLength = std::uint32_t(stored.size());
        r.Size = st.st_size;
        r.modifiedNs = NanosecondsOf(st.st_mtim);
        r.changedNs = NanosecondsOf(st.st_ctim);
        r.inode = st.st_ino;
        table.devices.note(stored.data(), std::size_t(stored.size()), st.st_dev);
        table.records.push_back(r);
    }
    table.devices.finish();
    return table;
}

std::vector<std::int32_t> Groups(const FileTable& table)
{
    std::vector<std::int32_t> groups;
    // Copied out, so later changes to the table do not show here.
    for (const FileRecord& r : table.records)
        groups.push_back(r.Group);
    return groups;
}

} // namespace dedupix::test
