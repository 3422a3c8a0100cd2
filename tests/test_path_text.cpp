// SPDX-License-Identifier: MIT
// Path and name texts, file patterns, KB limits, dates and the elapsed-time text.
#include "date_text.h"
#include "file_pattern.h"
#include "name_compare.h"
#include "path_helpers.h"
#include "path_row.h"
#include "rounding.h"
#include "search_run.h"
#include "size_limit_text.h"

#include <gtest/gtest.h>

using namespace dedupix;

// Checks the small text functions behind paths, patterns, size limits, dates and elapsed times,
// mostly through tables of an input and its expected result. Each test stands alone and shares no
// state with the others. Where two functions must agree, they are checked against each other:
// folder plus name gives back the path, sort keys order names as the comparison does, and a
// written date or size limit can be read again. Paths and names are handled as bytes, so several
// cases are not valid UTF-8.
TEST(PathHelpers, SplitAtTheLastSlashAndDot)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        // The text after the last dot of the name alone: the dot in "/my.pics/readme" belongs to
        // the folder and gives no extension, while ".cfg" counts as the extension "cfg".
        const char* ext;
    } cases[] = {
        {"/docs/report.txt", "report.txt", "/docs/", "txt"},
        {"report.txt", "report.txt", "", "txt"},
        {"/docs/", "", "/docs/", ""},
        {"/", "", "/", ""},
        {"/pics/Photo.JPG", "Photo.JPG", "/pics/", "JPG"},
        {"/pics/archive.tar.gz", "archive.tar.gz", "/pics/", "gz"},
        {"/my.pics/readme", "readme", "/my.pics/", ""},
        {"/pics/name.", "name.", "/pics/", ""},
        {"/pics/.cfg", ".cfg", "/pics/", "cfg"},
        {"x.y", "x.y", "", "y"},
        {"a\\b.txt", "a\\b.txt", "", "txt"}, // a backslash is an ordinary character here
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileName(c.path), QByteArray(c.name)) << c.path;
        EXPECT_EQ(GetFolder(c.path), QByteArray(c.folder)) << c.path;
        EXPECT_EQ(GetFileExt(c.path), QByteArray(c.ext)) << c.path;
        // The two parts meet right after the last slash, so nothing of the path is lost or
        // doubled.
        EXPECT_EQ(GetFolder(c.path) + GetFileName(c.path), QByteArray(c.path));
    }
    // Unlike the folders from GetFolder, this one has no slash at its end.
    EXPECT_EQ(ProtectedSystemFolder(), QByteArray("/usr"));
}

TEST(PathHelpers, CleanFolderResolvesDotsAndSlashesByTheText)
{
    struct Case {
        // An empty base leaves a relative folder relative. In "x/../.." the first ".." cancels "x"
        // and the second has nothing left to cancel, so "../" remains; in "/.." it is dropped, as
        // nothing lies above the root.
        const char* folder;
        const char* base;
        const char* clean;
    } cases[] = {
        {"/", "", "/"},
        {"//", "", "/"},
        {"/tmp/..", "", "/"},
        {"/..", "", "/"},
        {"/../../usr", "", "/usr/"},
        {"/a/./b//c/../", "", "/a/b/"},
        {"/a/b/c/../../", "", "/a/"},
        {"/home/u", "/elsewhere", "/home/u/"},  // already absolute: the base is not used
        {"x/y", "/work/dir", "/work/dir/x/y/"}, // relative: against the base
        {"../x", "/work/dir/", "/work/x/"},
        {".", "/work/dir", "/work/dir/"},
        {"", "/work/dir", "/work/dir/"},
        {"x/../..", "", "../"},                    // no base: stays relative
        {"/caf\xe9//\xff/", "", "/caf\xe9/\xff/"}, // bytes, not text
        {"/a/.../..b/", "", "/a/.../..b/"},        // only "." and ".." are special
    };
    for (const Case& c : cases)
        EXPECT_EQ(CleanFolder(c.folder, c.base), QByteArray(c.clean)) << c.folder;

    // Without a base argument the result is still absolute, so the value depends on where the test
    // runs and only its form can be checked.
    const QByteArray cwd = CleanFolder(".");
    EXPECT_TRUE(cwd.startsWith('/') && cwd.endsWith('/')) << cwd.constData();
    EXPECT_EQ(CleanFolder("sub//x/.."), cwd + "sub/");
    // Only the part up to the last slash is cleaned; the pattern list after it keeps its text,
    // space included.
    EXPECT_EQ(CleanFileSpec("/tmp/../a//*.jpg; *.gif"), QByteArray("/a/*.jpg; *.gif"));
    EXPECT_EQ(CleanFileSpec("*.*"), QByteArray("*.*")); // no folder to clean
}

