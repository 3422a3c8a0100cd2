// SPDX-License-Identifier: MIT
// The real window, offscreen: criteria, search with cancel, result lists, marks and sorting,
// new search, closing, histories and menus.
#include "content_cache.h"
#include "criteria_panel.h"
#include "elapsed_text.h"
#include "file_reader.h"
#include "fixture_tree.h"
#include "options_dialog.h"
#include "qt_printers.h"
#include "result_tabs.h"
#include "row_text.h"
#include "search_options_panel.h"
#include "search_runner.h"
#include "task_column.h"
#include "window_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <set>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Reads the five tab texts from left to right. Each caption carries its row count in brackets, so
// comparing the whole list checks both the order of the tabs and how many rows the search put in
// them.
QStringList tabCaptions(ui::MainWindow& w)
{
    QStringList captions;
    for (int i = 0; i < 5; ++i)
        captions << w.results()->tabText(i);
    return captions;
}

} // namespace

// Adds rows through the fixture, which records message boxes in f.messages instead of leaving them
// on the screen. The text and caption of a refusal can therefore be compared word for word, and an
// empty list of messages means that nothing was said.
TEST(Criteria, AddBuildsRowsAndExplainsRefusals)
{
    WindowFixture f;
    ui::CriteriaPanel* c = f.window().criteria();
    f.addFolder("/srv/data");
    f.addFolder("/srv/data/"); // the same row: nothing, silently
    // An ASSERT, since the next lines read through topLevelItem(0), which is null in an empty
    // list.
    ASSERT_EQ(c->pathList->topLevelItemCount(), 1);
    EXPECT_EQ(c->pathList->topLevelItem(0)->text(0), QStringLiteral("/srv/data/*.*"));
    EXPECT_EQ(c->pathList->topLevelItem(0)->text(1), QStringLiteral("Yes"));
    EXPECT_TRUE(f.messages.isEmpty());

    // One refused input with the message it must give: no file type, a maximum of 100 below a
    // minimum of 200, and a date that cannot be read. Fields left empty play no part in the
    // refusal.
    struct Case {
        QString patterns, min, max, date;
        QString text, caption;
    } cases[] = {
        {QString(),
         {},
         {},
         {},
         QStringLiteral("Please input file type."),
         QStringLiteral("Dedupix")},
        {QStringLiteral("*.jpg"),
         QStringLiteral("200"),
         QStringLiteral("100"),
         {},
         QStringLiteral("Max File Size(100) must be greater than Min File Size(200)."),
         QStringLiteral("Wrong Size")},
        {QStringLiteral("*.jpg"),
         {},
         {},
         QStringLiteral("someday"),
         QStringLiteral("Please input a valid date. e.g. 2 Jul 2003"),
         QStringLiteral("Invalid date")},
    };
    for (const Case& k : cases) {
        // Emptied for every case, so that a size of 1 below means one message from this case and
        // not one left from the case before.
        f.messages.clear();
        // All three boxes are set each time, even to nothing. Otherwise the 200 and 100 of the
        // size case would still stand in the date case, and the wrong refusal could come first.
        c->minSizeEdit->setText(k.min);
        c->maxSizeEdit->setText(k.max);
        c->dateEdit->setText(k.date);
        f.addFolder("/srv/other", k.patterns);
        ASSERT_EQ(f.messages.size(), 1) << k.text.toStdString();
        EXPECT_EQ(f.messages[0].text, k.text);
        EXPECT_EQ(f.messages[0].caption, k.caption);
        // Still the row added at the start: a refused folder leaves the list as it was.
        EXPECT_EQ(c->pathList->topLevelItemCount(), 1);
    }

    // A size box left with a text that is not a number.
    f.messages.clear();
    c->criteriaTabs->setCurrentIndex(1);
    c->minSizeEdit->setText(QStringLiteral("ten"));
    // The event is sent straight to the box, so the check made on leaving it runs without a real
    // change of focus. The message is then waited for, as it need not be there when sendEvent
    // returns.
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(c->minSizeEdit, &leave);
    ASSERT_TRUE(waitUntil([&] { return !f.messages.isEmpty(); }, 2000));
    EXPECT_EQ(f.messages[0].text, QStringLiteral("Invalid file size."));

    // The date kinds, chosen in the box by their places: "Specified" keeps the last computed
    // date and shows the box.
    c->minSizeEdit->clear();
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user. The signal is therefore emitted by hand, or a slot that listens to it would not run.
    const auto choose = [c](int index) {
        c->dateKindBox->setCurrentIndex(index);
        Q_EMIT c->dateKindBox->activated(index);
    };
    // Index 2 is seven days back. The text is written as an ISO date, and that same text must
    // still be there after index 5 is chosen.
    choose(2);
    const QString weekAgo = c->dateEdit->text();
    EXPECT_EQ(weekAgo, QDate::currentDate().addDays(-7).toString(Qt::ISODate));
    choose(5);
    EXPECT_EQ(c->dateEdit->text(), weekAgo);
    // isHidden() asks for the state of the box itself. isVisible() would also depend on whether
    // its page and the window are showing.
    EXPECT_FALSE(c->dateEdit->isHidden());
    // Index 0 sets no date: the text goes as well as the box, so no old date stays behind unseen.
    choose(0);
    EXPECT_TRUE(c->dateEdit->text().isEmpty());
    EXPECT_TRUE(c->dateEdit->isHidden());

    c->pathList->setCurrentItem(c->pathList->topLevelItem(0));
    c->removePath();
    EXPECT_EQ(c->pathList->topLevelItemCount(), 0);
    c->removePath(); // nothing selected: nothing happens
}

