// SPDX-License-Identifier: MIT
#pragma once
// The command line of dedupix-cli: folders and options in, criteria out.
#include "cli_marking.h"
#include "path_row.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dedupix::cli {

// What standard output (or --output) gets: the lists as text, one JSON document, a list as the
// window exports it (CSV), or the duplicates the way fdupes prints them, for the tools that read
// that.
enum class OutputFormat { Text, Json, Csv, Fdupes };

struct CliOptions {
    SearchCriteria criteria;
    std::vector<QByteArray> folders;    // absolute and clean, ending in "/"
    std::vector<QByteArray> references; // --reference folders, as `folders`
    QString saveFile;
    OutputFormat format = OutputFormat::Text;
    bool nullSeparated = false; // fdupes: every path ends in a NUL, every group in a second one
    QString outputFile;         // empty: standard output
    bool progress = false;
    int threads = 0;      // threads that read and compare; 0: one per core
    bool useCache = true; // --no-cache: read every file, keep nothing
    bool clearCache = false; // --clear-cache: empty the content cache first
    bool trustCache = false; // --trust-cache: group files by their cached hashes, unread
    ActingOptions acting; // --load, marking and acting
    bool help = false;
    bool version = false;
};

struct CliParseResult {
    std::optional<CliOptions> options;
    QString error; // set when options is empty
};

// `args` are the arguments after the program name, as the bytes the shell passed.
// `currentFolder` (ending in "/") makes relative folders absolute.
CliParseResult ParseCommandLine(const std::vector<QByteArray>& args,
                                const QByteArray& currentFolder);

QString UsageText();

} // namespace dedupix::cli
