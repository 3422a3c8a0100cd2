// SPDX-License-Identifier: MIT
// The search of similar pictures from the walk to the lists, and what the command line lets be
// done with them.
#include "cli_process.h"
#include "fixture_tree.h"
#include "marked_files.h"
#include "picture_decoder.h"
#include "result_list_file.h"
#include "schema_check.h"
#include "search_run.h"
#include "search_session.h"
#include "search_texts.h"
#include "smart_marking.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

namespace dedupix {
namespace {

using test::CliRun;
using test::FixtureTree;

// A scene of soft shapes, different for each seed; its copies below are what people keep.
QImage scene(int seed, int width = 640, int height = 480)
{
    // Everything drawn follows from the seed, with no randomness, so a later scene(1) has the same
    // pixels as the one saved as photo.png; the cache test relies on that. Positions and radii are
    // fractions of width and height, so another size keeps the same composition.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsv((seed * 67) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((seed * 67 + 150) % 360, 160, 60));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    for (int k = 0; k < 6; ++k) {
        // v lies between 0 and 96, which keeps the brightness 80 + v at 176 or less. For seed 1
        // and k = 0, v is 31: hue 341, brightness 111, and a centre at 42% of the width and 13% of
        // the height.
        const int v = (seed * 31 + k * 53) % 97;
        painter.setBrush(QColor::fromHsv((v * 11) % 360, 200, 80 + v));
        painter.drawEllipse(
            QPointF(width * ((v * 7) % 90 + 5) / 100.0, height * ((v * 13) % 80 + 10) / 100.0),
            width * (0.08 + (v % 10) / 60.0), height * (0.1 + (v % 7) / 40.0));
    }
    return image;
}

void save(const QImage& image, const QByteArray& path, const char* format, int quality = -1)
{
    // The assertion ends just this helper, not the test that called it; the test is marked as
    // failed but runs on. A quality of -1 leaves the choice to Qt's image writer.
    ASSERT_TRUE(image.save(QString::fromUtf8(path), format, quality)) << path.constData();
}

QImage brighter(const QImage& image, int percent)
{
    QImage out = image.copy();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QColor c = out.pixelColor(x, y);
            // Each channel is scaled in whole numbers and capped, since QColor takes no more than
            // 255. With 10 percent, 200 becomes 220, and 240 would become 264 and is held at 255.
            out.setPixelColor(x, y,
                              QColor(std::min(255, c.red() * (100 + percent) / 100),
                                     std::min(255, c.green() * (100 + percent) / 100),
                                     std::min(255, c.blue() * (100 + percent) / 100)));
        }
    return out;
}

// Three versions of scene 1 lie beside an unrelated scene, a .jpg that holds no picture and a text
// file. A search therefore has one group to find, one read error to report and two files to pass
// over in silence.
class SimilarPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a working decoder the tests are skipped with its reason and not failed; a skip
        // in SetUp also keeps the test body from running.
        if (!PictureDecoder::instance().available())
            GTEST_SKIP() << PictureDecoder::instance().unavailableReason().toStdString();
        tree.mkdir("mail");
        tree.mkdir("edit");
        const QImage original = scene(1);
        save(original, tree.path("photo.png"), "PNG");
        save(original.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
             tree.path("mail/photo small.jpg"), "JPEG", 70);
        save(brighter(original, 10), tree.path("edit/photo bright.webp"), "WEBP", 85);
        save(scene(2), tree.path("other.png"), "PNG");
        // A picture by its name but not by its bytes, so it is taken up by the search and fails
        // when decoded.
        tree.write("broken.jpg", QByteArray(3000, 'x'));
        tree.write("notes.txt", "not a picture");
    }

    SearchOutcome search(ResultLists& lists, SearchRunEvents& events, int similarity = 90,
                         const QString& cachePath = {})
    {
        SearchCriteria criteria;
        // Clears whatever types the criteria start with, so that the similar pictures are the one
        // kind searched for; the first test checks that the other lists stay empty.
        criteria.types = {};
        criteria.types[SearchType::SimilarPictures] = true;
        criteria.options.similarityPercent = similarity;
        // One row covers the whole tree: the copies expected from mail and edit show that it
        // reaches into subfolders.
        criteria.rows.append(PathRow::ofFileSpec(tree.root() + "*.*"));
        SearchControl control;
        // The default empty path means a search without the content cache. The control lives just
        // for this call, so no state passes from one search to the next except through the cache
        // file.
        control.cachePath = cachePath;
        return RunSearch(criteria, lists, control, events);
    }

    FixtureTree tree;
};

