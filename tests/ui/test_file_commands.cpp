// SPDX-License-Identifier: MIT
// Acting on files from the window: delete to the Trash, move, rename, preview, and the menu
// enabling rules. The Trash is always a temporary one (XDG_DATA_HOME).
#include "criteria_panel.h"
#include "file_reader.h"
#include "fixture_tree.h"
#include "open_with.h"
#include "path_helpers.h"
#include "picture_preview.h"
#include "qt_printers.h"
#include "result_list_model.h"
#include "result_tabs.h"
#include "row_text.h"
#include "search_options_panel.h"
#include "smart_marking.h"
#include "task_column.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// lstat does not follow symbolic links, so a link whose target is gone still counts as existing.
// Any failure of the call, not just a missing file, is reported as false.
bool exists(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// The callbacks read folder and newName when a dialog is asked for, so a test may set or change
// them at any time before the command. Both start out empty.
struct Answers {
    QString folder;
    QString newName;
    WindowFixture& f;
    explicit Answers(WindowFixture& fixture) : f(fixture)
    {
        f.dialogs.file = [this](const ui::FileDialogRequest&) { return folder; };
        f.dialogs.text = [this](const QString&, const QString&) { return newName; };
    }
    // The callbacks capture this, so they must be gone before this object is. Declare it after the
    // window fixture: it is then destroyed first and f is still valid here.
    ~Answers()
    {
        f.dialogs.file = {};
        f.dialogs.text = {};
    }
};

// A window that has searched a tree with one group of three duplicates.
struct Searched {
    FixtureTree tree;
    WindowFixture f;
    // One group of three rows, whose order the tests do not rely on by name. No Trash is set up
    // here, so tests that delete declare a TemporaryTrash before this object and it outlives the
    // window.
    Searched()
    {
        const QByteArray photo = patternBytes(3000, 1);
        tree.write("a/photo.jpg", photo);
        tree.write("b/photo copy.jpg", photo);
        tree.write("c/photo.jpg", photo);
        f.addFolder(tree.root());
        f.window().searchOptions()->setSearchTypes({false, true, false, false});
        EXPECT_TRUE(f.searchAndWait());
        f.window().results()->setCurrent(ListKind::Duplicates);
    }
    // The reference follows the live list: sizes read through it change as files go. Copy a path
    // before the command that removes its row.
    const std::vector<ResultRow>& rows() { return f.window().lists()[ListKind::Duplicates].rows; }
    void mark(std::size_t row) { setMark(f.window(), ListKind::Duplicates, row); }
    void markAll()
    {
        for (std::size_t row = 0; row < rows().size(); ++row)
            mark(row);
    }
};

} // namespace

