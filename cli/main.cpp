// dedupix-cli: the search engine without a window.
#include "cli_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return dedupix::cli::RunCli(args, QFile::encodeName(QDir::currentPath()) + '/', stdout, stderr);
}
