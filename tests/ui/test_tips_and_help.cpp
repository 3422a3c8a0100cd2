// SPDX-License-Identifier: MIT
// The tip of the day, the help window, the About text and where the shipped files are found.
#include "app_links.h"
#include "fixture_tree.h"
#include "help_window.h"
#include "qt_printers.h"
#include "resource_paths.h"
#include "settings_store.h"
#include "tip_dialog.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace dedupix;
using namespace dedupix::test;
using namespace dedupix::ui;

namespace {

// The shipped files, found from this source file so that the test checks what is committed.
QString sourceResources()
{
    // Not by this file's own name: a compiler cache may have made that relative.
    return QStringLiteral(DEDUPIX_SOURCE_DIR "/resources");
}

// Gives each test a temporary folder with its own settings file and tip file, so no option or tip
// carries over from one test to the next.
class TipDialogTest : public ::testing::Test {
protected:
    // Must stay above settings: members are built in the order of declaration, and the settings
    // path is made from this folder. It is also destroyed after them.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings =
        std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.ini")));

    // Truncate lets a test call this again to replace the tips. The file is closed when the
    // function returns, so the content is written out before a dialog reads it.
    QString tipFile(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("TIPOFDAY.TXT"));
        QFile file(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }
    std::unique_ptr<TipDialog> dialogOn(const QByteArray& content)
    {
        return std::make_unique<TipDialog>(*settings, tipFile(content));
    }
    // The texts shown over many clicks of Next Tip; each shown text must be the current tip.
    static QSet<QString> shownByNextTip(TipDialog& dialog, int clicks)
    {
        QSet<QString> shown;
        for (int i = 0; i < clicks; ++i) {
            dialog.nextTipButton->click();
            // currentTip() counts from 1, while the list counts from 0: tip 1 is tips().at(0).
            const int current = dialog.currentTip();
            EXPECT_GE(current, 1);
            EXPECT_LE(current, dialog.tips().size());
            // The two checks above report a bad number but do not stop the test, so the range is
            // tested again before at() is called with it.
            if (current >= 1 && current <= dialog.tips().size()) {
                EXPECT_EQ(dialog.tipTextLabel->text(), dialog.tips().at(current - 1));
            }
            shown << dialog.tipTextLabel->text();
        }
        return shown;
    }
};

TEST_F(TipDialogTest, MissingFileTellsHowToMakeOne)
{
    // The folder "nowhere" is never created, so opening the file fails. The settings are new as
    // well, which makes the two checks below tests of the default: tips are shown.
    TipDialog dialog(*settings, dir.filePath(QStringLiteral("nowhere/TIPOFDAY.TXT")));
    EXPECT_TRUE(dialog.shouldShow());
    EXPECT_TRUE(dialog.showTipsCheck->isChecked());
    EXPECT_TRUE(dialog.tips().isEmpty());
    EXPECT_EQ(dialog.tipTextLabel->text(),
              QStringLiteral("That the TIPOFDAY.TXT file was not found? \r\n\r\nCreate a text file "
                             "named TIPOFDAY.TXT using NotePad with 1 tip per line. Then place it "
                             "in the same directory as the application. "));
    // An empty path reports failure, unlike an empty file, which loads with no tips.
    EXPECT_FALSE(dialog.loadTips(QString()));
    // Next Tip with nothing loaded leaves the note alone.
    const QString note = dialog.tipTextLabel->text();
    dialog.nextTipButton->click();
    EXPECT_EQ(dialog.tipTextLabel->text(), note);
}

// An empty file is not a missing one: loading succeeds, the label is blank instead of showing the
// note about the file, and Next Tip has nothing to draw from.
TEST_F(TipDialogTest, EmptyFileLoadsButHasNoTip)
{
    auto dialog = dialogOn(QByteArray());
    EXPECT_TRUE(dialog->tips().isEmpty());
    EXPECT_EQ(dialog->tipTextLabel->text(), QString());
    EXPECT_TRUE(dialog->loadTips(tipFile(QByteArray())));
    dialog->nextTipButton->click();
    EXPECT_EQ(dialog->tipTextLabel->text(), QString());
}

TEST_F(TipDialogTest, EveryLineIsATip)
{
    // A line break ends a tip and does not start another, so "one\ntwo" and "one\r\ntwo\r\n" both
    // give two tips, while "one\n\n" gives "one" and an empty one. Spaces are kept. A UTF-8 byte
    // order mark is dropped, and the bytes after it are read as UTF-8. That literal is split
    // before the "e", which would otherwise be read as part of the hex escape.
    const struct {
        QByteArray content;
        QStringList tips;
    } cases[] = {
        {"one\r\ntwo\r\n", {QStringLiteral("one"), QStringLiteral("two")}},
        {"one\ntwo", {QStringLiteral("one"), QStringLiteral("two")}},
        {"one\r\n\r\nthree\r\n", {QStringLiteral("one"), QString(), QStringLiteral("three")}},
        {"one\n\n", {QStringLiteral("one"), QString()}},
        {"\r\n", {QString()}},
        {"  spaced  \r\n", {QStringLiteral("  spaced  ")}},
        {"\xEF\xBB\xBF"
         "Gr\xC3\xB6\xC3\x9F"
         "e\r\n",
         {QStringLiteral("Gr\u00F6\u00DFe")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        auto dialog = dialogOn(c.content);
        EXPECT_EQ(dialog->tips(), c.tips);
        // The dialog may open on whichever tip it likes, so the text is only required to be one of
        // the list.
        EXPECT_TRUE(c.tips.contains(dialog->tipTextLabel->text()));
    }
}

TEST_F(TipDialogTest, OneLineFileShowsThatLineOnEveryNextTip)
{
    auto dialog = dialogOn("Press F5 to search.\r\n");
    EXPECT_EQ(dialog->tipTextLabel->text(), QStringLiteral("Press F5 to search."));
    // With a single tip the draw has no other choice, so 30 clicks must leave a set of exactly one
    // text.
    EXPECT_EQ(shownByNextTip(*dialog, 30), QSet<QString>{QStringLiteral("Press F5 to search.")});
}

TEST_F(TipDialogTest, NextTipReachesEveryLineTheEmptyOneToo)
{
    auto dialog = dialogOn("first\r\n\r\nthird\r\n");
    // 300 draws from three tips miss one with a chance of about 3 * (2/3)^300.
    EXPECT_EQ(shownByNextTip(*dialog, 300),
              (QSet<QString>{QStringLiteral("first"), QString(), QStringLiteral("third")}));
}

TEST_F(TipDialogTest, OptionOffMeansTheDialogIsNotShown)
{
    // Set before the dialog is built, because the constructor is where the option is looked at:
    // with it off, the tips stay empty although the file has one.
    settings->setShowTipsAtStartup(false);
    auto dialog = dialogOn("a tip\r\n");
    EXPECT_FALSE(dialog->shouldShow());
    EXPECT_FALSE(dialog->showTipsCheck->isChecked());
    EXPECT_TRUE(dialog->tips().isEmpty());
}

TEST_F(TipDialogTest, CheckBoxStoresTheOptionAtOnce)
{
    auto dialog = dialogOn("a tip\r\n");
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    // The option starts switched on, so the first click turns it off and the second turns it on
    // again. Each time a new SettingsStore reads the file while the dialog is still open, which
    // shows that storing does not wait for the dialog to close.
    dialog->showTipsCheck->click();
    EXPECT_FALSE(SettingsStore(file).showTipsAtStartup());
    dialog->showTipsCheck->click();
    EXPECT_TRUE(SettingsStore(file).showTipsAtStartup());
}

TEST_F(TipDialogTest, OkEnterAndEscClose)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // A new dialog for each key, since the key before has closed the last one.
        auto dialog = dialogOn("a tip\r\n");
        dialog->show();
        // The key press is sent only after the window is really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::keyClick(dialog.get(), key);
        EXPECT_FALSE(dialog->isVisible()) << int(key);
    }
    auto dialog = dialogOn("a tip\r\n");
    dialog->show();
    dialog->okButton->click();
    EXPECT_FALSE(dialog->isVisible());
    // Neither of the two buttons may be present; the masked flags must come to zero.
    EXPECT_FALSE(dialog->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(TipDialogTest, ShippedTipFileHasOneTipOnEachLine)
{
    const QString shipped = sourceResources() + QStringLiteral("/TIPOFDAY.TXT");
    QFile file(shipped);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The counts agree only if each LF has a CR before it. "a\r\nb\n" would give 2 against 1.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "every line ends in CR LF";
    // Loaded through the dialog itself, so the tips checked here are split the way a user gets
    // them.
    auto dialog = std::make_unique<TipDialog>(*settings, shipped);
    ASSERT_FALSE(dialog->tips().isEmpty());
    for (const QString& tip : dialog->tips())
        EXPECT_FALSE(tip.trimmed().isEmpty()) << "no empty lines";
}

TEST(ShippedFiles, ReadErrorPictureOpensAsABitmap)
{
    // Naming the format stops Qt from guessing it: a picture of another kind under this name would
    // load as null.
    const QImage picture(sourceResources() + QStringLiteral("/err_read.bmp"), "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(48, 48));
}

TEST(AppLinks, AboutText)
{
    // Compared as one exact string, CR LF breaks included, so a new version number has to be
    // changed here too.
    EXPECT_EQ(AboutText(), QStringLiteral("Dedupix Ver. 2.1.0\r\n\r\nWeb site: dedupix.example.org"
                                          "\r\nEmail: support@dedupix.example.org"));
    EXPECT_TRUE(HomePageLink().endsWith(QStringLiteral("?from=exe")));
    EXPECT_TRUE(SupportLink().endsWith(QStringLiteral("?from=exe")));
}

TEST(ResourcePaths, BesideTheProgramFirstThenShareDedupix)
{
    // An installed layout: the program in bin/, its files in share/dedupix/.
    const struct {
        const char* name;
        bool beside;
        bool shared;
        const char* expected; // relative to the root; beside the program when in neither
    } cases[] = {
        {"TIPOFDAY.TXT", true, false, "bin/TIPOFDAY.TXT"},
        {"TIPOFDAY.TXT", false, true, "share/dedupix/TIPOFDAY.TXT"},
        {"TIPOFDAY.TXT", true, true, "bin/TIPOFDAY.TXT"},
        {"TIPOFDAY.TXT", false, false, "bin/TIPOFDAY.TXT"},
        {"help/quickstart.htm", false, true, "share/dedupix/help/quickstart.htm"},
        {"help/quickstart.htm", true, false, "bin/help/quickstart.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.beside ? " beside" : "") +
                     (c.shared ? " shared" : ""));
        // A new tree for each case, so that a file written for one case is not found by the next.
        FixtureTree tree;
        tree.mkdir("bin");
        const QByteArray name(c.name);
        if (c.beside)
            tree.write("bin/" + name, "x");
        if (c.shared)
            tree.write("share/dedupix/" + name, "x");
        const QString root = QFile::decodeName(tree.root());
        // "bin" is joined without a slash, so this relies on tree.root() ending in one.
        const QString found = ResourceFileIn(root + QStringLiteral("bin"), QString::fromUtf8(name));
        // Both paths are cleaned first, so a spelling such as bin/../share counts as the same as
        // share.
        EXPECT_EQ(QDir::cleanPath(found), QDir::cleanPath(root + QString::fromUtf8(c.expected)));
    }
}

TEST(ResourcePaths, ResourceFileLooksBesideTheRunningProgram)
{
    // The name exists in no place, so this takes the fallback seen above, with the folder of the
    // test program itself.
    EXPECT_EQ(ResourceFile(QStringLiteral("no-such-file.txt")),
              QCoreApplication::applicationDirPath() + QStringLiteral("/no-such-file.txt"));
}

// The relative links of a page (no scheme), without their "#..." part.
QStringList relativeLinks(const QString& page)
{
    QFile file(page);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
    const QString html = QString::fromUtf8(file.readAll());
    // Finds double-quoted href values only; capture 1 is the text between the quotes.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*:"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    for (const QRegularExpressionMatch& m : href.globalMatch(html)) {
        // "page.htm#top" becomes "page.htm". A bare "#top" becomes empty and is left out, as it
        // points into the same page. Links with a scheme, such as "mailto:", are left out too.
        const QString target = m.captured(1).section(QLatin1Char('#'), 0, 0);
        if (!target.isEmpty() && !scheme.match(target).hasMatch())
            links << target;
    }
    return links;
}

QStringList helpPages()
{
    const QDir help(sourceResources() + QStringLiteral("/help"));
    QStringList pages;
    // entryList gives bare names, so the folder is put back in front. Folders below this one are
    // not searched.
    for (const QString& name : help.entryList({QStringLiteral("*.htm")}, QDir::Files))
        pages << help.filePath(name);
    return pages;
}

TEST(HelpPages, EveryRelativeLinkPointsAtAFile)
{
    const QStringList pages = helpPages();
    // Without this a wrong folder would give an empty list, and the loop below would pass without
    // checking a page.
    ASSERT_TRUE(pages.contains(sourceResources() + QStringLiteral("/help/quickstart.htm")));
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Lower case, so that tags written in capitals are found as well.
        const QByteArray html = file.readAll().toLower();
        EXPECT_FALSE(html.contains("<script")) << "no scripts";
        EXPECT_FALSE(html.contains(" src=")) << "no pictures or files from elsewhere";
        // A relative link counts from the folder of the page that holds it.
        const QString folder = QFileInfo(page).absolutePath();
        for (const QString& link : relativeLinks(page))
            EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + link)) << link.toStdString();
    }
}