TEST(FilePattern, WildcardsIgnoreCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README", true}, // every name, also without a full stop
        {"*.*", ".hidden", true},       {"*.jpg", "Photo.JPG", true},
        {"*.jpg", "photo.jpeg", false}, {"*.jpg", "a.jpg.txt", false},
        {"?.txt", "a.txt", true},       {"?.txt", "ab.txt", false},
        {"img*", "IMG_0001.png", true}, {"*a*b*c", "xxaxxbxxc", true},
        {"*a*b*c", "xxaxxcxxb", false}, {"ÄRGER*", "ärger.txt", true},
        {"*.txt", "caf\xe9.txt", true}, // not valid UTF-8, still matched
        {"report", "REPORT", true},
    };
    // A pattern has to cover the whole name: "*a*b*c" fails on "xxaxxcxxb" because a "b" follows
    // the last "c". A "?" takes exactly one character, so "?.txt" rejects "ab.txt".
    for (const Case& c : cases)
        EXPECT_EQ(FilePattern(c.pattern).matches(c.name), c.matches) << c.pattern << " " << c.name;
}

namespace {
bool isAsciiName(const char* s)
{
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) >= 0x80)
            return false;
    return true;
}
} // namespace

TEST(NameCompare, FoldsCaseButKeepsUndecodableNamesApart)
{
    EXPECT_EQ(CompareNamesIgnoringCase("a.txt", "A.TXT"), 0);
    EXPECT_EQ(CompareNamesIgnoringCase("Émile", "éMILE"), 0);
    EXPECT_EQ(CompareNamesIgnoringCase("émile", "ÉMILE"), 0);
    EXPECT_LT(CompareNamesIgnoringCase("a", "B"), 0);
    // Decoded as UTF-8, both names could end in the same replacement character and look equal,
    // which would merge two different files' names.
    EXPECT_NE(CompareNamesIgnoringCase("caf\xe9", "caf\xe8"), 0);
    EXPECT_EQ(CompareNamesIgnoringCase("caf\xe9", "caf\xe9"), 0);

    // The sort keys agree with the comparison.
    const char* names[] = {"a.txt",   "A.TXT",   "b",   "émile", "ÉMILE",
                           "caf\xe9", "caf\xe8", "Zed", "z"};
    // Every pair is tried in both orders, and each name also with itself.
    for (const char* x : names)
        for (const char* y : names) {
            const int c = CompareNamesIgnoringCase(x, y);
            const QByteArray kx = NameSortKey(x), ky = NameSortKey(y);
            EXPECT_EQ(c == 0, kx == ky) << x << " " << y;
            // Equality of keys must match for all names, but their order is compared for ASCII
            // pairs only.
            if (isAsciiName(x) && isAsciiName(y)) {
                EXPECT_EQ(c < 0, kx < ky) << x << " " << y;
            }
        }
}

