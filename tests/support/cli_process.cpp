#include "cli_process.h"

#include <QProcess>

namespace dedupix::test {

CliRun RunCliProcess(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(DEDUPIX_CLI_PATH), args);
    process.waitForFinished(60000);
    return CliRun{process.exitCode(), process.readAllStandardOutput(),
                  process.readAllStandardError()};
}

} // namespace dedupix::test
