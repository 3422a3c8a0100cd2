// SPDX-License-Identifier: MIT
// File actions: the home Trash and a file system's top-folder Trash, moving by rename and by
// checked copy (also across real file systems), and renames that never replace.
#include "file_actions.h"

#include "file_actions_internal.h"
#include "fixture_tree.h"
#include "qt_printers.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix::platform {
namespace {

using test::FixtureTree;

// ---- Helpers --------------------------------------------------------------------------------

// Raw bytes through POSIX calls: QFile cannot open names that are not valid UTF-8, nor paths
// longer than PATH_MAX.
QByteArray ReadAll(const QByteArray& path)
{
    const int fd = test::openAnyDepth(path, O_RDONLY);
    // A file that cannot be opened gives a marker instead of empty bytes, so a lost file differs
    // from an empty one.
    if (fd < 0)
        return QByteArrayLiteral("<missing>");
    return test::readAndClose(fd);
}

// Looks at the entry itself and does not follow links, so a symlink counts as existing even when
// its target is gone.
bool Exists(const QByteArray& path)
{
    struct stat st;
    return test::lstatAnyDepth(path, &st);
}

// On failure this records an error and returns a zeroed struct, because ASSERT cannot be used in a
// function that returns a value. It takes the path in a single call, so it does not suit paths
// longer than PATH_MAX.
struct stat StatOf(const QByteArray& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.constData(), &st), 0) << path.constData();
    return st;
}