// Goes through the refusals in the order search() makes them: first a missing path row, then a
// missing search type. The path row is added between the two calls because without it the second
// call would stop at the first check again.
TEST(Search, ChecksComeFirst)
{
    WindowFixture f;
    f.window().search();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].caption, QStringLiteral("Select Path"));
    EXPECT_EQ(
        f.messages[0].text,
        QStringLiteral("Please select path before search. Remember to click [Add>] to add path."));

    f.messages.clear();
    f.addFolder("/srv");
    // All four types off, with a path row present, leaves the search type as the one thing to
    // complain about.
    f.window().searchOptions()->setSearchTypes({false, false, false, false});
    f.window().search();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text, QStringLiteral("Please select at least one seach type."));
    EXPECT_EQ(f.messages[0].caption, QStringLiteral("Select Search Type"));
    EXPECT_FALSE(f.window().isSearching());
}

TEST(Search, FillsTheListsWithCaptionsColoursAndFrontTab)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    // The testers are attached before the search, so they watch the models while the rows arrive.
    // In Fatal mode a model that breaks the rules of its signals or indexes ends the program at
    // once. Declared after the fixture, they are destroyed before the window and its models.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    for (ListKind i : kAllLists)
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            w.results()->model(i), QAbstractItemModelTester::FailureReportingMode::Fatal));
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    // The time taken differs from run to run, so it is replaced by T before comparing.
    EXPECT_EQ(WithoutElapsedTime(w.statusText()),
              QStringLiteral("Completed in T, searching 8 files."));
    EXPECT_EQ(tabCaptions(w),
              (QStringList{QStringLiteral("Zero Size(1)"), QStringLiteral("Duplicates(5)"),
                           QStringLiteral("Same Name(6)"), QStringLiteral("Portions(0)"),
                           QStringLiteral("Report - read errors(0)")}));
    // The current list (Zero Size) has a row, so it stays in front.
    EXPECT_EQ(w.results()->current(), ListKind::ZeroSize);
    EXPECT_EQ(w.searchOptions()->searchButton->text(), QStringLiteral("&Search"));
    EXPECT_TRUE(w.criteria()->isEnabled());

    // Duplicates sorted by group and coloured group by group.
    const auto& rows = w.lists()[ListKind::Duplicates].rows;
    ASSERT_EQ(rows.size(), 5u);
    // Neighbours may share a group, as copies of one file do, hence "less or equal". A group
    // number that went down would mean the rows are not sorted by group.
    for (std::size_t r = 1; r < rows.size(); ++r)
        EXPECT_LE(rows[r - 1].group, rows[r].group);
    const auto* model = w.results()->model(ListKind::Duplicates);
    // The five rows form two groups, so row 0 belongs to the first and row 4 to the last. They
    // must differ in colour.
    EXPECT_EQ(model->data(model->index(0, 1), Qt::ForegroundRole).value<QColor>(),
              QColor(51, 153, 0));
    EXPECT_EQ(model->data(model->index(4, 1), Qt::ForegroundRole).value<QColor>(),
              QColor(204, 51, 0));
    // The "^" stands before the caption of the column the list is sorted by and means ascending.
    EXPECT_EQ(w.results()->model(ListKind::Duplicates)->headerCaption(2),
              QStringLiteral("^ Duplicate #"));

    // With an empty current list the last non-empty list of the first four comes to the front.
    w.results()->setCurrent(ListKind::Portions);
    // Drops the row for the whole tree, so that the second search covers just the two folders
    // added next.
    w.criteria()->setRows({});
    f.addFolder(sample.tree.path("music"));
    f.addFolder(sample.tree.path("backup"));
    // With the last two types off, Same Name and Portions stay empty. Duplicates is then the last
    // of the first four lists with rows, and must replace the empty Portions list in front.
    w.searchOptions()->setSearchTypes({true, true, false, false});
    ASSERT_TRUE(f.searchAndWait());
    EXPECT_EQ(w.results()->current(), ListKind::Duplicates);
}

