// SPDX-License-Identifier: MIT
#include "search_texts.h"

namespace dedupix {

namespace {

// The templates of the phases that count through the table: " of N files..." follows.
QString countingTemplate(SearchPhase phase)
{
    switch (phase) {
    case SearchPhase::Loading: return QStringLiteral("Loading [value]");
    case SearchPhase::SameNames: return QStringLiteral("Search files with same name in [value]");
    case SearchPhase::ReadingHeads: return QStringLiteral("Reading file heads... [value]");
    case SearchPhase::Duplicates: return QStringLiteral("Search duplicate files in [value]");
    case SearchPhase::ListingDuplicates:
        return QStringLiteral("Showing search result - duplicate files... processing [value]");
    case SearchPhase::Portions: return QStringLiteral("Search file portions in [value]");
    case SearchPhase::ListingPortions:
        return QStringLiteral("Showing search result - file portions... [value]");
    case SearchPhase::None:
    case SearchPhase::Walking: break;
    }
    return {};
}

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
    case SearchProblem::Kind::Unreadable: break;
    }
    return {};
}

} // namespace

QString PhaseStatusText(SearchPhase phase)
{
    switch (phase) {
    case SearchPhase::Loading: return QStringLiteral("Loading files ...");
    case SearchPhase::SameNames: return QStringLiteral("Searching same file name  ...");
    case SearchPhase::Duplicates: return QStringLiteral("Searching duplicated files ...");
    case SearchPhase::Portions: return QStringLiteral("Searching file portions ...");
    default: break;
    }
    return {};
}

QString ProgressTemplate(const SearchProgress& progress)
{
    if (progress.phase == SearchPhase::None)
        return {};
    if (progress.phase == SearchPhase::Walking)
        return QStringLiteral("Searching ") + QString::fromUtf8(progress.walking);
    return countingTemplate(progress.phase) + QStringLiteral(" of ") +
           QString::number(progress.total) + QStringLiteral(" files...");
}

QString ProgressText(const QString& progressTemplate, std::optional<qint64> counter)
{
    QString text = progressTemplate;
    text.replace(QStringLiteral("[value]"), counter ? QString::number(*counter) : QString());
    return text;
}

QString SearchProgressText(const SearchProgress& progress)
{
    return ProgressText(ProgressTemplate(progress), progress.done);
}

Message SkippedRowMessage(const SearchProblem& skipped)
{
    return Message{Message::Icon::Warning,
                   QStringLiteral("Path row %1 (%2) %3 The row is skipped.")
                       .arg(skipped.row + 1)
                       .arg(QString::fromUtf8(skipped.path), skipReason(skipped)),
                   QStringLiteral("Dedupix")};
}

} // namespace dedupix