// utimensat expects the access time first and the modification time second. A failed ASSERT leaves
// this helper only, and the calling test goes on.
void SetTimes(const QByteArray& path, timespec access, timespec modified)
{
    const timespec times[2] = {access, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
public:
    // The members are initialized in the order of their declaration, so the old value is read
    // before the new one is put. qgetenv gives an empty array both for an unset and for an empty
    // variable, which is why m_wasSet is kept as well.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    // A variable that was not set before is removed again instead of being left empty.
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would put the old value back a second time, at the end of its own life.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // Changing the variable through set or unset leaves the saved value alone, so the destructor
    // still restores what was there before construction.
    void set(const QByteArray& value) { qputenv(m_name, value); }
    void unset() { qunsetenv(m_name); }

private:
    // The pointer is kept without copying the text, so the name must outlive the object, as a
    // string literal does.
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

MoveWay WayOf(bool copy)
{
    return copy ? MoveWay::ByCopy : MoveWay::RenameWherePossible;
}

// The Path line of a .trashinfo, decoded; the whole text is checked elsewhere.
QByteArray TrashedFrom(const QByteArray& infoFile)
{
    // The first line beginning with "Path=" counts, and 5 is the length of that key. Without such
    // a line, or without the file, the result is empty.
    for (const QByteArray& line : ReadAll(infoFile).split('\n')) {
        if (line.startsWith("Path="))
            return QByteArray::fromPercentEncoding(line.mid(5));
    }
    return {};
}

// Without a "/" lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name. A
// path ending in "/" gives an empty name.
QByteArray NameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// ---- Home Trash -----------------------------------------------------------------------------

// Every test trashes into a Trash inside its own temporary folder, on the same file system as
// its files. HOME moves there too, so even a Trash lookup that missed XDG_DATA_HOME would stay
// away from the user's own Trash.
class HomeTrash : public ::testing::Test {
protected:
    // The order of the members matters: the two variables below take their values from the tree,
    // so it must be constructed first. Destruction runs the other way, so the environment is
    // restored while the tree still exists.
    FixtureTree tree;
    ScopedEnv home{"HOME", tree.path("home")};
    ScopedEnv dataHome{"XDG_DATA_HOME", tree.path("data")};

    QByteArray trash() const { return tree.path("data/Trash/"); }
    // The info file has the name of the trashed entry, not of the original: files/x.txt belongs to
    // info/x.txt.trashinfo.
    QByteArray infoFor(const QByteArray& trashed) const
    {
        return trash() + "info/" + NameOf(trashed) + ".trashinfo";
    }
};

TEST_F(HomeTrash, FileGoesToTrashWithInfoNamingItsPath)
{
    // The blank and the byte ff, which is not valid UTF-8, have to be percent-encoded in the info
    // file, while the trashed file keeps its name byte for byte.
    const QByteArray name("a b\xff.txt");
    const QByteArray path = tree.write("docs/" + name, "content");

    const ActionResult result = MoveToTrash(path);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(result.newPath, trash() + "files/" + name);
    EXPECT_EQ(ReadAll(result.newPath), "content");

    const QList<QByteArray> lines = ReadAll(trash() + "info/" + name + ".trashinfo").split('\n');
    ASSERT_EQ(lines.size(), 4); // three lines, each ended by "\n"
    EXPECT_EQ(lines[0], "[Trash Info]");
    EXPECT_TRUE(lines[1].startsWith("Path=/")) << lines[1].constData();
    EXPECT_TRUE(lines[1].endsWith("/docs/a%20b%FF.txt")) << lines[1].constData();
    // Decoding must give back the exact path. The 5 skips "Path=".
    EXPECT_EQ(QByteArray::fromPercentEncoding(lines[1].mid(5)), path);
    ASSERT_TRUE(lines[2].startsWith("DeletionDate=")) << lines[2].constData();
    // The 13 skips "DeletionDate=". The text names no time zone, so it is read as local time.
    const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)),
                                                    QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    ASSERT_TRUE(deleted.isValid()) << lines[2].constData();
    // Two minutes leave room for a slow machine, yet a time written in UTC would stand out in most
    // zones.
    EXPECT_LT(std::abs(deleted.secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(lines[3], "");

    // The empty name stands for the Trash folder itself. The mask drops the file type and keeps
    // the permission bits, of which only those of the owner may be set.
    for (const char* folder : {"", "files", "info"})
        EXPECT_EQ(StatOf(trash() + folder).st_mode & 07777, 0700u) << folder;
}

TEST_F(HomeTrash, FileBelowAPathLongerThanPathMaxGoes)
{
    const QByteArray path = tree.write(test::deepFolders() + "deep.txt", "deep");
    // With a shorter path, ordinary calls would do and the test would prove nothing.
    ASSERT_GT(path.size(), PATH_MAX);

    const ActionResult result = MoveToTrash(path);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(result.newPath, trash() + "files/deep.txt");
    EXPECT_EQ(ReadAll(result.newPath), "deep");
    EXPECT_EQ(TrashedFrom(infoFor(result.newPath)), path);
}

// Both files want the name x.txt in the same Trash. The second must get another one, and each info
// file must name the path of its own entry.
TEST_F(HomeTrash, SameNameTwiceGivesTwoEntries)
{
    const QByteArray first = tree.write("one/x.txt", "1");
    const QByteArray second = tree.write("two/x.txt", "2");

    const ActionResult a = MoveToTrash(first);
    const ActionResult b = MoveToTrash(second);

    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_TRUE(b.ok) << b.error.toStdString();
    EXPECT_NE(a.newPath, b.newPath);
    EXPECT_EQ(ReadAll(a.newPath), "1");
    EXPECT_EQ(ReadAll(b.newPath), "2");
    EXPECT_EQ(TrashedFrom(infoFor(a.newPath)), first);
    EXPECT_EQ(TrashedFrom(infoFor(b.newPath)), second);
    // Two entries and two info files: none is replaced and none is left over.
    EXPECT_EQ(test::FolderEntries(trash() + "files").size(), 2u);
    EXPECT_EQ(test::FolderEntries(trash() + "info").size(), 2u);
}

// The name x.txt is free among the info files but taken among the entries. Looking at the info
// folder alone is therefore not enough to find a free name.
TEST_F(HomeTrash, EntryWithoutInfoIsNeverReplaced)
{
    // Writing the entry creates the Trash folders beforehand, so the move has to work with folders
    // that are there already.
    const QByteArray orphan = tree.write("data/Trash/files/x.txt", "orphan");
    const QByteArray path = tree.write("docs/x.txt", "new");

    const ActionResult result = MoveToTrash(path);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_NE(result.newPath, orphan);
    EXPECT_EQ(ReadAll(orphan), "orphan");
    EXPECT_EQ(ReadAll(result.newPath), "new");
    EXPECT_FALSE(Exists(trash() + "info/x.txt.trashinfo")); // its claim was taken back
    EXPECT_EQ(TrashedFrom(infoFor(result.newPath)), path);
}

// A folder, a symlink and a missing path are each refused with an error, and whatever was there
// stays.
TEST_F(HomeTrash, OnlyRegularFilesGo)
{
    tree.write("target.txt", "t");
    tree.mkdir("folder");
    ASSERT_EQ(::symlink("target.txt", tree.path("link").constData()), 0);

    for (const char* name : {"missing", "folder", "link"}) {
        SCOPED_TRACE(name);
        // One of the names does not exist to begin with, so the check below compares with the
        // state before the call.
        const bool existed = Exists(tree.path(name));
        const ActionResult result = MoveToTrash(tree.path(name));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("Cannot move to the Trash: ")))
            << result.error.toStdString();
        EXPECT_EQ(Exists(tree.path(name)), existed);
    }
    // The link must not have been followed to its target.
    EXPECT_EQ(ReadAll(tree.path("target.txt")), "t");
    EXPECT_TRUE(test::FolderEntries(trash() + "files").empty());
}

