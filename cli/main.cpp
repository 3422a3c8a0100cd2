// SPDX-License-Identifier: MIT
// dedupix-cli: the search engine without a window.
#include "cli_output.h"
#include "cli_run.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <clocale>
#include <cstdio>

#include <malloc.h>

int main(int argc, char** argv)
{
    // No QCoreApplication: nothing here needs an event loop, and without one the program starts
    // in about 1 MiB less. The locale is taken from the environment as the application would.
    std::setlocale(LC_ALL, "");
    // Large blocks (the table, the lists, what the cache is to be told) are mapped on their own
    // and given back when freed; glibc would otherwise raise this bound as they are freed and
    // keep their memory in its heaps, where the next phase's small blocks cannot all use it.
    ::mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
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
