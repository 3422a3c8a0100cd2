// SPDX-License-Identifier: MIT
#include "marked_files_actions.h"

#include "content_verify.h"
#include "file_status.h"

#include <QFile>

#include <cstring>

namespace dedupix::platform {

namespace {

// Seconds of a nanosecond time, rounded down as the system rounds times before 1970.
qint64 secondsOf(std::int64_t nanoseconds)
{
    constexpr std::int64_t second = 1000000000;
    return nanoseconds / second - (nanoseconds % second < 0 ? 1 : 0);
}

// Whether the file now is the one its row shows: the very file the search saw, untouched, or,
// for a row loaded from a file (no stamp), a regular file of the listed size and second.
bool matchesRow(const ListedFile& row, const FileStamp& now)
{
    if (row.stamp.known())
        return now == row.stamp;
    return now.size == row.size && secondsOf(now.modifiedNs) == row.modified;
}

QString named(const QByteArray& path)
{
    return QFile::decodeName(path);
}

struct KeeperCheck {
    bool holds = false;
    QString reason; // why it does not, when there is more to say than "not as listed"
    FileStamp stamp;
};

// Whether `keeper` still holds the content of the marked file `file` (stamp `fileNow`).
KeeperCheck checkKeeper(const MarkedFilesPlan& plan, const ListedFile& file,
                        const FileStamp& fileNow, const ListedFile& keeper)
{
    KeeperCheck result;
    if (keeper.size < file.size)
        return result; // too small to hold the marked file's content
    const std::optional<FileStamp> now = ReadStamp(keeper.path);
    if (!now || !matchesRow(keeper, *now))
        return result;
    if (now->sameFileAs(fileNow)) {
        result.reason = QStringLiteral("its unmarked copy %1 is the same file under another name")
                            .arg(named(keeper.path));
        return result;
    }
    result.stamp = *now;
    const bool readAgain = plan.compareBytes || !file.stamp.known() || !keeper.stamp.known();
    if (!readAgain || plan.contentMayDiffer) {
        result.holds = true;
        return result;
    }
    using Outcome = ContentCheck::Outcome;
    const ContentCheck check = CompareLeadingBytes(file.path, keeper.path, file.size);
    switch (check.outcome) {
    case Outcome::Equal:
        // The bytes compared must be those of the files the names gave a moment ago.
        result.holds = check.first == fileNow && check.second == *now;
        break;
    case Outcome::SameFile:
        result.reason = QStringLiteral("its unmarked copy %1 is the same file under another name")
                            .arg(named(keeper.path));
        break;
    case Outcome::Differ:
        result.reason =
            QStringLiteral("its content differs from its unmarked copy %1").arg(named(keeper.path));
        break;
    case Outcome::Changed: break;
    case Outcome::Failed:
        result.reason = QStringLiteral("it could not be compared with %1: %2")
                            .arg(named(keeper.path), QString::fromLocal8Bit(std::strerror(check.error)));
        break;
    }
    return result;
}

} // namespace

ActionResult ActIfAsListed(const MarkedFilesPlan& plan, std::size_t i, const FileAction& act)
{
    const ListedFile& file = plan.files[i];
    const std::optional<FileStamp> fileNow = ReadStamp(file.path);
    if (!fileNow || !matchesRow(file, *fileNow)) {
        if (fileNow && file.stamp.known() && !fileNow->sameFileAs(file.stamp))
            return {false, QStringLiteral("another file has taken its name since the search"), {}};
        return {false, QStringLiteral("it changed since the search"), {}};
    }
    const std::vector<ListedFile>& keepers = plan.keepersOf(i);
    std::optional<FileStamp> keptNow;
    QByteArray keptPath;
    QString reason = QStringLiteral("no unmarked copy of it is left as the list shows it");
    for (const ListedFile& keeper : keepers) {
        const KeeperCheck check = checkKeeper(plan, file, *fileNow, keeper);
        if (check.holds) {
            keptNow = check.stamp;
            keptPath = keeper.path;
            break;
        }
        if (!check.reason.isEmpty())
            reason = check.reason;
    }
    if (!keepers.empty() && !keptNow)
        return {false, reason, {}};
    // Reading both again took time: right before acting, both are still the files checked.
    if (ReadStamp(file.path) != fileNow)
        return {false, QStringLiteral("it changed since the search"), {}};
    if (keptNow && ReadStamp(keptPath) != keptNow)
        return {false, QStringLiteral("no unmarked copy of it is left as the list shows it"), {}};
    return act(file.path);
}

std::vector<MarkedFileResult>
ActOnMarkedFiles(const MarkedFilesPlan& plan, const FileAction& act,
                 const std::function<bool()>& stop,
                 const std::function<void(std::size_t i, const MarkedFileResult&)>& done)
{
    std::vector<MarkedFileResult> results;
    for (std::size_t i = 0; i < plan.files.size() && !(stop && stop()); ++i) {
        MarkedFileResult result{ActIfAsListed(plan, i, act), false};
        // Only a file that is really gone from its place leaves the list.
        result.gone = result.action.ok && !FileExists(plan.files[i].path);
        results.push_back(std::move(result));
        if (done)
            done(i, results.back());
    }
    return results;
}

} // namespace dedupix::platform