TEST(Search, AFolderInTheProtectedFolderIsSkippedWithAMessageUntilUnchecked)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    // Puts a folder of the sample tree in the place of the real protected folder. It has to be set
    // before the search starts, as the rows are checked against it then.
    w.runner()->control().seams.protectedFolder = sample.tree.path("backup");
    f.addFolder(sample.tree.path("backup/old"));
    f.addFolder(sample.tree.path("photos"));
    ASSERT_TRUE(f.searchAndWait());
    ASSERT_EQ(f.messages.size(), 1);
    // The row is named as the list shows it, with its slash and "*.*". Both paths go into one
    // arg() call, which fills the two places in a single pass, so a percent sign in the first path
    // cannot be taken for a place to fill.
    EXPECT_EQ(f.messages[0].text,
              QStringLiteral("Path row 1 (%1*.*) lies in the protected system folder %2. To search "
                             "it, uncheck Protect Windows Folder. The row is skipped.")
                  .arg(QString::fromUtf8(sample.tree.path("backup/old/")),
                       QString::fromUtf8(sample.tree.path("backup/"))));
    // The two files are those in "photos". The row for "backup/old" adds none, though the search
    // itself still runs to its end.
    EXPECT_EQ(WithoutElapsedTime(w.statusText()),
              QStringLiteral("Completed in T, searching 2 files."));

    f.messages.clear();
    w.searchOptions()->protectWindowsFolderCheck->setChecked(false);
    ASSERT_TRUE(f.searchAndWait());
    EXPECT_TRUE(f.messages.isEmpty());
    // With the protection off, the one file in "backup/old" is searched too: 2 + 1 = 3.
    EXPECT_EQ(WithoutElapsedTime(w.statusText()),
              QStringLiteral("Completed in T, searching 3 files."));
}

// Mixes two rows that are left out, the first and the third, with two that are searched. The
// messages must name the rows by their place in the list, 1 and 3, and come before searchFinished.
TEST(Search, RowsLeftOutAreToldInTheirOrderBeforeTheResults)
{
    SampleTree sample;
    sample.tree.write(".Trash-1000/files/beach.jpg", "in the bin");
    WindowFixture f;
    ui::MainWindow& w = f.window();
    w.runner()->control().seams.protectedFolder = sample.tree.path("backup");
    for (const char* folder : {"backup/old", "photos", ".Trash-1000/files", "music"})
        f.addFolder(sample.tree.path(folder));
    QSignalSpy finished(&w, &ui::MainWindow::searchFinished);
    QList<int> finishedWhenShown;
    // Runs whenever a message is shown and notes how often searchFinished had been emitted by
    // then. Two zeros at the end prove that both messages came before the finish. The returned Ok
    // stands for the click on the button.
    f.dialogs.reply = [&](const Message&) {
        finishedWhenShown << int(finished.count());
        return QMessageBox::Ok;
    };
    w.search();
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(f.messages.size(), 2);
    EXPECT_TRUE(f.messages[0].text.startsWith(QStringLiteral("Path row 1 (") +
                                              QString::fromUtf8(sample.tree.path("backup/old/"))))
        << f.messages[0].text.toStdString();
    EXPECT_TRUE(f.messages[1].text.startsWith(
        QStringLiteral("Path row 3 (") + QString::fromUtf8(sample.tree.path(".Trash-1000/files/"))))
        << f.messages[1].text.toStdString();
    EXPECT_EQ(finishedWhenShown, (QList<int>{0, 0}));
    // Two files from "photos" and two from "music". The file written into the bin folder above is
    // not counted.
    EXPECT_EQ(WithoutElapsedTime(w.statusText()),
              QStringLiteral("Completed in T, searching 4 files."));
}

// The content cache is a line in Options: on, a search keeps it (and says after the search
// when it was damaged and started afresh); off, nothing is kept; Clear Cache empties it.
TEST(Search, TheContentCacheFollowsItsLineInOptions)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    const QString cache = ContentCache::defaultPath();
    // A cache left by an earlier test would make the check after the search pass for the wrong
    // reason.
    QFile::remove(cache);
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    EXPECT_TRUE(QFile::exists(cache));
    EXPECT_TRUE(f.messages.isEmpty());

    // Trusted, the status line says what rests on the cache.
    {
        // The dialog works on the settings of the fixture. The ticked box takes effect with the
        // click on OK, and the next search goes by it.
        ui::OptionsDialog dialog(f.settings());
        EXPECT_FALSE(dialog.trustCacheCheck->isChecked());
        dialog.trustCacheCheck->setChecked(true);
        dialog.OKButton->click();
    }
    // This run can rest on the cache because the search before it filled it from the same files.
    ASSERT_TRUE(f.searchAndWait());
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("rest on the content cache")))
        << w.statusText().toStdString();

    // Damaged: said once the search is over, and the search finds what it found.
    const std::size_t found = w.lists()[ListKind::Duplicates].rows.size();
    // SQLite keeps recent changes in the files ending in -wal and -shm beside the database. They
    // go first, so that the overwritten file stands alone and nothing can be recovered from them.
    QFile::remove(cache + QStringLiteral("-wal"));
    QFile::remove(cache + QStringLiteral("-shm"));
    {
        // Replaces the whole content with 4096 letters x, which no SQLite file can begin with. The
        // block closes the file, and so writes it out, before the search opens the cache.
        QFile file(cache);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
    }
    ASSERT_TRUE(f.searchAndWait());
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].text.contains(QStringLiteral("was damaged")))
        << f.messages[0].text.toStdString();
    // A damaged cache costs time but no results: the list is as long as it was before the damage.
    EXPECT_EQ(w.lists()[ListKind::Duplicates].rows.size(), found);

    {
        ui::OptionsDialog dialog(f.settings());
        EXPECT_TRUE(dialog.keepCacheCheck->isChecked());
        // The button deletes the file at once, without waiting for OK, and then goes grey because
        // there is nothing left to clear.
        dialog.clearCacheButton->click();
        EXPECT_FALSE(QFile::exists(cache));
        EXPECT_FALSE(dialog.clearCacheButton->isEnabled());
        // Trusting a cache that is not kept makes no sense, so the second box follows the first.
        // The choice itself reaches the settings with the click on OK.
        dialog.keepCacheCheck->setChecked(false);
        EXPECT_FALSE(dialog.trustCacheCheck->isEnabled());
        dialog.OKButton->click();
    }
    EXPECT_FALSE(f.settings().keepContentCache());
    ASSERT_TRUE(f.searchAndWait());
    EXPECT_FALSE(QFile::exists(cache));
    EXPECT_EQ(w.lists()[ListKind::Duplicates].rows.size(), found);
    // Removes a file with this ending beside the cache, so that the damage made above leaves
    // nothing behind for other tests.
    QFile::remove(cache + QStringLiteral(".damaged"));
}