// Each case spoils the Trash in another way. The move must then fail as a whole, without deleting
// the file and without putting it where a link leads.
TEST_F(HomeTrash, FileStaysWhenTheTrashCannotBeUsed)
{
    struct Case {
        const char* what;
        // Prepares the case in folder `base` (ending in "/") and gives XDG_DATA_HOME.
        std::function<QByteArray(const QByteArray& base)> prepare;
    } cases[] = {
        {"data home is a file",
         [](const QByteArray& base) {
             // Creates an empty file and closes it at once. If open fails, close gets -1 and fails
             // too, so one check covers both.
             EXPECT_EQ(::close(::open((base + "data").constData(), O_CREAT | O_WRONLY, 0600)), 0);
             return base + "data";
         }},
        {"Trash is a symlink",
         [](const QByteArray& base) {
             ::mkdir((base + "data").constData(), 0700);
             // A relative target counts from the folder holding the link. From data/ the path
             // ../elsewhere leads to the elsewhere folder of this case.
             EXPECT_EQ(::symlink("../elsewhere", (base + "data/Trash").constData()), 0);
             return base + "data";
         }},
        {"files is a symlink",
         [](const QByteArray& base) {
             ::mkdir((base + "data").constData(), 0700);
             ::mkdir((base + "data/Trash").constData(), 0700);
             // This link lies one level deeper, in data/Trash/, and so needs two steps up to reach
             // the same folder.
             EXPECT_EQ(::symlink("../../elsewhere", (base + "data/Trash/files").constData()), 0);
             return base + "data";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder of its own, so what one prepares cannot affect the next.
        const QByteArray base = tree.mkdir(c.what) + '/';
        ::mkdir((base + "elsewhere").constData(), 0700);
        const QByteArray path = tree.write(QByteArray(c.what) + "/keep.txt", "keep");
        // The data home changes after the fixture has set it. Its destructor still restores the
        // value from before the test.
        dataHome.set(c.prepare(base));

        const ActionResult result = MoveToTrash(path);

        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("Cannot move to the Trash: ")))
            << result.error.toStdString();
        EXPECT_EQ(ReadAll(path), "keep");
        // Anything in here would mean that a symlink had been followed.
        EXPECT_TRUE(test::FolderEntries(base + "elsewhere").empty());
    }
}

// An unset XDG_DATA_HOME and a relative one lead to the same place, the default folder below HOME,
// which the fixture has moved into the tree.
TEST_F(HomeTrash, WithoutUsableDataHomeTrashIsUnderHome)
{
    for (const QByteArray& value : {QByteArray(), QByteArray("relative/data")}) {
        SCOPED_TRACE(value.constData());
        // An empty value stands for "not set" in this loop.
        if (value.isEmpty())
            dataHome.unset();
        else
            dataHome.set(value);
        // The length of the value makes the names differ, f0 and f13, so the second file does not
        // meet the first in the Trash.
        const QByteArray path = tree.write("docs/f" + QByteArray::number(value.size()), "x");

        const ActionResult result = MoveToTrash(path);

        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.newPath.startsWith(tree.path("home/.local/share/Trash/files/")))
            << result.newPath.constData();
        EXPECT_FALSE(Exists(path));
    }
}

// ---- Top-folder Trash -----------------------------------------------------------------------

