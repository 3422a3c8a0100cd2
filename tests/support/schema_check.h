// SPDX-License-Identifier: MIT
#pragma once
// The JSON output checked against its published schema by a validator that knows nothing of
// this program (python3-jsonschema).
#include <QByteArray>
#include <QString>

namespace dedupix::test {

// Empty when `document` follows docs/dedupix-cli.schema.json and the Python statements of
// `moreChecks` (which see the parsed document as `doc`) hold; else what the validator said.
QString SchemaViolations(const QByteArray& document, const QString& moreChecks = {});

} // namespace dedupix::test
