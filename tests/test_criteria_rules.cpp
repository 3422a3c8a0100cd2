// SPDX-License-Identifier: MIT
// The Add command's checks and row, the date kinds, the size boxes and the drop-down histories.
#include "criteria_rules.h"
#include "qt_printers.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>

namespace dedupix {
namespace {

using Icon = Message::Icon;
using Attention = CriteriaAttention;

// Takes the optional texts first and the sub-folders flag last, so a test spells out only the
// fields it cares about; the defaults are empty sizes, an empty date and sub-folders on. It has no
// parameter for the reference flag, which a test sets on the returned value.
CriteriaInput input(const QString& folder, const QString& patterns, const QString& minSize = {},
                    const QString& maxSize = {}, const QString& date = {}, bool subFolders = true)
{
    // The aggregate is filled by position, and its order differs from the parameters: the
    // sub-folders flag goes third, before the sizes and the date. Reordering the members of the
    // struct would mean reordering this line too.
    return CriteriaInput{folder, patterns, subFolders, minSize, maxSize, date};
}

// Several inputs break more than one rule, and the single message expected for each pins the order
// of the checks: file type, minimum, maximum, maximum against minimum, date. Swapping two checks
// in the rules makes one of these combined cases fail.
TEST(AddPathRow, RefusesWithTheFirstFailingCheck)
{
    // The message and the attention are separate expectations, since a refusal need not point at a
    // box: a maximum below the minimum shows a warning but leaves the attention at None.
    struct Case {
        const char* what;
        CriteriaInput in;
        const char* text;
        Icon icon;
        const char* caption;
        Attention attention;
    } cases[] = {
        // The file type is checked before anything else, even broken sizes and dates.
        {"no file type",
         input(QStringLiteral("/home/u"), {}, QStringLiteral("x"), {}, QStringLiteral("never")),
         "Please input file type.", Icon::Warning, "Dedupix", Attention::FlashFileType},
        {"min not a number",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("abc")),
         "Invalid file size.", Icon::Warning, "Dedupix", Attention::FocusMinSize},
        {"both bad: min first",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("1x"),
               QStringLiteral("2y")),
         "Invalid file size.", Icon::Warning, "Dedupix", Attention::FocusMinSize},
        {"max not a number",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("10"),
               QStringLiteral("12x")),
         "Invalid file size.", Icon::Warning, "Dedupix", Attention::FocusMaxSize},
        {"max beyond 32 bits",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), {}, QStringLiteral("2147483648")),
         "Invalid file size.", Icon::Warning, "Dedupix", Attention::FocusMaxSize},
        {"max below min",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("200"),
               QStringLiteral("100")),
         "Max File Size(100) must be greater than Min File Size(200).", Icon::Warning, "Wrong Size",
         Attention::None},
        // The texts appear as typed, and are compared as numbers, not as texts ("9" > "10").
        {"compared as numbers",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("10"),
               QStringLiteral("+9")),
         "Max File Size(+9) must be greater than Min File Size(10).", Icon::Warning, "Wrong Size",
         Attention::None},
        // Sizes come before the date.
        {"bad size and bad date",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("x"), {},
               QStringLiteral("31 Feb 2003")),
         "Invalid file size.", Icon::Warning, "Dedupix", Attention::FocusMinSize},
        {"impossible date",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), {}, {}, QStringLiteral("31 Feb 2003")),
         "Please input a valid date. e.g. 2 Jul 2003", Icon::Critical, "Invalid date",
         Attention::FocusDate},
        {"date not a date",
         input(QStringLiteral("/a"), QStringLiteral("*.*"), {}, {}, QStringLiteral("yesterday")),
         "Please input a valid date. e.g. 2 Jul 2003", Icon::Critical, "Invalid date",
         Attention::FocusDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty list of existing rows keeps the duplicate rule out of play, so a missing row
        // can only come from one of the checks.
        const AddRowResult result = BuildPathRow(c.in, {});
        EXPECT_FALSE(result.row.has_value());
        // ASSERT rather than EXPECT, because the lines below dereference the message and must not
        // run without one.
        ASSERT_TRUE(result.message.has_value());
        EXPECT_EQ(result.message->text, QString::fromUtf8(c.text));
        EXPECT_EQ(result.message->icon, c.icon);
        EXPECT_EQ(result.message->caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(result.attention, c.attention);
    }
}

