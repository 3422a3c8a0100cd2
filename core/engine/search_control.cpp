/*
 * Keeps the progress template and the pause flag under a mutex each, and the counter in an atomic.
 */
#include "search_control.h"

#include <QMutexLocker>

namespace dedupix {

void SearchControl::setProgressMsg(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_progressMsg = text;
}

QString SearchControl::progressMsg() const
{
    QMutexLocker lock(&m_mutex);
    return m_progressMsg;
}

std::optional<qint64> SearchControl::counter() const
{
    // kEmpty marks "no counter", so a stored -1 reads as none.
    const qint64 value = m_counter.load(std::memory_order_relaxed);
    if (value == kEmpty)
        return std::nullopt;
    return value;
}

void SearchControl::pause()
{
    QMutexLocker lock(&m_pauseMutex);
    m_paused = true;
}

void SearchControl::resume()
{
    // Changed under the waiter's mutex, so the wake-up cannot fall between its test and its wait.
    QMutexLocker lock(&m_pauseMutex);
    m_paused = false;
    m_resumed.wakeAll();
}

void SearchControl::waitWhilePaused() const
{
    QMutexLocker lock(&m_pauseMutex);
    // Tested again after each wake-up, which may be spurious or followed by a new pause.
    while (m_paused.load())
        m_resumed.wait(&m_pauseMutex);
}

QString ProgressText(const QString& progressMsg, std::optional<qint64> counter)
{
    QString text = progressMsg;
    text.replace(QStringLiteral("[value]"), counter ? QString::number(*counter) : QString());
    return text;
}

QString SearchControl::progressText() const
{
    return ProgressText(progressMsg(), counter());
}

} // namespace dedupix
