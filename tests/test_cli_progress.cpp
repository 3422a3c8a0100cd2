// SPDX-License-Identifier: MIT
// dedupix-cli --progress: one rewritten line on a terminal, a line a second elsewhere.
#include "cli_progress.h"
#include "cli_run.h"
#include "fixture_tree.h"
#include "qt_printers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace dedupix;
using namespace dedupix::test;

TEST(ProgressLine, FitsTheWidthAndKeepsBothEndsOfALongPhaseText)
{
    const QString phase =
        QStringLiteral("Searching /home/someone/a/very/long/folder/name/that/goes/on/*.*");
    const QByteArray figures = " | 12345 files | 1.50 MB read | 512.00 KB/s";
    struct Case {
        int width;
        bool cut;
    } cases[] = {{200, false}, {100, true}, {70, true}, {10, true}};
    for (const Case& c : cases) {
        const QByteArray line = cli::ProgressLine(phase, 12345, 3 << 19, 512 * 1024, c.width);
        SCOPED_TRACE(line.constData());
        EXPECT_TRUE(line.endsWith(figures));
        EXPECT_EQ(line.contains("..."), c.cut);
        if (c.width >= 70) {
            EXPECT_TRUE(line.startsWith("Searching /"));
            EXPECT_TRUE(line.contains("on/*.*" + figures));
        }
        if (c.cut && c.width >= 70) {
            EXPECT_EQ(line.size(), c.width - 1); // the last column stays free
        }
    }
}

namespace {

struct ProgressRun {
    int exitCode = -1;
    QByteArray err;
};

// Runs a search with --progress that waits a while in its portions phase, with standard error
// on `err`, whose other end `readEnd` gives back what was written.
ProgressRun runSlowSearch(const FixtureTree& tree, FILE* err, int readEnd)
{
    std::vector<QByteArray> args = {"--progress", "-t", "dup,portions", tree.root()};
    cli::CliSeams seams;
    seams.onStatus = [](const QString& status, SearchControl&) {
        if (status == QStringLiteral("Searching file portions ..."))
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    };
    FILE* out = std::tmpfile();
    const int code = cli::RunCli(args, "/", out, err, seams);
    std::fclose(out);
    std::fflush(err);
    QByteArray bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    return ProgressRun{code, bytes};
}

} // namespace

TEST(CliProgress, ATerminalGetsOneRewrittenLineAndALogALineASecond)
{
    FixtureTree tree;
    tree.write("a", "same");
    tree.write("b", "same");

    // A terminal: the line is rewritten in place, and wiped before the completion text.
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    termios modes{};
    ASSERT_EQ(::tcgetattr(slave, &modes), 0);
    modes.c_oflag &= tcflag_t(~OPOST); // the bytes as written, no CR added before LF
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
    FILE* terminal = ::fdopen(slave, "w");
    const ProgressRun onTerminal = runSlowSearch(tree, terminal, master);
    std::fclose(terminal);
    ::close(master);
    EXPECT_EQ(onTerminal.exitCode, 0);
    const QByteArray& shown = onTerminal.err;
    EXPECT_GE(shown.count("\r"), 3) << shown.constData();
    EXPECT_TRUE(shown.contains(" of 2 files... | ")) << shown.constData();
    EXPECT_TRUE(shown.contains(" | 2 files | ")) << shown.constData();
    EXPECT_TRUE(shown.contains(" read | ")) << shown.constData();
    // Only the completion text ends a line, and the progress line is gone before it.
    EXPECT_EQ(shown.count('\n'), 1);
    EXPECT_TRUE(shown.contains("\r\x1b[KCompleted in ")) << shown.constData();
    EXPECT_TRUE(shown.endsWith(" seconds, searching 2 files.\n")) << shown.constData();

    // A log: whole lines, once a second, without terminal controls.
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_NONBLOCK), 0);
    FILE* log = ::fdopen(pipeEnds[1], "w");
    const ProgressRun toLog = runSlowSearch(tree, log, pipeEnds[0]);
    std::fclose(log);
    ::close(pipeEnds[0]);
    EXPECT_EQ(toLog.exitCode, 0);
    EXPECT_FALSE(toLog.err.contains('\r'));
    EXPECT_FALSE(toLog.err.contains('\x1b'));
    const QList<QByteArray> lines = toLog.err.split('\n');
    ASSERT_GE(lines.size(), 3) << toLog.err.constData(); // progress, completion, ""
    EXPECT_TRUE(lines[0].endsWith(" of 2 files...")) << toLog.err.constData();
}
