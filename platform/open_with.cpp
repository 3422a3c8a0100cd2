// SPDX-License-Identifier: MIT
#include "open_with.h"

#include <QProcess>

namespace dedupix::platform {

// Launches the opener as a child process and returns at once; the outcome comes later through two
// handlers tied to `context`. A start that fails ends in errorOccurred, a process that did start
// ends in finished, and whichever handler settles the run also disposes of the process.
void OpenWithDefaultProgram(const QString& target, QObject* context, std::function<void()> failed,
                            const QString& opener)
{
    auto* process = new QProcess(context);
    // The opener's own output is no business of ours, and must not fill a pipe nobody reads.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [process, failed](QProcess::ProcessError error) {
                         // A crash is reported here too, but finished follows it; acting on both
                         // would call `failed` twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, context,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             failed();
                         process->deleteLater();
                     });
    process->start(opener, {target});
}

} // namespace dedupix::platform
