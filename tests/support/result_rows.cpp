// SPDX-License-Identifier: MIT
#include "result_rows.h"

#include "row_text.h"

#include <gtest/gtest.h>

namespace dedupix::test {

// Turns date texts into seconds and builds rows from them; a text that does not parse fails the
// test but still yields kUnknownDate, so the test runs on.
qint64 Date(const char* text)
{
    const std::optional<qint64> seconds = ParseDateCell(text);
    EXPECT_TRUE(seconds.has_value()) << text;
    return seconds.value_or(kUnknownDate);
}

ResultRow MakeRow(const QByteArray& path, qint64 group, qint64 size, const char* date)
{
    ResultRow row;
    row.path = path;
    row.group = qint32(group);
    row.size = size;
    row.modified = Date(date);
    return row;
}

} // namespace dedupix::test
