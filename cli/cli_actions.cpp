// SPDX-License-Identifier: MIT
#include "cli_actions.h"

#include "cli_report.h"
#include "extent_map.h"
#include "marked_files.h"
#include "marked_files_actions.h"
#include "row_text.h"

#include <algorithm>
#include <set>

namespace dedupix::cli {

namespace {

// Marks rows of the chosen list, then trashes, moves or links their files, or in a dry run only
// tells what would happen. MarkAndAct first turns down options that do not fit, with status 2 and
// before any file is acted on. It then takes out the rows that would lose content, plans the rest
// and runs the action with a callback per file. The callbacks count and print, and the counts end
// up in the summary and the status. Files acted on are written to `out`, refusals and kept files
// to `err`, while the summary is returned for the caller to print.
QString files(std::size_t count)
{
    return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
}

void writeLine(FILE* stream, const QByteArray& line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stream);
    std::fputc('\n', stream);
    // Flushed line by line, so that a message is out before the next file is worked on.
    std::fflush(stream);
}

// Splits the marked rows into those acted on and those that would lose content no other file
// has (the reason of each beside it).
void holdBackLosingRows(const ResultList& list, ListKind listIndex,
                        std::vector<std::size_t>& marked,
                        std::vector<std::pair<std::size_t, QString>>& heldBack)
{
    const std::vector<std::size_t> losing = RowsLosingContent(list, listIndex, marked);
    if (losing.empty())
        return;
    const std::vector<QString> reasons = LosingContentReasons(list, listIndex, losing);
    // reasons[k] belongs to losing[k]; the pairs keep row and reason together once the two vectors
    // are gone.
    for (std::size_t k = 0; k < losing.size(); ++k)
        heldBack.emplace_back(losing[k], reasons[k]);
    // The set is for lookup only; walking `marked` itself keeps the remaining rows in their order.
    const std::set<std::size_t> losingRows(losing.begin(), losing.end());
    std::vector<std::size_t> acted;
    for (std::size_t r : marked) {
        if (!losingRows.count(r))
            acted.push_back(r);
    }
    marked = std::move(acted);
}

// The end of a summary: the files kept back, those a stop left, and the full stop.
QString keptAndLeft(bool dry, std::size_t kept, std::size_t notReached)
{
    // Each part is added only when its count is not zero: one file kept and two not reached give
    // "; 1 file kept back; stopped, 2 files left as they were.", and two zeros give just the full
    // stop.
    QString text;
    if (kept)
        text +=
            QStringLiteral("; %1 %2 back")
                .arg(files(kept), dry ? QStringLiteral("would be kept") : QStringLiteral("kept"));
    if (notReached)
        text += QStringLiteral("; stopped, %1 left as %2")
                    .arg(files(notReached),
                         notReached == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
    return text + QLatin1Char('.');
}

QString summary(const ActingOptions& options, std::size_t went, double bytes, std::size_t kept,
                std::size_t notReached)
{
    const bool dry = options.dryRun;
    const QString where = options.action == ActionKind::Trash
                              ? QStringLiteral("the Trash")
                              : QString::fromLocal8Bit(EscapeControlBytes(options.moveTo));
    // One arg() call with all four texts replaces the markers in a single pass, so a "%1" inside
    // the folder's name stays as it is.
    QString text = QStringLiteral("%1 %2 (%3) to %4")
                       .arg(dry ? QStringLiteral("Would move") : QStringLiteral("Moved"),
                            files(went), SizeText(bytes), where);
    return text + keptAndLeft(dry, kept, notReached);
}

QString linkSummary(const ActingOptions& options, std::size_t linked, std::size_t already,
                    qint64 freed, std::size_t kept, std::size_t notReached)
{
    const bool dry = options.dryRun;
    QString text = QStringLiteral("%1 %2 with %3")
                       .arg(dry ? QStringLiteral("Would replace") : QStringLiteral("Replaced"),
                            files(linked), platform::LinkKindText(options.linkKind));
    // The freed size is named only after a real run.
    if (!dry)
        text += QStringLiteral(" (%1 freed)").arg(SizeText(double(freed)));
    if (already)
        text += QStringLiteral("; %1 already linked").arg(files(already));
    return text + keptAndLeft(dry, kept, notReached);
}

} // namespace

ActingOutcome MarkAndAct(const ActingOptions& options, ResultLists& lists,
                         bool foundWithFuzzy, const SearchControl& control, CheckedOutput& out,
                         FILE* err, const std::function<void()>& afterFile)
{
    ActingOutcome outcome;
    // A problem comes back as text and ends the run with `acted` still false, so the outcome
    // carries no summary.
    if (const auto problem = ApplyMarking(options, lists)) {
        writeLine(err, QByteArrayLiteral("dedupix-cli: ") + problem->toLocal8Bit());
        outcome.status = 2;
        return outcome;
    }
    // Marking alone is a complete run: the marks are in `lists` and the status stays 0.
    if (options.action == ActionKind::None)
        return outcome;
    const bool mayDiffer = foundWithFuzzy && FuzzyMatchApplies(options.list);
    // Tested before allowFuzzy, which does not lift this refusal: a link puts the kept file's
    // content in place of the other's, so files that differ would lose theirs.
    if (mayDiffer && options.action == ActionKind::Link) {
        writeLine(err, QByteArrayLiteral("dedupix-cli: the groups of this list were found with "
                                         "Simple Fuzzy Match and their files may differ; --link "
                                         "needs groups of equal files: search without --fuzzy."));
        outcome.status = 2;
        return outcome;
    }
    if (mayDiffer && !options.allowFuzzy) {
        writeLine(err, QByteArrayLiteral("dedupix-cli: the groups of this list were found with "
                                         "Simple Fuzzy Match and their files may differ; give "
                                         "--allow-fuzzy to act on them all the same."));
        outcome.status = 2;
        return outcome;
    }
    const bool similar = options.list == ListKind::SimilarPictures;
    outcome.acted = true;
    ResultList& list = lists[options.list];
    const bool dry = options.dryRun;
    const auto keptLine = [&](const QByteArray& path, const QString& reason) {
        writeLine(err, (dry ? QByteArrayLiteral("dedupix-cli: would keep ")
                            : QByteArrayLiteral("dedupix-cli: kept ")) +
                           EscapeControlBytes(path) + ": " + reason.toLocal8Bit());
    };

    std::vector<std::size_t> marked = MarkedRows(list);
    // Rows with their reasons; they are reported as kept and counted in the summary, but do not
    // enter the plan.
    std::vector<std::pair<std::size_t, QString>> heldBack;
    if (!options.allowLosingAllCopies)
        holdBackLosingRows(list, options.list, marked, heldBack);
    for (const auto& [r, reason] : heldBack)
        keptLine(list.rows[r].path, reason);

    // Planned from `marked` after the held-back rows have left it, so that plan.files[i] and
    // marked[i] stand for the same row. The callback of the move relies on this to find the row to
    // remove.
    MarkedFilesPlan plan = PlanMarkedFiles(list, options.list, marked);
    // The verify option can only add the byte comparison; a plan that already asks for it keeps
    // it.
    plan.compareBytes = plan.compareBytes || options.verify;
    // Similar pictures differ by nature: their kept copies are checked to be there, as listed,
    // but never compared byte for byte.
    plan.contentMayDiffer = mayDiffer || similar;
    if (options.action == ActionKind::Link && options.linkKind == platform::LinkKind::Shared) {
        // insert().second is false for a device met before, so files on one known device lead to a
        // single question. The first file system that cannot share data ends the whole action
        // before any file is linked.
        std::set<std::uint64_t> devices;
        for (const ListedFile& file : plan.files) {
            // A loaded row knows no device: each such file is asked about on its own.
            if ((file.stamp.known() && !devices.insert(file.stamp.device).second) ||
                FileSystemCanShareData(file.path))
                continue;
            writeLine(err, "dedupix-cli: --link shared: the file system of " +
                               EscapeControlBytes(file.path) +
                               " cannot share data between files (btrfs and XFS can); "
                               "--link hard or --link symbolic work there.");
            outcome.status = 2;
            return outcome;
        }
    }
    if (options.action == ActionKind::Link) {
        // `kept` starts with the rows held back above, so the summary and the status cover them
        // along with the files that fail during the run.
        std::size_t linked = 0, already = 0, kept = heldBack.size();
        qint64 freed = 0;
        const platform::LinkOptions linkOptions{options.linkKind, options.absoluteLinks, dry};
        const auto results = platform::LinkMarkedFiles(
            plan, linkOptions, [&control] { return control.stopping(); },
            [&](std::size_t i, const platform::MarkedFileLink& result) {
                if (afterFile)
                    afterFile();
                const ListedFile& file = plan.files[i];
                if (!result.link.ok) {
                    ++kept;
                    keptLine(file.path, result.link.error);
                    return;
                }
                const QByteArray line = EscapeControlBytes(file.path) + " -> " +
                                        EscapeControlBytes(result.keeperPath) + '\n';
                // Neither a failure nor a new link: it gets its own line and count, adds nothing
                // to the freed bytes and leaves the status alone.
                if (result.link.alreadyLinked) {
                    ++already;
                    out.write("already linked " + line);
                    return;
                }
                ++linked;
                freed += result.link.freedBytes;
                out.write((dry ? "would link " : "linked ") + line);
            });
        // There is one result per file reached, so a stop shows as a shortfall: 10 files planned
        // and 7 results leave 3 not reached.
        const std::size_t notReached = plan.files.size() - results.size();
        if (!dry)
            platform::ApplyLinks(list, plan, results);
        outcome.summary = linkSummary(options, linked, already, freed, kept, notReached);
        // A stop outweighs kept files: 3 not reached and 2 kept give 130, while 2 kept alone give
        // 1.
        outcome.status = notReached ? 130 : kept ? 1 : 0;
        return outcome;
    }
    const QByteArray folder = options.moveTo;
    platform::FileAction act;
    // The dry run takes the same route through ActOnMarkedFiles, with an action that touches
    // nothing and reports success.
    if (dry)
        act = [](const QByteArray&) { return platform::ActionResult{true, {}, {}}; };
    else if (options.action == ActionKind::Trash)
        act = [](const QByteArray& path) { return platform::MoveToTrash(path); };
    else
        act = [folder](const QByteArray& path) { return platform::MoveFileTo(path, folder); };

    std::vector<std::size_t> gone; // rows
    double bytes = 0;
    std::size_t kept = heldBack.size();
    const auto results = platform::ActOnMarkedFiles(
        plan, act, [&control] { return control.stopping(); },
        [&](std::size_t i, const platform::MarkedFileResult& result) {
            if (afterFile)
                afterFile();
            const ListedFile& file = plan.files[i];
            // No file leaves its place in a dry run, so there the action's own result decides; a
            // real run goes by whether the file is gone.
            const bool went = dry ? result.action.ok : result.gone;
            if (!went) {
                ++kept;
                keptLine(file.path, result.reason());
                return;
            }
            gone.push_back(marked[i]);
            // A negative size counts as 0 rather than lowering the total.
            bytes += double(std::max<qint64>(0, file.size));
            const QByteArray path = EscapeControlBytes(file.path);
            // A line that cannot be written stops nothing: the caller reports the output's failure.
            if (options.action == ActionKind::Trash)
                out.write((dry ? "would trash " : "trashed ") + path + '\n');
            else
                out.write((dry ? "would move " : "moved ") + path + " -> " +
                          EscapeControlBytes(dry ? folder : result.action.newPath) + '\n');
        });
    const std::size_t notReached = plan.files.size() - results.size();
    // Done after the loop, since `gone` holds row indexes and removing a row earlier would shift
    // those behind it.
    if (!dry)
        RemoveRows(list, gone);
    outcome.summary = summary(options, gone.size(), bytes, kept, notReached);
    outcome.status = notReached ? 130 : kept ? 1 : 0;
    return outcome;
}

ActingOutcome StoppedBeforeActing(const ActingOptions& options)
{
    ActingOutcome outcome;
    outcome.status = 130;
    // Without an action the status is still 130, but there is no summary, as nothing was going to
    // be moved or linked.
    outcome.acted = options.action != ActionKind::None;
    if (outcome.acted)
        outcome.summary = options.action == ActionKind::Link
                              ? QStringLiteral("The search was stopped; no file was linked.")
                              : QStringLiteral("The search was stopped; no file was moved.");
    return outcome;
}

} // namespace dedupix::cli
