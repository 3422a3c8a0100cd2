#include "marked_files.h"

#include <QFile>

#include <algorithm>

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
