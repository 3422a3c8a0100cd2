// SPDX-License-Identifier: MIT
#include "date_cell_reader.h"

#include "result_row.h"
#include "row_text.h"

#include <ctime>

namespace dedupix {

namespace {

// The offset from UTC at `when`, and whether the local time there reads as `expected`.
struct LocalReading {
    long offset = 0;
    bool asExpected = false;
};

LocalReading readLocal(qint64 when, const DateCellParts& expected)
{
    const std::time_t t = std::time_t(when);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return {};
    return {local.tm_gmtoff,
            local.tm_year + 1900 == expected.year && local.tm_mon + 1 == expected.month &&
                local.tm_mday == expected.day && local.tm_hour == expected.hour &&
                local.tm_min == expected.minute && local.tm_sec == expected.second};
}

long offsetAt(qint64 when)
{
    const std::time_t t = std::time_t(when);
    std::tm local{};
    return localtime_r(&t, &local) ? local.tm_gmtoff : 0;
}

} // namespace

DateCellReader::Day DateCellReader::dayOf(int year, int month, int day) const
{
    constexpr qint64 kHour = 3600;
    constexpr qint64 kLastSecond = 24 * kHour - 1;
    const DateCellParts first{year, month, day, 0, 0, 0};
    const DateCellParts last{year, month, day, 23, 59, 59};
    Day result;
    result.midnight = LocalTimeOf(first);
    const qint64 end = LocalTimeOf(last);
    // A day past the month's end (31 April) is the next month's day for mktime: such a date is
    // left to mktime, as is one it cannot give (-1, which is also a real second).
    const LocalReading atStart = readLocal(result.midnight, first);
    const LocalReading atEnd = readLocal(end, last);
    if (result.midnight == -1 || end == -1 || !atStart.asExpected || !atEnd.asExpected ||
        end - result.midnight != kLastSecond || atStart.offset != atEnd.offset)
        return result;
    // A clock change the day before or after may repeat or skip times of this day. Clocks change
    // months apart, so one that is undone within six hours is not looked for.
    for (qint64 at = result.midnight - 24 * kHour; at <= end + 24 * kHour; at += 6 * kHour)
        if (offsetAt(at) != atStart.offset)
            return result;
    result.even = true;
    return result;
}

std::optional<qint64> DateCellReader::read(QByteArrayView text)
{
    const std::optional<DateCellParts> parts = SplitDateCell(text);
    if (!parts)
        return ParseDateCell(text); // not a date: the same answer
    const DateCellParts& p = *parts;
    if (p.year == 1899 && p.month == 12 && p.day == 30 && p.hour == 0 && p.minute == 0 &&
        p.second == 0)
        return kUnknownDate;
    const int key = p.year * 10000 + p.month * 100 + p.day;
    auto found = m_days.constFind(key);
    if (found == m_days.constEnd())
        found = m_days.insert(key, dayOf(p.year, p.month, p.day));
    if (!found->even)
        return LocalTimeOf(p);
    return found->midnight + p.hour * 3600 + p.minute * 60 + p.second;
}

} // namespace dedupix
