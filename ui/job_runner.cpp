#include "job_runner.h"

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

JobRunner::JobRunner(QObject* parent) : QObject(parent) {}

JobRunner::~JobRunner()
{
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

void JobRunner::abandon()
{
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