TEST_F(SimilarPictures, CopiesFormOneGroupBestFirstAndADamagedPictureIsAReadError)
{
    ResultLists lists;
    SearchRunEvents events;
    search(lists, events);
    const ResultList& similar = lists[ListKind::SimilarPictures];
    // Has to be a fatal check, because the rows are accessed by index below.
    ASSERT_EQ(similar.rows.size(), 3u);
    // The largest resolution first; of equal ones the larger file.
    EXPECT_EQ(similar.rows[0].path, tree.path("photo.png"));
    // photo.png and the webp copy are both 640 by 480, so the larger file decides between them and
    // puts the PNG first. The set leaves the order of the other two rows open.
    std::set<QByteArray> rest{similar.rows[1].path, similar.rows[2].path};
    EXPECT_EQ(rest, (std::set<QByteArray>{tree.path("mail/photo small.jpg"),
                                          tree.path("edit/photo bright.webp")}));
    for (const ResultRow& row : similar.rows) {
        EXPECT_EQ(row.group, 1) << row.path.constData();
        EXPECT_GE(row.similarity(), 90) << row.path.constData();
        EXPECT_TRUE(row.stamp().known()) << row.path.constData();
    }
    // The first row of the group scores the full 100, while the others are held just to the 90
    // percent that the search asked for.
    EXPECT_EQ(similar.rows[0].similarity(), 100);
    EXPECT_EQ(similar.rows[0].pictureWidth(), 640);
    EXPECT_EQ(similar.rows[0].pictureHeight(), 480);
    // The small copy is found by its width because its place among the rows is not fixed here.
    const auto small = std::find_if(similar.rows.begin(), similar.rows.end(),
                                    [](const ResultRow& r) { return r.pictureWidth() == 320; });
    ASSERT_NE(small, similar.rows.end());
    EXPECT_EQ(small->pictureHeight(), 240);

    const ResultList& errors = lists[ListKind::ReadErrors];
    ASSERT_EQ(errors.rows.size(), 1u);
    EXPECT_EQ(errors.rows[0].path, tree.path("broken.jpg"));
    // Compared with the program's own text for a damaged picture, so rewording that text does not
    // break the test.
    EXPECT_EQ(errors.rows[0].readErrorText(), PictureErrorText(kPictureDamaged));
    // Nothing but the pictures: no other list is filled by this search.
    for (ListKind list :
         {ListKind::ZeroSize, ListKind::Duplicates, ListKind::SameName, ListKind::Portions})
        EXPECT_TRUE(lists[list].rows.empty()) << ListNumber(list);
}

// Pictures of one flat tone all hash alike (the mean is taken away): none may be taken as like
// another, however many there are, while the copies of a real picture still are.
TEST_F(SimilarPictures, PicturesOfOneFlatToneAreLikeNoOther)
{
    const auto flat = [](int width, int height, QColor colour) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    save(flat(640, 480, Qt::white), tree.path("blank page.png"), "PNG");
    save(flat(640, 480, Qt::black), tree.path("lens cap.jpg"), "JPEG", 90);
    // Shapes as extreme as one pixel high and six by six check that the rule for flat pictures
    // does not depend on size or proportions.
    save(flat(770, 1, QColor(226, 226, 226)), tree.path("bar.png"), "PNG");
    save(flat(6, 6, QColor(120, 120, 120)), tree.path("bullet.png"), "PNG");
    ResultLists lists;
    SearchRunEvents events;
    search(lists, events, 81); // the loosest step
    std::set<QByteArray> listed;
    for (const ResultRow& row : lists[ListKind::SimilarPictures].rows)
        listed.insert(row.path);
    EXPECT_EQ(listed,
              (std::set<QByteArray>{tree.path("photo.png"), tree.path("mail/photo small.jpg"),
                                    tree.path("edit/photo bright.webp")}));
    // The flat pictures decode without trouble, so leaving them out of the groups must not turn
    // them into read errors.
    EXPECT_EQ(lists[ListKind::ReadErrors].rows.size(), 1u); // broken.jpg only
}

