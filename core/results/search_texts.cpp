// SPDX-License-Identifier: MIT
#include "search_texts.h"

namespace dedupix {

namespace {

// The templates of the phases that count through the table: " of N files..." follows.
QString countingTemplate(SearchPhase phase)
{
    // Each text keeps the literal marker [value], which ProgressText later replaces with the
    // counter.
    switch (phase) {
    case SearchPhase::Loading: return QStringLiteral("Loading [value]");
    case SearchPhase::SameNames: return QStringLiteral("Search files with same name in [value]");
    case SearchPhase::ReadingHeads: return QStringLiteral("Reading file heads... [value]");
    case SearchPhase::ReadingTails: return QStringLiteral("Reading file ends... [value]");
    case SearchPhase::Duplicates: return QStringLiteral("Search duplicate files in [value]");
    case SearchPhase::ListingDuplicates:
        return QStringLiteral("Showing search result - duplicate files... processing [value]");
    case SearchPhase::Portions: return QStringLiteral("Search file portions in [value]");
    case SearchPhase::ListingPortions:
        return QStringLiteral("Showing search result - file portions... [value]");
    // ProgressTemplate answers these phases itself and returns before it calls here, so they need
    // no counting text.
    case SearchPhase::None:
    case SearchPhase::Walking:
    case SearchPhase::HashingPictures: break;
    }
    return {};
}

// The result is the middle of the sentence SkippedRowMessage builds, after "Path row 3 (path)" and
// before "The row is skipped." Each reason therefore starts with a verb and ends with its own full
// stop.
QString skipReason(const SearchProblem& skipped)
{
    switch (skipped.kind) {
    case SearchProblem::Kind::RowInProtectedFolder:
        return QStringLiteral("lies in the protected system folder %1. To search it, uncheck "
                              "Protect Windows Folder.")
            .arg(QString::fromUtf8(skipped.protectedFolder));
    case SearchProblem::Kind::RowInTrash:
        return QStringLiteral(
            "is a Trash folder or lies in one; Trash folders are never searched.");
    // Has no reason text; the message would show a gap in its place. RunSearch collects for its
    // skipped rows only problems whose leavesOutRow() is true.
    case SearchProblem::Kind::Unreadable: break;
    }
    return {};
}

} // namespace

// Phases without a text of their own, such as the reading and listing ones, give an empty string.
// ListCollector::phaseStarted passes that on to the status line as it is.
QString PhaseStatusText(SearchPhase phase)
{
    switch (phase) {
    case SearchPhase::Loading: return QStringLiteral("Loading files ...");
    case SearchPhase::SameNames: return QStringLiteral("Searching same file name  ...");
    case SearchPhase::Duplicates: return QStringLiteral("Searching duplicated files ...");
    case SearchPhase::Portions: return QStringLiteral("Searching file portions ...");
    case SearchPhase::HashingPictures: return QStringLiteral("Searching similar pictures ...");
    default: break;
    }
    return {};
}

QString SimilarityStepName(SimilarityStep step)
{
    switch (step) {
    case SimilarityStep::VeryHigh: return QStringLiteral("Very high");
    case SimilarityStep::High: return QStringLiteral("High");
    case SimilarityStep::Medium: return QStringLiteral("Medium");
    case SimilarityStep::Low: return QStringLiteral("Low");
    }
    return {};
}

QString SimilarityStepToolTip(SimilarityStep step)
{
    switch (step) {
    case SimilarityStep::VeryHigh:
        // The figure comes from StepPercent, so the tooltip follows the step's real percentage.
        // The second percent sign has no digit after it, so arg() leaves it in the text.
        return QStringLiteral("%1 %: the same picture resized, recompressed or converted")
            .arg(StepPercent(step));
    case SimilarityStep::High:
        return QStringLiteral("%1 %: also slightly cropped, brighter or darker, or with a "
                              "caption")
            .arg(StepPercent(step));
    case SimilarityStep::Medium:
        return QStringLiteral("%1 %: also more strongly edited; starts to group different "
                              "shots of one scene")
            .arg(StepPercent(step));
    case SimilarityStep::Low:
        return QStringLiteral("%1 %: loose; groups many pictures that are only alike")
            .arg(StepPercent(step));
    }
    return {};
}

// Builds the text with the total filled in and the counter still open, so that a caller can keep
// the template and renew only the number through ProgressText.
QString ProgressTemplate(const SearchProgress& progress)
{
    // The phases without a counting text have to be dealt with before the last return, which would
    // otherwise give a bare " of N files...".
    if (progress.phase == SearchPhase::None)
        return {};
    if (progress.phase == SearchPhase::Walking)
        return QStringLiteral("Searching ") + QString::fromUtf8(progress.walking);
    // The pictures are counted among themselves: most files are not pictures.
    if (progress.phase == SearchPhase::HashingPictures)
        return QStringLiteral("Hashing pictures... [value] of ") + QString::number(progress.total);
    // For SameNames with a total of 500 this gives "Search files with same name in [value] of 500
    // files...".
    return countingTemplate(progress.phase) + QStringLiteral(" of ") +
           QString::number(progress.total) + QStringLiteral(" files...");
}

// Works on a copy, so one template serves for many counter values. Without a counter the marker is
// replaced by nothing and the words around it stay.
QString ProgressText(const QString& progressTemplate, std::optional<qint64> counter)
{
    QString text = progressTemplate;
    text.replace(QStringLiteral("[value]"), counter ? QString::number(*counter) : QString());
    return text;
}

// The one-step form: Loading with 20 done of 90 gives "Loading 20 of 90 files...".
QString SearchProgressText(const SearchProgress& progress)
{
    return ProgressText(ProgressTemplate(progress), progress.done);
}

Message SkippedRowMessage(const SearchProblem& skipped)
{
    // Rows are numbered from 0 inside and from 1 for the user. Path and reason go into one arg()
    // call, which fills both places at once; in separate calls a path that contains "%3" would
    // itself be taken for a place to fill.
    return Message{Message::Icon::Warning,
                   QStringLiteral("Path row %1 (%2) %3 The row is skipped.")
                       .arg(skipped.row + 1)
                       .arg(QString::fromUtf8(skipped.path), skipReason(skipped)),
                   QStringLiteral("Dedupix")};
}

QString CacheNoticeText(const CacheNotice& notice)
{
    // Which fields of the notice are read depends on its kind: `aside` only for Rebuilt, `detail`
    // only for Unavailable. Where two texts are filled in, they share one arg() call, so a percent
    // sign with a digit in the path stays as it is.
    switch (notice.kind) {
    case CacheNotice::Kind::Rebuilt:
        return QStringLiteral("The content cache %1 was damaged; it was moved to %2 and a new "
                              "one started.")
            .arg(notice.path, notice.aside);
    case CacheNotice::Kind::Emptied:
        return QStringLiteral("The content cache %1 was made by an older version; it was "
                              "started afresh.")
            .arg(notice.path);
    case CacheNotice::Kind::Unavailable:
        return QStringLiteral("The content cache %1 cannot be used (%2); every file is read.")
            .arg(notice.path, notice.detail);
    }
    return {};
}

} // namespace dedupix
