// SPDX-License-Identifier: MIT
#include "marked_files.h"

#include <QFile>

#include "row_text.h"

#include <algorithm>
#include <map>
#include <set>

namespace dedupix {
namespace {

// A message box with more lines than this no longer fits on the screen.
constexpr std::size_t kMaxListed = 25;

const QString kLineEnd = QStringLiteral("\r\n");
const QString kAndMore = QStringLiteral("and more ...");

} // namespace

// The indexes come out ascending and each once, since the list is walked front to back. They stay
// valid only while the list is neither sorted nor shortened.
std::vector<std::size_t> MarkedRows(const ResultList& list)
{
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        // A reference row is never acted on, whatever a list edited by hand says.
        if (list.rows[i].marked && !list.rows[i].reference)
            rows.push_back(i);
    }
    return rows;
}

// Gives one path per line, each with its own line end, so the result can follow a question
// directly. No rows give an empty text, and an index past the list throws through at().
QString DisplayList(const ResultList& list, const std::vector<std::size_t>& rows)
{
    QString text;
    const std::size_t shown = std::min(rows.size(), kMaxListed);
    for (std::size_t i = 0; i < shown; ++i)
        text += QFile::decodeName(list.rows.at(rows[i]).path) + kLineEnd;
    // Exactly 25 rows are listed in full without the closing line; 26 rows show the first 25 paths
    // and then the closing line.
    if (rows.size() > kMaxListed)
        text += kAndMore + kLineEnd;
    return text;
}

QString DeleteConfirmation(const QString& displayList)
{
    return QStringLiteral("Confirm to delete selected files?") + kLineEnd + kLineEnd + displayList;
}

QString MoveConfirmation(const QString& destination, const QString& displayList)
{
    return QStringLiteral("Confirm to move selected files to '") + destination +
           QStringLiteral("'?") + kLineEnd + kLineEnd + displayList;
}

// Starts with a line end because it is meant to be appended to a text that is already there. A
// negative size counts as 0 bytes, so it cannot lower the sum, but its row still counts as a file.
QString AmountLine(const ResultList& list, const std::vector<std::size_t>& rows)
{
    double bytes = 0;
    for (std::size_t r : rows)
        bytes += double(std::max<qint64>(0, list.rows.at(r).size));
    return kLineEnd + QString::number(rows.size()) + QStringLiteral(" files, ") + SizeText(bytes) +
           QStringLiteral(" in all.");
}

namespace {

// Per group number: the size of its largest files and of the largest file below them (-1 when
// there is none).
struct GroupSizes {
    qint64 largest = -1;
    qint64 belowLargest = -1;
};

// One pass over the whole list, marked rows included. Sizes 10, 30, 30, 20 in one group end as
// largest 30 and below it 20: the second 30 changes neither value, and the 20 then replaces the
// 10.
std::map<qint32, GroupSizes> sizesByGroup(const ResultList& list)
{
    std::map<qint32, GroupSizes> groups;
    for (const ResultRow& row : list.rows) {
        GroupSizes& g = groups[row.group];
        if (row.size > g.largest) {
            // The old largest has to move down before it is overwritten, or the second value would
            // be lost. For the first row of a group this moves down the -1 that means none.
            g.belowLargest = g.largest;
            g.largest = row.size;
        } else if (row.size < g.largest && row.size > g.belowLargest) {
            g.belowLargest = row.size;
        }
    }
    return groups;
}

} // namespace

// Works in two passes: first it notes the groups that keep a complete file outside `rows`, then it
// picks the chosen complete files of all other groups. In a Portions group of sizes 100, 100 and
// 40, choosing both 100s returns those two rows and never the 40; choosing just one of them
// returns nothing.
std::vector<std::size_t> RowsLosingContent(const ResultList& list, ListKind listIndex,
                                           const std::vector<std::size_t>& rows)
{
    if (!KeepsCopies(listIndex))
        return {};
    // One flag per row, so that the pass over the list need not search `rows` for each of them.
    std::vector<char> chosen(list.rows.size(), 0);
    for (std::size_t r : rows)
        chosen.at(r) = 1;
    // In the Portions list only the largest files hold every byte of their group.
    const bool largestOnly = listIndex == ListKind::Portions;
    const std::map<qint32, GroupSizes> sizes =
        largestOnly ? sizesByGroup(list) : std::map<qint32, GroupSizes>{};
    // Outside the Portions list the map is empty and at() would throw; the test of largestOnly
    // comes first and keeps it from being reached.
    const auto holdsEveryByte = [&](const ResultRow& row) {
        return !largestOnly || row.size == sizes.at(row.group).largest;
    };
    std::set<qint32> kept; // groups of which a file holding every byte stays
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        if (!chosen[r] && holdsEveryByte(list.rows[r]))
            kept.insert(list.rows[r].group);
    }
    std::vector<std::size_t> losing;
    for (std::size_t r : rows) {
        const ResultRow& row = list.rows.at(r);
        if (!kept.count(row.group) && holdsEveryByte(row))
            losing.push_back(r);
    }
    // `rows` may come in any order; callers get the result in list order.
    std::sort(losing.begin(), losing.end());
    return losing;
}