// A temporary folder stands in for the top of a file system, so nothing is ever made at the top
// of a real one.
class TopDirTrash : public ::testing::Test {
protected:
    // The tree must come before top, whose initializer makes a folder in it.
    FixtureTree tree;
    QByteArray top = tree.mkdir("top");
    QByteArray uid = QByteArray::number(::getuid());
};

// The shared .Trash is used only when it is a real folder with the sticky bit, and then through a
// subfolder named after the user id. In the other cases .Trash-<uid> is made. The cases call chmod
// after mkdir because the umask cuts the mode given to mkdir.
TEST_F(TopDirTrash, ChoosesTheTrashFolderAndNamesThePathFromTheTop)
{
    struct Case {
        const char* what;
        std::function<void(const QByteArray& root)> prepare;
        QByteArray trashFolder; // below top
    } cases[] = {
        {"nothing there yet", [](const QByteArray&) {}, ".Trash-" + uid},
        {"shared sticky .Trash",
         [](const QByteArray& root) {
             ::mkdir((root + "/.Trash").constData(), 0777);
             ::chmod((root + "/.Trash").constData(), 01777);
         },
         ".Trash/" + uid},
        {".Trash without sticky bit",
         [](const QByteArray& root) {
             ::mkdir((root + "/.Trash").constData(), 0777);
             ::chmod((root + "/.Trash").constData(), 0777);
         },
         ".Trash-" + uid},
        {".Trash as a symlink to a sticky folder",
         [](const QByteArray& root) {
             ::mkdir((root + "/sticky").constData(), 0777);
             ::chmod((root + "/sticky").constData(), 01777);
             // The target would qualify by its own mode, so the link is the one reason to pass it
             // over.
             EXPECT_EQ(::symlink("sticky", (root + "/.Trash").constData()), 0);
         },
         ".Trash-" + uid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, since a Trash left by the case before could change the
        // choice.
        FixtureTree local;
        const QByteArray root = local.mkdir("top");
        c.prepare(root);
        const QByteArray path = local.write("top/sub/a b.txt", "x");

        const ActionResult result = detail::MoveToTopDirTrash(path, root);

        ASSERT_TRUE(result.ok) << result.error.toStdString();
        const QByteArray trash = root + '/' + c.trashFolder;
        EXPECT_EQ(result.newPath, trash + "/files/a b.txt");
        EXPECT_EQ(ReadAll(result.newPath), "x");
        EXPECT_FALSE(Exists(path));
        // The user's own folder is private even inside a .Trash that everyone can write to.
        EXPECT_EQ(StatOf(trash).st_mode & 07777, 0700u);
        const QList<QByteArray> lines = ReadAll(trash + "/info/a b.txt.trashinfo").split('\n');
        ASSERT_GE(lines.size(), 2);
        // The path is relative to the top and has no leading "/", unlike in the home Trash:
        // top/sub/a b.txt is recorded as sub/a%20b.txt.
        EXPECT_EQ(lines[1], "Path=sub/a%20b.txt");
    }
}

TEST_F(TopDirTrash, RefusesATrashFolderThatIsALink)
{
    tree.mkdir("elsewhere");
    // The link sits at the name that would be used when there is no .Trash, so there is no other
    // folder to turn to.
    ASSERT_EQ(::symlink("../elsewhere", (top + "/.Trash-" + uid).constData()), 0);
    const QByteArray path = tree.write("top/f.txt", "keep");

    const ActionResult result = detail::MoveToTopDirTrash(path, top);

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("symbolic link")))
        << result.error.toStdString();
    EXPECT_EQ(ReadAll(path), "keep");
    EXPECT_TRUE(test::FolderEntries(tree.path("elsewhere")).empty());
}

TEST_F(TopDirTrash, RefusesATrashFolderOfAnotherUser)
{
    const QByteArray trash = tree.mkdir("top/.Trash-" + uid);
    // Giving a folder away needs privileges, so an ordinary user skips this test.
    if (::chown(trash.constData(), ::getuid() + 1000, ::getgid()) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here";
    const QByteArray path = tree.write("top/f.txt", "keep");

    const ActionResult result = detail::MoveToTopDirTrash(path, top);

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("another user")))
        << result.error.toStdString();
    EXPECT_EQ(ReadAll(path), "keep");
    EXPECT_TRUE(test::FolderEntries(trash).empty());
}

// ---- Moving ---------------------------------------------------------------------------------

