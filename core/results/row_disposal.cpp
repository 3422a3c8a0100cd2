// SPDX-License-Identifier: MIT
#include "row_disposal.h"

#include <QMutex>
#include <QMutexLocker>

namespace dedupix {

namespace {

struct Disposer {
    QMutex mutex;
    const void* owner = nullptr;
    RowDisposer dispose;
};

Disposer& disposer()
{
    static Disposer instance;
    return instance;
}

} // namespace

void DisposeOfRows(std::vector<ResultRow> rows)
{
    // Below this a handover costs about what freeing does.
    constexpr std::size_t kRowsFreedAtOnce = 10'000;
    if (rows.size() < kRowsFreedAtOnce)
        return;
    Disposer& d = disposer();
    // Held while handing over, so that the owner cannot go meanwhile.
    QMutexLocker lock(&d.mutex);
    if (d.dispose)
        d.dispose(std::move(rows));
}

bool InstallRowDisposer(const void* owner, RowDisposer dispose)
{
    Disposer& d = disposer();
    QMutexLocker lock(&d.mutex);
    if (d.owner)
        return false;
    d.owner = owner;
    d.dispose = std::move(dispose);
    return true;
}

void RemoveRowDisposer(const void* owner)
{
    Disposer& d = disposer();
    QMutexLocker lock(&d.mutex);
    if (d.owner != owner)
        return;
    d.owner = nullptr;
    d.dispose = {};
}

} // namespace dedupix