TEST(Search, CancelAsksAndStopsOnYesOnly)
{
    SampleTree sample;
    // Runs the same steps twice with a fresh window, once for each answer. Just the effect of the
    // answer differs: No must leave the search to finish, Yes must stop it.
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        WindowFixture f;
        f.answer = answer;
        f.addFolder(sample.tree.root());
        // Duplicates alone, so that the search gets to comparing contents, which is where it is
        // held.
        f.window().searchOptions()->setSearchTypes({false, true, false, false});
        // Hold the search inside its first comparison until the test has answered.
        HeldSearch hold(f.window());
        QSignalSpy finished(&f.window(), &ui::MainWindow::searchFinished);
        f.window().search();
        ASSERT_TRUE(hold.waitUntilHeld());
        EXPECT_TRUE(f.window().isSearching());
        EXPECT_FALSE(f.window().criteria()->isEnabled());
        EXPECT_FALSE(f.window().resultFilesMenu->menuAction()->isEnabled());

        // Closing is refused while searching.
        f.window().close();
        EXPECT_TRUE(f.window().isVisible());
        ASSERT_FALSE(f.messages.isEmpty());
        // The messages pile up during the loop, so the newest one is read with back().
        EXPECT_EQ(f.messages.back().text,
                  QStringLiteral("Please cancel your search before quitting."));
        EXPECT_EQ(f.messages.back().caption, QStringLiteral("Quit"));

        f.window().search(); // the button now reads "&Cancel"
        EXPECT_EQ(f.messages.back().text, QStringLiteral("Are you sure to cancel searching?"));
        EXPECT_EQ(f.messages.back().caption, QStringLiteral("Cancel Search"));
        // Read while the comparison is still held. After the release a search answered with No
        // would run on to its end, and this moment could no longer be observed.
        EXPECT_EQ(f.window().runner()->control().stopping(), answer == QMessageBox::Yes);
        hold.release();
        // wait() reports just the signals that arrive after it is called. If the search has
        // finished already, the count shows it, and waiting would run into the timeout.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
        // The run being compared when the stop came is cut short and lists nothing, and no
        // later run is compared; on No, both runs are.
        const std::size_t expected = answer == QMessageBox::Yes ? 0u : 5u;
        EXPECT_EQ(f.window().lists()[ListKind::Duplicates].rows.size(), expected);
        // Both texts say 8 files, as the search was held in its comparisons, when the files had
        // already been gathered. The Yes case must also say that the lists are incomplete.
        EXPECT_EQ(
            WithoutElapsedTime(f.window().statusText()),
            answer == QMessageBox::Yes
                ? QStringLiteral("Stopped after T, searching 8 files; the lists are incomplete.")
                : QStringLiteral("Completed in T, searching 8 files."));
    }
}

TEST(Results, HeaderClicksFlipTheListsDirection)
{
    SampleTree sample;
    WindowFixture f;
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    ui::ResultTabs* tabs = f.window().results();
    QHeaderView* header = tabs->view(ListKind::Duplicates)->horizontalHeader();
    // Emitting the signal stands for a click on the header. After the search the list is ascending
    // by group, so the first click gives "v", the second "^" and the click on another column "v"
    // again: the direction turns with every click, even when the column changes.
    Q_EMIT header->sectionClicked(3); // "Size (Bytes)"
    const auto& rows = f.window().lists()[ListKind::Duplicates].rows;
    // The rows are a reference to the list itself, so front() shows the new order after each sort.
    // The largest file, 5000 bytes, comes first now and the smallest, 3000 bytes, after the next
    // click.
    EXPECT_EQ(rows.front().size, 5000);
    EXPECT_EQ(tabs->model(ListKind::Duplicates)->headerCaption(3),
              QStringLiteral("v Size (Bytes)"));
    // The sign has moved to the size column, so the column sorted by before shows its plain
    // caption.
    EXPECT_EQ(tabs->model(ListKind::Duplicates)->headerCaption(2), QStringLiteral("Duplicate #"));
    Q_EMIT header->sectionClicked(3);
    EXPECT_EQ(rows.front().size, 3000);
    EXPECT_EQ(tabs->model(ListKind::Duplicates)->headerCaption(3),
              QStringLiteral("^ Size (Bytes)"));
    Q_EMIT header->sectionClicked(0);
    EXPECT_EQ(tabs->model(ListKind::Duplicates)->headerCaption(0), QStringLiteral("v Name"));
}

