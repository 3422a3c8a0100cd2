// SPDX-License-Identifier: MIT
#include "list_sorter.h"

#include "job_runner.h"
#include "progress_display.h"
#include "result_sort.h"
#include "result_store.h"

#include <memory>

namespace dedupix::ui {

// Puts a result list in order, on the spot or through the job runner. A job plans on a snapshot,
// and its completion step hands the plan to the store and refreshes the status line. The store,
// runner and progress display are held by reference, so they must outlive the sorter.
ListSorter::ListSorter(ResultStore& store, JobRunner& jobs, ProgressDisplay& progress,
                       QObject* parent)
    : QObject(parent), m_store(store), m_jobs(jobs), m_progress(progress)
{
}

bool ListSorter::sort(ListKind list, Column column, SortDirection direction)
{
    if (m_jobs.running())
        return false;
    const ResultList& rows = m_store.list(list);
    // A list exactly at the limit still counts as short: by default 50,000 rows are sorted here
    // and 50,001 start a job.
    if (rows.rows.size() <= m_jobRowLimit) {
        m_store.sort(list, column, direction);
        return true;
    }
    const QString text = QStringLiteral("Sorting %1 files ...").arg(qint64(rows.rows.size()));
    m_progress.startJob(text);
    m_progress.setStatus(text);
    return m_jobs.start(
        // The worker plans on a snapshot of the rows; the plan is dropped if the list changed
        // since.
        [rows = m_store.snapshot(list), column, direction](SearchControl&) {
            return PlanSort(*rows, column, direction);
        },
        [this, list, column, direction](SortPlan plan) {
            m_progress.stopJob();
            m_store.applySortPlan(list, std::move(plan), column, direction);
            m_progress.refreshStatusSoon();
        });
}

} // namespace dedupix::ui
