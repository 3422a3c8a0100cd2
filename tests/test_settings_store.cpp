// SPDX-License-Identifier: MIT
// The per-user settings, always in a file in a temporary folder: histories and the tip option.
#include "qt_printers.h"
#include "settings_store.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

#include <ostream>

namespace dedupix {
namespace {

// Proves what the settings store keeps by writing through one store and reading through a fresh
// one on the same file. Each test has its own fixture object and so its own temporary folder,
// which starts without a settings file. raw() opens the same file through QSettings, to plant
// values as if edited by hand or to see the text that was stored. Stores that write live in inner
// scopes and call sync(), so their values are in the file before another object reads it.
class SettingsFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString file() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    // The file as any other program would read or write it.
    std::unique_ptr<QSettings> raw() const
    {
        // The caller owns a new object from each call. QSettings writes pending changes when
        // destroyed, so a one-line raw()->setValue(...) has reached the file when the statement
        // ends.
        return std::make_unique<QSettings>(file(), QSettings::IniFormat);
    }

private:
    QTemporaryDir m_dir;
};

QStringList list(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out.append(QString::fromUtf8(t));
    return out;
}

TEST_F(SettingsFile, ReadsKeysZeroToNineInOrderSkippingEmptyValues)
{
    {
        auto settings = raw();
        settings->setValue(QStringLiteral("PathHistory/2"), QStringLiteral("/srv"));
        settings->setValue(QStringLiteral("PathHistory/0"), QStringLiteral("/home/u"));
        // An empty value leaves a hole without ending the list: keys 0, 2 and 9 give three
        // entries, in the order of the numbers and not of the writing.
        settings->setValue(QStringLiteral("PathHistory/1"), QString());
        settings->setValue(QStringLiteral("PathHistory/9"), QStringLiteral("/home/u"));
        // Key 10 lies past the last key that is read, so "/beyond" must not appear below.
        settings->setValue(QStringLiteral("PathHistory/10"), QStringLiteral("/beyond"));
        settings->setValue(QStringLiteral("ExtHistory/0"), QStringLiteral("*.txt"));
    }
    const SettingsStore store(file());
    // As stored: a repeated entry is not merged.
    EXPECT_EQ(store.readHistory(kPathHistory), list({"/home/u", "/srv", "/home/u"}));
    EXPECT_EQ(store.readHistory(kExtHistory), list({"*.txt"}));
    EXPECT_EQ(store.readHistory(kPatternHistory), QStringList());
}

TEST_F(SettingsFile, WrittenHistoriesReadBackThroughANewStore)
{
    {
        SettingsStore store(file());
        store.writeHistory(kPathHistory, list({"/b", "/a", "/c"}));
        store.writeHistory(kExtHistory, list({"*.mp3;*.ogg"}));
        store.writeHistory(kPatternHistory, list({"Copy of *", "caf\u00e9 *"}));
        store.sync();
    }
    {
        SettingsStore store(file());
        EXPECT_EQ(store.readHistory(kPathHistory), list({"/b", "/a", "/c"}));
        EXPECT_EQ(store.readHistory(kExtHistory), list({"*.mp3;*.ogg"}));
        EXPECT_EQ(store.readHistory(kPatternHistory), list({"Copy of *", "caf\u00e9 *"}));
        // A shorter history overwrites only its own keys.
        store.writeHistory(kPathHistory, list({"/new"}));
        store.sync();
    }
    // Three entries were stored at keys 0 to 2. Writing one entry replaced "/b" at key 0 and left
    // "/a" and "/c", so a caller that wants a shorter history has to clear the old one first.
    EXPECT_EQ(SettingsStore(file()).readHistory(kPathHistory), list({"/new", "/a", "/c"}));
    EXPECT_EQ(raw()->value(QStringLiteral("PathHistory/0")).toString(), QStringLiteral("/new"));
}

TEST_F(SettingsFile, ClearingRemovesTheHistoriesOnly)
{
    {
        SettingsStore store(file());
        store.clearHistories(); // nothing there yet
        store.writeHistory(kPathHistory, list({"/a"}));
        store.writeHistory(kExtHistory, list({"*.*"}));
        store.writeHistory(kPatternHistory, list({"x*"}));
        // False is the opposite of the default, so reading false afterwards proves that the stored
        // option survived and was not merely defaulted.
        store.setShowTipsAtStartup(false);
        store.clearHistories();
        store.sync();
    }
    const SettingsStore store(file());
    for (const QString& section : {kPathHistory, kExtHistory, kPatternHistory})
        EXPECT_EQ(store.readHistory(section), QStringList()) << section.toStdString();
    EXPECT_FALSE(store.showTipsAtStartup());
    // Looks at the file itself: the history groups are gone, not left behind with empty values.
    EXPECT_EQ(raw()->childGroups(), QStringList{QStringLiteral("Options")});
}

TEST_F(SettingsFile, TipsAtStartupDefaultOnAndStoredAsText)
{
    EXPECT_TRUE(SettingsStore(file()).showTipsAtStartup());
    // False comes first because true is also the default; reading false back shows that the value
    // was really stored.
    for (bool show : {false, true}) {
        {
            SettingsStore store(file());
            store.setShowTipsAtStartup(show);
            store.sync();
        }
        EXPECT_EQ(SettingsStore(file()).showTipsAtStartup(), show);
        // The stored text is "1" or "0", not the "true" or "false" that QSettings would write for
        // a bool.
        EXPECT_EQ(raw()->value(QStringLiteral("Options/Show Tips at Startup")).toString(),
                  show ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Any non-zero number turns the tips on.
    struct Case {
        const char* stored;
        bool show;
    } cases[] = {{"0", false}, {"1", true}, {"5", true}, {"-1", true}, {"00", false}};
    // The text is judged as a number, not compared with "0": "00" is zero and turns the tips off,
    // "-1" is not zero and turns them on.
    for (const Case& c : cases) {
        raw()->setValue(QStringLiteral("Options/Show Tips at Startup"),
                        QString::fromUtf8(c.stored));
        EXPECT_EQ(SettingsStore(file()).showTipsAtStartup(), c.show) << c.stored;
    }
}

TEST_F(SettingsFile, ExclusionsAndOneFileSystemReadBackAndSurviveClearingTheHistories)
{
    EXPECT_EQ(SettingsStore(file()).exclusions(), QStringList());
    EXPECT_FALSE(SettingsStore(file()).oneFileSystem());
    // Longer than a history, with "/", "=", ";" and letters beyond ASCII.
    QStringList many = list({"node_modules", "*/build/*", "a=b;c", "Фото", "*.tmp"});
    // Five entries and twelve more make 17, well past the ten keys of a history.
    for (int n = 0; n < 12; ++n)
        many.append(QStringLiteral("p%1").arg(n));
    {
        SettingsStore store(file());
        store.setExclusions(many);
        store.setOneFileSystem(true);
        store.clearHistories();
        store.sync();
    }
    EXPECT_EQ(SettingsStore(file()).exclusions(), many);
    EXPECT_TRUE(SettingsStore(file()).oneFileSystem());
    EXPECT_EQ(raw()->value(QStringLiteral("Options/One File System")).toString(),
              QStringLiteral("1"));
    {
        // A shorter list replaces the longer one whole.
        SettingsStore store(file());
        // Unlike writeHistory, this must also remove the entries beyond the new end; otherwise 16
        // of the old 17 would come back.
        store.setExclusions(list({"*.o"}));
        store.setOneFileSystem(false);
        store.sync();
    }
    EXPECT_EQ(SettingsStore(file()).exclusions(), list({"*.o"}));
    EXPECT_FALSE(SettingsStore(file()).oneFileSystem());
    // Edited by hand: blank entries are dropped; the list ends where a number is missing.
    raw()->setValue(QStringLiteral("Exclusions/1"), QStringLiteral("  "));
    raw()->setValue(QStringLiteral("Exclusions/2"), QStringLiteral(" *.bak "));
    // "*.o" sits at key 0, the blank at key 1 is skipped and " *.bak " at key 2 is trimmed. Key 3
    // does not exist, so reading stops there and key 4 is not reached.
    raw()->setValue(QStringLiteral("Exclusions/4"), QStringLiteral("after a gap"));
    EXPECT_EQ(SettingsStore(file()).exclusions(), list({"*.o", "*.bak"}));
}

TEST_F(SettingsFile, ColumnWidthsPerListAndUnreadableOnesIgnored)
{
    {
        SettingsStore store(file());
        // Nothing stored gives nullopt, not an array of zeros, because zero is a valid width, as
        // the Portions list below shows.
        EXPECT_EQ(store.columnWidths(ListKind::Duplicates), std::nullopt);
        store.setColumnWidths(ListKind::Duplicates, {120, 310, 80, 90, 140, 96, 0, 0});
        store.setColumnWidths(ListKind::Portions, {1, 2, 0, 4, 5, 6, 0, 0});
        store.setColumnWidths(ListKind::SimilarPictures, {1, 2, 3, 4, 5, 6, 7, 8});
        store.sync();
    }
    SettingsStore store(file());
    using Widths = std::array<int, kColumnCount>;
    // The parentheses around Widths{...} keep the macro from taking the commas in the braces as
    // separators of its arguments.
    EXPECT_EQ(store.columnWidths(ListKind::Duplicates), (Widths{120, 310, 80, 90, 140, 96, 0, 0}));
    EXPECT_EQ(store.columnWidths(ListKind::Portions), (Widths{1, 2, 0, 4, 5, 6, 0, 0}));
    EXPECT_EQ(store.columnWidths(ListKind::SimilarPictures), (Widths{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(store.columnWidths(ListKind::SameName), std::nullopt);
    // Written by hand: unquoted numbers read back as a list and are taken; anything else is not.
    // Six numbers are the widths stored before the picture columns came, which stay hidden.
    for (const char* stored : {"1,2,3,4,5", "1,2,3,4,5,6,7", "1,2,x,4,5,6", ""}) {
        // Five numbers, seven numbers, a text that is no number and an empty value are each
        // refused whole; no part of a bad entry is used.
        raw()->setValue(QStringLiteral("Columns/List0"), QString::fromUtf8(stored));
        EXPECT_EQ(SettingsStore(file()).columnWidths(ListKind::ZeroSize), std::nullopt) << stored;
    }
    // Six values are padded to eight with zeros, and the space in " 11" does no harm: the result
    // is 7, 8, 0, 9, 10, 11, 0, 0.
    raw()->setValue(QStringLiteral("Columns/List0"),
                    QStringList{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("0"),
                                QStringLiteral("9"), QStringLiteral("10"), QStringLiteral(" 11")});
    EXPECT_EQ(SettingsStore(file()).columnWidths(ListKind::ZeroSize),
              (Widths{7, 8, 0, 9, 10, 11, 0, 0}));
}

} // namespace
} // namespace dedupix

namespace dedupix {
namespace {

TEST_F(SettingsFile, WindowPlaceSizeAndTaskColumnReadBackAndBadOnesIgnored)
{
    {
        SettingsStore store(file());
        EXPECT_EQ(store.windowGeometry(), std::nullopt);
        EXPECT_FALSE(store.windowMaximized());
        EXPECT_EQ(store.taskColumnWidth(), std::nullopt);
        // The negative left edge is on purpose: a window on a screen to the left of the primary
        // one has such a place, and it must be kept.
        store.setWindowGeometry(QRect(-1900, 40, 1024, 700));
        store.setWindowMaximized(true);
        store.setTaskColumnWidth(260);
        store.sync();
    }
    SettingsStore store(file());
    EXPECT_EQ(store.windowGeometry(), QRect(-1900, 40, 1024, 700));
    EXPECT_TRUE(store.windowMaximized());
    EXPECT_EQ(store.taskColumnWidth(), 260);
    EXPECT_EQ(raw()->value(QStringLiteral("Window/Geometry")).toString(),
              QStringLiteral("-1900,40,1024,700"));
    // Left and top may be negative, but width and height must be above zero: "1,2,0,4" fails on
    // its width and "1,2,3,-4" on its height.
    for (const char* stored : {"1,2,3", "1,2,0,4", "1,2,3,-4", "a,b,c,d", ""}) {
        raw()->setValue(QStringLiteral("Window/Geometry"), QString::fromUtf8(stored));
        EXPECT_EQ(SettingsStore(file()).windowGeometry(), std::nullopt) << stored;
    }
    // The column follows the same rule: zero, a negative number or a word counts as no stored
    // width.
    for (const char* stored : {"0", "-5", "wide"}) {
        raw()->setValue(QStringLiteral("Window/TaskColumnWidth"), QString::fromUtf8(stored));
        EXPECT_EQ(SettingsStore(file()).taskColumnWidth(), std::nullopt) << stored;
    }
}

} // namespace
} // namespace dedupix