TEST(Results, MarksAndTheStatusLine)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    w.results()->setCurrent(ListKind::Duplicates);
    w.updateMenuStates();
    ASSERT_TRUE(w.markAllAction->isEnabled());
    w.markAllAction->trigger();
    // The marks are counted for the status line a moment after the action, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return w.statusText().contains(QStringLiteral("marked")); }, 3000));
    // Sizes are written with the locale's decimal separator.
    EXPECT_EQ(
        w.statusText(),
        QStringLiteral("5 files (18%1 KB) marked, 0 files (0 Bytes) selected, out of 5 files.")
            .arg(QLocale::system().decimalPoint() + QStringLiteral("55")));

    // Clearing every mark counts again too.
    w.clearMarksAction->trigger();
    for (const ResultRow& row : w.lists()[ListKind::Duplicates].rows)
        EXPECT_FALSE(row.marked);
    EXPECT_TRUE(waitUntil(
        [&] { return w.statusText().startsWith(QStringLiteral("0 files (0 Bytes) marked")); },
        3000))
        << w.statusText().toStdString();
    QTableView* view = w.results()->view(ListKind::Duplicates);
    // Row 0 alone is selected, so row 1 shows that Mark Selected leaves the other rows as they
    // were.
    view->selectRow(0);
    w.markSelectedAction->trigger();
    EXPECT_TRUE(w.lists()[ListKind::Duplicates].rows[0].marked);
    EXPECT_FALSE(w.lists()[ListKind::Duplicates].rows[1].marked);
    // Called directly, so the text can be read at once without waiting for the delayed count.
    w.updateStatusLine();
    EXPECT_TRUE(w.statusText().startsWith(QStringLiteral("1 files (")));
    EXPECT_TRUE(w.statusText().contains(QStringLiteral("1 files (")));

    // A mark set with the check box goes into the row.
    auto* model = w.results()->model(ListKind::Duplicates);
    // Goes through the model with the check role, as the view does when the box is clicked, and
    // must end up in the row that the window holds.
    model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(w.lists()[ListKind::Duplicates].rows[2].marked);
}

// The mark actions depend on the list in front, not on whether some list has rows. Search and New
// Search stay available in an empty window.
TEST(Menus, ResultFilesItemsNeedRowsInTheVisibleList)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    w.updateMenuStates();
    EXPECT_FALSE(w.markAllAction->isEnabled());
    EXPECT_TRUE(w.searchAction->isEnabled());
    EXPECT_TRUE(w.newSearchAction->isEnabled());
    f.addFolder(sample.tree.root());
    // Searching for duplicates alone leaves Zero Size empty although the sample holds an empty
    // file. That gives one list without rows and one with rows to switch between.
    w.searchOptions()->setSearchTypes({false, true, false, false});
    ASSERT_TRUE(f.searchAndWait());
    // Changing the list is enough to bring the actions up to date: updateMenuStates() is not
    // called again here.
    w.results()->setCurrent(ListKind::ZeroSize);
    EXPECT_FALSE(w.markAllAction->isEnabled());
    EXPECT_FALSE(w.clearMarksAction->isEnabled());
    w.results()->setCurrent(ListKind::Duplicates);
    EXPECT_TRUE(w.markAllAction->isEnabled());
    EXPECT_TRUE(w.markSelectedAction->isEnabled());
    EXPECT_TRUE(w.clearMarksAction->isEnabled());
}

TEST(NewSearch, ResetsCriteriaAndListsButKeepsOptions)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    // Differs from the default in the fourth type, and the hidden files box is changed as well.
    // The checks below can then tell what New Search resets, which includes the search types, from
    // what it keeps.
    w.searchOptions()->setSearchTypes({true, true, true, true});
    w.searchOptions()->hiddenFilesCheck->setChecked(true);
    w.criteria()->minSizeEdit->setText(QStringLiteral("5"));
    ASSERT_TRUE(f.searchAndWait());
    w.newSearch();
    EXPECT_EQ(w.criteria()->pathList->topLevelItemCount(), 0);
    EXPECT_EQ(w.searchOptions()->searchTypes(), (SearchTypes{true, true, true, false}));
    EXPECT_TRUE(w.searchOptions()->hiddenFilesCheck->isChecked());
    EXPECT_TRUE(w.criteria()->minSizeEdit->text().isEmpty());
    // The list of paths is emptied, but the box still offers the folder added last, so it can be
    // added again without typing.
    EXPECT_EQ(w.criteria()->pathBox->currentText(), QFile::decodeName(sample.tree.root()));
    for (ListKind list : kAllLists)
        EXPECT_TRUE(w.lists()[list].rows.empty());
    EXPECT_EQ(w.results()->tabText(ListNumber(ListKind::Duplicates)),
              QStringLiteral("Duplicates(0)"));
    EXPECT_EQ(w.statusText(), QStringLiteral("Dedupix is ready."));
}