TEST(SizeLimits, KilobytesRoundHalfToEven)
{
    // Exact halves go to the even neighbour: 1536 bytes are 1.5 KB and give 2, and 2560 bytes are
    // 2.5 KB and also give 2. The last pair needs more than 32 bits on both sides.
    const std::pair<qint64, qint64> cases[] = {
        {0, 0},    {512, 0},  {513, 1},
        {1535, 1}, {1536, 2}, {2560, 2},
        {2561, 3}, {3584, 4}, {qint64(5) << 40, qint64(5) << 30}};
    for (auto [bytes, kb] : cases)
        EXPECT_EQ(kilobytesOf(bytes), kb) << bytes;

    // Here an empty text and "-1" cannot be told apart; ReadSizeLimit below keeps them separate.
    EXPECT_EQ(KilobyteLimit(""), -1);
    EXPECT_EQ(KilobyteLimit(" 10 "), 10);
    EXPECT_EQ(KilobyteLimit("+7"), 7);
    EXPECT_EQ(KilobyteLimit("2.5"), 2);
    EXPECT_EQ(KilobyteLimit("3.5"), 4);
    EXPECT_EQ(KilobyteLimit("2147483647"), 2147483647);
    // One above the largest 32-bit value is refused, not clamped.
    EXPECT_FALSE(KilobyteLimit("2147483648"));
    EXPECT_FALSE(KilobyteLimit("ten"));
    EXPECT_FALSE(KilobyteLimit("1e400"));

    // A path row's limit in bytes, and its KB text again.
    struct LimitCase {
        QByteArray text;
        // No value means no limit, which differs from a limit of 0 bytes. Rounding comes before
        // the conversion to bytes: "2.5" becomes 2 KB and so 2048 bytes, not 2560, and is written
        // back as "2".
        std::optional<qint64> bytes;
        QByteArray written;
    } const limits[] = {
        {"", std::nullopt, ""},
        {"  ", std::nullopt, ""},
        {"10", 10240, "10"},
        {" +7 ", 7168, "7"},
        {"2.5", 2048, "2"},
        {"0", 0, "0"},
        {"-1", -1024, "-1"},
        {"2147483647", qint64(2147483647) * 1024, "2147483647"},
        {"-2147483648", qint64(-2147483648) * 1024, "-2147483648"},
    };
    for (const LimitCase& c : limits) {
        // No case expects 1, so a blank text that left the variable untouched would fail.
        std::optional<qint64> bytes = 1; // replaced
        EXPECT_TRUE(ReadSizeLimit(c.text, bytes)) << c.text.constData();
        EXPECT_EQ(bytes, c.bytes) << c.text.constData();
        EXPECT_EQ(SizeLimitText(bytes), c.written) << c.text.constData();
    }
    std::optional<qint64> kept = 5;
    EXPECT_FALSE(ReadSizeLimit("ten", kept));
    EXPECT_FALSE(ReadSizeLimit("2147483648", kept));
    // A refused text leaves the earlier limit as it was.
    EXPECT_EQ(kept, 5);
}

TEST(DateText, ReadsTheUsualFormsAndWritesIso)
{
    const QDateTime july2(QDate(2003, 7, 2), QTime(0, 0));
    const QDateTime july2At(QDate(2003, 7, 2), QTime(14, 5, 9));
    struct Case {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2003-07-02", july2},
        {"2 Jul 2003", july2},
        {"2 JULY 2003", july2},
        {"Jul 2 2003", july2},
        {"jul 2, 2003", july2},
        {"2003/07/02", july2},
        {"2003-07-02 14:05:09", july2At},
        {"2 Jul 2003 14:05:09", july2At},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseDateText(QString::fromUtf8(c.text));
        // Must come before the dereference below, which needs a parsed value.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
    // The right shape is not enough: 30 February, an unknown month and hour 25 are all refused.
    for (const char* bad : {"", "yesterday", "2003-02-30", "31 Foo 2003", "2003-07-02 25:00"})
        EXPECT_FALSE(ParseDateText(QString::fromUtf8(bad))) << bad;

    // A time of midnight is not written, so a date alone and the same date at 00:00 give one text.
    EXPECT_EQ(ShortDateText(july2, false), QStringLiteral("2003-07-02"));
    EXPECT_EQ(ShortDateText(july2At, false), QStringLiteral("2003-07-02 14:05:09"));
    // What is written can be read back to the same moment, seconds included.
    EXPECT_EQ(*ParseDateText(ShortDateText(july2At, false)), july2At);
}

TEST(ElapsedText, SecondsThenMinutes)
{
    EXPECT_EQ(ElapsedText(0), QStringLiteral("0 seconds"));
    EXPECT_EQ(ElapsedText(59), QStringLiteral("59 seconds"));
    // The unit changes at exactly 60 seconds, and from there one decimal is shown: 90 / 60 gives
    // "1.5 mins". An hour is still given in minutes.
    EXPECT_EQ(ElapsedText(60), QStringLiteral("1.0 mins"));
    EXPECT_EQ(ElapsedText(90), QStringLiteral("1.5 mins"));
    EXPECT_EQ(ElapsedText(3600), QStringLiteral("60.0 mins"));
}