// The row is compared through its displayed texts, so this covers both the parsing of the input
// and the formatting back: " 10 " comes out as "10", "+7" as "7", and a date at midnight loses its
// time part while 13:05 is kept with seconds.
TEST(AddPathRow, BuildsTheRowFromTheTextsAsTyped)
{
    // The expected texts are UTF-8 bytes, which lets the same first entry be compared with the
    // file spec directly and, once converted, with the displayed texts.
    struct Case {
        CriteriaInput in;
        QList<QByteArray> expected; // the path list's texts: path, sub-folders, sizes, date,
                                    // reference (empty when not given)
    } cases[] = {
        {input(QStringLiteral("/"), QStringLiteral("*.*")), {"/*.*", "Yes", "", "", ""}},
        {input(QStringLiteral("/home/u"), QStringLiteral("*.*")),
         {"/home/u/*.*", "Yes", "", "", ""}},
        {input(QStringLiteral("/home/u/"), QStringLiteral("*.txt;*.doc")),
         {"/home/u/*.txt;*.doc", "Yes", "", "", ""}},
        // The folder is not checked.
        {input({}, QStringLiteral("*.*")), {"/*.*", "Yes", "", "", ""}},
        {input(QStringLiteral("/tmp/caf\u00e9"), QStringLiteral("*.*")),
         {"/tmp/caf\xc3\xa9/*.*", "Yes", "", "", ""}},
        {input(QStringLiteral("/a"), QStringLiteral("*.*"), {}, {}, {}, false),
         {"/a/*.*", "No", "", "", ""}},
        {input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("100"),
               QStringLiteral("100")),
         {"/a/*.*", "Yes", "100", "100", ""}},
        // A minimum alone is not compared with the empty maximum.
        {input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("500")),
         {"/a/*.*", "Yes", "500", "", ""}},
        // The row holds whole KB: a fraction is rounded half to even.
        {input(QStringLiteral("/a"), QStringLiteral("*.*"), {}, QStringLiteral("2.5")),
         {"/a/*.*", "Yes", "", "2", ""}},
        {input(QStringLiteral("/a"), QStringLiteral("*.*"), QStringLiteral("+7"),
               QStringLiteral(" 10 ")),
         {"/a/*.*", "Yes", "7", "10", ""}},
        {input(QStringLiteral("/a"), QStringLiteral("*.*"), {}, {}, QStringLiteral("2 Jul 2003")),
         {"/a/*.*", "Yes", "", "", "2003-07-02"}},
        {input(QStringLiteral("/a"), QStringLiteral("*.*"), {}, {},
               QStringLiteral("2003/07/02 00:00")),
         {"/a/*.*", "Yes", "", "", "2003-07-02"}},
        {input(QStringLiteral("/a"), QStringLiteral("*.*"), {}, {},
               QStringLiteral("Jul 2 2003 13:05")),
         {"/a/*.*", "Yes", "", "", "2003-07-02 13:05:00"}},
        {[] {
             // The lambda builds the one input with the reference flag set, which the helper
             // cannot do by itself, while keeping the case inside the table.
             CriteriaInput in = input(QStringLiteral("/a"), QStringLiteral("*.*"));
             in.reference = true;
             return in;
         }(),
         {"/a/*.*", "Yes", "", "", "", "Yes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected[0].toStdString());
        const AddRowResult result = BuildPathRow(c.in, {});
        EXPECT_FALSE(result.message.has_value());
        EXPECT_EQ(result.attention, Attention::None);
        ASSERT_TRUE(result.row.has_value());
        EXPECT_EQ(result.row->fileSpec(), c.expected[0]);
        // Converted to QString because the displayed texts are a QStringList, whereas the table
        // and the file spec hold bytes.
        QStringList texts;
        for (const QByteArray& text : c.expected)
            texts << QString::fromUtf8(text);
        // Most cases list five texts and leave out the reference; growing the list to six adds an
        // empty string there, which is what a row without the flag must show.
        texts.resize(6);
        EXPECT_EQ(PathRowTexts(*result.row), texts);
        EXPECT_EQ(result.row->reference, c.in.reference);
    }
}

