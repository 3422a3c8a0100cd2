// SPDX-License-Identifier: MIT
#pragma once
// dedupix-cli run as a process of its own, as a shell runs it.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace dedupix::test {

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // The standard error's last line.
    QByteArray summary() const { return err.trimmed().split('\n').last(); }
};

// Runs the dedupix-cli of this build with `args` in `env`, and waits for it; `launcher` is a
// command that runs it in turn (["setpriv", "--reuid=65534", ...]), or empty.
CliRun RunCliProcess(const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                     const QStringList& launcher = {});

// The same with standard output going to the file `outputFile` (as "> FILE" in a shell);
// `out` stays empty.
CliRun RunCliProcessWritingTo(const QString& outputFile, const QStringList& args);

} // namespace dedupix::test
