// SPDX-License-Identifier: MIT
// dedupix-cli: the search engine without a window.
#include "cli_output.h"
#include "cli_run.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    // No QCoreApplication: nothing here needs an event loop, and without one the program starts
    // in about 1 MiB less. The locale is taken from the environment as the application would.
    std::setlocale(LC_ALL, "");
    std::vector<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    int status =
        dedupix::cli::RunCli(args, QFile::encodeName(QDir::currentPath()) + '/', stdout, stderr);
    // A file system may refuse the output only when it is closed (NFS, a quota).
    if (const int error = dedupix::cli::CloseOutputStream(stdout)) {
        std::fprintf(stderr, "%s\n",
                     dedupix::cli::OutputFailedText(error).toLocal8Bit().constData());
        status = std::max(status, 1);
    }
    return status;
}