TEST(Delete, MarkedFilesGoToTheTrashAndLeaveTheList)
{
    TemporaryTrash trash;
    Searched s;
    ui::MainWindow& w = s.f.window();
    // With nothing marked the command ends in a plain notice, so there is exactly one message and
    // no confirmation.
    w.deleteMarkedAction->trigger();
    ASSERT_EQ(s.f.messages.size(), 1);
    EXPECT_EQ(s.f.messages[0].text, QStringLiteral("Please mark files before deletion."));

    s.mark(1);
    const QByteArray gone = s.rows()[1].path;
    s.f.messages.clear();
    w.deleteMarkedAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    // One question is enough here: row 1 is marked and rows 0 and 2 stay as copies, so the warning
    // about losing every copy does not come up.
    ASSERT_EQ(s.f.messages.size(), 1);
    EXPECT_EQ(s.f.messages[0].text, QStringLiteral("Confirm to delete selected files?\r\n\r\n") +
                                        QFile::decodeName(gone) + QStringLiteral("\r\n") +
                                        QStringLiteral("\r\n1 files, ") + SizeText(3000) +
                                        QStringLiteral(" in all."));
    EXPECT_TRUE(s.f.messages[0].defaultNo);
    EXPECT_EQ(s.rows().size(), 2u);
    EXPECT_FALSE(exists(gone));
    const QStringList trashed = QDir(QFile::decodeName(trash.files())).entryList(QDir::Files);
    ASSERT_EQ(trashed.size(), 1);
    // The freedesktop.org Trash keeps a file's old place in a .trashinfo file of the same name.
    // The path there is percent-encoded except for its slashes, so the space in "photo copy.jpg"
    // would read %20.
    QFile info(QFile::decodeName(trash.info()) + trashed[0] + QStringLiteral(".trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("Path=" + gone.toPercentEncoding("/")));
    EXPECT_EQ(w.results()->tabText(ListNumber(ListKind::Duplicates)),
              QStringLiteral("Duplicates(2)"));
}

TEST(Delete, FilesThatCannotBeTrashedKeepTheirRowsAndMarks)
{
    // Built with false, the Trash does not accept the files, so each attempt to delete fails and
    // the files must stay where they are.
    TemporaryTrash trash(false);
    Searched s;
    s.markAll();
    s.f.window().deleteMarkedAction->trigger();
    ASSERT_TRUE(waitForIdle(s.f.window()));
    ASSERT_EQ(s.rows().size(), 3u);
    for (const ResultRow& row : s.rows()) {
        EXPECT_TRUE(row.marked);
        EXPECT_TRUE(exists(row.path));
    }
    // The question, the one about losing every copy, then the failure.
    ASSERT_EQ(s.f.messages.size(), 3);
    EXPECT_TRUE(s.f.messages[2].text.contains(QFile::decodeName(s.rows()[0].path)));
}

TEST(Delete, EveryCopyOfAGroupGoesOnlyAfterASecondYes)
{
    // However the marks were set, the second question comes and No keeps every file.
    struct Case {
        const char* what;
        std::function<void(Searched&)> mark;
    };
    const Case cases[] = {
        {"by hand", [](Searched& s) { s.markAll(); }},
        {"Mark all", [](Searched& s) { s.f.window().markAllAction->trigger(); }},
        {"smart marking without keeping one",
         [](Searched& s) {
             SmartMarkingSettings settings;
             settings.patterns = QStringLiteral("*");
             // With this off, the pattern "*" may mark all three rows; otherwise smart marking
             // would leave one and the second question would not come.
             settings.keepAtLeastOne = false;
             // Marking is done on a copy that is handed back through the store, so the window's
             // model learns of the change. Writing to the live rows would bypass it.
             ResultList marked = s.f.window().lists()[ListKind::Duplicates];
             RunSmartMarking(marked, ListKind::Duplicates, settings);
             s.f.window().results()->store().replaceList(ListKind::Duplicates, std::move(marked));
         }},
    };
    for (const Case& c : cases) {
        TemporaryTrash trash;
        Searched s;
        c.mark(s);
        int questions = 0;
        // Yes to the first question and No to the second. The second must therefore be able to
        // stop the deletion alone, after the general confirmation was given.
        s.f.dialogs.reply = [&](const Message&) {
            ++questions;
            return questions == 1 ? QMessageBox::Yes : QMessageBox::No;
        };
        s.f.window().deleteMarkedAction->trigger();
        ASSERT_TRUE(waitForIdle(s.f.window())) << c.what;
        ASSERT_EQ(s.f.messages.size(), 2) << c.what;
        const Message& again = s.f.messages[1];
        EXPECT_TRUE(again.text.startsWith(QStringLiteral(
            "The marked files are every copy of 1 group(s): after they are deleted, no copy of "
            "these files is left:")))
            << c.what << ": " << again.text.toStdString();
        EXPECT_TRUE(again.defaultNo) << c.what;
        EXPECT_EQ(s.rows().size(), 3u) << c.what;
        for (const ResultRow& row : s.rows())
            EXPECT_TRUE(exists(row.path)) << c.what;
    }
}

TEST(Delete, FilesChangedSinceTheSearchAreKeptWithTheirRows)
{
    // A marked file that changed, or a group whose unmarked file changed: nothing goes.
    struct Case {
        const char* what;
        // Row numbers within the group. In the second case rows 1 and 2 are marked and row 0, the
        // copy to keep, is the one that changes.
        std::vector<std::size_t> marked;
        std::size_t changed;
        QString reason;
    };
    const Case cases[] = {
        {"the marked file grew", {1}, 1, QStringLiteral("it changed since the search")},
        {"the file to keep was touched",
         {1, 2},
         0,
         QStringLiteral("no unmarked copy of it is left as the list shows it")},
    };
    for (const Case& c : cases) {
        TemporaryTrash trash;
        Searched s;
        for (std::size_t r : c.marked)
            s.mark(r);
        const QByteArray changed = s.rows()[c.changed].path;
        // Access and modification time are both set to a fixed moment in the past. The content
        // stays the same, so in the second case the time alone must be enough to count as a
        // change.
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, changed.constData(), times, 0), 0);
        // The marked file also grows, from 3000 to 3004 bytes, and writing moves its modification
        // time on again, so size and time both differ from the row.
        if (c.changed == 1) {
            QFile file(QFile::decodeName(changed));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
            file.write("more");
        }
        s.f.window().deleteMarkedAction->trigger();
        ASSERT_TRUE(waitForIdle(s.f.window())) << c.what;
        ASSERT_EQ(s.rows().size(), 3u) << c.what;
        for (std::size_t r : c.marked) {
            EXPECT_TRUE(s.rows()[r].marked) << c.what;
            EXPECT_TRUE(exists(s.rows()[r].path)) << c.what;
        }
        // The question and then the report. At least one row is unmarked in both cases, so the
        // warning about losing every copy is not among them.
        ASSERT_EQ(s.f.messages.size(), 2) << c.what;
        // The report gives the file that was kept back, then the reason. In the second case that
        // is marked row 1, although the file that changed is row 0.
        EXPECT_TRUE(s.f.messages[1].text.contains(QFile::decodeName(s.rows()[c.marked[0]].path) +
                                                  QStringLiteral(": ") + c.reason))
            << c.what << ": " << s.f.messages[1].text.toStdString();
    }
}

