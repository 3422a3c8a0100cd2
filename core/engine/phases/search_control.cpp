// SPDX-License-Identifier: MIT
#include "search_control.h"

#include <QMutexLocker>

namespace dedupix {

// Carries state between the searching threads and the caller that samples it: single values are
// relaxed atomics, the walked spec sits behind a mutex, and a pause holds pollers on a wait
// condition. A sample reads its fields one by one, so they may stem from slightly different
// moments.
void SearchControl::setWalking(const QByteArray& spec)
{
    {
        QMutexLocker lock(&m_mutex);
        m_walking = spec;
    }
    phase.store(SearchPhase::Walking, std::memory_order_relaxed);
}

std::optional<qint64> SearchControl::counter() const
{
    const qint64 value = m_counter.load(std::memory_order_relaxed);
    if (value == kEmpty)
        return std::nullopt;
    return value;
}

SearchProgress SearchControl::progress() const
{
    SearchProgress state;
    state.phase = phase.load(std::memory_order_relaxed);
    state.done = counter();
    state.total = total.load(std::memory_order_relaxed);
    state.percent = percent.load(std::memory_order_relaxed);
    state.filesFound = filesFound.load(std::memory_order_relaxed);
    state.bytesRead = FileReader::bytesReadSoFar();
    if (state.phase == SearchPhase::Walking) {
        QMutexLocker lock(&m_mutex);
        state.walking = m_walking;
    }
    return state;
}

void SearchControl::pause()
{
    QMutexLocker lock(&m_pauseMutex);
    m_paused = true;
}

void SearchControl::resume()
{
    QMutexLocker lock(&m_pauseMutex);
    m_paused = false;
    m_resumed.wakeAll();
}

void SearchControl::waitWhilePaused() const
{
    QMutexLocker lock(&m_pauseMutex);
    // resume clears the flag under this same mutex, so its wake-up cannot fall between check and
    // wait. requestStop wakes nobody: a paused thread sees the stop only after resume.
    while (m_paused.load())
        m_resumed.wait(&m_pauseMutex);
}

} // namespace dedupix
