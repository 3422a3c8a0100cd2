// SPDX-License-Identifier: MIT
#include "cli_names.h"

namespace dedupix::cli {

namespace {

// Holds the words by which users and scripts name the lists and similarity steps, and translates
// them both ways. ListId and SearchedListNamed share kListIds, whose entries must stand in the
// order in which PerList is indexed. The step names live in SimilarityStepId alone, and
// SimilarityNamed finds a step by trying each one.
constexpr PerList<const char*> kListIds{"zero", "dup", "name", "portions", "errors", "similar"};
constexpr SimilarityStep kAllSimilaritySteps[] = {SimilarityStep::VeryHigh, SimilarityStep::High,
                                                  SimilarityStep::Medium, SimilarityStep::Low};

} // namespace

QByteArray ListId(ListKind list)
{
    return kListIds[list];
}

std::optional<ListKind> SearchedListNamed(QByteArrayView name)
{
    const QByteArray lower = name.toByteArray().toLower();
    for (ListKind list : kAllLists) {
        if (list != ListKind::ReadErrors && lower == kListIds[list])
            return list;
    }
    return std::nullopt;
}

std::optional<int> SimilarityNamed(QByteArrayView text)
{
    const QByteArray lower = text.toByteArray().toLower();
    for (const SimilarityStep step : kAllSimilaritySteps)
        if (lower == SimilarityStepId(step))
            return StepPercent(step);
    bool number = false;
    // A failed conversion gives 0, itself a valid percentage, so only the flag tells "abc" from
    // "0".
    const int percent = lower.toInt(&number);
    if (!number || percent < 0 || percent > 100)
        return std::nullopt;
    return percent;
}

QByteArray SimilarityStepId(SimilarityStep step)
{
    switch (step) {
    case SimilarityStep::VeryHigh: return "very-high";
    case SimilarityStep::High: return "high";
    case SimilarityStep::Medium: return "medium";
    case SimilarityStep::Low: return "low";
    }
    return {};
}

} // namespace dedupix::cli
