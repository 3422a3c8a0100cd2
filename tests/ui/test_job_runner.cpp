// SPDX-License-Identifier: MIT
// The window's job runner: the exclusive lane, the background lane beside it, and what a runner
// going away waits for and drops.
#include "job_runner.h"
#include "row_disposal.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace dedupix;
using namespace dedupix::test;

namespace {

// Each row gets its own path, "/r/0", "/r/1" and so on, so each holds its own bytes to be freed.
std::vector<ResultRow> numberedRows(std::size_t count)
{
    std::vector<ResultRow> rows(count);
    for (std::size_t i = 0; i < count; ++i)
        rows[i].path = "/r/" + QByteArray::number(qulonglong(i));
    return rows;
}

TEST(JobRunner, TheExclusiveLaneRunsOneJobAndDeliversItsOutcomeOnTheWindowsThread)
{
    ui::JobRunner runner;
    // Written here and read on the work thread, hence atomic. The plain variables below are read
    // only once the outcome has arrived, which orders them after the work.
    std::atomic<bool> release = false;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    int outcome = 0;
    int finishedSignals = 0;
    QObject::connect(&runner, &ui::JobRunner::finished, [&] { ++finishedSignals; });
    ASSERT_TRUE(runner.start(
        [&](ui::JobControl&) {
            workThread = QThread::currentThread();
            while (!release)
                QThread::msleep(1);
            return 42;
        },
        [&](int value) {
            doneThread = QThread::currentThread();
            outcome = value;
        }));
    EXPECT_TRUE(runner.running());
    // The first job cannot end before release is set, so this start is sure to meet a busy lane
    // and must return false.
    EXPECT_FALSE(runner.start([](ui::JobControl&) { return 0; }, [](int) {}))
        << "a second job while one runs";
    release = true;
    ASSERT_TRUE(waitUntil([&] { return outcome == 42; }, 5000));
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(doneThread, QThread::currentThread());
    // No further wait here: finished must have been emitted, and the lane be free, by the time the
    // wait above sees the outcome. The refused start must not add a signal.
    EXPECT_EQ(finishedSignals, 1);
    EXPECT_FALSE(runner.running());
}

TEST(JobRunner, TheBackgroundLaneRunsBesideAHeldJob)
{
    ui::JobRunner runner;
    std::atomic<bool> release = false;
    ASSERT_TRUE(runner.start(
        [&](ui::JobControl& control) {
            // A stop request ends the loop as well as release, because a runner going away waits
            // for its running job.
            while (!release && !control.stopRequested())
                QThread::msleep(1);
            return true;
        },
        [](bool) {}));
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    QString outcome;
    bool plainDone = false;
    runner.startBackground(
        [&](std::stop_token) {
            workThread = QThread::currentThread();
            return QStringLiteral("decoded");
        },
        [&](const QString& text) {
            doneThread = QThread::currentThread();
            outcome = text;
        });
    // Work that returns nothing has a done callback without arguments. The two background jobs may
    // end in either order, so the wait below asks for both.
    runner.startBackground([](std::stop_token) {}, [&] { plainDone = true; });
    ASSERT_TRUE(waitUntil([&] { return !outcome.isEmpty() && plainDone; }, 5000));
    EXPECT_TRUE(runner.running()) << "the exclusive job is still held";
    EXPECT_EQ(outcome, QStringLiteral("decoded"));
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(doneThread, QThread::currentThread());
    release = true;
    EXPECT_TRUE(waitUntil([&] { return !runner.running(); }, 5000));
}

TEST(JobRunner, AbandonAndTheDestructorStopAndWaitForBothLanesAndDropTheOutcomes)
{
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destructor" : "abandon");
        // Held by pointer so that reset() can run the destructor in the middle of the test, while
        // both jobs are still looping.
        auto runner = std::make_unique<ui::JobRunner>();
        std::atomic<bool> exclusiveEnded = false;
        std::atomic<bool> backgroundEnded = false;
        std::atomic<bool> backgroundBegun = false;
        int delivered = 0;
        ASSERT_TRUE(runner->start(
            [&](ui::JobControl& control) {
                while (!control.stopRequested())
                    QThread::msleep(1);
                exclusiveEnded = true;
                return 0;
            },
            [&](int) { ++delivered; }));
        runner->startBackground(
            [&](std::stop_token stop) {
                backgroundBegun = true;
                while (!stop.stop_requested())
                    QThread::msleep(1);
                backgroundEnded = true;
                return 0;
            },
            [&](int) { ++delivered; });
        // Without this wait the stop could come before the background work has started, and
        // backgroundEnded would say nothing about waiting for it.
        ASSERT_TRUE(waitUntil([&] { return backgroundBegun.load(); }, 5000));
        if (destroy)
            runner.reset();
        else
            runner->abandon();
        // The flags are read without a wait, so the call itself must have blocked until both loops
        // had seen the stop and ended.
        EXPECT_TRUE(exclusiveEnded);
        EXPECT_TRUE(backgroundEnded);
        // An outcome still queued for this thread would be delivered here. The second pass takes
        // events posted during the first.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(delivered, 0);
        if (!destroy) {
            // The runner goes on after an abandon.
            bool again = false;
            // Returns true only if its token is not already stopped. A token left over from the
            // abandon would give false, and the wait below would time out.
            runner->startBackground([](std::stop_token stop) { return !stop.stop_requested(); },
                                    [&](bool fresh) { again = fresh; });
            EXPECT_TRUE(waitUntil([&] { return again; }, 5000));
        }
    }
}

TEST(JobRunner, LongListsGivenUpAreFreedInTheFirstRunnersBackgroundLane)
{
    auto first = std::make_unique<ui::JobRunner>();
    ui::JobRunner second; // does not take the place while the first holds it
    // Both of the lane's threads held: the list waits its turn in the lane.
    std::atomic<bool> release = false;
    for (int i = 0; i < 2; ++i)
        first->startBackground([&](std::stop_token) {
            while (!release)
                QThread::msleep(1);
        });
    std::vector<ResultRow> rows = numberedRows(50'000);
    const QByteArray kept = rows.front().path; // shares the row's bytes until it goes
    DisposeOfRows(std::move(rows));
    // The copy made above shares its bytes with the first row, so it stays undetached as long as
    // that row exists. It must exist still, as no thread has been free to drop it.
    EXPECT_FALSE(kept.isDetached());
    release = true;
    // Returns only after the two held jobs and the queued disposal are through, which leaves kept
    // as the sole owner of its bytes.
    first->waitForBackground();
    EXPECT_TRUE(kept.isDetached());

    // Once the first runner has gone, nobody frees in the background: at once, then.
    first.reset();
    rows = numberedRows(50'000);
    const QByteArray keptToo = rows.front().path;
    // The second runner is still alive but does not take over the place, so the rows must be gone
    // when this call returns.
    DisposeOfRows(std::move(rows));
    EXPECT_TRUE(keptToo.isDetached());
}

} // namespace
