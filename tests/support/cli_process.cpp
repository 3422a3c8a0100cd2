// SPDX-License-Identifier: MIT
#include "cli_process.h"

#include <QProcess>

namespace dedupix::test {

namespace {

// Runs the built command-line program to its end and gathers its exit code and both output
// streams. The two public functions prepare a fresh QProcess, one with an environment and one with
// an output file, before they hand it over, because such settings take effect only at the start.
CliRun run(QProcess& process, const QStringList& args, const QStringList& launcher = {})
{
    // A launcher {"a", "b"} gives the command: a b <cli> args.
    if (launcher.isEmpty())
        process.start(QStringLiteral(DEDUPIX_CLI_PATH), args);
    else
        process.start(launcher.first(),
                      launcher.mid(1) + QStringList{QStringLiteral(DEDUPIX_CLI_PATH)} + args);
    process.waitForFinished(60000);
    return CliRun{process.exitCode(), process.readAllStandardOutput(),
                  process.readAllStandardError()};
}

} // namespace

CliRun RunCliProcess(const QStringList& args, const QProcessEnvironment& env,
                     const QStringList& launcher)
{
    QProcess process;
    process.setProcessEnvironment(env);
    return run(process, args, launcher);
}

CliRun RunCliProcessWritingTo(const QString& outputFile, const QStringList& args)
{
    QProcess process;
    process.setStandardOutputFile(outputFile);
    return run(process, args);
}

} // namespace dedupix::test