QString pageTitle(const QString& page)
{
    QFile file(page);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"));
    // A page without a title gives an empty string, since a failed match has empty captures.
    return title.match(QString::fromUtf8(file.readAll())).captured(1);
}

// Clicks the first link to `href` in the page shown, as the user would.
bool clickLink(QTextBrowser* browser, const QString& href)
{
    // Walks the text fragment by fragment until one carries the link, then aims at its middle.
    // Returns false when no fragment fits or when the point found does not lie on the link.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Fragments of one or two characters are passed over; the middle of a longer one lies
            // well inside the link.
            if (fragment.charFormat().anchorHref() != href || fragment.length() < 3)
                continue;
            QTextCursor cursor(browser->document());
            // For a fragment at position 10 with 8 characters the cursor goes to 14.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            browser->setTextCursor(cursor);
            // Scroll first: cursorRect() is measured in the viewport, so a point taken before
            // scrolling would be out of date.
            browser->ensureCursorVisible();
            const QPoint point = browser->cursorRect(cursor).center();
            if (browser->anchorAt(point) != href)
                return false;
            // The click goes to the viewport, the child widget that receives the mouse in a scroll
            // area.
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
            // Leaves at once, since the click may have loaded another page and the block iterators
            // belong to the old text.
            return true;
        }
    }
    return false;
}

