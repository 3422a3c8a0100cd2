// SPDX-License-Identifier: MIT
#include "search_run.h"

#include "link_states.h"
#include "page_advice.h"
#include "reference_groups.h"
#include "result_item.h"
#include "rounding.h"
#include "search_driver.h"
#include "search_texts.h"

#include <QElapsedTimer>

#include <algorithm>
#include <set>

namespace dedupix {

namespace {

// Makes a row of every file found and passes everything on to the caller's events, with the
// words for what the status line shows.
class ListCollector : public SearchEvents {
public:
    ListCollector(ResultLists& lists, std::vector<SearchProblem>& skipped, SearchRunEvents& events,
                  bool showVersion)
        : m_lists(lists), m_skipped(skipped), m_events(events), m_showVersion(showVersion)
    {
    }
    void phaseStarted(SearchPhase phase) override
    {
        m_events.phaseStarted(phase);
        m_events.statusText(PhaseStatusText(phase));
    }
    void pathRowStarted(int row) override { m_events.pathRowStarted(row); }
    void filesLoaded(const FileTable& table) override
    {
        m_table = &table;
        m_walkPathBytes = table.paths.bytesUsed();
    }
    // The search is over and its table gone; returns the bytes of the walk's paths, which the
    // rows may share.
    std::size_t searchReturned()
    {
        m_table = nullptr;
        return m_walkPathBytes;
    }
    void willFind(ListKind list, std::size_t count) override
    {
        std::vector<ResultRow>& rows = m_lists[list].rows;
        rows.reserve(rows.size() + count);
        AdviseHugePages(rows.data(), rows.capacity() * sizeof(ResultRow));
        m_events.willFind(list, count);
    }
    void found(ListKind list, const FileRecord& record) override
    {
        AddResultItem(m_lists[list], *m_table, record, m_showVersion);
        m_events.found(list, record);
    }
    void foundPicture(const FileRecord& record, const PictureFacts& facts) override
    {
        ResultList& list = m_lists[ListKind::SimilarPictures];
        AddResultItem(list, *m_table, record, m_showVersion);
        ResultRow& row = list.rows.back();
        row.setSimilarity(qint8(facts.similarity));
        row.setPictureWidth(facts.width);
        row.setPictureHeight(facts.height);
        m_events.foundPicture(record, facts);
    }
    void problem(const SearchProblem& problem) override
    {
        if (problem.leavesOutRow()) {
            m_skipped.push_back(problem);
        } else {
            // Several walks over one folder (a row per pattern, rows that overlap) meet it again.
            if (!m_unreadable.insert(problem.path).second)
                return;
            m_lists[ListKind::ReadErrors].rows.push_back(
                UnreadableRow(problem.path, problem.error));
        }
        m_events.problem(problem);
    }
    void cacheNotice(const CacheNotice& notice) override { m_events.cacheNotice(notice); }
    void groupsFromCache(qint64 groups) override
    {
        m_groupsFromCache += groups;
        m_events.groupsFromCache(groups);
    }
    qint64 m_groupsFromCache = 0;

private:
    std::set<QByteArray> m_unreadable;
    const FileTable* m_table = nullptr; // while the search runs
    std::size_t m_walkPathBytes = 0;
    ResultLists& m_lists;
    std::vector<SearchProblem>& m_skipped;
    SearchRunEvents& m_events;
    bool m_showVersion;
};

} // namespace

QString ElapsedText(qint64 seconds)
{
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" seconds");
    return QString::number(double(seconds) / 60.0, 'f', 1) + QStringLiteral(" mins");
}

SearchOutcome RunSearch(const SearchCriteria& criteria, ResultLists& lists, SearchControl& control,
                        SearchRunEvents& events)
{
    control.clearStop();
    control.filesFound = 0;
    events.statusText(QStringLiteral("Start ..."));
    for (ResultList& list : lists)
        list.clear();
    QElapsedTimer clock;
    clock.start();
    SearchOutcome outcome;
    ListCollector collector(lists, outcome.skippedRows, events, criteria.options.showFileVersion);
    outcome.filesSearched = SearchDriver::run(criteria, control, collector);
    const std::size_t walkPathBytes = collector.searchReturned();
    const bool anyReference = std::any_of(criteria.rows.cbegin(), criteria.rows.cend(),
                                          [](const PathRow& row) { return row.reference; });
    if (anyReference || criteria.options.onlyWithReference)
        KeepGroupsForReferences(lists, criteria.options.onlyWithReference);
    // After the rows of groups without a reference file are gone: what is left may be few.
    GatherRowPaths(lists, walkPathBytes);
    // Other names of one file, and data a copy-on-write file system shares, free nothing more.
    NoteSharedFiles(lists[ListKind::Duplicates]);
    control.percent = 0;
    control.progressShown = false;
    outcome.elapsedSeconds = roundHalfEven(double(clock.elapsed()) / 1000.0);
    outcome.stopped = control.stopRequested();
    // A stopped search must not read as a finished one: its lists lack what it did not reach.
    outcome.completionText =
        (outcome.stopped ? QStringLiteral("Stopped after ") : QStringLiteral("Completed in ")) +
        ElapsedText(outcome.elapsedSeconds) + QStringLiteral(", searching ") +
        QString::number(outcome.filesSearched) +
        (outcome.stopped ? QStringLiteral(" files; the lists are incomplete.")
                         : QStringLiteral(" files."));
    outcome.groupsFromCache = collector.m_groupsFromCache;
    if (outcome.groupsFromCache == 1)
        outcome.completionText +=
            QStringLiteral(" 1 group of duplicates rests on the content cache, not read again.");
    else if (outcome.groupsFromCache > 1)
        outcome.completionText +=
            QStringLiteral(" %1 groups of duplicates rest on the content cache, not read again.")
                .arg(outcome.groupsFromCache);
    events.statusText(outcome.completionText);
    return outcome;
}

} // namespace dedupix
