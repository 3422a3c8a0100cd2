// SPDX-License-Identifier: MIT
#pragma once
// The words for what a running search reports: the status line as each phase begins, the
// progress text sampled from the search's state, and the message for a path row it skips. The
// window and the command line show the same words.
#include "message.h"
#include "picture_hash.h"
#include "search_control.h"

#include <QString>

#include <optional>

namespace dedupix {

// The status line as `phase` begins; empty for a phase that is not announced.
QString PhaseStatusText(SearchPhase phase);

// "Very high", "High", "Medium", "Low": the steps of the similarity as the window names them.
QString SimilarityStepName(SimilarityStep step);
// What a step catches and what it starts to confuse, for its tool tip.
QString SimilarityStepToolTip(SimilarityStep step);

// The progress text of the search's state, "[value]" still in it: "Loading [value] of 10
// files...", "Searching /data/*.*". Empty before the first phase.
QString ProgressTemplate(const SearchProgress& progress);

// The progress text: the template with every "[value]" replaced by the counter (empty when
// there is none).
QString ProgressText(const QString& progressTemplate, std::optional<qint64> counter);

// ProgressText of the search's own template and counter.
QString SearchProgressText(const SearchProgress& progress);

// "Path row 2 (/data/*.*) lies in the protected system folder /usr/. ... The row is skipped.",
// for a problem that leaves out a path row.
Message SkippedRowMessage(const SearchProblem& skipped);

// What opening the content cache met, in words: "The content cache ... was damaged; ...".
QString CacheNoticeText(const CacheNotice& notice);

} // namespace dedupix