// Pictures hashed once are not decoded again while unchanged; one rewritten since (its times
// set back) is decoded anew, so the lists are those of a search without the cache.
TEST_F(SimilarPictures, HashesFromTheContentCacheGiveTheSameGroups)
{
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    const QString cache = cacheDir.filePath(QStringLiteral("cache.sqlite"));
    const auto groupsOf = [&](const QString& cachePath) {
        ResultLists lists;
        SearchRunEvents events;
        search(lists, events, 90, cachePath);
        // Group number and path are compared together, so a picture that moves to another group is
        // noticed as well as one that is missing. The order of the rows within the list is not
        // compared.
        std::set<std::pair<qint32, QByteArray>> rows;
        for (const ResultRow& row : lists[ListKind::SimilarPictures].rows)
            rows.emplace(row.group, row.path);
        return rows;
    };
    const auto plain = groupsOf({});
    // The first run with this path starts from a cache file that does not exist yet, and the
    // second finds what the first one left. Both must match the search without a cache.
    EXPECT_EQ(groupsOf(cache), plain);
    EXPECT_EQ(groupsOf(cache), plain);

    // The other picture becomes a copy of the photo, with the times it had.
    const QByteArray other = tree.path("other.png");
    struct stat before {};
    ASSERT_EQ(::stat(other.constData(), &before), 0);
    save(scene(1), other, "PNG");
    // utimensat takes the access time first and the modification time second. It cannot set the
    // inode's change time, which moves on, so the rewritten file still differs from its old state
    // although its modification time is the same.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.constData(), times, 0), 0);
    const auto fresh = groupsOf({});
    // Makes sure that the rewriting changed the groups. If it had not, a stale hash from the cache
    // would give the same result and the next check would prove nothing.
    EXPECT_NE(fresh, plain);
    EXPECT_EQ(groupsOf(cache), fresh);
}

// A picture rewritten after the walk is not the picture the walk found: it is left out rather
// than listed with a hash of another picture, and its copies are listed without it.
TEST_F(SimilarPictures, APictureRewrittenAfterTheWalkIsLeftOut)
{
    // The phase event is used as a hook: it arrives when the walk has already recorded photo.png
    // and before the pictures are hashed, which is the moment at which the file has to change.
    // Overwriting it earlier would just give the walk a different picture.
    class RewriteWhenHashingStarts : public SearchRunEvents {
    public:
        explicit RewriteWhenHashingStarts(QByteArray path) : m_path(std::move(path)) {}
        void phaseStarted(SearchPhase phase) override
        {
            if (phase == SearchPhase::HashingPictures) {
                ASSERT_TRUE(scene(7).save(QString::fromUtf8(m_path), "PNG"));
            }
        }

    private:
        QByteArray m_path;
    } events(tree.path("photo.png"));
    ResultLists lists;
    search(lists, events);
    std::set<QByteArray> listed;
    for (const ResultRow& row : lists[ListKind::SimilarPictures].rows)
        listed.insert(row.path);
    // The two copies resemble each other closely enough to remain a group without the original.
    EXPECT_EQ(listed, (std::set<QByteArray>{tree.path("mail/photo small.jpg"),
                                            tree.path("edit/photo bright.webp")}));
}

