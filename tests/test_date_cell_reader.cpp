// SPDX-License-Identifier: MIT
// Date cells read with each day's midnight worked out once give what mktime gives for every
// cell, in zones whose clocks change, on the days they change and the days around them.
#include "date_cell_reader.h"

#include "local_time_zone.h"
#include "result_row.h"
#include "row_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace dedupix {
namespace {

QByteArray Cell(int year, int month, int day, int hour, int minute, int second)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
}

struct Day {
    int year, month, day;
};

// Every ten minutes of each day, and the seconds around each hour and half hour, where clocks
// change: the skipped and the repeated times included.
std::vector<QByteArray> CellsOf(const std::vector<Day>& days)
{
    std::vector<QByteArray> cells;
    for (const Day& d : days) {
        for (int hour = 0; hour < 24; ++hour) {
            for (int minute = 0; minute < 60; minute += 10)
                cells.push_back(Cell(d.year, d.month, d.day, hour, minute, 7));
            for (const auto& [minute, second] : {std::pair{0, 0}, {29, 59}, {30, 0}, {59, 59}})
                cells.push_back(Cell(d.year, d.month, d.day, hour, minute, second));
        }
    }
    return cells;
}

TEST(DateCellReader, GivesWhatMktimeGivesForEveryCell)
{
    struct Zone {
        const char* tz;
        std::vector<Day> days; // clock changes and the days around them, and ordinary days
    };
    const std::vector<Zone> zones = {
        {"Europe/Berlin",
         {{2023, 3, 25},
          {2023, 3, 26},
          {2023, 3, 27},
          {2023, 10, 28},
          {2023, 10, 29},
          {2023, 10, 30},
          {2023, 7, 1},
          {1980, 4, 6}}},
        {"America/New_York",
         {{2023, 3, 12},
          {2023, 3, 13},
          {2023, 11, 4},
          {2023, 11, 5},
          {2023, 11, 6},
          {1970, 1, 1},
          {2038, 1, 19}}},
        // Clocks that went forward and back at midnight.
        {"America/Sao_Paulo",
         {{2018, 11, 3},
          {2018, 11, 4},
          {2018, 11, 5},
          {2019, 2, 16},
          {2019, 2, 17},
          {2019, 2, 15}}},
        // Half an hour of summer time.
        {"Australia/Lord_Howe",
         {{2023, 4, 1}, {2023, 4, 2}, {2023, 4, 3}, {2023, 9, 30}, {2023, 10, 1}, {2023, 10, 2}}},
        // A day that was skipped as a whole.
        {"Pacific/Apia", {{2011, 12, 29}, {2011, 12, 30}, {2011, 12, 31}}},
        // A rule without a zone file, changing at 01:00 UTC.
        {"CET-1CEST,M3.5.0,M10.5.0/3", {{2024, 3, 31}, {2024, 10, 27}, {2024, 10, 26}}},
        {"UTC", {{1970, 1, 1}, {1969, 12, 31}, {2024, 2, 29}}},
    };
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.tz);
        const test::LocalTimeZone inZone(zone.tz);
        const std::vector<QByteArray> cells = CellsOf(zone.days);
        DateCellReader reader;
        // Twice: the second time every day is known.
        for (int pass = 0; pass < 2; ++pass)
            for (const QByteArray& cell : cells)
                ASSERT_EQ(reader.read(cell), ParseDateCell(cell)) << cell.constData();
    }
}

TEST(DateCellReader, OddCellsReadAsParseDateCellReadsThem)
{
    const test::LocalTimeZone inZone("Europe/Berlin");
    DateCellReader reader;
    for (const char* cell : {"1899/12/30 00:00:00", // a date not known
                             "2023/02/31 12:00:00", // past the month's end: 3 March for mktime
                             "2023/04/31 23:59:59", "0000/01/01 00:00:00", "9999/12/31 23:59:59",
                             "2023/13/01 00:00:00", "2023/01/01 24:00:00", "2023-01-01 00:00:00",
                             "2023/01/01 00:00", ""}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(reader.read(cell), ParseDateCell(cell));
        EXPECT_EQ(reader.read(cell), ParseDateCell(cell));
    }
    EXPECT_EQ(reader.read("1899/12/30 00:00:00"), kUnknownDate);
}

} // namespace
} // namespace dedupix
