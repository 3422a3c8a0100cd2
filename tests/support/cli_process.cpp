#include "cli_process.h"

#include <QProcess>

namespace dedupix::test {

namespace {

CliRun run(QProcess& process, const QStringList& args)
{
    process.start(QStringLiteral(DEDUPIX_CLI_PATH), args);
    process.waitForFinished(60000);
    return CliRun{process.exitCode(), process.readAllStandardOutput(),
                  process.readAllStandardError()};
}

} // namespace

CliRun RunCliProcess(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    return run(process, args);
}

CliRun RunCliProcessWritingTo(const QString& outputFile, const QStringList& args)
{
    QProcess process;
    process.setStandardOutputFile(outputFile);
    return run(process, args);
}

} // namespace dedupix::test