// Looks at the stored values rather than the displayed texts, because the units differ: sizes are
// typed in KB but held in bytes.
TEST(AddPathRow, TheRowHoldsTheCriteriaAsValues)
{
    const AddRowResult result = BuildPathRow(
        input(QStringLiteral("/a/b"), QStringLiteral("*.txt; x/*.doc"), QStringLiteral("1.5"),
              QStringLiteral("2147483647"), QStringLiteral("Jul 2 2003 13:05"), false),
        {});
    ASSERT_TRUE(result.row.has_value());
    // A "/" in the pattern text belongs to the folder.
    EXPECT_EQ(result.row->folder, "/a/b/*.txt; x/");
    // Only what follows the last "/" is a pattern, so "*.txt" is not one here although a ";"
    // follows it.
    EXPECT_EQ(result.row->patterns, (QList<QByteArray>{"*.doc"}));
    EXPECT_FALSE(result.row->subFolders);
    // 1.5 KB is rounded half to even to 2 KB, then stored as 2 * 1024 = 2048 bytes.
    EXPECT_EQ(result.row->minimumSize, 2048);
    // The largest accepted size in KB becomes 2199023254528 bytes, far beyond 32 bits, so the
    // product has to be computed in 64 bits here as well as in the rules.
    EXPECT_EQ(result.row->maximumSize, qint64(2147483647) * 1024);
    EXPECT_EQ(result.row->modifiedSince, QDateTime(QDate(2003, 7, 2), QTime(13, 5)));

    const AddRowResult plain = BuildPathRow(input(QStringLiteral("/a"), QStringLiteral("*.*")), {});
    ASSERT_TRUE(plain.row.has_value());
    EXPECT_EQ(plain.row->patterns, (QList<QByteArray>{"*.*"}));
    EXPECT_TRUE(plain.row->subFolders);
    // Empty boxes must leave each limit unset, so that a row without criteria differs from one
    // with a real limit.
    EXPECT_FALSE(plain.row->minimumSize || plain.row->maximumSize || plain.row->modifiedSince);
}