TEST(Move, NeverReplacesAndOffersTheFolder)
{
    Searched s;
    Answers answers(s.f);
    const QByteArray target = s.tree.mkdir("target");
    // Made after the search, so neither the folder nor this file has a row. It occupies the name
    // that two of the three photos would take.
    s.tree.write("target/photo.jpg", "already here");
    answers.folder = QFile::decodeName(target);
    s.f.answer = QMessageBox::No;
    s.mark(0);
    // Path and name are copied first: after the move row 0 is a different file.
    const QByteArray moved = s.rows()[0].path;
    const QByteArray name = s.rows()[0].name().toByteArray();
    s.f.answer = QMessageBox::Yes;
    int questions = 0;
    s.f.window().moveMarkedAction->trigger();
    ASSERT_TRUE(waitForIdle(s.f.window()));
    // Questions are counted by icon, so a notice or a failure message does not pass for one of the
    // two expected.
    for (const Message& m : s.f.messages)
        questions += m.icon == Message::Icon::Question;
    EXPECT_EQ(questions, 2); // confirm, then open the folder
    EXPECT_TRUE(
        s.f.messages[0].text.startsWith(QStringLiteral("Confirm to move selected files to '") +
                                        answers.folder + QStringLiteral("'?\r\n\r\n")));
    EXPECT_EQ(s.f.messages.back().text, QStringLiteral("Open destination folder?"));
    EXPECT_EQ(s.f.messages.back().caption, QStringLiteral("Open folder"));
    EXPECT_FALSE(exists(moved));
    EXPECT_EQ(s.rows().size(), 2u);
    // Which photo comes first is not fixed. A "photo.jpg" finds its name taken and must become
    // "photo (2).jpg", with the older file untouched; "photo copy.jpg" meets no such file and
    // keeps its name.
    if (name == "photo.jpg") {
        QFile kept(QFile::decodeName(target + "/photo.jpg"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("already here"));
        EXPECT_TRUE(exists(target + "/photo (2).jpg"));
    } else {
        EXPECT_TRUE(exists(target + "/" + name));
    }
}

// The delete question offers to compare again; a search with Simple Fuzzy Match asks first
// whether to act on groups whose files may differ.
TEST(Delete, FuzzyGroupsAreAskedAboutAndComparingAgainIsOffered)
{
    for (const bool fuzzy : {false, true}) {
        TemporaryTrash trash;
        FixtureTree tree;
        const QByteArray photo = patternBytes(3000, 1);
        tree.write("a/photo.jpg", photo);
        tree.write("b/photo.jpg", photo);
        WindowFixture f;
        f.addFolder(tree.root());
        ui::MainWindow& w = f.window();
        w.searchOptions()->setSearchTypes({false, true, false, false});
        w.searchOptions()->fuzzyMatchCheck->setChecked(fuzzy);
        ASSERT_TRUE(f.searchAndWait());
        w.results()->setCurrent(ListKind::Duplicates);
        // A reference to the live rows, which is why the size checked at the end of the round is
        // the one after the deletion.
        const auto& rows = w.lists()[ListKind::Duplicates].rows;
        ASSERT_EQ(rows.size(), 2u);
        setMark(w, ListKind::Duplicates, 1);
        const QByteArray marked = rows[1].path;

        // The first round answers No: one message, no file touched, and the mark stays, so the
        // second round can delete the same row without marking it again.
        f.answer = QMessageBox::No;
        w.deleteMarkedAction->trigger();
        ASSERT_TRUE(waitForIdle(w));
        ASSERT_EQ(f.messages.size(), 1);
        // The text must mention the fuzzy match exactly when it was used: this fails both when the
        // warning is absent and when it appears after an exact search.
        EXPECT_EQ(f.messages[0].text.contains(QStringLiteral("Simple Fuzzy Match")), fuzzy)
            << f.messages[0].text.toStdString();
        EXPECT_TRUE(f.messages[0].defaultNo);
        EXPECT_TRUE(exists(marked));

        f.messages.clear();
        // The refused question may have recorded its check box too. Clearing the list makes the
        // comparison below count just the box of the second round.
        f.dialogs.checkBoxes.clear();
        f.answer = QMessageBox::Yes;
        // Comparing again is chosen in both rounds of the loop. The two files really are equal, so
        // the fuzzy group passes the comparison and its marked file is deleted as well.
        f.dialogs.checkBoxAnswer = true;
        w.deleteMarkedAction->trigger();
        ASSERT_TRUE(waitForIdle(w));
        EXPECT_EQ(f.dialogs.checkBoxes, QStringList{QStringLiteral("Compare again before acting")});
        EXPECT_FALSE(exists(marked)) << "fuzzy " << fuzzy;
        EXPECT_EQ(rows.size(), 1u);
    }
}

// A rename moves the file's change time on; the row still knows it as the file it found.
TEST(Delete, ARenamedFileStillGoes)
{
    TemporaryTrash trash;
    Searched s;
    Answers answers(s.f);
    ui::MainWindow& w = s.f.window();
    // Renaming acts on the selected row and deleting on the marked ones, so the same row is
    // selected here and marked later.
    w.results()->view(ListKind::Duplicates)->selectRow(1);
    answers.newName = QStringLiteral("renamed.jpg");
    w.renameAction->trigger();
    // The rename is finished when trigger() returns, so the row is read without waiting for idle.
    // The check is fatal because the rest would otherwise delete a file under its old name.
    ASSERT_EQ(s.rows()[1].name(), QByteArray("renamed.jpg"));
    const QByteArray renamed = s.rows()[1].path;
    s.mark(1);
    w.deleteMarkedAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    EXPECT_FALSE(exists(renamed));
    EXPECT_EQ(s.rows().size(), 2u);
}

TEST(Link, MarkedFilesBecomeLinksToTheKeptFileAndStayListed)
{
    Searched s;
    ui::MainWindow& w = s.f.window();
    w.linkMarkedAction->trigger();
    ASSERT_EQ(s.f.messages.size(), 1);
    EXPECT_EQ(s.f.messages[0].text,
              QStringLiteral("Please mark files before replacing them with links."));

    // Every file marked: nothing is left to link to, and nothing is asked.
    s.markAll();
    s.f.messages.clear();
    w.linkMarkedAction->trigger();
    ASSERT_EQ(s.f.messages.size(), 1);
    EXPECT_TRUE(s.f.messages[0].text.startsWith(
        QStringLiteral("Every file of 1 group(s) is marked, so there is no file left")));

    // Rows 1 and 2 stay marked, so row 0 is the file their links will point to.
    setMark(w, ListKind::Duplicates, 0, false); // the kept file
    // The paths stay valid here, as linked files keep their names and rows; copies make the checks
    // independent of the list.
    const QByteArray kept = s.rows()[0].path;
    const QByteArray first = s.rows()[1].path, second = s.rows()[2].path;
    s.f.messages.clear();
    // The offer is refused first, to show that nothing is touched before a Yes. With two files of
    // 3000 bytes to replace, the question promises up to 6000 bytes.
    s.f.dialogs.reply = [](const Message&) { return QMessageBox::No; };
    w.linkMarkedAction->trigger();
    ASSERT_EQ(s.f.messages.size(), 1);
    // On a file system that cannot share data, hard links are the first offer.
    EXPECT_TRUE(s.f.messages[0].text.startsWith(
        QStringLiteral("Link 2 marked file(s) to the file each group keeps, as hard links? This "
                       "frees up to ") +
        SizeText(6000)))
        << s.f.messages[0].text.toStdString();
    EXPECT_TRUE(s.f.messages[0].defaultNo);
    struct stat st {};
    ASSERT_EQ(::lstat(first.constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u); // No changed nothing

    s.f.messages.clear();
    s.f.dialogs.reply = [](const Message&) { return QMessageBox::Yes; };
    w.linkMarkedAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    ASSERT_EQ(s.f.messages.size(), 1) << s.f.messages.back().text.toStdString();
    struct stat keptStat {};
    ASSERT_EQ(::lstat(kept.constData(), &keptStat), 0);
    // Three names for one file: the kept one and the two replaced. Before this the link count was
    // 1.
    EXPECT_EQ(keptStat.st_nlink, 3u);
    for (const QByteArray& path : {first, second}) {
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        // The kept path was checked to have three links; an equal inode number shows that these
        // paths are two of them, not merely files with equal content.
        EXPECT_EQ(st.st_ino, keptStat.st_ino);
    }
    // The rows stay, unmarked, and say how they are linked; the status line says what was freed.
    // Each row knows its file as it is now (every new name moved the change time of all three).
    ASSERT_EQ(s.rows().size(), 3u);
    for (const ResultRow& row : s.rows())
        EXPECT_EQ(row.stamp(), ReadStamp(row.path)) << row.path.constData();
    const ui::ResultListModel* model = w.results()->store().model(ListKind::Duplicates);
    for (int row : {1, 2}) {
        EXPECT_FALSE(s.rows()[std::size_t(row)].marked);
        // The link is told three ways: as an icon, as a text for assistive technology and as a
        // tooltip. All of them hang on the Name column.
        const QModelIndex name = model->index(row, SectionOf(Column::Name));
        EXPECT_FALSE(model->data(name, Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_EQ(model->data(name, Qt::AccessibleDescriptionRole).toString(),
                  QStringLiteral("hard link"));
        EXPECT_TRUE(
            model->data(name, Qt::ToolTipRole)
                .toString()
                .startsWith(QStringLiteral("Hard link: another name of a file of its group")));
    }
    // The status line may be updated after the job itself is over, so it is polled instead of read
    // once.
    EXPECT_TRUE(waitUntil([&] {
        return w.statusText().contains(QStringLiteral("Replaced 2 file(s) with hard links; "));
    })) << w.statusText().toStdString();
}

TEST(Rename, KeepsTakenNamesAndRenamesOtherwise)
{
    Searched s;
    Answers answers(s.f);
    ui::MainWindow& w = s.f.window();
    // Nothing is selected after the search, so the command asks for a file instead of opening the
    // input box.
    w.renameAction->trigger();
    ASSERT_EQ(s.f.messages.size(), 1);
    EXPECT_EQ(s.f.messages[0].caption, QStringLiteral("Select file"));

    QTableView* view = w.results()->view(ListKind::Duplicates);
    std::size_t row = 0;
    // The row is looked up by folder, as the order of the group is not fixed. The loop has no
    // upper bound and relies on the tree having a photo in a/.
    while (s.rows()[row].folder() != s.tree.path("a/"))
        ++row;
    view->selectRow(int(row));
    const QByteArray old = s.rows()[row].path;
    answers.newName = QStringLiteral("photo copy.jpg");
    // The file appears after the search and is in no list, so the clash can be noticed only on
    // disk, not by looking through the rows.
    s.tree.write("a/photo copy.jpg", "taken");
    s.f.messages.clear();
    w.renameAction->trigger();
    ASSERT_EQ(s.f.messages.size(), 1);
    EXPECT_EQ(s.f.messages[0].text, QStringLiteral("File can't be renamed."));
    EXPECT_EQ(s.f.messages[0].caption, QStringLiteral("Can't rename"));
    EXPECT_TRUE(exists(old));

    // The name is used exactly as typed: no ".jpg" is added to "holiday".
    answers.newName = QStringLiteral("holiday");
    w.renameAction->trigger();
    EXPECT_EQ(s.rows()[row].name(), QByteArray("holiday"));
    EXPECT_TRUE(exists(s.tree.path("a/holiday")));
    EXPECT_FALSE(exists(old));

    answers.newName.clear(); // cancelled: nothing happens
    s.f.messages.clear();
    w.renameAction->trigger();
    EXPECT_TRUE(s.f.messages.isEmpty());
}

TEST(Rename, NamesThatLeadOutOfTheFolderAreRefused)
{
    Searched s;
    Answers answers(s.f);
    ui::MainWindow& w = s.f.window();
    std::size_t row = 0;
    while (s.rows()[row].folder() != s.tree.path("b/"))
        ++row;
    w.results()->view(ListKind::Duplicates)->selectRow(int(row));
    const QByteArray old = s.rows()[row].path;
    // The folder must exist. Without it "sub/x.jpg" would fail for lack of a folder, and the test
    // would not show that the slash is refused.
    s.tree.mkdir("b/sub");
    // The names lead to the parent folder, into a subfolder, to the folder itself and to its
    // parent. The last has a null character inside: as a C string it would end there and the file
    // would become "x".
    for (const QString& name :
         {QStringLiteral("../x.jpg"), QStringLiteral("sub/x.jpg"), QStringLiteral("."),
          QStringLiteral(".."), QStringLiteral("x") + QChar(u'\0') + QStringLiteral(".jpg")}) {
        answers.newName = name;
        s.f.messages.clear();
        w.renameAction->trigger();
        ASSERT_EQ(s.f.messages.size(), 1) << name.toStdString();
        EXPECT_EQ(s.f.messages[0].text, QStringLiteral("File can't be renamed."));
        EXPECT_TRUE(exists(old)) << name.toStdString();
        EXPECT_EQ(s.rows()[row].path, old) << name.toStdString();
    }
    // Where the refused names would have put the file: one folder up, in the subfolder, and under
    // the name cut off at the null character.
    EXPECT_FALSE(exists(s.tree.path("x.jpg")));
    EXPECT_FALSE(exists(s.tree.path("b/sub/x.jpg")));
    EXPECT_FALSE(exists(s.tree.path("b/x")));
}

namespace {

// The format is passed on its own, so the suffix in the name does not decide how the file is
// written. A failed save ends just this helper: the test is marked as failed but goes on.
void writePicture(FixtureTree& tree, const char* name, QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QFile::decodeName(tree.path(name)), format));
}

// Puts the files into the Same Name list, in front, to choose from.
QTableView* listInFront(ui::MainWindow& w, FixtureTree& tree,
                        std::initializer_list<const char*> names)
{
    ResultList list;
    for (const char* name : names) {
        // Only the path is filled in; sizes, times and the rest keep their defaults. That is
        // enough for a preview but not for commands that compare a row with its file. tree.root()
        // ends in a slash, so the name is simply added.
        ResultRow row;
        row.path = tree.root() + name;
        list.rows.push_back(row);
    }
    w.results()->setCurrent(ListKind::SameName);
    // The list goes through the store so that the view returned below already shows the new rows.
    // What the list held before is replaced.
    w.results()->store().replaceList(ListKind::SameName, list);
    return w.results()->view(ListKind::SameName);
}

} // namespace

TEST(Preview, ShowsPicturesTheFallbackOrNothing)
{
    FixtureTree tree;
    writePicture(tree, "Photo.JPG", QSize(40, 30), "JPG");
    tree.write("broken.gif", "not a picture");
    tree.write("notes.txt", "text");
    WindowFixture f;
    ui::MainWindow& w = f.window();
    f.addFolder(tree.root());
    w.searchOptions()->setSearchTypes({false, false, true, false});
    ASSERT_TRUE(f.searchAndWait());
    QTableView* view = listInFront(w, tree, {"Photo.JPG", "broken.gif", "notes.txt"});
    ui::TaskColumn* task = w.taskColumn();
    // Sets the current row and asks for the preview directly, so the result does not depend on
    // which signal of the view would have done so.
    auto click = [&](int row) {
        view->setCurrentIndex(view->model()->index(row, 0));
        w.preview();
    };
    // Pictures are decoded off the window's thread and shown when they are ready.
    const auto shows = [&](QSize size) {
        // The pixmap keeps the picture's own size and is not scaled to the widget, which is why
        // the size can tell which picture is shown.
        return waitUntil([&] { return task->previewPicture->pixmap().size() == size; }, 5000);
    };
    click(0);
    ASSERT_TRUE(shows(QSize(40, 30)));
    EXPECT_EQ(task->fileNameBox->toPlainText(), QStringLiteral("Photo.JPG"));
    EXPECT_EQ(task->fileNameBox->toolTip(), QFile::decodeName(tree.path("Photo.JPG")));
    click(1);
    EXPECT_TRUE(waitUntil([&] { return !task->previewPicture->pixmap().isNull(); }, 5000))
        << "the fallback picture";
    EXPECT_EQ(task->fileNameBox->toPlainText(), QStringLiteral("broken.gif"));
    // The text file clears picture and name at once. Nothing is decoded for it, so the checks
    // follow without waiting.
    click(2);
    EXPECT_TRUE(task->previewPicture->pixmap().isNull());
    EXPECT_TRUE(task->fileNameBox->toPlainText().isEmpty());
    click(0);
    ASSERT_TRUE(shows(QSize(40, 30)));
    // With preview on, row 2 would empty the column as it did above. The name still reading
    // "Photo.JPG" shows that the switch is respected.
    task->previewCheck->setChecked(false);
    click(2); // preview off: the last picture stays
    EXPECT_EQ(task->fileNameBox->toPlainText(), QStringLiteral("Photo.JPG"));

    // A new search empties it: the picture belonged to a row of the old lists.
    task->previewCheck->setChecked(true);
    click(0);
    ASSERT_TRUE(shows(QSize(40, 30)));
    ASSERT_TRUE(f.searchAndWait());
    EXPECT_TRUE(task->previewPicture->pixmap().isNull());
    EXPECT_TRUE(task->fileNameBox->toPlainText().isEmpty());
}

TEST(Preview, ADecodeForARowNoLongerShownIsDropped)
{
    FixtureTree tree;
    writePicture(tree, "big.png", QSize(40, 30), "PNG");
    writePicture(tree, "small.png", QSize(20, 10), "PNG");
    tree.write("notes.txt", "text");
    WindowFixture f;
    ui::MainWindow& w = f.window();
    QTableView* view = listInFront(w, tree, {"big.png", "small.png", "notes.txt"});
    ui::PicturePreview* picture = w.taskColumn()->previewPicture;
    // The rows are chosen without running the event loop in between, so no outcome can be
    // delivered before the last choice. Each earlier decode is then out of date by the time it
    // arrives.
    auto chooseAndSettle = [&](std::initializer_list<int> rows) {
        for (int row : rows) {
            view->setCurrentIndex(view->model()->index(row, 0));
            w.preview();
        }
        // Every decode asked for has run; their outcomes arrive with the event loop.
        w.jobs()->waitForBackground();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // In {0, 2} the picture of row 0 is still being decoded when the text file is chosen, so it
    // must be dropped and the size stays 0 x 0. In {1, 0, 2, 1} the same row is asked for twice
    // and its picture is the one to show.
    struct Case {
        std::initializer_list<int> rows;
        QSize shown; // 0 x 0: no picture
    } cases[] = {
        {{0, 1}, QSize(20, 10)},
        {{1, 0}, QSize(40, 30)},
        {{0, 2}, QSize(0, 0)},
        {{1, 0, 2, 1}, QSize(20, 10)},
    };
    for (const Case& c : cases) {
        // The widget is shared by the cases. Without this the 40 x 30 picture of the second case
        // could linger into the next, which expects none.
        picture->clear();
        chooseAndSettle(c.rows);
        EXPECT_EQ(picture->pixmap().size(), c.shown);
    }
    // A search empties the preview, and a decode still on its way stays out.
    f.addFolder(tree.root());
    view->setCurrentIndex(view->model()->index(0, 0));
    // This decode is asked for and not waited for, so the search starts while it may still be
    // under way. Its outcome must not fill the preview after the search has emptied it.
    w.preview();
    ASSERT_TRUE(f.searchAndWait());
    w.jobs()->waitForBackground();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(picture->pixmap().isNull());
    EXPECT_TRUE(w.taskColumn()->fileNameBox->toPlainText().isEmpty());
}

TEST(Preview, FollowsTheKeyboardAndShowsEveryReadableFormat)
{
    FixtureTree tree;
    writePicture(tree, "sky.png", QSize(24, 16), "PNG");
    tree.write("notes.txt", "text");
    WindowFixture f;
    ui::MainWindow& w = f.window();
    QTableView* view = listInFront(w, tree, {"notes.txt", "sky.png"});
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 0));
    // There is no call to preview() here: moving the current row with the key must be enough.
    QTest::keyClick(view, Qt::Key_Down);
    // Checked separately, so that a key press that did not reach the table is not mistaken for a
    // preview that fails to follow.
    ASSERT_EQ(view->currentIndex().row(), 1);
    EXPECT_TRUE(waitUntil(
        [&] { return w.taskColumn()->previewPicture->pixmap().size() == QSize(24, 16); }, 5000));
    EXPECT_EQ(w.taskColumn()->fileNameBox->toPlainText(), QStringLiteral("sky.png"));
}

TEST(Preview, GrowsWithTheWindowAndKeepsThePicturesProportions)
{
    FixtureTree tree;
    writePicture(tree, "wide.png", QSize(640, 480), "PNG");
    writePicture(tree, "tall.png", QSize(300, 900), "PNG");
    WindowFixture f;
    ui::MainWindow& w = f.window();
    QTableView* view = listInFront(w, tree, {"wide.png", "tall.png"});
    ui::PicturePreview* preview = w.taskColumn()->previewPicture;
    // The two pictures differ in size, so waiting for the size also makes sure that the earlier
    // picture has been replaced before its place is measured.
    const auto show = [&](int row, QSize size) {
        view->setCurrentIndex(view->model()->index(row, 0));
        w.preview();
        return waitUntil([&] { return preview->pixmap().size() == size; }, 5000);
    };
    // The smallest layout is the starting point for the comparison. Events are processed after
    // each resize because layouts settle when their events are handled.
    w.resize(w.minimumSizeHint());
    QApplication::processEvents();
    const QSize small = preview->size();
    w.resize(1400, 900);
    QApplication::processEvents();
    EXPECT_GT(preview->width(), small.width());
    EXPECT_GT(preview->height(), small.height());
    EXPECT_GE(preview->height(), 900 / 3) << "the picture takes the column's spare height";

    struct Case {
        int row;
        QSize picture;
    };
    // One picture is wider than high (640 / 480 = 1.333) and one higher than wide (300 / 900 =
    // 0.333), so either direction may be the one that limits the size.
    for (const Case& c : {Case{0, QSize(640, 480)}, Case{1, QSize(300, 900)}}) {
        ASSERT_TRUE(show(c.row, c.picture));
        const QRect drawn = preview->pictureRect();
        SCOPED_TRACE(c.picture.width());
        EXPECT_TRUE(preview->contentsRect().contains(drawn));
        // As large as the room allows in one direction, and in the picture's proportions.
        EXPECT_TRUE(drawn.width() == preview->contentsRect().width() ||
                    drawn.height() == preview->contentsRect().height());
        // Whole pixels cannot keep a ratio exactly. The tall picture drawn 500 high would be
        // 166.67 wide; 166 gives 0.332 and 167 gives 0.334, both well within the 0.02 allowed.
        EXPECT_NEAR(double(drawn.width()) / drawn.height(),
                    double(c.picture.width()) / c.picture.height(), 0.02);
    }
}

TEST(Menus, EnablingRulesForEveryState)
{
    Searched s;
    ui::MainWindow& w = s.f.window();
    // There are 12 items here and 3 in the session group, which are the full counts the table
    // expects when everything can be used.
    const QList<QAction*> fileItems{
        w.openFileAction,   w.deleteMarkedAction, w.moveMarkedAction,   w.renameAction,
        w.exportAction,     w.propertiesAction,   w.openFolderAction,   w.markAllAction,
        w.clearMarksAction, w.markSelectedAction, w.showVersionsAction, w.smartMarkingAction};
    const QList<QAction*> sessionItems{w.loadResultListAction, w.saveResultListAction,
                                       w.saveResultListAsAction};
    // Counts the enabled actions, so 12 or 3 means the whole group and 0 means none of it. A
    // number in between fails without naming the action.
    auto states = [&](const QList<QAction*>& items) {
        int enabled = 0;
        for (QAction* a : items)
            enabled += a->isEnabled();
        return enabled;
    };
    struct Case {
        const char* state;
        ListKind list;
        int fileEnabled, sessionEnabled;
    } cases[] = {
        {"rows in front", ListKind::Duplicates, 12, 3},
        {"empty list in front", ListKind::ZeroSize, 0, 3},
    };
    for (const Case& c : cases) {
        w.results()->setCurrent(c.list);
        // The rules are applied when a menu is about to open, so the signals are sent after each
        // change of list; otherwise the states of the previous list might be read.
        Q_EMIT w.resultFilesMenu->aboutToShow();
        Q_EMIT w.searchSessionMenu->aboutToShow();
        EXPECT_EQ(states(fileItems), c.fileEnabled) << c.state;
        EXPECT_EQ(states(sessionItems), c.sessionEnabled) << c.state;
    }
    // While a search runs, nothing of either menu can be used.
    w.results()->setCurrent(ListKind::Duplicates);
    HeldSearch hold(w);
    // The spy is set up before the search starts, so a finish cannot slip by unseen.
    QSignalSpy finished(&w, &ui::MainWindow::searchFinished);
    w.search();
    ASSERT_TRUE(hold.waitUntilHeld());
    Q_EMIT w.resultFilesMenu->aboutToShow();
    EXPECT_EQ(states(fileItems), 0);
    EXPECT_EQ(states(sessionItems), 0);
    EXPECT_FALSE(w.searchAction->isEnabled());
    EXPECT_TRUE(w.aboutAction->isEnabled());
    EXPECT_TRUE(w.optionsAction->isEnabled());
    hold.release();
    // The count is looked at first because wait() reports only a signal that comes after it is
    // called. If the search had already finished, it would run into its time limit.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
}

TEST(Help, AboutBoxAndMenuCaptions)
{
    WindowFixture f;
    ui::MainWindow& w = f.window();
    w.aboutAction->trigger();
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_EQ(f.messages[0].caption, QStringLiteral("About Dedupix"));
    // Just the beginning is compared, so the address that follows is left open. The version is
    // part of it and has to be changed here along with the program's.
    EXPECT_TRUE(
        f.messages[0].text.startsWith(QStringLiteral("Dedupix Ver. 2.1.0\r\n\r\nWeb site: ")));
    EXPECT_TRUE(w.webSiteAction->text().startsWith(QStringLiteral("Dedupix &Web Site - ")));
    EXPECT_TRUE(w.emailAction->text().startsWith(QStringLiteral("&Email Dedupix (")));
    EXPECT_EQ(w.helpContentsAction->text(), QStringLiteral("&Content and Index"));
}

namespace {

// A path that is not in the list gives the number of rows, much as end() does for iterators.
// Callers compare with the size: equal means absent, less means present.
std::size_t rowOf(const ResultList& list, const QByteArray& path)
{
    for (std::size_t r = 0; r < list.rows.size(); ++r)
        if (list.rows[r].path == path)
            return r;
    return list.rows.size();
}

} // namespace

TEST(ResultStore, ChangesReachTheViewsAsTheirOwnSignals)
{
    TemporaryTrash trash;
    SampleTree sample;
    WindowFixture f;
    Answers answers(f);
    ui::MainWindow& w = f.window();
    f.addFolder(sample.tree.root());
    ASSERT_TRUE(f.searchAndWait());
    w.results()->setCurrent(ListKind::Duplicates);
    ui::ResultListModel* model = w.results()->model(ListKind::Duplicates);
    QTableView* view = w.results()->view(ListKind::Duplicates);
    // The spies start after the search, whose own changes must not be counted. From here the test
    // expects three sorts, one rename and one deletion.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);
    // A live reference, so the order after a sort and the size after a deletion can be read
    // through it.
    const ResultList& dups = w.lists()[ListKind::Duplicates];
    ASSERT_EQ(dups.rows.size(), 5u);

    // Sorting takes the selection and the current row along with their row.
    const QByteArray beach = sample.tree.path("photos/beach.jpg");
    view->selectRow(int(rowOf(dups, beach)));
    // Three different columns give three sorts, and so three layoutChanged signals. That signal
    // lets a view carry its selection over to the new positions, whereas a reset would drop it.
    for (int column : {0, 1, 3}) {
        Q_EMIT view->horizontalHeader()->sectionClicked(column);
        const QModelIndexList selected = view->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1) << column;
        // The row is identified by its path, as its number may change with each sort.
        EXPECT_EQ(dups.rows[std::size_t(selected[0].row())].path, beach) << column;
        EXPECT_EQ(view->currentIndex().row(), selected[0].row()) << column;
    }

    // A rename shows in every list that holds the file.
    answers.newName = QStringLiteral("sea.jpg");
    // The beach photo is still the selected row after the sorts, so it is the file renamed.
    w.renameAction->trigger();
    const QByteArray sea = sample.tree.path("photos/sea.jpg");
    ASSERT_TRUE(QFile::exists(QFile::decodeName(sea)));
    for (ListKind list : {ListKind::Duplicates, ListKind::SameName}) {
        EXPECT_EQ(rowOf(w.lists()[list], beach), w.lists()[list].rows.size()) << ListNumber(list);
        EXPECT_LT(rowOf(w.lists()[list], sea), w.lists()[list].rows.size()) << ListNumber(list);
    }

    // Deleting takes out just the rows of the files that went.
    const QByteArray song = sample.tree.path("music/song.mp3");
    // The number is looked up now, after the sorts; one taken earlier could mark another file.
    setMark(w, ListKind::Duplicates, rowOf(dups, song));
    w.deleteMarkedAction->trigger();
    ASSERT_TRUE(waitForIdle(w));
    EXPECT_EQ(dups.rows.size(), 4u);
    EXPECT_EQ(rowOf(dups, song), dups.rows.size());
    // One file was deleted, so one removal is expected. Three layout changes belong to the three
    // sorts, and no resets means the rename and the deletion did not rebuild the whole list.
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(layouts.count(), 3);
    EXPECT_EQ(resets.count(), 0);
}

