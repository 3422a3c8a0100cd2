// SPDX-License-Identifier: MIT
#include "search_runner.h"

#include "dialogs.h"
#include "job_runner.h"
#include "result_presentation.h"
#include "search_texts.h"

#include <QWidget>

#include <utility>

namespace dedupix::ui {

// Runs a search as a job and brings its progress and results back to the runner. start() hands the
// job runner two functions: one searches and prepares the lists for showing, the other stores what
// was found, shows the messages and emits finished(). Meanwhile the search reports through this
// class, whose calls are queued to the runner, so they take effect in the runner's thread
// whichever thread reports.
class SearchRunner::Events : public SearchRunEvents {
public:
    explicit Events(SearchRunner* runner) : m_runner(runner) {}

    void statusText(const QString& text) override
    {
        // The text is captured by copy because the queued call runs after this method has
        // returned.
        QMetaObject::invokeMethod(
            m_runner, [r = m_runner, text] { Q_EMIT r->statusText(text); }, Qt::QueuedConnection);
    }
    void pathRowStarted(int row) override
    {
        QMetaObject::invokeMethod(
            m_runner, [r = m_runner, row] { Q_EMIT r->pathRowStarted(row); }, Qt::QueuedConnection);
    }
    // Told once the search is over, with the rows it skipped.
    void cacheNotice(const CacheNotice& notice) override
    {
        QMetaObject::invokeMethod(
            m_runner, [r = m_runner, notice] { r->m_cacheNotices.push_back(notice); },
            Qt::QueuedConnection);
    }

private:
    SearchRunner* m_runner;
};

SearchRunner::SearchRunner(JobRunner& jobs, Dialogs& dialogs, QWidget* messageParent,
                           QObject* parent)
    : QObject(parent), m_jobs(jobs), m_dialogs(dialogs), m_messageParent(messageParent),
      m_events(std::make_unique<Events>(this))
{
}

// The job refers to the events: whoever owns both stops the job before they go.
SearchRunner::~SearchRunner() = default;

SearchControl& SearchRunner::control()
{
    return m_jobs.control();
}

bool SearchRunner::start(const SearchCriteria& criteria)
{
    struct Found {
        ResultLists lists;
        SearchOutcome outcome;
    };
    return m_jobs.start(
        [criteria, events = m_events.get()](SearchControl& control) {
            // The search fills a result of its own, so m_lists and m_outcome keep their earlier
            // contents until it is over.
            Found found;
            found.outcome = RunSearch(criteria, found.lists, control, *events);
            PrepareForShowing(found.lists);
            return found;
        },
        [this](Found found) {
            m_lists = std::move(found.lists);
            m_outcome = std::move(found.outcome);
            // Told in the order the search met them, before the results are shown.
            for (const SearchProblem& skipped : m_outcome.skippedRows)
                m_dialogs.show(m_messageParent, SkippedRowMessage(skipped));
            // Taking the notices out leaves the member empty, so the next search does not show
            // them again.
            for (const CacheNotice& notice : std::exchange(m_cacheNotices, {}))
                m_dialogs.show(m_messageParent, Message{notice.kind == CacheNotice::Kind::Emptied
                                                            ? Message::Icon::Information
                                                            : Message::Icon::Warning,
                                                        CacheNoticeText(notice), QString(), false});
            // Comes last, so that whoever listens finds the lists and the outcome already in
            // place.
            Q_EMIT finished();
        });
}

} // namespace dedupix::ui
