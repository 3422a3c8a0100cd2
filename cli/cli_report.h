// SPDX-License-Identifier: MIT
#pragma once
// What dedupix-cli writes to standard output: each non-empty list with its caption and count,
// then its rows, one line each, with a blank line after each group.
#include "cli_output.h"
#include "escape_bytes.h"
#include "result_row.h"

#include <QByteArray>

namespace dedupix::cli {

// Lists as a finished search shows them (sorted for showing). Paths are escaped with
// EscapeControlBytes, so that every line is one row. Written to `sink` as it is made; false when
// the sink refused a piece.
bool WriteReportText(const ResultLists& lists, const OutputSink& sink);

// The Duplicates list (or the similar pictures) as fdupes prints it: every path as it is, on a line
// of its own, and a blank line after each group; with `nullSeparated`, each path ends in a NUL and
// each group in a second one (as jdupes -0 writes), so that no name can break a line. `list` is the
// duplicates, or the similar pictures when --list names them.
// Written to `sink` as it is made; false when the sink refused a piece.
bool WriteReportFdupes(const ResultLists& lists, bool nullSeparated, ListKind list,
                       const OutputSink& sink);

// List `listIndex` as the window's Export writes it (CSV with the captions and columns of a list
// shown as it is designed).
QByteArray ReportCsv(const ResultLists& lists, ListKind listIndex);

} // namespace dedupix::cli
