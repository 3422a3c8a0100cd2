#pragma once
// The command line of dedupix-cli: folders and options in, criteria out.
#include "path_row.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace dedupix::cli {

struct CliOptions {
    SearchCriteria criteria;
    std::vector<QByteArray> folders; // absolute and clean, ending in "/"
    QString saveFile;
    bool progress = false;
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
