#include "search_runner.h"

#include "message_boxes.h"

#include <QPointer>
#include <QThread>
#include <QWidget>

namespace dedupix::ui {

class SearchRunner::Events : public SearchEvents {
public:
    explicit Events(SearchRunner* runner) : m_runner(runner) {}

    void statusText(const QString& text) override
    {
        QMetaObject::invokeMethod(
            m_runner, [r = m_runner, text] { Q_EMIT r->statusText(text); }, Qt::QueuedConnection);
    }
    void pathRowStarted(int row) override
    {
        QMetaObject::invokeMethod(
            m_runner, [r = m_runner, row] { Q_EMIT r->pathRowStarted(row); }, Qt::QueuedConnection);
    }
    void message(const Message& message) override
    {
        QMetaObject::invokeMethod(
            m_runner, [r = m_runner, message] { MessageBoxes::show(r->m_messageParent, message); },
            Qt::BlockingQueuedConnection);
    }

private:
    SearchRunner* m_runner;
};

SearchRunner::SearchRunner(QWidget* messageParent, QObject* parent)
    : QObject(parent), m_messageParent(messageParent), m_events(std::make_unique<Events>(this))
{
}

SearchRunner::~SearchRunner()
{
    if (m_thread) {
        m_control.StopSrch = true;
        m_control.resume();
        m_thread->wait();
        delete m_thread;
    }
}

void SearchRunner::start(const SearchCriteria& criteria)
{
    if (m_thread)
        return;
    m_criteria = criteria;
    m_thread = QThread::create(
        [this] { m_outcome = RunSearch(m_criteria, m_lists, m_control, *m_events); });
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
        Q_EMIT finished();
    });
    m_thread->start();
}

} // namespace dedupix::ui
