#include "list_sorter.h"

#include "job_runner.h"
#include "progress_display.h"
#include "result_sort.h"
#include "result_store.h"

namespace dedupix::ui {

ListSorter::ListSorter(ResultStore& store, JobRunner& jobs, ProgressDisplay& progress,
                       QObject* parent)
    : QObject(parent), m_store(store), m_jobs(jobs), m_progress(progress)
{
}

bool ListSorter::sort(int list, int column, int direction)
{
    if (m_jobs.running())
        return false;
    ResultListModel* model = m_store.model(list);
    const ResultList& rows = m_store.list(list);
    if (rows.rows.size() <= m_jobRowLimit) {
        model->sort(column, direction);
        return true;
    }
    const QString text = QStringLiteral("Sorting %1 files ...").arg(qint64(rows.rows.size()));
    m_progress.startJob(text);
    m_progress.setStatus(text);
    return m_jobs.start(
        // While the job runs the list is frozen: the worker reads it, nothing writes it.
        [rows = &rows, column, direction](SearchControl&) {
            return PlanSort(*rows, column, direction);
        },
        [this, model, column, direction](SortPlan plan) {
            m_progress.stopJob();
            model->applySortPlan(std::move(plan), column, direction);
            m_progress.refreshStatusSoon();
        });
}

} // namespace dedupix::ui
