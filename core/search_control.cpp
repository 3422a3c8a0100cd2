/*
 * Holds a search's progress message, guarded by a mutex, and its atomic counter, and joins the two
 * into the text to show.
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
    const qint64 value = m_counter.load(std::memory_order_relaxed);
    if (value == kEmpty)
        return std::nullopt;
    return value;
}

QString SearchControl::progressText() const
{
    const auto value = counter();
    QString text = progressMsg();
    // With counter 12, "in [value] of 40 files..." becomes "in 12 of 40 files..."; without a
    // counter the mark simply vanishes.
    text.replace(QStringLiteral("[value]"), value ? QString::number(*value) : QString());
    return text;
}

} // namespace dedupix