TEST(MoveFileTo, TakenNameGivesNumberedNameAndOtherFileStays)
{
    // Both ways of moving must give the same names and leave the same files behind.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "rename");
        const MoveWay way = WayOf(copy);
        FixtureTree tree;
        const QByteArray dest = tree.mkdir("dest") + '/';
        tree.write("dest/photo.jpg", "old");
        const QByteArray first = tree.write("a/photo.jpg", "new 1");
        const QByteArray second = tree.write("b/photo.jpg", "new 2");

        // The name photo.jpg is taken, so the first move ends at "photo (2).jpg". That name is
        // taken in turn when the second file comes, which becomes "photo (3).jpg".
        const ActionResult a = MoveFileTo(first, dest, way);
        const ActionResult b = MoveFileTo(second, dest, way);

        ASSERT_TRUE(a.ok) << a.error.toStdString();
        ASSERT_TRUE(b.ok) << b.error.toStdString();
        EXPECT_EQ(a.newPath, dest + "photo (2).jpg");
        EXPECT_EQ(b.newPath, dest + "photo (3).jpg");
        EXPECT_EQ(ReadAll(a.newPath), "new 1");
        EXPECT_EQ(ReadAll(b.newPath), "new 2");
        EXPECT_EQ(ReadAll(dest + "photo.jpg"), "old");
        EXPECT_FALSE(Exists(first));
        EXPECT_FALSE(Exists(second));
        // No temporary copy left behind.
        EXPECT_EQ(test::FolderEntries(dest),
                  (std::vector<QByteArray>{"photo (2).jpg", "photo (3).jpg", "photo.jpg"}));
    }
}

// The number goes before the last dot, so archive.tar.gz becomes "archive.tar (2).gz". A dot at
// the start begins no extension, so .bashrc gets its number at the end. Blanks in an extension and
// bytes that are not UTF-8 make no difference.
TEST(MoveFileTo, NumberGoesBeforeTheExtension)
{
    const struct {
        QByteArray name;
        QByteArray freeName;
    } cases[] = {
        {"README", "README (2)"},
        {".bashrc", ".bashrc (2)"},
        {"archive.tar.gz", "archive.tar (2).gz"},
        {"a b.c d", "a b (2).c d"},
        {"x\xff.dat", "x\xff (2).dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.constData());
        FixtureTree tree;
        tree.write("dest/" + c.name, "old");
        const QByteArray path = tree.write("src/" + c.name, "new");

        const ActionResult result = MoveFileTo(path, tree.path("dest/"));

        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.newPath, tree.path("dest/" + c.freeName));
        EXPECT_EQ(ReadAll(result.newPath), "new");
        EXPECT_EQ(ReadAll(tree.path("dest/" + c.name)), "old");
    }
}

// Content over several copy chunks, odd permissions and times with nanoseconds.
void ExpectMovedWithAttributes(const QByteArray& source, const QByteArray& dest,
                               MoveWay way = MoveWay::RenameWherePossible)
{
    // The content is read before the times are set, because reading can change the access time.
    const QByteArray content = ReadAll(source);
    ASSERT_EQ(::chmod(source.constData(), 0751), 0);
    // The two times differ, so swapping them would be noticed.
    SetTimes(source, {1500000000, 111111111}, {1600000000, 123456789});
    // The times are read back from the file system, which may have stored them more coarsely than
    // they were given.
    const struct stat before = StatOf(source);

    const ActionResult result = MoveFileTo(source, dest, way);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.newPath, dest + NameOf(source));
    EXPECT_FALSE(Exists(source));
    const struct stat after = StatOf(result.newPath); // before reading it changes the access time
    EXPECT_EQ(ReadAll(result.newPath), content);
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    EXPECT_EQ(after.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(after.st_atim.tv_sec, 1500000000);
    // Nanoseconds as far as both file systems keep them.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The destination must end in "/" and be empty at the start, so that any temporary copy left
    // over shows here.
    EXPECT_EQ(test::FolderEntries(dest), std::vector<QByteArray>{NameOf(source)});
}

