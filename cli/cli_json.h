// SPDX-License-Identifier: MIT
#pragma once
// The --format json document: the criteria, the counts and every list as groups of files. Its
// layout is described in docs/json-output.md and docs/dedupix-cli.schema.json; a change that
// could break a reader raises kJsonSchemaVersion.
#include "cli_output.h"
#include "search_run.h"
#include "search_session.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace dedupix::cli {

constexpr int kJsonSchemaVersion = 1;

// Writes the document to `sink` in pieces as it is made. `search` is what the search reported;
// nothing when the lists come from a result-list file. The lists are written in the order they
// have (sorted for showing). False when the sink refused a piece; nothing more was made then.
bool WriteReportJson(const SearchSession& session, const std::optional<SearchOutcome>& search,
                     const OutputSink& sink);

// The whole document at once.
QByteArray ReportJson(const SearchSession& session, const std::optional<SearchOutcome>& search);

// A JSON value for bytes of the file system: a string when they are valid UTF-8, else an array
// of the byte values, so that a reader can always get the exact name back.
QByteArray JsonBytes(QByteArrayView bytes);

// Seconds since the epoch as local time in ISO 8601 with the UTC offset,
// "2024-05-01T13:45:10+02:00".
QByteArray IsoLocalTime(qint64 seconds);

} // namespace dedupix::cli