TEST(OpenFile, SaysSoWhenNoProgramCanOpenIt)
{
    Searched s;
    ui::MainWindow& w = s.f.window();
    w.results()->view(ListKind::Duplicates)->selectRow(0);
    const QByteArray path = s.rows()[0].path;
    // Both attempts are still recorded in opened, so the test can check what was asked for as well
    // as the messages that follow.
    s.f.dialogs.openFails = true;
    w.openFileAction->trigger();
    w.openFolderAction->trigger();
    ASSERT_EQ(s.f.dialogs.opened.size(), 2);
    EXPECT_TRUE(s.f.dialogs.opened[0].startsWith(QStringLiteral("file:///")));
    ASSERT_EQ(s.f.messages.size(), 2);
    // The program is handed a file URL but the message shows the plain path, as the user knows it.
    // For the folder command it is the folder, not the file, that is named.
    EXPECT_EQ(s.f.messages[0].text, QStringLiteral("No program could open \"") +
                                        QFile::decodeName(path) + QStringLiteral("\"."));
    EXPECT_EQ(s.f.messages[1].text, QStringLiteral("No program could open \"") +
                                        QFile::decodeName(GetFolder(path)) + QStringLiteral("\"."));
}

TEST(OpenWithDefaultProgram, ReportsAnOpenerThatFailsOrIsMissing)
{
    struct Case {
        const char* opener;
        bool fails;
    };
    for (const Case& c :
         {Case{"true", false}, Case{"false", true}, Case{"/nonexistent/dedupix-opener", true}}) {
        // The context is the parent of whatever the call creates, so an empty list of children
        // tells that the opener is over and cleaned up.
        QObject context;
        int failures = 0;
        platform::OpenWithDefaultProgram(
            QStringLiteral("file:///tmp"), &context, [&] { ++failures; },
            QString::fromUtf8(c.opener));
        // The opener ends on its own; a failure is reported once.
        EXPECT_TRUE(waitUntil([&] { return context.findChildren<QObject*>().isEmpty(); }, 5000))
            << c.opener;
        // Delivers deletions that are still pending before the counter is read. The comparison is
        // exact, so a failure reported twice would be noticed as well as one not reported.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(failures, c.fails ? 1 : 0) << c.opener;
    }
}