TEST(MoveFileTo, ASourceChangedDuringTheCopyStaysAndTheCopyGoes)
{
    // Saved over, written to, or touched while the copy was made: the path no longer names the
    // file that was copied, so removing it would lose the newer content.
    struct Case {
        const char* what;
        // Changes the source while MoveFileTo is at work. The field after is what the source path
        // must hold once the move has failed.
        std::function<void(FixtureTree&, const QByteArray&)> change;
        QByteArray after;
    };
    const Case cases[] = {
        {"replaced by a newer file",
         [](FixtureTree& tree, const QByteArray& source) {
             // The rename puts another file at the same path, so looking at the path alone would
             // not show the change.
             const QByteArray newer = tree.write("src/.newer", "newer content");
             ASSERT_EQ(::rename(newer.constData(), source.constData()), 0);
         },
         "newer content"},
        {"written to in place",
         [](FixtureTree&, const QByteArray& source) {
             QFile file(QFile::decodeName(source));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
             file.write(" and more");
         },
         "old content and more"},
        {"same bytes, new time",
         [](FixtureTree&, const QByteArray& source) {
             // Size and content stay the same here, so only the times give the change away.
             const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, source.constData(), times, 0), 0);
         },
         "old content"},
    };
    for (const Case& c : cases) {
        FixtureTree tree;
        const QByteArray source = tree.write("src/a.txt", "old content");
        const QByteArray dest = tree.mkdir("dest") + '/';
        // The copy is asked for explicitly because both folders are on one file system, where a
        // rename would do. The last argument is the hook through which the case changes the
        // source.
        const ActionResult result =
            MoveFileTo(source, dest, MoveWay::ByCopy, [&] { c.change(tree, source); });
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.error, QStringLiteral("Cannot move: it changed while it was copied"))
            << c.what;
        EXPECT_EQ(ReadAll(source), c.after) << c.what;
        // Hidden entries count too, so a temporary copy whose name begins with a dot would be
        // found.
        EXPECT_TRUE(QDir(QFile::decodeName(dest))
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            << c.what;
    }
}

TEST(MoveFileTo, CopyKeepsContentPermissionsAndTimes)
{
    const MoveWay way = WayOf(true);
    FixtureTree tree;
    // The 17 bytes beyond 3 MiB make the size odd, so copying in chunks of an even size ends with
    // a partial one.
    const QByteArray source = tree.writePattern("src/big.bin", 3 * 1024 * 1024 + 17, 7);
    ExpectMovedWithAttributes(source, tree.mkdir("dest") + '/', way);
}

TEST(MoveFileTo, AcrossFileSystems)
{
    FixtureTree tree;
    // Shared memory on Linux is usually a file system of its own, which gives a real border to
    // cross without any mounting.
    QTemporaryDir other(QStringLiteral("/dev/shm/dedupix-test-XXXXXX"));
    if (!other.isValid())
        GTEST_SKIP() << "no /dev/shm";
    const QByteArray dest = QFile::encodeName(other.path()) + '/';
    // Equal device numbers mean one file system, where a plain rename would work and the copy
    // would not be tested.
    if (StatOf(dest).st_dev == StatOf(tree.root()).st_dev)
        GTEST_SKIP() << "/dev/shm is on the file system of the temporary folder";
    const QByteArray source = tree.writePattern("src/big.bin", 3 * 1024 * 1024 + 17, 7);
    // No way is given, so a rename is allowed. It cannot cross file systems, and the move has to
    // fall back to copying by itself.
    ExpectMovedWithAttributes(source, dest);

    // And a taken name on the other side.
    const QByteArray again = tree.write("src/big.bin", "again");
    // The first move left big.bin in the destination, so this one must take a numbered name.
    const ActionResult result = MoveFileTo(again, dest);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.newPath, dest + "big (2).bin");
    EXPECT_EQ(ReadAll(result.newPath), "again");
    EXPECT_FALSE(Exists(again));
}

TEST(MoveFileTo, FailureLeavesSourceUntouched)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "rename");
        const MoveWay way = WayOf(copy);
        FixtureTree tree;
        const QByteArray source = tree.write("src/f.txt", "keep");
        tree.write("plain-file", "x");

        // One destination does not exist and the other is a plain file used as a folder. Both must
        // fail before the source is touched.
        for (const char* dest : {"missing/", "plain-file/"}) {
            SCOPED_TRACE(dest);
            const ActionResult result = MoveFileTo(source, tree.path(dest), way);
            EXPECT_FALSE(result.ok);
            EXPECT_TRUE(result.error.startsWith(QStringLiteral("Cannot move: ")))
                << result.error.toStdString();
            EXPECT_EQ(ReadAll(source), "keep");
        }
        // A missing source must not leave an empty file or a temporary one in the destination.
        const ActionResult missing = MoveFileTo(tree.path("src/none"), tree.mkdir("dest"), way);
        EXPECT_FALSE(missing.ok);
        EXPECT_TRUE(test::FolderEntries(tree.path("dest")).empty());
    }
}

