#include "row_disposal.h"

#include <QThreadPool>

#include <memory>

namespace dedupix {

namespace {

// Not Qt's global pool: the window draws images with that one, and a repaint would wait for a
// list being freed. Ended, and so waited for, when the program ends.
QThreadPool& disposalPool()
{
    static QThreadPool pool;
    static const bool oneThread = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    Q_UNUSED(oneThread);
    return pool;
}

} // namespace

void DisposeOfRows(std::vector<ResultRow> rows)
{
    // Below this a handover costs about what freeing does.
    constexpr std::size_t kRowsFreedAtOnce = 10'000;
    if (rows.size() < kRowsFreedAtOnce)
        return;
    // The pool's tasks must be copyable. The task holds the only reference, so the rows go on
    // the pool's thread.
    auto doomed = std::make_shared<std::vector<ResultRow>>(std::move(rows));
    disposalPool().start([doomed = std::move(doomed)]() mutable { doomed.reset(); });
}

void WaitForDisposedRows()
{
    disposalPool().waitForDone();
}

} // namespace dedupix
