// SPDX-License-Identifier: MIT
// The window's commands on whole result lists: saving and loading result-list files, CSV
// export, file versions and the smart marking dialog.
#include "criteria_panel.h"
#include "fixture_tree.h"
#include "qt_printers.h"
#include "result_tabs.h"
#include "search_options_panel.h"
#include "smart_marking_dialog.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QSet>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Answers the file dialogs with `path` and remembers what they asked.
struct DialogAnswers {
    // Read when a dialog is asked for, not when the handler is installed, so a test may change it
    // between two commands.
    QString path;
    // Requests in the order they came; the count shows whether a command opened a dialog at all.
    QList<ui::FileDialogRequest> asked;
    WindowFixture& f;
    // The handler captures `this`, so the object must stay where it was built. Declare it after
    // the fixture: it is then destroyed first, while `f.dialogs` still exists.
    explicit DialogAnswers(WindowFixture& fixture) : f(fixture)
    {
        f.dialogs.file = [this](const ui::FileDialogRequest& r) {
            asked << r;
            return path;
        };
    }
    // Removes the handler, which would otherwise keep a pointer to a destroyed object.
    ~DialogAnswers() { f.dialogs.file = {}; }
};

// An empty result stands for an empty file as well as for one that can't be opened.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A round trip: search, mark, save twice, clear, load, then compare each list with a copy taken
// before the save.
TEST(ResultListFiles, SavedListsLoadBackCellByCell)
{
    SampleTree sample;
    WindowFixture f;
    DialogAnswers dialogs(f);
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    w.searchOptions()->fileVersionCheck->setChecked(true);
    ASSERT_TRUE(f.searchAndWait());
    setMark(w, ListKind::Duplicates, 1);
    setMark(w, ListKind::SameName, 0);
    // Taken after the marks are set and before newSearch() empties the window's own lists.
    const ResultLists before = w.lists().copy();

    // Save with no remembered name asks for one.
    dialogs.path = QFile::decodeName(sample.tree.path("result.Dedupix"));
    // A disabled action ignores trigger(), so the menu state is brought up to date and checked
    // first.
    w.updateMenuStates();
    ASSERT_TRUE(w.saveResultListAction->isEnabled());
    w.saveResultListAction->trigger();
    // The command may still be running when trigger() returns; the status and the file are read
    // only once the window is idle.
    ASSERT_TRUE(waitForIdle(w));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].save);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Dedupix - Save as search result list"));
    EXPECT_EQ(dialogs.asked[0].defaultSuffix, QStringLiteral("Dedupix"));
    EXPECT_EQ(w.statusText(),
              QStringLiteral("Result list - ") + dialogs.path + QStringLiteral(" is saved."));
    w.saveResultListAction->trigger(); // now without a dialog
    ASSERT_TRUE(waitForIdle(w));
    // Still one request: the second save reused the name the first one was given.
    EXPECT_EQ(dialogs.asked.size(), 1);

    w.newSearch();
    EXPECT_TRUE(w.lists()[ListKind::Duplicates].rows.empty());
    // The dialog answers with the same `path`, so this reads the file just saved.
    w.loadResultListAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    EXPECT_EQ(dialogs.asked.back().title, QStringLiteral("Dedupix - load search result list"));
    EXPECT_EQ(dialogs.asked.back().initialName, QStringLiteral("Untitled.Dedupix"));
    EXPECT_TRUE(f.messages.isEmpty());
    for (ListKind i :
         {ListKind::ZeroSize, ListKind::Duplicates, ListKind::SameName, ListKind::Portions}) {
        const ResultList& a = before[i];
        const ResultList& b = w.lists()[i];
        // Must stop here on a mismatch, since the loop below indexes both lists by the same row
        // number.
        ASSERT_EQ(a.rows.size(), b.rows.size()) << ListNumber(i);
        EXPECT_EQ(a.tag, b.tag);
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
            ResultRow x = a.rows[r], y = b.rows[r];
            // The file keeps no identities: acting on a loaded list compares bytes instead.
            EXPECT_FALSE(y.stamp().known());
            // `x` and `y` are copies, so the lists stay untouched. With the stamps made equal, the
            // comparison covers the rest of the row.
            x.setStamp(y.stamp());
            EXPECT_EQ(x, y) << "list " << ListNumber(i) << " row " << r;
        }
    }
    // The one folder added before the save is there once, neither lost nor doubled by the load.
    EXPECT_EQ(w.criteria()->pathList->topLevelItemCount(), 1);
    EXPECT_EQ(w.resultListFile(), dialogs.path);
    EXPECT_TRUE(w.resultFilesMenu->menuAction()->isEnabled());
}

