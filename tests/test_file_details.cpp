// SPDX-License-Identifier: MIT
// The texts shown for a file: modification date, size with unit, version and its sort key.
#include "file_details.h"
#include "fixture_tree.h"
#include "local_time_zone.h"
#include "row_text.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix {
namespace {

using test::FixtureTree;
using test::LocalTimeZone;

void setModified(const QByteArray& path, std::time_t seconds, long nanoseconds)
{
    timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

TEST(FileDate, IsTheModificationTimeInLocalTimeInWholeSeconds)
{
    const LocalTimeZone zone("XST-05:30"); // UTC+05:30
    FixtureTree tree;
    // The name is not UTF-8: the file must be examined by its bytes.
    const QByteArray path = tree.write("\xe9t\xe9.txt", "x");
    setModified(path, 1'600'000'000, 987'654'321); // 2020-09-13 12:26:40.987 UTC

    const std::optional<qint64> date = GetFileModified(path);
    EXPECT_EQ(date, 1'600'000'000);
    EXPECT_EQ(DateCellText(*date), QByteArrayLiteral("2020/09/13 17:56:40"));
    EXPECT_EQ(ParseDateCell("2020/09/13 17:56:40"), 1'600'000'000);
}

TEST(FileDate, IsUnknownForAMissingFile)
{
    FixtureTree tree;
    EXPECT_EQ(GetFileModified(tree.path("missing")), std::nullopt);
    EXPECT_EQ(DateCellText(kUnknownDate), QByteArrayLiteral("1899/12/30 00:00:00"));
}

TEST(FileDate, IsReadBelowPathsLongerThanPathMax)
{
    FixtureTree tree;
    const QByteArray path = tree.write(test::deepFolders() + "deep.txt", "x");
    const int fd = test::openAnyDepth(path, O_RDONLY);
    ASSERT_GE(fd, 0);
    const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
    EXPECT_EQ(GetFileModified(path), 1'600'000'000);
}

TEST(FileDate, CellTextAndBack)
{
    const LocalTimeZone zone("XST-05:30"); // UTC+05:30
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {1'704'418'689, "2024/01/05 07:08:09"}, {946'664'999, "1999/12/31 23:59:59"},
        {951'762'600, "2000/02/29 00:00:00"},   {-30'812'373'000, "0993/08/05 13:00:00"},
        {kUnknownDate, "1899/12/30 00:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateCellText(c.seconds), QByteArray(c.text)) << c.text;
        EXPECT_EQ(ParseDateCell(c.text), c.seconds) << c.text;
    }
    for (const char* notADate :
         {"", "2024-01-05 07:08:09", "2024/01/05 07:08", "2024/00/05 07:08:09",
          "2024/01/05 24:00:00", "2024/01/05 07:08:09 ", "2024/01/+5 07:08:09"})
        EXPECT_EQ(ParseDateCell(notADate), std::nullopt) << notADate;
}

TEST(SizeText, UnitsAndDecimals)
{
    const struct {
        double bytes;
        const char* text; // with "." standing for the locale's decimal separator
    } cases[] = {
        {0, "0 Bytes"},
        {1, "1 Bytes"},
        {1024, "1024 Bytes"}, // exactly 1024 stays in the lower unit
        {1025, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048570, "1023.99 KB"},
        {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},
        {5.0 * 1024 * 1024, "5.00 MB"},
        {1073741824, "1024.00 MB"},
        {2.5 * 1024 * 1024 * 1024, "2.50 GB"},
        // GB is the largest unit.
        {5.0 * 1024 * 1024 * 1024 * 1024, "5120.00 GB"},
    };
    const QString point = QLocale::system().decimalPoint();
    for (const auto& c : cases) {
        QString expected = QString::fromLatin1(c.text);
        expected.replace(QLatin1Char('.'), point);
        EXPECT_EQ(SizeText(c.bytes), expected) << c.text;
    }
}

TEST(VersionText, Words)
{
    const struct {
        std::uint32_t ms;
        std::uint32_t ls;
        const char* text;
    } cases[] = {
        {0x00050001, 0x0A280000, "5.01.2600.00"}, {0x00010000, 0x00000000, "1.00.0000"},
        {0x00020003, 0x00010005, "2.03.01.05"},   {0x00000000, 0x00000000, "0.00.0000"},
        {0x0001FFFF, 0x00000000, "1.65535.0000"}, {0xFFFF000C, 0x9C400000, "65535.12.40000.00"},
        {0x00010002, 0x00000001, "1.02.00.01"}, // a non-zero last part keeps four parts
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionText(c.ms, c.ls), QByteArray(c.text)) << c.text;
}

TEST(VersionSortKey, ZeroFillsNumbers)
{
    const struct {
        const char* version;
        const char* key;
    } cases[] = {
        {"5.01.2600.00", "0005000126000000"},
        {"1.00.0000", "000100000000"},
        {"", ""},
        {"1.65535.0000", "0001655350000"},
        {"7", "0007"},
        {"1.ab.3", "0001ab0003"},
        {"1..2", "00010002"},
        {"-1.2", "-10002"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionSortKey(c.version), QByteArray(c.key)) << c.version;
}

TEST(VersionSortKey, KeysSortInVersionOrder)
{
    const QList<QByteArray> ordered = {
        VersionText(0x00010000, 0), VersionText(0x00020009, 0),
        VersionText(0x0002000A, 0), VersionText(0x0002000A, 0x00030000),
        VersionText(0x00090000, 0), VersionText(0x000A0000, 0)};
    QList<QByteArray> keys;
    for (const QByteArray& version : ordered)
        keys.append(VersionSortKey(version));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(CompareVersions, NumericPartByPart)
{
    // expected: -1 when `a` comes first, 0 when equal, 1 when `b` comes first.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"6.03.9600.00", "10.00.19041.01", -1},
        {"6.3.9600.0", "10.0.19041.1", -1},
        {"10.00.9600.00", "10.00.19041.01", -1}, // five digits: the zero-filled keys get this wrong
        {"1.2", "1.10", -1},
        {"9.05.0000", "10.00.0000", -1},
        {"5.01.2600.00", "5.01.2600.00", 0},
        {"1.02", "01.2", 0},             // leading zeros do not count
        {"1.00.0000", "1.00.00.00", 0},  // a missing part counts as 0
        {"1.00.0000", "1.00.00.01", -1}, // and is lower than any other number
        {"1..2", "1.0.2", 0},            // so does an empty part
        {"", "", 0},                     // no version at all
        {"", "0.00.0000", -1},           // comes before every version
        {"1.2", "1.x", -1},              // numbers before texts
        {"1.b", "1.a", 1},               // texts by their bytes
        {"99999999999999999999.0", "100000000000000000000", -1}, // longer than any integer
    };
    const auto signOf = [](int value) { return (value > 0) - (value < 0); };
    for (const auto& c : cases) {
        EXPECT_EQ(signOf(CompareVersions(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(signOf(CompareVersions(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

} // namespace
} // namespace dedupix