TEST(Settings, HistoriesSurviveARestart)
{
    WindowFixture f;
    f.addFolder("/srv/one", QStringLiteral("*.jpg"));
    f.addFolder("/srv/two", QStringLiteral("*.png"));
    f.restart();
    ui::CriteriaPanel* c = f.window().criteria();
    // The newest entry comes first, and the box shows that one after the start.
    EXPECT_EQ(c->pathHistory(),
              (QStringList{QStringLiteral("/srv/two"), QStringLiteral("/srv/one")}));
    EXPECT_EQ(c->extHistory(), (QStringList{QStringLiteral("*.png"), QStringLiteral("*.jpg")}));
    EXPECT_EQ(c->pathBox->currentText(), QStringLiteral("/srv/two"));

    // Clear History empties the boxes at once and the store for the next start.
    {
        ui::OptionsDialog dialog(f.settings());
        // The signal is connected by hand here, as this test opens the dialog itself. Through it
        // the panel of the open window is emptied together with the stored history.
        QObject::connect(&dialog, &ui::OptionsDialog::historyCleared, c,
                         &ui::CriteriaPanel::clearHistories);
        EXPECT_TRUE(dialog.showTipsCheck->isChecked());
        dialog.clearHistoryButton->click();
        // Already true before OK is clicked: clearing takes effect at once, unlike the check boxes
        // of the dialog.
        EXPECT_TRUE(c->pathHistory().isEmpty());
        EXPECT_TRUE(c->fileTypeBox->currentText().isEmpty());
        dialog.showTipsCheck->setChecked(false);
        dialog.OKButton->click();
        EXPECT_FALSE(f.settings().showTipsAtStartup());
    }
    f.restart();
    EXPECT_TRUE(f.window().criteria()->pathHistory().isEmpty());
    // Right after clearing, the box was blank. A start without a history fills in "*.*" instead.
    EXPECT_EQ(f.window().criteria()->fileTypeBox->currentText(), QStringLiteral("*.*"));
}

TEST(Criteria, TheExcludePageWorksByKeyboardLeavesItsPatternsOutAndIsRemembered)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    ui::CriteriaPanel* c = w.criteria();
    w.show();
    // Key presses and focusWidget() need a window that is really showing, so the test goes no
    // further until it is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Brings the exclude page to the front by way of the list's parent, without relying on its
    // index. A mnemonic does not reach a control on a page that is hidden.
    c->criteriaTabs->setCurrentWidget(c->exclusionList->parentWidget());
    // Each mnemonic reaches its own control: a clash would only move the focus between two.
    QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), c->exclusionEdit);
    QTest::keyClicks(c->exclusionEdit, QStringLiteral(" BACKUP "));
    QTest::keyClick(c->exclusionEdit, Qt::Key_Return); // adds; does not search
    EXPECT_FALSE(w.isSearching());
    // The keys are typed into whatever the box holds. This pattern stands alone in the list just
    // because adding the one before it emptied the box.
    QTest::keyClicks(c->exclusionEdit, QStringLiteral("*.tmp"));
    QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
    // A mnemonic clicks its button a moment later, as it shows the button pressed.
    ASSERT_TRUE(waitUntil([c] { return c->exclusionList->count() == 2; }, 2000));
    QTest::keyClicks(c->exclusionEdit, QStringLiteral("*/music/*"));
    c->addExclusionButton->click();
    // "backup" counts as the same as "BACKUP", so letter case makes no second entry. The blanks
    // typed around that first pattern were cut off as well.
    for (const QString& again : {QStringLiteral("backup"), QStringLiteral("   ")}) {
        c->exclusionEdit->setText(again); // there already, or blank: nothing more
        c->addExclusionButton->click();
    }
    EXPECT_EQ(c->exclusionPatterns(),
              (QStringList{QStringLiteral("BACKUP"), QStringLiteral("*.tmp"),
                           QStringLiteral("*/music/*")}));
    c->exclusionList->setCurrentRow(1);
    QTest::keyClick(&w, Qt::Key_O, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([c] { return c->exclusionList->count() == 2; }, 2000));
    EXPECT_EQ(c->exclusionPatterns(),
              (QStringList{QStringLiteral("BACKUP"), QStringLiteral("*/music/*")}));
    EXPECT_EQ(c->exclusionList->currentRow(), 1); // the next one, for another Remove
    QTest::keyClick(c->exclusionList, Qt::Key_Delete);
    EXPECT_EQ(c->exclusionPatterns(), QStringList{QStringLiteral("BACKUP")});
    EXPECT_TRUE(f.messages.isEmpty());
    // A path pattern that can never match is explained and stays in the box to be mended.
    c->exclusionEdit->setText(QStringLiteral("backup/"));
    c->addExclusionButton->click();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].caption, QStringLiteral("Exclude"));
    EXPECT_EQ(c->exclusionEdit->text(), QStringLiteral("backup/"));
    EXPECT_EQ(c->exclusionPatterns(), QStringList{QStringLiteral("BACKUP")});
    f.messages.clear();

    // The search leaves out the folder "backup" and everything in it.
    f.addFolder(sample.tree.root());
    w.searchOptions()->oneFileSystemCheck->setChecked(true);
    ASSERT_TRUE(f.searchAndWait());
    // Four of the eight sample files lie under "backup". The pattern "BACKUP" leaves them out
    // although the folder is written in small letters.
    EXPECT_EQ(WithoutElapsedTime(w.statusText()),
              QStringLiteral("Completed in T, searching 4 files."));
    for (ListKind list : kAllLists)
        for (const ResultRow& row : w.lists()[list].rows)
            EXPECT_FALSE(row.path.contains("/backup/")) << row.path.constData();

    f.restart();
    EXPECT_EQ(f.window().criteria()->exclusionPatterns(), QStringList{QStringLiteral("BACKUP")});
    EXPECT_TRUE(f.window().searchOptions()->oneFileSystemCheck->isChecked());
    // Undoing both choices and starting again shows that an emptied list and a cleared box are
    // stored too, and do not bring the old values back.
    f.window().searchOptions()->oneFileSystemCheck->setChecked(false);
    f.window().criteria()->setExclusionPatterns({});
    f.restart();
    EXPECT_TRUE(f.window().criteria()->exclusionPatterns().isEmpty());
    EXPECT_FALSE(f.window().searchOptions()->oneFileSystemCheck->isChecked());
}

