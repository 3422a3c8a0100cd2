// SPDX-License-Identifier: MIT
#pragma once
// Reading the date cells of a long list. mktime costs about a microsecond a cell, and a list
// holds far fewer days than rows: a day whose offset from UTC stays the same all day (and the day
// before and after) gets its midnight from mktime once, and each time of it is midnight plus the
// seconds. Other days, those with a change of clock and their neighbours, go through mktime for
// every cell. Gives exactly what ParseDateCell gives, in the time zone in force while it reads.
#include <QByteArrayView>
#include <QHash>

#include <optional>

namespace dedupix {

class DateCellReader {
public:
    std::optional<qint64> read(QByteArrayView text);

private:
    struct Day {
        qint64 midnight = 0;
        bool even = false; // one offset from UTC all day: midnight plus the seconds is the time
    };
    Day dayOf(int year, int month, int day) const;

    QHash<int, Day> m_days; // by year * 10000 + month * 100 + day
};

} // namespace dedupix