TEST(MoveFileTo, IntoItsOwnFolderKeepsItsPlace)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "rename");
        const MoveWay way = WayOf(copy);
        FixtureTree tree;
        const QByteArray path = tree.write("src/f.txt", "keep");

        // Four spellings of the file's own folder, so comparing the texts of the paths would not
        // be enough. If the folder were not recognized, the file would find its own name taken and
        // become "f (2).txt".
        for (const char* folder : {"src/", "src", "src/./", "src/../src/"}) {
            SCOPED_TRACE(folder);
            const ActionResult result = MoveFileTo(path, tree.path(folder), way);
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_EQ(result.newPath, path);
            EXPECT_EQ(ReadAll(path), "keep");
            EXPECT_EQ(test::FolderEntries(tree.path("src")), std::vector<QByteArray>{"f.txt"});
        }
    }
}

TEST(MoveFileTo, FileBelowAPathLongerThanPathMax)
{
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "rename");
        const MoveWay way = WayOf(copy);
        FixtureTree tree;
        const QByteArray path = tree.write(test::deepFolders() + "deep.txt", "deep");
        // A second deep file, kept for the move into its own folder below.
        const QByteArray kept = tree.write(test::deepFolders() + "kept.txt", "kept");
        const QByteArray dest = tree.mkdir("dest") + '/';

        const ActionResult result = MoveFileTo(path, dest, way);

        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.newPath, dest + "deep.txt");
        EXPECT_EQ(ReadAll(result.newPath), "deep");
        EXPECT_FALSE(Exists(path));

        // Recognizing the file's own folder must work beyond PATH_MAX as well, where the folder
        // cannot be looked up by its whole path in one call.
        const ActionResult stays = MoveFileTo(kept, tree.path(test::deepFolders()), way);
        ASSERT_TRUE(stays.ok) << stays.error.toStdString();
        EXPECT_EQ(stays.newPath, kept);
        EXPECT_EQ(ReadAll(kept), "kept");
    }
}

// ---- Renaming -------------------------------------------------------------------------------

TEST(RenameNoReplace, TakenNameFailsAndBothStay)
{
    FixtureTree tree;
    const QByteArray from = tree.write("a.txt", "A");
    const QByteArray to = tree.write("b.txt", "B");

    // A plain rename would silently replace b.txt, so the contents of both files are checked after
    // the refusal.
    const ActionResult result = RenameNoReplace(from, to);

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("Cannot rename: ")))
        << result.error.toStdString();
    EXPECT_EQ(ReadAll(from), "A");
    EXPECT_EQ(ReadAll(to), "B");
}

TEST(RenameNoReplace, BelowAPathLongerThanPathMax)
{
    FixtureTree tree;
    const QByteArray deep = test::deepFolders();
    const QByteArray from = tree.write(deep + "a.txt", "A");
    const QByteArray taken = tree.write(deep + "b.txt", "B");
    const QByteArray to = tree.path(deep + "c.txt");

    // The refused rename must leave the source in place, since the next call renames the same
    // file.
    EXPECT_FALSE(RenameNoReplace(from, taken).ok);
    const ActionResult result = RenameNoReplace(from, to);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.newPath, to);
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(ReadAll(to), "A");
    EXPECT_EQ(ReadAll(taken), "B");
}

TEST(RenameNoReplace, FreeNameRenames)
{
    FixtureTree tree;
    const QByteArray from = tree.write("a.txt", "A");
    // The new name contains a byte that is not valid UTF-8 and must reach the file system
    // unchanged.
    const QByteArray to = tree.path("b\xff.txt");

    const ActionResult result = RenameNoReplace(from, to);

    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.newPath, to);
    EXPECT_FALSE(Exists(from));
    EXPECT_EQ(ReadAll(to), "A");
}

} // namespace
} // namespace dedupix::platform