TEST(WindowSize, NoSearchNewSearchOrLoadResizesTheWindow)
{
    SampleTree sample;
    WindowFixture fx;
    ui::MainWindow& w = fx.window();
    // Slightly larger than the least size, by odd amounts, and moved a little. A window that went
    // back to its suggested or smallest size, or to another place, would then be noticed.
    const QRect area(w.pos() + QPoint(5, 7), w.minimumSizeHint() + QSize(31, 23));
    w.setGeometry(area);
    // Lets waiting layout and resize events run before the geometry is read. Without this a late
    // change of size would be missed here and below.
    QApplication::processEvents();
    ASSERT_EQ(w.geometry(), area);
    fx.addFolder(sample.tree.root());
    ASSERT_TRUE(fx.searchAndWait());
    QApplication::processEvents();
    EXPECT_EQ(w.geometry(), area) << "search";
    QTemporaryDir dir;
    const QString listFile = dir.filePath(QStringLiteral("saved.dpx"));
    ASSERT_TRUE(w.saveResultListFile(listFile));
    // The save has to be over before New Search empties the lists that are being written.
    ASSERT_TRUE(waitForIdle(w));
    w.newSearch();
    QApplication::processEvents();
    EXPECT_EQ(w.geometry(), area) << "new search";
    w.loadResultListFile(listFile);
    ASSERT_TRUE(waitForIdle(w));
    // Makes sure that the load really brought rows. With empty lists the size check below would
    // prove little.
    ASSERT_FALSE(w.lists()[ListKind::Duplicates].rows.empty());
    QApplication::processEvents();
    EXPECT_EQ(w.geometry(), area) << "load";
}

TEST(WindowSize, PlaceSizeSplitAndColumnsAreKeptForTheNextStart)
{
    WindowFixture fx;
    ui::MainWindow* w = &fx.window();
    const QRect screen = w->screen()->availableGeometry();
    // Keeps the window inside the screen with a margin. On a screen of 800 by 600 it is 776 by 540
    // at (12, 40), which leaves 12 pixels on the right and 20 at the bottom.
    const QRect area(screen.topLeft() + QPoint(12, 40), screen.size() - QSize(24, 60));
    // Room to move the edge between the lists and the task column.
    const QSize least = w->minimumSizeHint() + QSize(40, 0);
    if (area.width() < least.width() || area.height() < least.height())
        GTEST_SKIP() << "the test screen is smaller than the window";
    w->setGeometry(area);
    QApplication::processEvents();
    QList<int> split = w->splitter()->sizes();
    // The edge moves 25 pixels towards the side that has them to spare above its minimum (every
    // tab of the lists stays whole, which takes some width).
    const int listsSpare = split[0] - w->results()->minimumSizeHint().width();
    const int taskSpare = split[1] - w->splitter()->widget(1)->minimumSizeHint().width();
    if (std::max(listsSpare, taskSpare) < 25)
        GTEST_SKIP() << "the test screen leaves no room to move the edge: lists " << split[0]
                     << " (least " << w->results()->minimumSizeHint().width() << "), task column "
                     << split[1];
    // The task column gives way when it can, otherwise the lists do. With sizes {600, 170} and a
    // task column that needs 150, just 20 are to spare there, so the move is -25 and the result
    // {575, 195}.
    const int move = taskSpare >= 25 ? 25 : -25;
    split = {split[0] + move, split[1] - move};
    w->splitter()->setSizes(split);
    // The sum of the two sizes is unchanged and both stay above their minimum, so the splitter
    // must take them exactly. Otherwise the comparison after the restart would have no firm value
    // to go by.
    ASSERT_EQ(w->splitter()->sizes(), split);
    QHeaderView* header = w->results()->view(ListKind::Duplicates)->horizontalHeader();
    // Any width that differs from the default will do, so that a restart that forgot it would
    // show.
    header->resizeSection(SectionOf(Column::Size),
                          header->sectionSize(SectionOf(Column::Size)) + 17);
    const int sizeColumn = header->sectionSize(SectionOf(Column::Size));

    fx.restart();
    // The restart replaces the window, so the pointer is fetched again, and the header from before
    // must not be used. The values to compare were copied beforehand.
    w = &fx.window();
    QApplication::processEvents();
    EXPECT_EQ(w->geometry(), area);
    EXPECT_EQ(w->splitter()->sizes(), split);
    EXPECT_EQ(w->results()->view(ListKind::Duplicates)->columnWidth(SectionOf(Column::Size)),
              sizeColumn);

    // Maximized: it opens maximized and returns to the area it had before.
    w->showMaximized();
    QApplication::processEvents();
    fx.restart();
    w = &fx.window();
    QApplication::processEvents();
    EXPECT_TRUE(w->isMaximized());
    w->showNormal();
    QApplication::processEvents();
    // The area from before maximizing has to be stored as well as the maximized state. If the
    // maximized size had been saved in its place, the window would stay large here.
    EXPECT_EQ(w->geometry(), area);
}

