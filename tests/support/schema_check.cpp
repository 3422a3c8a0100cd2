// SPDX-License-Identifier: MIT
#include "schema_check.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace dedupix::test {

// Writes the document into a temporary folder and lets a Python child process validate it, so the
// answer is the child's error text or an empty string. The folder is removed on return, after the
// child has ended.
QString SchemaViolations(const QByteArray& document, const QString& moreChecks)
{
    QTemporaryDir dir;
    const QString jsonFile = dir.filePath(QStringLiteral("document.json"));
    QFile file(jsonFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        return QStringLiteral("the document could not be written for the validator");
    // Closing flushes the buffered bytes; without it Python could read a shortened file.
    file.close();
    QProcess validator;
    validator.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import json, sys, jsonschema\n"
                                    "schema = json.load(open(sys.argv[1]))\n"
                                    "jsonschema.Draft202012Validator.check_schema(schema)\n"
                                    "doc = json.load(open(sys.argv[2]))\n"
                                    "jsonschema.Draft202012Validator(schema).validate(doc)\n") +
                         moreChecks,
                     QStringLiteral(DEDUPIX_SOURCE_DIR "/docs/dedupix-cli.schema.json"), jsonFile});
    // Also false when python3 could not be started at all.
    if (!validator.waitForFinished(60000))
        return QStringLiteral("the validator did not finish");
    // A failed check raises in Python, which then exits with 1 and prints the traceback to
    // standard error.
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0)
        return QString::fromUtf8(validator.readAllStandardError());
    return {};
}

} // namespace dedupix::test
