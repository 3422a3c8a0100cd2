// SPDX-License-Identifier: MIT
#pragma once
// dedupix-cli marking the chosen list and acting on its marked files: to the Trash or into a
// folder, each file only while it is still as listed, never every copy of a group unless asked.
#include "cli_marking.h"
#include "cli_output.h"
#include "result_row.h"
#include "search_control.h"

#include <QString>

#include <cstdio>
#include <functional>

namespace dedupix::cli {

struct ActingOutcome {
    bool acted = false; // --trash or --move-to was given (with or without --dry-run)
    // 0 every marked file went (or would), 1 some were kept back, 2 the options do not fit the
    // list, 130 stopped by Ctrl+C.
    int status = 0;
    QString summary; // for the end of standard error; empty without an action
};

// Runs the marking options on the chosen list, then, with an action, acts on its marked files
// in list order: `out` gets a line per file acted on, `err` one per file kept back. The rows of
// the files that went leave the list. A stop asked for through `control` comes between files.
// `foundWithFuzzy`: the lists come from a search with Simple Fuzzy Match, so the groups of the
// Duplicates and Portions lists may hold files that differ.
ActingOutcome MarkAndAct(const ActingOptions& options, ResultLists& lists, bool foundWithFuzzy,
                         const SearchControl& control, CheckedOutput& out, FILE* err,
                         const std::function<void()>& afterFile = {});

// After a stopped search: nothing is marked or acted on, since its groups may be cut short.
ActingOutcome StoppedBeforeActing(const ActingOptions& options);

} // namespace dedupix::cli
