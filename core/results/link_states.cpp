// SPDX-License-Identifier: MIT
#include "link_states.h"

#include "extent_map.h"
#include "marked_files.h"
#include "row_text.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace dedupix {

void NoteSharedFiles(ResultList& duplicates)
{
    std::vector<ResultRow>& rows = duplicates.rows;
    std::map<std::uint64_t, bool> canShare; // by device: whether its file system shares data
    // The rows by group, each group's in list order: a search lists its groups one after the
    // other, and then nothing needs sorting (a map of a vector per group made two allocations
    // a group).
    std::vector<std::pair<qint32, std::uint32_t>> byGroup;
    byGroup.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].link = LinkState::None;
        if (rows[r].stamp().known() && rows[r].size > 0)
            byGroup.emplace_back(rows[r].group, std::uint32_t(r));
    }
    if (!std::is_sorted(byGroup.begin(), byGroup.end()))
        std::sort(byGroup.begin(), byGroup.end());
    std::vector<std::size_t> holders; // of the group at hand: its rows that hold their own data
    for (std::size_t k = 0; k < byGroup.size(); ++k) {
        if (k == 0 || byGroup[k].first != byGroup[k - 1].first)
            holders.clear();
        const std::size_t r = byGroup[k].second;
        ResultRow& row = rows[r];
        for (std::size_t h : holders) {
            if (rows[h].device != row.device)
                continue;
            if (rows[h].inode == row.inode) {
                row.link = LinkState::HardLink;
                break;
            }
            const auto [at, isNew] = canShare.try_emplace(row.device, false);
            if (isNew)
                at->second = FileSystemCanShareData(row.path);
            if (at->second && DataFullyShared(rows[h].path, row.path)) {
                row.link = LinkState::SharedData;
                break;
            }
        }
        if (row.link == LinkState::None)
            holders.push_back(r);
    }
}

QString LinkStateText(LinkState state)
{
    switch (state) {
    case LinkState::None: break;
    case LinkState::HardLink: return QStringLiteral("hard link");
    case LinkState::SharedData: return QStringLiteral("shared data");
    case LinkState::SymbolicLink: return QStringLiteral("symbolic link");
    }
    return {};
}

const char* LinkStateWord(LinkState state)
{
    switch (state) {
    case LinkState::None: break;
    case LinkState::HardLink: return "hard";
    case LinkState::SharedData: return "shared";
    case LinkState::SymbolicLink: return "symbolic";
    }
    return "";
}

qint64 BytesNotShared(const ResultList& list, const std::vector<std::size_t>& rows)
{
    qint64 bytes = 0;
    for (std::size_t r : rows) {
        const ResultRow& row = list.rows.at(r);
        if (row.link == LinkState::None && row.size > 0)
            bytes += row.size;
    }
    return bytes;
}

QString LinkConfirmation(const ResultList& list, const std::vector<std::size_t>& rows,
                         const QString& kindText, bool absolute)
{
    const QString lineEnd = QStringLiteral("\r\n");
    // "Up to": a file with other names outside the list, or data shared with a snapshot, gives
    // nothing back when this name goes.
    return QStringLiteral("Link %1 marked file(s) to the file each group keeps, as %2%3? This "
                          "frees up to %4; every name stays where it is.")
               .arg(rows.size())
               .arg(kindText, absolute ? QStringLiteral(" (absolute)") : QString(),
                    SizeText(double(BytesNotShared(list, rows)))) +
           lineEnd + lineEnd + DisplayList(list, rows);
}

QString LinkStateToolTip(LinkState state)
{
    switch (state) {
    case LinkState::None: break;
    case LinkState::HardLink:
        return QStringLiteral("Hard link: another name of a file of its group; it takes no space "
                              "of its own.");
    case LinkState::SharedData:
        return QStringLiteral("Shared data: the file system keeps its bytes once for it and a "
                              "file of its group; it takes no space of its own.");
    case LinkState::SymbolicLink: return QStringLiteral("Symbolic link to a file of its group.");
    }
    return {};
}

} // namespace dedupix