// A path containing "|-" can't be stored. The save still succeeds without that row, and one
// warning lists the path.
TEST(ResultListFiles, SaveWithANameTheFileCannotHoldWarnsNamingIt)
{
    SampleTree sample;
    const QByteArray odd = sample.tree.write("photos/odd|-name.jpg", patternBytes(3000, 1));
    WindowFixture f;
    DialogAnswers dialogs(f);
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    dialogs.path = QFile::decodeName(sample.tree.path("result.Dedupix"));
    w.updateMenuStates();
    ASSERT_TRUE(w.saveResultListAsAction->isEnabled());

    w.saveResultListAsAction->trigger();
    ASSERT_TRUE(waitForIdle(w));

    EXPECT_EQ(w.statusText(),
              QStringLiteral("Result list - ") + dialogs.path + QStringLiteral(" is saved."));
    EXPECT_EQ(w.resultListFile(), dialogs.path);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].icon, Message::Icon::Warning);
    // Split into lines so that the full path has to stand on a line of its own, not merely occur
    // somewhere in the text.
    EXPECT_TRUE(f.messages[0].text.split(QLatin1Char('\n')).contains(QFile::decodeName(odd)))
        << f.messages[0].text.toStdString();
    EXPECT_FALSE(readAll(dialogs.path).contains("odd|-name"));
}

// Two kinds of failure: a version that is refused at the first line, and an accepted version whose
// content breaks off later, after a folder row.
TEST(ResultListFiles, UnreadableFilesExplainAndLeaveTheMenusUsable)
{
    FixtureTree tree;
    WindowFixture f;
    DialogAnswers dialogs(f);
    ui::MainWindow& w = f.window();
    struct Case {
        QByteArray content;
        QString text, caption;
    } cases[] = {
        {"1.1.0\r\nTrue\r\n",
         QStringLiteral("File version 1.1.0 not supported. Result list can't be read."),
         QStringLiteral("Incorrect version")},
        {"1.2.0\r\nTrue\r\nTrue\r\nTrue\r\nFalse\r\n 0 \r\n 0 \r\n 1 \r\n 1 "
         "\r\n/srv/*.*|-Yes|-|-|-\r\n",
         QStringLiteral("Loading result list failed. \r\nError : #1001"), QStringLiteral("Failed")},
    };
    for (const Case& c : cases) {
        // Each case must produce exactly one message, so those of the case before are dropped.
        f.messages.clear();
        dialogs.path = QFile::decodeName(tree.write("bad.Dedupix", c.content));
        w.loadResultListAction->trigger();
        ASSERT_TRUE(waitForIdle(w));
        ASSERT_EQ(f.messages.size(), 1);
        // Only the start is compared; the message may go on after it.
        EXPECT_TRUE(f.messages[0].text.startsWith(c.text)) << f.messages[0].text.toStdString();
        EXPECT_EQ(f.messages[0].caption, c.caption);
        EXPECT_TRUE(w.searchSessionMenu->menuAction()->isEnabled());
        // A file that failed to load isn't remembered as the current one, so a later save can't
        // silently go to it.
        EXPECT_TRUE(w.resultListFile().isEmpty());
    }
    // The rows read before the failure stay.
    EXPECT_EQ(w.criteria()->pathList->topLevelItemCount(), 1);
}

// A save that can't be completed must leave the file already at that path byte for byte as it was,
// and must not adopt its name.
TEST(ResultListFiles, FailedSaveLeavesTheEarlierFile)
{
    SampleTree sample;
    WindowFixture f;
    DialogAnswers dialogs(f);
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    const QByteArray earlier = sample.tree.write("keep.Dedupix", "earlier content");
    // A list flag the file cannot hold (rows with such names are left out instead).
    ResultList badTag = w.lists()[ListKind::Duplicates];
    // The line break makes the whole list unsavable, unlike a bad row, which is merely skipped.
    badTag.tag = "Ver\nx";
    w.results()->store().replaceList(ListKind::Duplicates, std::move(badTag));
    dialogs.path = QFile::decodeName(earlier);
    w.saveResultListAsAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].icon, Message::Icon::Critical);
    // The error names the list that couldn't be written.
    EXPECT_TRUE(f.messages[0].text.contains(QStringLiteral("\"Duplicates\"")))
        << f.messages[0].text.toStdString();
    EXPECT_EQ(readAll(dialogs.path), QByteArray("earlier content"));
    EXPECT_TRUE(w.resultListFile().isEmpty());
}