// Expects repeated slashes, "." and ".." to be resolved in the text of the folder, and a relative
// folder to be taken from the current directory.
TEST(AddPathRow, TheFolderIsMadeAbsoluteAndClean)
{
    // Read at run time, since the directory the tests are started from is not fixed.
    const QByteArray cwd = QDir::currentPath().toUtf8();
    // In "/a/./b//c/../" the "." and the doubled slash vanish and ".." cancels "c", which leaves
    // "/a/b" before the pattern is joined on.
    struct Case {
        QString folder;
        QByteArray spec;
    } cases[] = {
        {QStringLiteral("//"), "/*.*"},
        {QStringLiteral("/tmp/.."), "/*.*"},
        {QStringLiteral("/a/./b//c/../"), "/a/b/*.*"},
        {QStringLiteral("photos"), cwd + "/photos/*.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const AddRowResult result = BuildPathRow(input(c.folder, QStringLiteral("*.*")), {});
        ASSERT_TRUE(result.row.has_value());
        EXPECT_EQ(result.row->fileSpec(), c.spec);
    }
    // Another spelling of a listed folder gives the same row, so nothing is added.
    const QList<PathRow> listed = {PathRow::ofFileSpec("/home/u/*.*")};
    // "/home/./u//" cleans to "/home/u", so the duplicate search has to work on the cleaned folder
    // and not on the typed one.
    EXPECT_FALSE(BuildPathRow(input(QStringLiteral("/home/./u//"), QStringLiteral("*.*")), listed)
                     .row.has_value());
}

// A duplicate gives neither a row nor a message. Callers must therefore not read a missing row as
// a refusal; only the message tells the two apart.
TEST(AddPathRow, ARowAlreadyListedAddsNothingSilently)
{
    // The second row is given its fields directly: sub-folders off and a minimum of 10 KB. The
    // inputs below differ from it in those settings and must still match it.
    const QList<PathRow> existing = {
        PathRow::ofFileSpec("/srv/*.txt"),
        PathRow{"/home/u/", {"*.*"}, false, 10 * 1024, {}, {}},
    };
    // The "junk" size and date would each bring up a message if they were parsed, so that case
    // also proves that the duplicate search runs before the size and date checks.
    struct Case {
        CriteriaInput in;
        bool added;
    } cases[] = {
        {input(QStringLiteral("/home/u"), QStringLiteral("*.*")), false},
        {input(QStringLiteral("/home/u/"), QStringLiteral("*.*")), false},
        // Only folder and patterns count: other sub-folder, size and date settings are still the
        // same row, and a size that would be refused is never looked at.
        {input(QStringLiteral("/home/u"), QStringLiteral("*.*"), QStringLiteral("junk"), {},
               QStringLiteral("junk"), true),
         false},
        {input(QStringLiteral("/srv"), QStringLiteral("*.txt")), false},
        // The comparison is exact.
        {input(QStringLiteral("/Home/u/"), QStringLiteral("*.*")), true},
        {input(QStringLiteral("/srv"), QStringLiteral("*.TXT")), true},
        {input(QStringLiteral("/home/u/x"), QStringLiteral("*.*")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.in.folder + c.in.patterns).toStdString());
        const AddRowResult result = BuildPathRow(c.in, existing);
        EXPECT_FALSE(result.message.has_value());
        EXPECT_EQ(result.attention, Attention::None);
        EXPECT_EQ(result.row.has_value(), c.added);
    }
}

// The position of an entry in the list must equal the value of its enumerator, as the drop-down
// index and the kind are used interchangeably here.
TEST(DateKind, SetsTheDateBoxForEachKind)
{
    const QStringList entries = DateKindEntries();
    // Stops the test if the count is off, because the lines below index the list by enumerator up
    // to Specified, the last one.
    ASSERT_EQ(entries.size(), int(DateKind::Specified) + 1);
    EXPECT_EQ(entries[int(DateKind::Any)], QStringLiteral("Any"));
    EXPECT_EQ(entries[int(DateKind::SinceLastDay)], QStringLiteral("Since last day"));
    EXPECT_EQ(entries[int(DateKind::SinceLastWeek)], QStringLiteral("Since last week"));
    EXPECT_EQ(entries[int(DateKind::SinceLastMonth)], QStringLiteral("Since last month"));
    EXPECT_EQ(entries[int(DateKind::SinceLastYear)], QStringLiteral("Since last year"));
    EXPECT_EQ(entries[int(DateKind::Specified)], QStringLiteral("Specified"));

    // Today is part of each case, so the results do not depend on the clock. Where the target
    // month lacks the day, the last day is used: a month before 31 March is 28 February in 2023
    // but 29 February in 2024. The "since" kinds overwrite the current text, and Any clears it.
    struct Case {
        DateKind kind;
        const char* current;
        QDate today;
        const char* text;
    } cases[] = {
        {DateKind::Any, "2003-07-02", QDate(2024, 5, 15), ""},
        {DateKind::SinceLastDay, "", QDate(2024, 1, 1), "2023-12-31"},
        {DateKind::SinceLastWeek, "", QDate(2024, 3, 3), "2024-02-25"},
        {DateKind::SinceLastMonth, "", QDate(2023, 3, 31), "2023-02-28"},
        {DateKind::SinceLastMonth, "", QDate(2024, 3, 31), "2024-02-29"},
        {DateKind::SinceLastMonth, "", QDate(2024, 1, 15), "2023-12-15"},
        {DateKind::SinceLastYear, "", QDate(2024, 2, 29), "2023-02-28"},
        {DateKind::SinceLastYear, "x", QDate(2024, 5, 15), "2023-05-15"},
        {DateKind::Specified, "", QDate(2024, 5, 15), "2024-05-15"},
        // A date already in the box is kept, even one the Add check will refuse.
        {DateKind::Specified, "2 Jul 2003", QDate(2024, 5, 15), "2 Jul 2003"},
        {DateKind::Specified, "nonsense", QDate(2024, 5, 15), "nonsense"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(entries[int(c.kind)].toStdString() + " on " +
                     c.today.toString().toStdString());
        const DateChoice choice = ChooseDateKind(c.kind, QString::fromUtf8(c.current), c.today);
        EXPECT_EQ(choice.text, QString::fromUtf8(c.text));
        // The box is shown for Specified alone; the other kinds still set its text while it is
        // hidden.
        EXPECT_EQ(choice.visible, c.kind == DateKind::Specified);
    }
}

// A check of one box by itself, with the same message and caption as the Add command gives for a
// bad size.
TEST(SizeBox, RefusesOnlyTextsThatAreNotA32BitNumber)
{
    // An empty text means no limit and passes. The last two are the exact ends of the signed
    // 32-bit range; signs, fractions and surrounding spaces are accepted.
    for (const char* good : {"", "0", "100", "+5", "-3", "2.5", " 7 ", "2147483647", "-2147483648"})
        EXPECT_FALSE(CheckSizeText(QString::fromUtf8(good)).has_value()) << good;
    // Each end of the range is exceeded by one here, and "1e12" is far beyond it. "1,5" shows that
    // a decimal comma is not accepted.
    for (const char* bad : {"abc", "12kb", "1,5", "2147483648", "-2147483649", "1e12", "inf"}) {
        SCOPED_TRACE(bad);
        const auto message = CheckSizeText(QString::fromUtf8(bad));
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->text, QStringLiteral("Invalid file size."));
        EXPECT_EQ(message->icon, Icon::Warning);
        EXPECT_EQ(message->caption, QStringLiteral("Dedupix"));
    }
}

// Ignoring case is particular to the history; the rows of the path list are compared exactly.
TEST(History, FindsEntriesIgnoringCase)
{
    const QStringList entries = {QStringLiteral("/home"), QStringLiteral("*.TXT"),
                                 QStringLiteral("*.txt")};
    EXPECT_EQ(FindListEntry(entries, QStringLiteral("*.txt")), 1); // the first match
    EXPECT_EQ(FindListEntry(entries, QStringLiteral("/HOME")), 0);
    // Only case is ignored: a trailing slash makes a different entry, as nothing cleans the paths
    // here. The result for no match is -1, also for an empty list.
    EXPECT_EQ(FindListEntry(entries, QStringLiteral("/home/")), -1);
    EXPECT_EQ(FindListEntry({}, QStringLiteral("x")), -1);
}

// Gives "e1" to "eN" with "e1" at the top, so in a history the highest number is the oldest entry.
QStringList numbered(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(QStringLiteral("e%1").arg(i));
    return list;
}

// Covers an empty, a full and a partly filled history, since adding changes the list in place and
// behaves differently in each.
TEST(History, NewestFirstAtMostTenEntries)
{
    QStringList history;
    AddToHistory(history, QStringLiteral("/a"));
    EXPECT_EQ(history, QStringList{QStringLiteral("/a")});

    history = numbered(10);
    AddToHistory(history, QStringLiteral("new"));
    // With ten entries present, "new" takes the top and "e10" falls off the end, leaving "e1" to
    // "e9" below it.
    QStringList expected = numbered(9);
    expected.prepend(QStringLiteral("new"));
    EXPECT_EQ(history, expected);

    // An entry already there moves to the top, in the case just typed; nothing is dropped.
    history = numbered(10);
    // Matches "e10" despite the case, so the old spelling has to go and the count stays at ten.
    AddToHistory(history, QStringLiteral("E10"));
    expected = numbered(9);
    expected.prepend(QStringLiteral("E10"));
    EXPECT_EQ(history, expected);

    history = numbered(4);
    AddToHistory(history, QStringLiteral("e3"));
    // The entries around the moved one keep their order and the count stays at four. The extra
    // parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(history, (QStringList{QStringLiteral("e3"), QStringLiteral("e1"),
                                    QStringLiteral("e2"), QStringLiteral("e4")}));
}

} // namespace
} // namespace dedupix
