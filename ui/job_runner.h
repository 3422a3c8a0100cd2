// SPDX-License-Identifier: MIT
#pragma once
// Runs the window's background work in two lanes. The exclusive lane runs one job at a time
// while the lists wait (search, files, sorting, acting on marked files); the background lane
// runs work that touches no list (a picture decoded for the preview, a long list freed) beside
// it. A job reads what it was given, watches its stop flag and returns its outcome; the outcome
// reaches the window's thread in one queued call, where the job's `done` applies it. Nothing
// the window shows is written by a worker, and no job waits on the window: what a job needs to
// ask is part of its outcome.
#include "search_control.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

class QThread;

namespace dedupix::ui {

// What a job reports through: a search's stop flag and progress state, and for other work the
// text its progress is shown with, "[value]" standing for the counter.
class JobControl : public SearchControl {
public:
    void setProgressTemplate(const QString& text);
    QString progressTemplate() const;

private:
    mutable QMutex m_templateMutex;
    QString m_template;
};

class JobRunner : public QObject {
    Q_OBJECT
public:
    // Long lists given up anywhere in the program are freed in this runner's background lane
    // while it lives (the first runner made takes them).
    explicit JobRunner(QObject* parent = nullptr);
    // Stops the jobs still running in both lanes and waits for them; their outcomes are dropped.
    ~JobRunner() override;

    // Runs `work(control())` on a worker thread, then `done(outcome)` on this object's thread.
    // Nothing starts while another job runs (false).
    template <class Work, class Done> bool start(Work work, Done done)
    {
        using Outcome = std::invoke_result_t<Work&, JobControl&>;
        static_assert(!std::is_void_v<Outcome>, "a job returns its outcome");
        auto outcome = std::make_shared<std::optional<Outcome>>();
        return startErased(
            [work = std::move(work), outcome](JobControl& control) mutable {
                outcome->emplace(work(control));
            },
            [done = std::move(done), outcome]() mutable { done(std::move(**outcome)); });
    }

    bool running() const { return m_thread != nullptr; }
    JobControl& control() { return m_control; }

    // Runs `work(stop)` in the background lane, beside the exclusive job and other background
    // work, then `done(outcome)` (or `done()` for work that returns nothing) on this object's
    // thread. Call it from that thread.
    template <class Work, class Done> void startBackground(Work work, Done done)
    {
        using Outcome = std::invoke_result_t<Work&, std::stop_token>;
        if constexpr (std::is_void_v<Outcome>) {
            startBackgroundErased(
                [work = std::move(work)](std::stop_token stop) mutable { work(stop); },
                [done = std::move(done)]() mutable { done(); });
        } else {
            auto outcome = std::make_shared<std::optional<Outcome>>();
            startBackgroundErased(
                [work = std::move(work), outcome](std::stop_token stop) mutable {
                    outcome->emplace(work(stop));
                },
                [done = std::move(done), outcome]() mutable { done(std::move(**outcome)); });
        }
    }
    // Background work nobody waits for the outcome of.
    template <class Work> void startBackground(Work work)
    {
        startBackground(std::move(work), [](auto&&...) {});
    }
    // Waits until the background work started so far has run; outcomes still to be delivered
    // arrive with the next turn of the event loop.
    void waitForBackground();

    // Asks the jobs of both lanes to stop, waits for them and drops their outcomes: for a window
    // going away.
    void abandon();

    // Runs on the worker thread before each job's work; tests hold a job running with it.
    void setBeforeWork(std::function<void()> hook) { m_beforeWork = std::move(hook); }

Q_SIGNALS:
    void started();
    // The job ended; its `done` runs right after (and may start the next job).
    void finished();

private:
    bool startErased(std::function<void(JobControl&)> work, std::function<void()> done);
    void deliver(quint64 job);
    void startBackgroundErased(std::function<void(std::stop_token)> work,
                               std::function<void()> done);
    void abandonBackground();

    JobControl m_control;
    QThread* m_thread = nullptr;
    std::function<void()> m_done;
    std::function<void()> m_beforeWork;
    quint64 m_job = 0; // counts jobs, so that a dropped job's late "finished" is ignored

    // Two threads: a picture to show need not wait behind a long list being freed.
    QThreadPool m_background;
    std::stop_source m_backgroundStop;
    // Counts abandons, so that background outcomes from before one are dropped.
    std::atomic<quint64> m_backgroundRound = 0;
};

} // namespace dedupix::ui