// Since the losing rows arrive in list order, the row returned for a group is its topmost one.
// There is exactly one per group, so the size of the result is the number of groups.
std::vector<std::size_t> GroupsLosingEveryCopy(const ResultList& list, ListKind listIndex,
                                               const std::vector<std::size_t>& rows)
{
    std::vector<std::size_t> firsts;
    std::set<qint32> seen;
    for (std::size_t r : RowsLosingContent(list, listIndex, rows)) {
        if (seen.insert(list.rows[r].group).second)
            firsts.push_back(r);
    }
    return firsts;
}

// The reasons run parallel to `rows`, one for each in the same order. For the Portions list each
// row must be a largest file of its group, because its own size is taken as the group's largest.
std::vector<QString> LosingContentReasons(const ResultList& list, ListKind listIndex,
                                          const std::vector<std::size_t>& rows)
{
    if (listIndex != ListKind::Portions)
        return std::vector<QString>(rows.size(),
                                    QStringLiteral("it would leave no copy of its group"));
    const std::map<qint32, GroupSizes> sizes = sizesByGroup(list); // once for all the rows
    std::vector<QString> reasons;
    reasons.reserve(rows.size());
    for (std::size_t r : rows) {
        const ResultRow& largest = list.rows.at(r);
        const GroupSizes& group = sizes.at(largest.group);
        // When no smaller file exists, the -1 becomes 0 and the whole size is reported: 100 over
        // 40 gives 60 bytes, 100 alone gives 100.
        const qint64 below = std::max<qint64>(0, group.belowLargest);
        reasons.push_back(QStringLiteral("the largest file holds %1 bytes no other file has")
                              .arg(std::max<qint64>(0, largest.size) - below));
    }
    return reasons;
}

// In the Portions list each call goes through the whole list to gather the sizes, so for many rows
// LosingContentReasons is the one to use.
QString LosingContentReason(const ResultList& list, ListKind listIndex, std::size_t row)
{
    return LosingContentReasons(list, listIndex, {row}).front();
}

// `groups` holds one row index per group, as GroupsLosingEveryCopy gives them; its size is shown
// as the number of groups.
QString LosingEveryCopyQuestion(const ResultList& list, ListKind listIndex,
                                const std::vector<std::size_t>& groups, const QString& what)
{
    constexpr std::size_t kNamed = 5;
    QString text = QStringLiteral("The marked files are every copy of %1 group(s): after they are "
                                  "%2, no copy of these files is left:")
                       .arg(groups.size())
                       .arg(what) +
                   kLineEnd + kLineEnd;
    const std::vector<std::size_t> named(groups.begin(),
                                         groups.begin() + std::min(groups.size(), kNamed));
    // Asked only for the rows that are named, so `reasons` and `named` share their indexes.
    const std::vector<QString> reasons = LosingContentReasons(list, listIndex, named);
    for (std::size_t i = 0; i < named.size(); ++i) {
        text += QFile::decodeName(list.rows.at(named[i]).path);
        if (listIndex == ListKind::Portions)
            text += QStringLiteral(" (") + reasons[i] + QLatin1Char(')');
        text += kLineEnd;
    }
    if (groups.size() > kNamed)
        text += kAndMore + kLineEnd;
    return text + kLineEnd + QStringLiteral("Go on all the same?");
}