TEST(SimilarPictureTexts, ProgressCountsThePicturesAndEveryStepIsNamed)
{
    SearchProgress progress;
    progress.phase = SearchPhase::HashingPictures;
    progress.total = 120;
    progress.done = 7;
    EXPECT_EQ(SearchProgressText(progress), QStringLiteral("Hashing pictures... 7 of 120"));
    for (SimilarityStep step : {SimilarityStep::VeryHigh, SimilarityStep::High,
                                SimilarityStep::Medium, SimilarityStep::Low}) {
        EXPECT_FALSE(SimilarityStepName(step).isEmpty());
        // The number comes from StepPercent, so changing a step's threshold without its tool tip
        // fails here.
        EXPECT_TRUE(SimilarityStepToolTip(step).startsWith(QString::number(StepPercent(step))))
            << SimilarityStepName(step).toStdString();
    }
}

CliRun runCli(const QStringList& args)
{
    return test::RunCliProcess(args);
}

QString arg(const QByteArray& path)
{
    return QString::fromUtf8(path);
}

// Acting on pictures that are only similar needs a word more; links are never made of them; the
// rules for the picture list keep to it.
TEST_F(SimilarPictures, TheCommandLineActsOnlyWhenToldAndKeepsTheBestPicture)
{
    // This local list hides the fixture's search(): here the search runs in a separate process,
    // and these arguments open each of its command lines.
    const QStringList search = {QStringLiteral("-t"), QStringLiteral("similar"),
                                QStringLiteral("--list"), QStringLiteral("similar")};
    FixtureTree target;
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        const char* message; // in standard error
    } cases[] = {
        {"without --allow-similar",
         {QStringLiteral("--keep"), QStringLiteral("largest-resolution"),
          QStringLiteral("--move-to"), arg(target.root())},
         2,
         "similar, not identical"},
        {"links",
         {QStringLiteral("--keep"), QStringLiteral("newest"), QStringLiteral("--link"),
          QStringLiteral("hard")},
         2,
         "similar pictures are not identical"},
    };
    // Both cases are refused with exit code 2 and a reason in standard error. The target folder
    // must still be empty afterwards, so a refusal may not come after some files have already been
    // moved.
    for (const Case& c : cases) {
        const CliRun run = runCli(search + c.args + QStringList{arg(tree.root())});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err.constData();
        EXPECT_TRUE(run.err.contains(c.message)) << c.what << "\n" << run.err.constData();
        EXPECT_TRUE(test::FolderEntries(target.root()).empty()) << c.what;
    }

    // photo.png and the webp copy tie at 640 by 480, and the one listed first is kept. That leaves
    // the webp and the small JPEG to be moved.
    const CliRun moved =
        runCli(search + QStringList{QStringLiteral("--keep"), QStringLiteral("largest-resolution"),
                                    QStringLiteral("--move-to"), arg(target.root()),
                                    QStringLiteral("--allow-similar"), arg(tree.root())});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.constData();
    // The moved files arrive side by side, without the mail and edit folders they came from.
    EXPECT_EQ(test::FolderEntries(target.root()),
              (std::vector<QByteArray>{"photo bright.webp", "photo small.jpg"}));
    // The emptied folders mail and edit stay, and so do the files outside the group, among them
    // the damaged picture.
    EXPECT_EQ(test::FolderEntries(tree.root()),
              (std::vector<QByteArray>{"broken.jpg", "edit", "mail", "notes.txt", "other.png",
                                       "photo.png"}));
}

// As with duplicates, a group is never left without one of its pictures, and a kept picture is
// not held to the marked one's size.
TEST(SimilarPictureGuards, AGroupKeepsAPictureAndAnyKeptPictureHoldsIt)
{
    ResultList list;
    const auto row = [](const char* path, qint64 size, bool marked) {
        ResultRow r;
        r.path = path;
        r.size = size;
        r.group = 1;
        r.marked = marked;
        return r;
    };
    list.rows = {row("/p/big.png", 900000, true), row("/p/small.jpg", 20000, true)};
    // With both rows marked nothing would hold the group, so both are reported and not just one of
    // them.
    EXPECT_EQ(RowsLosingContent(list, ListKind::SimilarPictures, {0, 1}),
              (std::vector<std::size_t>{0, 1}));
    // Unmarking the 20,000-byte picture is enough to cover the 900,000-byte one. Were equal sizes
    // demanded, the list of rows losing content would not be empty.
    list.rows[1].marked = false;
    EXPECT_TRUE(RowsLosingContent(list, ListKind::SimilarPictures, {0}).empty());
    const MarkedFilesPlan plan = PlanMarkedFiles(list, ListKind::SimilarPictures, {0});
    // Fatal, because the first keeper is accessed by index in the next check.
    ASSERT_EQ(plan.keepersOf(0).size(), 1u);
    EXPECT_EQ(plan.keepersOf(0)[0].path, QByteArray("/p/small.jpg"));
}

