#pragma once
// What dedupix-cli writes to standard output: each non-empty list with its caption and count,
// then its rows, one line each, with a blank line after each group.
#include "result_row.h"

#include <QByteArray>

namespace dedupix::cli {

// Lists as a finished search shows them (sorted for showing).
QByteArray ReportText(const ResultLists& lists);

} // namespace dedupix::cli