// Pairs every marked file with the unmarked files of its group. `files` and `keepersOfFile` run
// parallel: entry k of the second is an index into `keeperGroups`, or -1 when nothing there can
// stand in for file k, which is the case for every file of a list that keeps no copies.
MarkedFilesPlan PlanMarkedFiles(const ResultList& list, ListKind listIndex,
                                const std::vector<std::size_t>& marked)
{
    const auto listed = [&list](std::size_t r) {
        const ResultRow& row = list.rows.at(r);
        return ListedFile{row.path, row.size, row.modified, row.stamp(), r};
    };
    MarkedFilesPlan plan;
    plan.compareBytes = NeedsContentCheck(list, marked);
    std::map<qint32, int> groupAt;      // group number -> index into keeperGroups
    std::map<qint32, qint64> largestAt; // group number -> its largest unmarked file
    if (KeepsCopies(listIndex)) {
        for (std::size_t r = 0; r < list.rows.size(); ++r) {
            const ResultRow& row = list.rows[r];
            if (row.marked)
                continue;
            // The index is taken before the new group is appended, so it is the place the group is
            // about to get.
            const auto [at, isNew] = groupAt.try_emplace(row.group, int(plan.keeperGroups.size()));
            if (isNew)
                plan.keeperGroups.emplace_back();
            plan.keeperGroups[std::size_t(at->second)].push_back(listed(r));
            qint64& largest = largestAt.try_emplace(row.group, row.size).first->second;
            largest = std::max(largest, row.size);
        }
    }
    // Reference rows move to the front of their group's keepers, and both parts stay in list
    // order. Only the inner vectors are rearranged, so the indexes in `groupAt` still hold.
    for (std::vector<ListedFile>& keepers : plan.keeperGroups)
        std::stable_partition(keepers.begin(), keepers.end(), [&list](const ListedFile& keeper) {
            return list.rows[keeper.row].reference;
        });
    for (std::size_t r : marked) {
        const ResultRow& row = list.rows.at(r);
        plan.files.push_back(listed(r));
        // Only a file at least as large can hold a portion; a file with no such unmarked file
        // was confirmed to go as the largest of its group.
        const auto group = groupAt.find(row.group);
        // In the Portions list with 40 as the largest unmarked file, a marked 30 gets its group's
        // index and a marked 100 gets -1. Both maps are filled together, so a group found in
        // `groupAt` is also in `largestAt`.
        const bool held = group != groupAt.end() &&
                          (listIndex != ListKind::Portions || largestAt.at(row.group) >= row.size);
        plan.keepersOfFile.push_back(held ? group->second : -1);
    }
    return plan;
}

// One row without a known stamp is enough to answer yes for all of them; no rows give no.
bool NeedsContentCheck(const ResultList& list, const std::vector<std::size_t>& rows)
{
    return std::any_of(rows.begin(), rows.end(),
                       [&list](std::size_t r) { return !list.rows.at(r).stamp().known(); });
}

// Takes its own copy of the indexes to sort them, so they may come in any order. The rows that
// stay are moved over in one pass and keep their order.
void RemoveRows(ResultList& list, std::vector<std::size_t> done)
{
    std::sort(done.begin(), done.end());
    std::vector<ResultRow> kept;
    kept.reserve(list.rows.size());
    auto next = done.begin();
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        // Steps past every entry below i, which also absorbs repeats: with 2, 2, 5 row 2 is
        // dropped at the first entry, and both are skipped at row 3. Indexes past the end of the
        // list are never reached and have no effect.
        while (next != done.end() && *next < i)
            ++next;
        if (next == done.end() || *next != i)
            kept.push_back(std::move(list.rows[i]));
    }
    list.rows = std::move(kept);
}

// Each failure is a path and its reason. An empty result means that nothing failed and there is
// nothing to show.
QString FailureMessage(const QString& what,
                       const std::vector<std::pair<QByteArray, QString>>& failures)
{
    if (failures.empty())
        return {};
    QString text = QStringLiteral("These files could not be ") + what +
                   QStringLiteral(" and are still in the list:") + kLineEnd;
    const std::size_t shown = std::min(failures.size(), kMaxListed);
    for (std::size_t i = 0; i < shown; ++i)
        text += QFile::decodeName(failures[i].first) + QStringLiteral(": ") + failures[i].second +
                kLineEnd;
    if (failures.size() > kMaxListed)
        text += kAndMore + kLineEnd;
    return text;
}

} // namespace dedupix