TEST(HelpWindow, ShowsTheStartPageAndFollowsItsLinks)
{
    const QString start = sourceResources() + QStringLiteral("/help/quickstart.htm");
    HelpWindow help(start);
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Dedupix Help"));
    EXPECT_TRUE(help.isWindow());
    const QString startTitle = pageTitle(start);
    EXPECT_EQ(help.browser->documentTitle(), startTitle);
    // Nothing has been visited yet, so there is nowhere to go back to.
    EXPECT_FALSE(help.backButton->isEnabled());

    const QStringList links = relativeLinks(start);
    ASSERT_FALSE(links.isEmpty());
    for (const QString& link : links) {
        SCOPED_TRACE(link.toStdString());
        ASSERT_TRUE(clickLink(help.browser, link));
        const QString target = QFileInfo(start).absolutePath() + QLatin1Char('/') + link;
        EXPECT_EQ(help.browser->documentTitle(), pageTitle(target));
        EXPECT_TRUE(help.backButton->isEnabled());
        // Each link is looked for in the start page, so the window has to return there before the
        // next round.
        help.homeButton->click();
        EXPECT_EQ(help.browser->documentTitle(), startTitle);
    }
    // The last step of the loop was Home. Back therefore leads to the page of the last link, and
    // the start page then lies ahead, which enables Forward.
    help.backButton->click();
    EXPECT_NE(help.browser->documentTitle(), startTitle);
    EXPECT_TRUE(help.forwardButton->isEnabled());
}

