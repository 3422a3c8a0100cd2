#include "marked_files.h"

#include <QFile>

#include "row_text.h"

#include <algorithm>
#include <map>

namespace dedupix {
namespace {

// A message box with more lines than this no longer fits on the screen.
constexpr std::size_t kMaxListed = 25;

const QString kLineEnd = QStringLiteral("\r\n");
const QString kAndMore = QStringLiteral("and more ...");

} // namespace

std::vector<std::size_t> MarkedRows(const ResultList& list)
{
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        if (list.rows[i].marked)
            rows.push_back(i);
    }
    return rows;
}

QString DisplayList(const ResultList& list, const std::vector<std::size_t>& rows)
{
    QString text;
    const std::size_t shown = std::min(rows.size(), kMaxListed);
    for (std::size_t i = 0; i < shown; ++i)
        text += QFile::decodeName(list.rows.at(rows[i]).path) + kLineEnd;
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

QString AmountLine(const ResultList& list, const std::vector<std::size_t>& rows)
{
    double bytes = 0;
    for (std::size_t r : rows)
        bytes += double(std::max<qint64>(0, list.rows.at(r).size));
    return kLineEnd + QString::number(rows.size()) + QStringLiteral(" files, ") + SizeText(bytes) +
           QStringLiteral(" in all.");
}

std::vector<std::size_t> GroupsLosingEveryCopy(const ResultList& list, int listIndex,
                                               const std::vector<std::size_t>& rows)
{
    if (listIndex != DuplicatesList && listIndex != PortionsList)
        return {};
    std::vector<char> chosen(list.rows.size(), 0);
    for (std::size_t r : rows)
        chosen.at(r) = 1;
    // Per group number: its first row and whether a row of it stays.
    std::map<qint32, std::pair<std::size_t, bool>> groups;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        const auto [at, isNew] = groups.try_emplace(list.rows[r].group, r, false);
        at->second.second = at->second.second || !chosen[r];
    }
    std::vector<std::size_t> losing;
    for (const auto& [group, state] : groups) {
        if (!state.second)
            losing.push_back(state.first);
    }
    std::sort(losing.begin(), losing.end());
    return losing;
}

QString LosingEveryCopyQuestion(const ResultList& list, const std::vector<std::size_t>& groups,
                                const QString& what)
{
    constexpr std::size_t kNamed = 5;
    QString text = QStringLiteral("The marked files are every copy of %1 group(s): after they are "
                                  "%2, no copy of these files is left:")
                       .arg(groups.size())
                       .arg(what) +
                   kLineEnd + kLineEnd;
    for (std::size_t i = 0; i < groups.size() && i < kNamed; ++i)
        text += QFile::decodeName(list.rows.at(groups[i]).path) + kLineEnd;
    if (groups.size() > kNamed)
        text += kAndMore + kLineEnd;
    return text + kLineEnd + QStringLiteral("Go on all the same?");
}

MarkedFilesPlan PlanMarkedFiles(const ResultList& list, int listIndex,
                                const std::vector<std::size_t>& marked)
{
    const auto listed = [&list](std::size_t r) {
        const ResultRow& row = list.rows.at(r);
        return ListedFile{row.path, row.size, row.modified};
    };
    MarkedFilesPlan plan;
    std::map<qint32, int> groupAt; // group number -> index into keeperGroups
    if (listIndex == DuplicatesList) {
        for (std::size_t r = 0; r < list.rows.size(); ++r) {
            if (list.rows[r].marked)
                continue;
            const auto [at, isNew] =
                groupAt.try_emplace(list.rows[r].group, int(plan.keeperGroups.size()));
            if (isNew)
                plan.keeperGroups.emplace_back();
            plan.keeperGroups[std::size_t(at->second)].push_back(listed(r));
        }
    }
    for (std::size_t r : marked) {
        plan.files.push_back(listed(r));
        const auto group = groupAt.find(list.rows.at(r).group);
        plan.keepersOfFile.push_back(group == groupAt.end() ? -1 : group->second);
    }
    return plan;
}

void RemoveRows(ResultList& list, std::vector<std::size_t> done)
{
    std::sort(done.begin(), done.end());
    std::vector<ResultRow> kept;
    kept.reserve(list.rows.size());
    auto next = done.begin();
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        while (next != done.end() && *next < i)
            ++next;
        if (next == done.end() || *next != i)
            kept.push_back(std::move(list.rows[i]));
    }
    list.rows = std::move(kept);
}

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