TEST(WindowLayout, TabGoesThroughTheControlsInTheirOrderOnTheScreen)
{
    WindowFixture fx;
    ui::MainWindow& w = fx.window();
    ui::CriteriaPanel* c = w.criteria();
    ui::SearchOptionsPanel* o = w.searchOptions();
    const QList<QWidget*> expected{c->pathBox,
                                   c->browseButton,
                                   c->fileTypeBox,
                                   c->subFoldersCheck,
                                   c->exclusionEdit,
                                   c->addExclusionButton,
                                   c->exclusionList,
                                   c->removeExclusionButton,
                                   c->addButton,
                                   c->removeButton,
                                   c->pathList,
                                   o->searchTypeList,
                                   o->fuzzyMatchCheck,
                                   o->hiddenFilesCheck,
                                   o->protectWindowsFolderCheck,
                                   o->fileVersionCheck,
                                   o->oneFileSystemCheck,
                                   o->searchButton,
                                   o->newSearchButton,
                                   w.results()->view(w.results()->current()),
                                   w.taskColumn()->taskButton,
                                   w.taskColumn()->previewCheck};
    // The focus chain, keeping the controls above as Tab reaches them.
    QList<QWidget*> order;
    // The chain is a ring through the widgets of the window, including inner parts and labels that
    // are not in the list above, so others are passed over. The walk ends when it is back at the
    // path box. It also reaches controls on pages that are not in front, which pressing Tab would
    // skip.
    QWidget* at = c->pathBox;
    do {
        if (expected.contains(at) && !order.contains(at))
            order << at;
        at = at->nextInFocusChain();
    } while (at != c->pathBox);
    // A control missing from the chain makes the lists differ as well, not just one in the wrong
    // place.
    EXPECT_EQ(order, expected);
}

// A reference row is added by keyboard like any other, and nothing in the window marks its files:
// Mark all marks every copy and leaves the original; "Only groups with a reference file" keeps
// just the groups with one, and asks for a reference row first.
TEST(Criteria, AReferenceRowIsAddedByKeyboardAndItsFilesAreNeverMarked)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    ui::CriteriaPanel* c = w.criteria();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    f.addFolder(sample.tree.root());
    w.searchOptions()->setSearchTypes({false, true, false, false});
    w.searchOptions()->onlyWithReferenceCheck->setChecked(true);
    // The single row is not a reference row, so this search is refused with a message before it
    // starts.
    w.search();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].text.contains(QStringLiteral("Reference: never marked")));
    EXPECT_FALSE(w.isSearching());
    f.messages.clear();

    c->criteriaTabs->setCurrentIndex(0);
    c->pathBox->setEditText(QFile::decodeName(sample.tree.path("photos")));
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    // A mnemonic clicks its box a moment later, as it shows it pressed.
    ASSERT_TRUE(waitUntil([c] { return c->referenceCheck->isChecked(); }, 2000));
    c->addPath();
    const QList<PathRow> rows = c->rows();
    ASSERT_EQ(rows.size(), 2);
    // The row added first stays an ordinary one: the box applies to the row being added and not to
    // those already listed.
    EXPECT_TRUE(rows[1].reference && !rows[0].reference);
    EXPECT_EQ(c->pathList->topLevelItem(1)->text(5), QStringLiteral("Yes"));

    ASSERT_TRUE(f.searchAndWait());
    EXPECT_TRUE(f.messages.isEmpty());
    w.results()->setCurrent(ListKind::Duplicates);
    w.markAllAction->trigger();
    // Sets of paths, so that the order of the rows in the list does not matter to the comparison.
    std::set<QByteArray> marked;
    std::set<QByteArray> references;
    for (const ResultRow& row : w.lists()[ListKind::Duplicates].rows) {
        if (row.marked)
            marked.insert(row.path);
        if (row.reference)
            references.insert(row.path);
    }
    // The song has no original among the references: its group is not listed.
    EXPECT_EQ(marked, (std::set<QByteArray>{sample.tree.path("backup/beach copy.jpg"),
                                            sample.tree.path("backup/old/beach.jpg")}));
    EXPECT_EQ(references, std::set<QByteArray>{sample.tree.path("photos/beach.jpg")});
}
