// SPDX-License-Identifier: MIT
#pragma once
// Sorting a result list by a column. A short list is sorted at once. A long one is sorted as a
// job: while the list waits, the worker works out the order and the rows in it (copies that share
// their texts), and the window's thread then swaps them in, the selection and the current row
// moving with their rows.
#include "result_row.h"

#include <QObject>

#include <cstddef>

namespace dedupix::ui {

class JobRunner;
class ProgressDisplay;
class ResultStore;

class ListSorter : public QObject {
    Q_OBJECT
public:
    ListSorter(ResultStore& store, JobRunner& jobs, ProgressDisplay& progress,
               QObject* parent = nullptr);

    // Sorts `list` by the column in the direction. False when it cannot
    // start now: another job runs.
    bool sort(ListKind list, Column column, SortDirection direction);

    // Lists of more rows than this are sorted as a job; below it a sort takes a few
    // milliseconds. Tests set 0 to sort every list as a job.
    void setJobRowLimit(std::size_t rows) { m_jobRowLimit = rows; }

private:
    ResultStore& m_store;
    JobRunner& m_jobs;
    ProgressDisplay& m_progress;
    std::size_t m_jobRowLimit = 50'000;
};

} // namespace dedupix::ui
