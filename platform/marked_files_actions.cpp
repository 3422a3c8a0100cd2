// SPDX-License-Identifier: MIT
#include "marked_files_actions.h"

#include "content_verify.h"
#include "extent_map.h"
#include "file_status.h"
#include "link_file.h"

#include <QFile>

#include <cstring>
#include <map>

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
// `sameFileHolds`: another name of the very file counts as holding its content (linking it is
// already done) instead of being refused.
KeeperCheck checkKeeper(const MarkedFilesPlan& plan, const ListedFile& file,
                        const FileStamp& fileNow, const ListedFile& keeper, bool sameFileHolds)
{
    KeeperCheck result;
    if (keeper.size < file.size)
        return result; // too small to hold the marked file's content
    const std::optional<FileStamp> now = ReadStamp(keeper.path);
    if (!now || !matchesRow(keeper, *now))
        return result;
    if (now->sameFileAs(fileNow)) {
        if (sameFileHolds) {
            result.holds = true;
            result.stamp = *now;
            return result;
        }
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

// The marked file `i` as its row shows it and the unmarked file of its group that holds its
// content now, each with the stamp it has; or why not.
struct AsListed {
    QString refusal; // empty when the file may be acted on
    FileStamp fileNow;
    int keeper = -1; // index into the plan's keepers of the file; -1 for none
    FileStamp keeperNow;
};

AsListed checkAsListed(const MarkedFilesPlan& plan, std::size_t i, bool sameFileHolds)
{
    AsListed result;
    const ListedFile& file = plan.files[i];
    const std::optional<FileStamp> fileNow = ReadStamp(file.path);
    if (!fileNow || !matchesRow(file, *fileNow)) {
        if (fileNow && file.stamp.known() && !fileNow->sameFileAs(file.stamp))
            result.refusal = QStringLiteral("another file has taken its name since the search");
        else
            result.refusal = QStringLiteral("it changed since the search");
        return result;
    }
    result.fileNow = *fileNow;
    const std::vector<ListedFile>& keepers = plan.keepersOf(i);
    QString reason = QStringLiteral("no unmarked copy of it is left as the list shows it");
    for (std::size_t k = 0; k < keepers.size(); ++k) {
        const KeeperCheck check = checkKeeper(plan, file, *fileNow, keepers[k], sameFileHolds);
        if (check.holds) {
            result.keeper = int(k);
            result.keeperNow = check.stamp;
            break;
        }
        if (!check.reason.isEmpty())
            reason = check.reason;
    }
    if (!keepers.empty() && result.keeper < 0) {
        result.refusal = reason;
        return result;
    }
    // Reading both again took time: right before acting, both are still the files checked.
    if (ReadStamp(file.path) != fileNow)
        result.refusal = QStringLiteral("it changed since the search");
    else if (result.keeper >= 0 && ReadStamp(keepers[std::size_t(result.keeper)].path) !=
                                       std::optional<FileStamp>(result.keeperNow))
        result.refusal = QStringLiteral("no unmarked copy of it is left as the list shows it");
    return result;
}

} // namespace

ActionResult ActIfAsListed(const MarkedFilesPlan& plan, std::size_t i, const FileAction& act)
{
    const AsListed checked = checkAsListed(plan, i, false);
    if (!checked.refusal.isEmpty())
        return {false, checked.refusal, {}};
    return act(plan.files[i].path);
}

MarkedFileLink LinkIfAsListed(MarkedFilesPlan& plan, std::size_t i, const LinkOptions& options)
{
    MarkedFileLink result;
    LinkResult& link = result.link;
    const AsListed checked = checkAsListed(plan, i, true);
    link.error = checked.refusal;
    if (link.error.isEmpty() && checked.keeper < 0)
        link.error = QStringLiteral("no unmarked copy of it is left to link it to");
    if (!link.error.isEmpty())
        return result;
    ListedFile& keeper =
        plan.keeperGroups[std::size_t(plan.keepersOfFile[i])][std::size_t(checked.keeper)];
    result.keeperPath = keeper.path;
    if (options.dryRun) {
        link.ok = true;
        link.alreadyLinked =
            checked.fileNow.sameFileAs(checked.keeperNow) ||
            (options.kind == LinkKind::Shared && DataFullyShared(plan.files[i].path, keeper.path));
        return result;
    }
    link = ReplaceWithLink(options.kind, {plan.files[i].path, checked.fileNow, keeper.path,
                                          checked.keeperNow, options.absolute});
    // A new name moves the kept file's change time: the next file linked to it still knows it.
    if (link.ok && link.keeperNow && keeper.stamp.known())
        keeper.stamp = *link.keeperNow;
    return result;
}

std::vector<MarkedFileLink>
LinkMarkedFiles(MarkedFilesPlan& plan, const LinkOptions& options,
                const std::function<bool()>& stop,
                const std::function<void(std::size_t i, const MarkedFileLink&)>& done)
{
    std::vector<MarkedFileLink> results;
    for (std::size_t i = 0; i < plan.files.size() && !(stop && stop()); ++i) {
        results.push_back(LinkIfAsListed(plan, i, options));
        if (done)
            done(i, results.back());
    }
    return results;
}

void ApplyLinks(ResultList& list, const MarkedFilesPlan& plan,
                const std::vector<MarkedFileLink>& links)
{
    // Each new name moves the change time of its file: every row of that file takes the last.
    std::map<std::pair<std::uint64_t, std::uint64_t>, FileStamp> latest;
    for (std::size_t i = 0; i < links.size(); ++i) {
        const LinkResult& link = links[i].link;
        if (!link.ok)
            continue;
        ResultRow& row = list.rows.at(plan.files[i].row);
        row.marked = false;
        row.link = link.state;
        if (link.fileNow)
            row.setStamp(*link.fileNow);
        else if (link.state == LinkState::SymbolicLink)
            row.setStamp(FileStamp{}); // no regular file: nothing acts on it unread
        if (link.keeperNow)
            latest[{link.keeperNow->device, link.keeperNow->inode}] = *link.keeperNow;
    }
    for (ResultRow& row : list.rows) {
        const auto now = latest.find({row.device, row.inode});
        if (row.stamp().known() && now != latest.end())
            row.setStamp(now->second);
    }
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
