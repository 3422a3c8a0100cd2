// SPDX-License-Identifier: MIT
#pragma once
// The search as a job of the window's JobRunner. Texts reach the window as queued signals; the
// criteria rows the search left out are told of in message boxes once it has ended.
#include "path_row.h"
#include "result_row.h"
#include "search_control.h"
#include "search_run.h"

#include <QObject>

#include <memory>
#include <vector>

namespace dedupix::ui {

class Dialogs;
class JobRunner;

class SearchRunner : public QObject {
    Q_OBJECT
public:
    SearchRunner(JobRunner& jobs, Dialogs& dialogs, QWidget* messageParent,
                 QObject* parent = nullptr);
    ~SearchRunner() override;

    // False when another job is running.
    bool start(const SearchCriteria& criteria);
    SearchControl& control();
    // After finished(): the lists found and the outcome.
    ResultLists takeLists() { return std::move(m_lists); }
    const SearchOutcome& outcome() const { return m_outcome; }

Q_SIGNALS:
    void statusText(const QString& text);
    void pathRowStarted(int row);
    void finished();

private:
    class Events;
    JobRunner& m_jobs;
    Dialogs& m_dialogs;
    QWidget* m_messageParent;
    ResultLists m_lists;
    SearchOutcome m_outcome;
    std::vector<CacheNotice> m_cacheNotices; // what opening the content cache met
    std::unique_ptr<Events> m_events;
};

} // namespace dedupix::ui