TEST(HelpWindow, MissingStartPageGivesANoteInTheWindow)
{
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-help/quickstart.htm");
    HelpWindow help(missing);
    const QString text = help.browser->toPlainText();
    // The note names the path that was looked for. It stands in the window itself, so no message
    // box may be waiting for an answer.
    EXPECT_TRUE(text.contains(missing)) << text.toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(HelpWindow, ShowHelpKeepsOneWindowOpen)
{
    QWidget owner;
    owner.show();
    HelpWindow::showHelp(&owner);
    // The second call must find the window of the first instead of adding one.
    HelpWindow::showHelp(&owner);
    const QList<HelpWindow*> open = owner.findChildren<HelpWindow*>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.front()->isVisible());
    // Although it is a child of the owner, and is deleted with it, the help opens as a window of
    // its own.
    EXPECT_TRUE(open.front()->isWindow());
}

} // namespace

TEST(TipAtStartUp, OpensWhileSwitchedOnOnly)
{
    for (const bool on : {true, false}) {
        WindowFixture f;
        // The option has to be stored before the window is asked to show its tips, which is when
        // it is read.
        f.settings().setShowTipsAtStartup(on);
        f.window().showTipsAtStartup();
        const auto tips = f.window().findChildren<TipDialog*>();
        // Looks for a visible dialog, not merely an existing one, so a dialog that was built but
        // kept hidden counts as not shown.
        const bool shown = std::any_of(tips.cbegin(), tips.cend(),
                                       [](const TipDialog* tip) { return tip->isVisible(); });
        EXPECT_EQ(shown, on) << on;
    }
}
