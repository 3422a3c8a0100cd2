// SPDX-License-Identifier: MIT
#include "job_runner.h"

#include "row_disposal.h"

#include <QMutexLocker>
#include <QThread>

namespace dedupix::ui {

void JobControl::setProgressTemplate(const QString& text)
{
    QMutexLocker lock(&m_templateMutex);
    m_template = text;
}

QString JobControl::progressTemplate() const
{
    QMutexLocker lock(&m_templateMutex);
    return m_template;
}

JobRunner::JobRunner(QObject* parent) : QObject(parent)
{
    m_background.setMaxThreadCount(2);
    InstallRowDisposer(this, [this](std::vector<ResultRow> rows) {
        // Emptied by the work itself, so that the rows go on the lane's thread.
        startBackground([rows = std::move(rows)](std::stop_token) mutable {
            std::vector<ResultRow>().swap(rows);
        });
    });
}

JobRunner::~JobRunner()
{
    RemoveRowDisposer(this);
    abandon();
}

bool JobRunner::startErased(std::function<void(JobControl&)> work, std::function<void()> done)
{
    if (m_thread)
        return false;
    m_control.clearStop();
    m_control.resume();
    m_done = std::move(done);
    const quint64 job = ++m_job;
    m_thread = QThread::create([this, work = std::move(work), before = m_beforeWork]() mutable {
        if (before)
            before();
        work(m_control);
        // What the work holds (a copy of a long list) is freed here: the thread object, and
        // with it this function, is deleted on the window's thread.
        work = nullptr;
    });
    // Queued: QThread::finished comes from the worker, this object lives on the window's thread.
    connect(m_thread, &QThread::finished, this, [this, job] { deliver(job); });
    m_thread->start();
    Q_EMIT started();
    return true;
}

void JobRunner::deliver(quint64 job)
{
    if (job != m_job || !m_thread)
        return; // abandoned
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Moved out first: `done` may start the next job.
    std::function<void()> done = std::move(m_done);
    m_done = {};
    Q_EMIT finished();
    done();
}

void JobRunner::startBackgroundErased(std::function<void(std::stop_token)> work,
                                      std::function<void()> done)
{
    const quint64 round = m_backgroundRound;
    // The pool's tasks must be copyable; the work may hold what only it should own.
    auto task = std::make_shared<std::function<void(std::stop_token)>>(std::move(work));
    auto deliver = std::make_shared<std::function<void()>>(std::move(done));
    m_background.start([this, task = std::move(task), deliver = std::move(deliver), round,
                        stop = m_backgroundStop.get_token()]() mutable {
        (*task)(stop);
        task.reset();
        // Dropped with this object when it goes first: it waits for its pool before that.
        QMetaObject::invokeMethod(
            this,
            [this, deliver, round] {
                if (round == m_backgroundRound)
                    (*deliver)();
            },
            Qt::QueuedConnection);
    });
}

void JobRunner::waitForBackground()
{
    m_background.waitForDone();
}

void JobRunner::abandonBackground()
{
    m_backgroundStop.request_stop();
    m_background.waitForDone();
    m_backgroundStop = std::stop_source();
    ++m_backgroundRound;
}

void JobRunner::abandon()
{
    abandonBackground();
    if (!m_thread)
        return;
    m_control.requestStop();
    m_control.resume();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_done = {};
    ++m_job;
}

} // namespace dedupix::ui
