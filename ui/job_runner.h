#pragma once
// Runs the window's long work, one job at a time, on a worker thread. A job reads what it was
// given, reports through the shared JobControl (stop flag, progress state or text, counter) and
// returns its outcome; the outcome reaches the window's thread in one queued call, where the
// job's `done` applies it. Nothing the window shows is written by the worker.
#include "search_control.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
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
    explicit JobRunner(QObject* parent = nullptr);
    // Stops a job still running and waits for it; its outcome is dropped.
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

    // Asks the running job to stop, waits for it and drops its outcome: for a window going away.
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

    JobControl m_control;
    QThread* m_thread = nullptr;
    std::function<void()> m_done;
    std::function<void()> m_beforeWork;
    quint64 m_job = 0; // counts jobs, so that a dropped job's late "finished" is ignored
};

} // namespace dedupix::ui
