// SPDX-License-Identifier: MIT
#pragma once
// The whole command line, from its arguments to its exit code, callable in-process.
#include "search_control.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <functional>
#include <vector>

namespace dedupix::cli {

// What a caller other than main() may hook into: each status text of the search, with its
// control (tests use it to interrupt the search at a known phase).
struct CliSeams {
    std::function<void(const QString& status, SearchControl& control)> onStatus;
    // Runs after each marked file is acted on (tests stop the run there).
    std::function<void()> afterFile;
};

// Runs dedupix-cli with `args` (without the program name); relative folders are taken against
// `currentFolder` (ending in "/"). SIGINT and SIGTERM stop the search while it runs.
int RunCli(const std::vector<QByteArray>& args, const QByteArray& currentFolder, FILE* out,
           FILE* err, const CliSeams& seams = {});

} // namespace dedupix::cli