TEST(CsvExport, WritesTheVisibleColumnsAndOffersToOpen)
{
    SampleTree sample;
    WindowFixture f;
    DialogAnswers dialogs(f);
    // Set before the export, because the question whether to open the file is answered while the
    // command runs.
    f.answer = QMessageBox::No;
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.path("music"));
    ASSERT_TRUE(f.searchAndWait());
    w.results()->setCurrent(ListKind::SameName);
    w.results()->store().replaceList(ListKind::SameName, {});
    w.results()->setCurrent(ListKind::Duplicates);
    ASSERT_EQ(w.lists()[ListKind::Duplicates].rows.size(), 0u); // one song only: make rows by hand
    ResultRow row;
    // The name holds both a quote and a comma, the two characters that need escaping in CSV.
    row.path = "/m/a\"b,c.mp3";
    row.group = 0;
    row.size = 2048;
    ResultList made;
    made.rows.push_back(row);
    w.results()->store().replaceList(ListKind::Duplicates, made);
    // Hidden columns are left out of the export, so the expected header goes from the size
    // straight to the file version.
    w.results()->view(ListKind::Duplicates)->setColumnHidden(4, true); // no "Date Modified"
    w.updateMenuStates();
    dialogs.path = QFile::decodeName(sample.tree.path("out.csv"));
    w.exportAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    EXPECT_EQ(dialogs.asked.back().title, QStringLiteral("Dedupix - Export search result list"));
    EXPECT_EQ(dialogs.asked.back().filters.front(),
              QStringLiteral("Comma Seperated Values (*.csv)"));
    // The name a"b,c.mp3 is put in quotes with its own quote doubled, and the folder keeps its
    // trailing slash. The numbers stay bare. The row has no version and ends after the size.
    EXPECT_EQ(readAll(dialogs.path),
              QByteArray("Name,In Folder,Duplicate #,Size (Bytes),File version\r\n"
                         "\"a\"\"b,c.mp3\",\"/m/\",0,2048\r\n"));
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].text,
              QStringLiteral("Result list is successfully exported, open it now? \r\n") +
                  dialogs.path);
    EXPECT_EQ(f.messages[0].caption, QStringLiteral("Open?"));
}

// The search alone leaves the versions unread; the command reads them for the list shown and then
// sets the list's flag.
TEST(Versions, ShowFileVersionFillsTheColumnAndFlag)
{
    // Two copies of a small PE image with version 5.1.2600.0, and two plain files.
    FixtureTree tree;
    QFile image(QStringLiteral(DEDUPIX_SAMPLE_PE));
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray pe = image.readAll();
    tree.write("a/app.dll", pe);
    tree.write("b/app.dll", pe);
    tree.write("a/notes.txt", "plain");
    tree.write("b/notes copy.txt", "plain");
    WindowFixture f;
    ui::MainWindow& w = f.window();
    f.addFolder(tree.root());
    ASSERT_TRUE(f.searchAndWait());
    w.results()->setCurrent(ListKind::Duplicates);
    EXPECT_FALSE(w.lists()[ListKind::Duplicates].hasVersionFlag());
    w.showVersionsAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    EXPECT_TRUE(w.lists()[ListKind::Duplicates].hasVersionFlag());
    int withVersion = 0;
    for (const ResultRow& row : w.lists()[ListKind::Duplicates].rows) {
        // Set for the text files too: it says that the version was looked up, not that one was
        // found.
        EXPECT_TRUE(row.hasVersion);
        if (row.name() == "app.dll") {
            // The second and fourth parts are padded to two digits: 5.1.2600.0 becomes
            // 5.01.2600.00.
            EXPECT_EQ(row.version(), QByteArray("5.01.2600.00"));
            ++withVersion;
        } else {
            EXPECT_TRUE(row.version().isEmpty());
        }
    }
    EXPECT_EQ(withVersion, 2);
    // Which group comes first isn't assumed: the version cell of row 0 must be empty exactly when
    // the row's own version is.
    EXPECT_EQ(w.results()
                  ->model(ListKind::Duplicates)
                  ->data(w.results()->model(ListKind::Duplicates)->index(0, 5), Qt::DisplayRole)
                  .toString()
                  .isEmpty(),
              w.lists()[ListKind::Duplicates].rows[0].version().isEmpty());
    EXPECT_EQ(w.statusText(), QStringLiteral("Dedupix is ready."));
}

