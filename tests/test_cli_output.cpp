// SPDX-License-Identifier: MIT
// Outputs that fail loudly: a full file system, a device that refuses writes, a named pipe and
// standard output. A failed write exits 1 with a message and leaves an earlier file whole; a pipe
// or a device is written into and never replaced by a file.
#include "cli_process.h"
#include "csv_export.h"
#include "fixture_tree.h"
#include "qt_printers.h"
#include "result_presentation.h"
#include "result_rows.h"
#include "scoped_mount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

namespace {

QString arg(const QByteArray& bytes)
{
    return QFile::decodeName(bytes);
}

QByteArray readAll(const QByteArray& path)
{
    QFile file(arg(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

mode_t typeOf(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Two duplicates, so that every output has something to say.
struct Duplicates {
    FixtureTree tree;
    Duplicates()
    {
        tree.write("src/a.txt", "same content");
        tree.write("src/b.txt", "same content");
    }
    QString folder() const { return arg(tree.path("src")); }
};

// A tmpfs of 64 KB (or `size`) mounted on a folder of `tree`, to be filled to the last byte so
// that any new file fails with ENOSPC.
class FullFileSystem {
public:
    explicit FullFileSystem(FixtureTree& tree, const char* size = "64k")
        : m_root(tree.mkdir("full")),
          m_mount("tmpfs", m_root, "tmpfs", 0, (QByteArray("size=") + size).constData())
    {
    }

    bool mounted() const { return m_mount.mounted(); }
    const char* error() const { return m_mount.error(); }
    QByteArray path(const QByteArray& name) const { return m_root + '/' + name; }

    // Takes every block left; files written before keep theirs.
    void fill()
    {
        const int fd = ::open(path("filler").constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'x');
        while (::write(fd, block.constData(), std::size_t(block.size())) > 0) {
        }
        while (::write(fd, "x", 1) > 0) {
        }
        ::close(fd);
    }

private:
    QByteArray m_root;
    ScopedMount m_mount;
};

} // namespace

TEST(CliOutput, FullFileSystemFailsEveryWriterAndKeepsTheEarlierFileWhole)
{
    Duplicates d;
    FullFileSystem full(d.tree);
    if (!full.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << full.error();
    struct Writer {
        const char* name;
        // Writes over `path`; the exit code (0 or 1) and what standard error said.
        std::function<std::pair<int, QByteArray>(const QByteArray& path)> write;
    };
    const Writer writers[] = {
        {"-o",
         [&](const QByteArray& path) {
             const CliRun run = RunCliProcess({QStringLiteral("-o"), arg(path), d.folder()});
             return std::pair(run.exitCode, run.err);
         }},
        {"--format csv --output",
         [&](const QByteArray& path) {
             const CliRun run = RunCliProcess({QStringLiteral("--format"), QStringLiteral("csv"),
                                               QStringLiteral("--output"), arg(path), d.folder()});
             return std::pair(run.exitCode, run.err);
         }},
        {"--format json --output",
         [&](const QByteArray& path) {
             const CliRun run = RunCliProcess({QStringLiteral("--format"), QStringLiteral("json"),
                                               QStringLiteral("--output"), arg(path), d.folder()});
             return std::pair(run.exitCode, run.err);
         }},
        {"--save",
         [&](const QByteArray& path) {
             const CliRun run = RunCliProcess({QStringLiteral("--save"), arg(path), d.folder()});
             return std::pair(run.exitCode, run.err);
         }},
        {"the window's Export",
         [](const QByteArray& path) {
             ResultList list;
             list.rows.push_back(MakeRow("/data/a.txt", 1, 12));
             const CsvResult result =
                 ExportCsv(arg(path), list, ColumnCaptions(ListKind::Duplicates), {});
             return std::pair(result.ok ? 0 : 1, result.text.toUtf8());
         }},
    };
    // Each earlier file is written before the file system is filled, so each has its blocks.
    const QByteArray earlier = "an earlier output\r\nof two lines\r\n";
    for (int i = 0; i < int(std::size(writers)); ++i) {
        QFile file(arg(full.path("earlier" + QByteArray::number(i))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    full.fill();
    for (int i = 0; i < int(std::size(writers)); ++i) {
        const QByteArray path = full.path("earlier" + QByteArray::number(i));
        const auto [code, message] = writers[i].write(path);
        EXPECT_EQ(code, 1) << writers[i].name;
        EXPECT_TRUE(message.contains(std::strerror(ENOSPC)))
            << writers[i].name << ": " << message.constData();
        EXPECT_EQ(readAll(path), earlier) << writers[i].name;
    }
}

TEST(CliOutput, DeviceThatRefusesWritesFailsAndStaysADevice)
{
    // A node of its own for /dev/full, so that a writer that replaces it cannot harm the system.
    Duplicates d;
    const QByteArray full = d.tree.path("full");
    if (::mknod(full.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node (" << std::strerror(errno) << ")";
    const int probe = ::open(full.constData(), O_WRONLY);
    if (probe < 0)
        GTEST_SKIP() << "cannot open a device node here (" << std::strerror(errno) << ")";
    ::close(probe);
    for (const char* option : {"-o", "--save"}) {
        const CliRun run = RunCliProcess({QString::fromLatin1(option), arg(full), d.folder()});
        EXPECT_EQ(run.exitCode, 1) << option;
        EXPECT_TRUE(run.err.contains("Cannot") && run.err.contains(std::strerror(ENOSPC)))
            << option << ": " << run.err.constData();
        EXPECT_EQ(typeOf(full), mode_t(S_IFCHR)) << option;
    }
}

TEST(CliOutput, NamedPipeGetsTheReportAndStaysAPipe)
{
    Duplicates d;
    const QByteArray fifo = d.tree.path("pipe");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0) << std::strerror(errno);
    // The test holds a reading end and a writing end of its own, so that the program never
    // waits for a reader and the reader sees the end only once the test lets go: no hang even
    // should the program replace the pipe instead of writing into it.
    const int readEnd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0) << std::strerror(errno);
    const int heldOpen = ::open(fifo.constData(), O_WRONLY);
    ASSERT_GE(heldOpen, 0) << std::strerror(errno);
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);
    QByteArray received;
    std::thread reader([&] { received = readAndClose(readEnd); });
    const CliRun run = RunCliProcess({QStringLiteral("-o"), arg(fifo), d.folder()});
    ::close(heldOpen);
    reader.join();
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const CliRun plain = RunCliProcess({d.folder()});
    EXPECT_EQ(received, plain.out);
    EXPECT_TRUE(received.startsWith("Duplicates(2)\n"));
    EXPECT_EQ(typeOf(fifo), mode_t(S_IFIFO));
}

TEST(CliOutput, StandardOutputThatCannotBeWrittenExits1)
{
    Duplicates d;
    const struct {
        QStringList args;
        int code;
    } cases[] = {
        {{d.folder()}, 1},
        {{QStringLiteral("--format"), QStringLiteral("json"), d.folder()}, 1},
        {{QStringLiteral("--help")}, 1},
        // An error before any output keeps its own code.
        {{QStringLiteral("--frobnicate")}, 2},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCliProcessWritingTo(QStringLiteral("/dev/full"), c.args);
        EXPECT_EQ(run.exitCode, c.code) << c.args.join(QLatin1Char(' ')).toStdString();
        const bool told = run.err.contains("dedupix-cli: Cannot write to standard output: " +
                                           QByteArray(std::strerror(ENOSPC)));
        EXPECT_EQ(told, c.code == 1) << run.err.constData();
    }
}

TEST(CliOutput, JsonRefusedPartWayFailsAndLeavesNoPartOfItsFile)
{
    // The JSON document is written as it is made. Here it is several times larger than the pieces
    // it goes out in, and larger than the file system: the first pieces fit, a later one does not.
    Duplicates d;
    const QByteArray longName(200, 'n');
    for (int i = 0; i < 1000; ++i)
        d.tree.write("src/" + QByteArray::number(i) + longName, "same content");
    FullFileSystem full(d.tree, "256k");
    if (!full.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << full.error();
    const QStringList json = {QStringLiteral("--format"), QStringLiteral("json")};
    const QByteArray noSpace = std::strerror(ENOSPC);

    const QByteArray standardOutput = full.path("stdout.json");
    const CliRun toStdout =
        RunCliProcessWritingTo(arg(standardOutput), json + QStringList{d.folder()});
    EXPECT_EQ(toStdout.exitCode, 1);
    EXPECT_TRUE(toStdout.err.contains("Cannot write to standard output: " + noSpace))
        << toStdout.err.constData();
    EXPECT_GT(QFileInfo(arg(standardOutput)).size(), 64 * 1024) << "refused at the first piece";
    ASSERT_EQ(::unlink(standardOutput.constData()), 0);

    const QByteArray earlier = "an earlier output\n";
    const QByteArray outputFile = full.path("report.json");
    {
        QFile file(arg(outputFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    const CliRun toFile =
        RunCliProcess(json + QStringList{QStringLiteral("--output"), arg(outputFile), d.folder()});
    EXPECT_EQ(toFile.exitCode, 1);
    EXPECT_TRUE(toFile.err.contains(noSpace)) << toFile.err.constData();
    EXPECT_EQ(readAll(outputFile), earlier);
    // Nor is a temporary file left behind.
    EXPECT_EQ(QDir(arg(full.path(""))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("report.json")});
}
