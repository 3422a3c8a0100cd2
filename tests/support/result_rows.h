// SPDX-License-Identifier: MIT
#pragma once
// Result rows for tests, written with the texts a list shows.
#include "result_row.h"

#include <QByteArray>

namespace dedupix::test {

// The seconds of a "yyyy/MM/dd HH:mm:ss" date in local time.
qint64 Date(const char* text);

// A row of `path` with the group, size and date given.
ResultRow MakeRow(const QByteArray& path, qint64 group = 0, qint64 size = 0,
                  const char* date = "2024/01/01 00:00:00");

} // namespace dedupix::test