// The list and its pictures' members in the JSON document, checked against the schema by a
// validator that knows nothing of this program, and kept by the result-list file.
TEST_F(SimilarPictures, JsonAndTheResultListFileCarryTheList)
{
    QTemporaryDir out;
    const QString listFile = out.filePath(QStringLiteral("pictures.dlst"));
    // A single run writes the JSON to standard output and the list to a file, so both checks below
    // look at the same search.
    const CliRun json =
        runCli({QStringLiteral("-t"), QStringLiteral("similar"), QStringLiteral("--similarity"),
                QStringLiteral("very-high"), QStringLiteral("--format"), QStringLiteral("json"),
                QStringLiteral("--save"), listFile, arg(tree.root())});
    ASSERT_EQ(json.exitCode, 0) << json.err.constData();
    // The second argument is Python, one statement to a line, run with the document in doc; the
    // text after a comma is shown when an assertion fails. The similar pictures are at index 5 of
    // the lists, and "very-high" must arrive as 96. An empty result means no violations.
    EXPECT_EQ(test::SchemaViolations(
                  json.out, QStringLiteral("files = doc['lists'][5]['groups'][0]['files']\n"
                                           "assert doc['criteria']['options']['similarity'] == 96\n"
                                           "assert files[0]['width'] == 640, files\n"
                                           "assert files[0]['similarity'] == 100, files\n")),
              QString());

    // The groups as fdupes prints them, the best picture first.
    const CliRun fdupes =
        runCli({QStringLiteral("-t"), QStringLiteral("similar"), QStringLiteral("--list"),
                QStringLiteral("similar"), QStringLiteral("--format"), QStringLiteral("fdupes"),
                arg(tree.root())});
    ASSERT_EQ(fdupes.exitCode, 0) << fdupes.err.constData();
    const QList<QByteArray> lines = fdupes.out.split('\n');
    // Three paths, the blank line that closes the group, and the empty piece that split() leaves
    // after the last line break make five.
    ASSERT_EQ(lines.size(), 5) << fdupes.out.constData();
    EXPECT_EQ(lines[0], tree.path("photo.png"));
    EXPECT_TRUE(lines[3].isEmpty() && lines[4].isEmpty()) << fdupes.out.constData();

    SearchSession loaded;
    const ResultFileMessage message = LoadResultList(listFile, loaded);
    ASSERT_TRUE(message.ok) << message.text.toStdString();
    EXPECT_TRUE(loaded.criteria.types[SearchType::SimilarPictures]);
    EXPECT_EQ(loaded.criteria.options.similarityPercent, 96);
    ResultLists searched;
    SearchRunEvents events;
    // Searches again inside the test, with the 96 percent that "very-high" stands for, to have
    // something to compare the loaded list with.
    search(searched, events, 96);
    // Two empty lists would compare as equal, so the searched one must have rows.
    ASSERT_FALSE(searched[ListKind::SimilarPictures].rows.empty());
    // Reduces each row to path, group, width, height and similarity. The result is a vector, so
    // the order of the rows must survive saving and loading too.
    const auto cells = [](const ResultList& list) {
        std::vector<std::tuple<QByteArray, qint32, qint32, qint32, int>> rows;
        for (const ResultRow& r : list.rows)
            rows.emplace_back(r.path, r.group, r.pictureWidth(), r.pictureHeight(), r.similarity());
        return rows;
    };
    EXPECT_EQ(cells(loaded.lists[ListKind::SimilarPictures]),
              cells(searched[ListKind::SimilarPictures]));
    QFile file(listFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file was opened without text mode, so readLine() keeps the carriage return and line feed
    // that belong to the expected line.
    EXPECT_EQ(file.readLine(), QByteArray("1.4.0\r\n"));
}

TEST(SimilarPictureMarking, EachGroupKeepsItsLargestResolutionOrItsLargestFile)
{
    const auto row = [](const char* path, qint32 group, qint64 size, qint32 width) {
        ResultRow r;
        r.path = path;
        r.group = group;
        r.size = size;
        r.setPictureWidth(width);
        // The height follows from the width, so the width alone ranks the resolutions: 800 gives
        // 800 by 600, 640 gives 640 by 480.
        r.setPictureHeight(width * 3 / 4);
        return r;
    };
    ResultList list;
    // In group 1 the two rules disagree: a.png is the widest at 800, but a.jpg is the largest file
    // at 1,200,000 bytes. In group 2 both pictures are 4000 wide, so the size rule picks b.jpg
    // while the resolution rule falls back on the order of the list.
    list.rows = {row("/p/a.png", 1, 900000, 800), row("/p/a.jpg", 1, 1200000, 640),
                 row("/p/a small.jpg", 1, 30000, 320), row("/q/b.heic", 2, 500000, 4000),
                 row("/q/b.jpg", 2, 700000, 4000)};
    struct Case {
        // 1 keeps the largest resolution of a group, 2 its largest file.
        int keepPicture;
        std::set<QByteArray> kept;
    } cases[] = {
        {1, {"/p/a.png", "/q/b.heic"}}, // of equal resolutions, the first listed
        {2, {"/p/a.jpg", "/q/b.jpg"}},
    };
    for (const Case& c : cases) {
        // Each case marks its own copy, so marks from the first rule cannot show up in the result
        // of the second.
        ResultList marked = list;
        SmartMarkingSettings settings;
        settings.patterns = QStringLiteral("*");
        settings.keepDate = 0;
        settings.keepPicture = c.keepPicture;
        // A false result means that there is no complaint about the settings; they are checked
        // before the marking runs.
        ASSERT_FALSE(CheckSmartMarking(settings));
        RunSmartMarking(marked, ListKind::SimilarPictures, settings);
        std::set<QByteArray> kept;
        // Marked rows are the ones to be acted on, so the kept pictures are those left unmarked:
        // one in each group.
        for (const ResultRow& r : marked.rows)
            if (!r.marked)
                kept.insert(r.path);
        EXPECT_EQ(kept, c.kept) << c.keepPicture;
    }
}

TEST(SimilarPictureOptions, TheSimilarityAndTheRulesAreCheckedBeforeAnySearch)
{
    FixtureTree tree;
    struct Case {
        QStringList args;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--similarity"), QStringLiteral("101")}, "'101' is neither"},
        {{QStringLiteral("--similarity"), QStringLiteral("much")}, "'much' is neither"},
        {{QStringLiteral("-t"), QStringLiteral("dup"), QStringLiteral("--keep"),
          QStringLiteral("largest-file")},
         "similar list only"},
        {{QStringLiteral("-t"), QStringLiteral("similar"), QStringLiteral("--allow-similar")},
         "--allow-similar needs"},
        {{QStringLiteral("-t"), QStringLiteral("pictures")},
         "zero, dup, name, portions or similar"},
    };
    for (const Case& c : cases) {
        const CliRun run = runCli(c.args + QStringList{arg(tree.root())});
        // Exit code 2 stands for refused arguments, as with the refused actions above. The message
        // must quote the bad value or name the option or list concerned, so the user can tell
        // which word was wrong.
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.constData();
    }
    // Both ends of the range, 0 and 100, are accepted, while 101 is refused above. Step names work
    // in capitals too. Nothing was written into the tree, so this also shows that a search without
    // any finds ends with 0.
    for (const char* level : {"0", "100", "HIGH", "very-high", "low"}) {
        const CliRun run =
            runCli({QStringLiteral("-t"), QStringLiteral("similar"), QStringLiteral("--similarity"),
                    QString::fromLatin1(level), arg(tree.root())});
        EXPECT_EQ(run.exitCode, 0) << level << run.err.constData();
    }
}

} // namespace
} // namespace dedupix