TEST(SmartMarkingDialog, FolderListDisabledRulesAndPatternHistory)
{
    SampleTree sample;
    WindowFixture f;
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    w.searchOptions()->setSearchTypes({true, true, true, true});
    ASSERT_TRUE(f.searchAndWait());

    {
        // Built without the window as parent, so the findChild() below can't pick up this dialog
        // instead of the one the command opens.
        ui::SmartMarkingDialog same(w.lists()[ListKind::SameName], ListKind::SameName, f.settings(),
                                    f.dialogs);
        EXPECT_FALSE(same.sizeChoice->isEnabled());
        EXPECT_FALSE(same.versionChoice->isEnabled());
        EXPECT_FALSE(same.keepByVersionChoice->isEnabled());
        EXPECT_EQ(same.keepByDateChoice->currentIndex(), 1);
        ResultList portions;
        ui::SmartMarkingDialog portionsDialog(portions, ListKind::Portions, f.settings(),
                                              f.dialogs);
        // The list is empty here, so the choice depends on the kind of list and not on its rows.
        EXPECT_TRUE(portionsDialog.sizeChoice->isEnabled());
    }

    // The window gathers the folders first, then opens the dialog.
    const ResultList& dups = w.lists()[ListKind::Duplicates];
    w.results()->setCurrent(ListKind::Duplicates);
    w.smartMarkingAction->trigger();
    // The dialog doesn't exist until the folders are gathered; looking for it earlier would find
    // nothing.
    ASSERT_TRUE(waitForIdle(w));
    auto* dialog = w.findChild<ui::SmartMarkingDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // Folders in the order first met, each before its ancestors, up to "/".
    QStringList folders;
    for (int i = 0; i < dialog->folderList->topLevelItemCount(); ++i)
        folders << dialog->folderList->topLevelItem(i)->text(0);
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), QFile::decodeName(dups.rows[0].folder().toByteArray()));
    EXPECT_TRUE(folders.contains(QStringLiteral("/")));
    // A set drops repeats, so equal sizes mean that no folder is listed twice, even where several
    // files share ancestors.
    EXPECT_EQ(QSet<QString>(folders.begin(), folders.end()).size(), folders.size());

    // The keep rule needs a date or a version choice.
    dialog->keepByDateChoice->setCurrentIndex(0);
    // With neither a date nor a version choice the call is refused: one message, and the dialog
    // stays open for another try.
    dialog->mark();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(
        f.messages[0].text,
        QStringLiteral(
            "You have select keep at least one file, please select either by date or version."));
    ASSERT_TRUE(dialog->isVisible());

    // Mark closes the dialog; the window then marks the list.
    dialog->keepByDateChoice->setCurrentIndex(1);
    // Limits the marking to the photos; the pattern also goes into the history checked below.
    dialog->patternBox->setEditText(QStringLiteral("*.jpg"));
    dialog->mark();
    ASSERT_TRUE(waitForIdle(w));
    int marked = 0;
    for (const ResultRow& row : dups.rows)
        marked += row.marked;
    EXPECT_EQ(marked, 2); // three photos, one kept
    EXPECT_EQ(f.settings().readHistory(kPatternHistory), (QStringList{QStringLiteral("*.jpg")}));

    // The history must come from the stored settings now. The window is fetched from `f` again
    // rather than through `w`.
    f.restart();
    ui::SmartMarkingDialog again(f.window().lists()[ListKind::Duplicates], ListKind::Duplicates,
                                 f.settings(), f.dialogs);
    ASSERT_EQ(again.patternBox->count(), 1);
    EXPECT_EQ(again.patternBox->itemText(0), QStringLiteral("*.jpg"));
    // The old pattern is offered in the list but not filled in, so it doesn't limit a new marking
    // unless chosen.
    EXPECT_TRUE(again.patternBox->currentText().isEmpty());
}
