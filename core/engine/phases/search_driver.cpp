// SPDX-License-Identifier: MIT
#include "search_driver.h"

#include "exclusion_patterns.h"
#include "file_collector.h"
#include "file_reader.h"
#include "folders_left_out.h"
#include "path_helpers.h"
#include "rounding.h"
#include "search_phases.h"

#include <QElapsedTimer>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace dedupix {

namespace {

struct RowWalks {
    std::vector<WalkRequest> walks;
    bool valid = true;
};

QByteArray protectedFolder(const SearchCriteria& criteria, const SearchControl& control)
{
    if (!criteria.options.protectWindowsFolder)
        return {};
    const QByteArray& stand = control.seams.protectedFolder;
    const QByteArray folder = stand.isEmpty() ? ProtectedSystemFolder() : stand;
    return folder.isEmpty() ? folder : CleanFolder(folder);
}

void skipRow(SearchEvents& events, int row, const PathRow& pathRow, SearchProblem::Kind kind,
             const QByteArray& protectedOne = {})
{
    events.problem(SearchProblem{kind, pathRow.fileSpec(), 0, row, protectedOne});
}

// Whether the walk leaves a row's folder out as a whole: skips the row and tells so.
bool refused(const QByteArray& folder, int rowIndex, const PathRow& row,
             const SearchCriteria& criteria, const SearchControl& control, SearchEvents& events)
{
    if (folder.isEmpty())
        return false;
    const QByteArray protectedOne = protectedFolder(criteria, control);
    switch (FoldersLeftOut(protectedOne).refusalOf(folder)) {
    case FoldersLeftOut::Refusal::Protected:
        skipRow(events, rowIndex, row, SearchProblem::Kind::RowInProtectedFolder, protectedOne);
        return true;
    case FoldersLeftOut::Refusal::Trash:
        skipRow(events, rowIndex, row, SearchProblem::Kind::RowInTrash);
        return true;
    case FoldersLeftOut::Refusal::None: break;
    }
    return false;
}

// A size limit as the walk takes it. -1 KB is how "no limit" was once typed and saved.
std::optional<qint64> walkLimit(const std::optional<qint64>& bytes)
{
    return bytes == -1024 ? std::nullopt : bytes;
}

// The walks of one path row: one per pattern, in the order written.
RowWalks walksOfRow(const PathRow& row, int rowIndex, const SearchCriteria& criteria,
                    const std::shared_ptr<const ExclusionPatterns>& exclusions,
                    const SearchControl& control, SearchEvents& events)
{
    RowWalks result;
    // Clean and absolute, whoever wrote the row (typed, loaded or given on the command line), so
    // that the lists show clean paths and the protected folder is met by its own spelling.
    const QByteArray folder = row.folder.isEmpty() ? QByteArray() : CleanFolder(row.folder);
    if (refused(folder, rowIndex, row, criteria, control, events)) {
        result.valid = false;
        return result;
    }
    std::optional<qint64> since;
    if (row.modifiedSince)
        since = row.modifiedSince->toSecsSinceEpoch();
    for (const QByteArray& piece : row.patterns) {
        WalkRequest walk;
        walk.fileSpec = folder + piece.trimmed();
        walk.minimumSize = walkLimit(row.minimumSize);
        walk.maximumSize = walkLimit(row.maximumSize);
        walk.byteLimits = row.byteLimits;
        walk.recursive = row.subFolders;
        walk.modifiedSince = since;
        walk.includeHidden = criteria.options.hiddenFiles;
        walk.protectedFolder = protectedFolder(criteria, control);
        walk.reference = row.reference;
        walk.exclusions = exclusions;
        walk.oneFileSystem = criteria.options.oneFileSystem;
        result.walks.push_back(std::move(walk));
    }
    return result;
}

// Walks every row; false when the stop flag ended it.
bool collectFiles(const SearchCriteria& criteria, FileCollector& files, SearchControl& control,
                  SearchEvents& events)
{
    std::vector<RowWalks> rows;
    std::size_t walkCount = 0;
    const auto exclusions = std::make_shared<const ExclusionPatterns>(criteria.exclusions);
    for (int r = 0; r < criteria.rows.size(); ++r) {
        rows.push_back(walksOfRow(criteria.rows[r], r, criteria, exclusions, control, events));
        walkCount += rows.back().walks.size();
    }
    files.setRememberEveryFile(walkCount > 1);
    files.setThreads(control.threads);
    files.setStopCheck([&control] { return control.stopRequested(); });
    files.setProgress([&control, &files](const QByteArray& spec) {
        // Called on the thread that collects, so the count is the collection's own.
        control.filesFound.store(files.count(), std::memory_order_relaxed);
        control.setWalking(spec);
    });
    files.setFileError([&events](int error, const QByteArray& path) {
        SearchProblem problem;
        problem.path = path;
        problem.error = error;
        events.problem(problem);
    });
    // Reference rows are walked first: a file reached through both kinds of row is then taken
    // by its reference row, and the later walk passes it by as a file already found.
    std::vector<int> order;
    for (int r = 0; r < int(rows.size()); ++r)
        if (criteria.rows[r].reference)
            order.push_back(r);
    for (int r = 0; r < int(rows.size()); ++r)
        if (!criteria.rows[r].reference)
            order.push_back(r);
    const int rowCount = int(rows.size());
    for (int done = 0; done < rowCount; ++done) {
        const int r = order[std::size_t(done)];
        if (control.stopRequested())
            return false;
        events.pathRowStarted(r);
        for (const WalkRequest& walk : rows[std::size_t(r)].walks)
            files.collect(walk);
        control.percent = int(qint64(done + 1) * 100 / rowCount);
    }
    return !control.stopRequested();
}

// Fills the table from the collection; false when stopped.
bool loadTable(FileCollector& files, FileTable& table, SearchContext& ctx)
{
    ctx.progress(SearchPhase::Loading);
    // The walk's records become the table's as they are.
    table.records = files.takeItems();
    ctx.control.setCounter(qint64(table.records.size()));
    ctx.control.filesFound.store(qint64(table.records.size()), std::memory_order_relaxed);
    if (ctx.stopped())
        return false;
    table.paths = files.takeArena();
    table.devices = files.takeDevices();
    ctx.events.filesLoaded(table);
    files.clear(); // the table has what it needs; free the collection before comparing
#ifdef __GLIBC__
    // The walk's threads leave what they freed in heaps of their own, which glibc keeps for them
    // unless asked: some megabytes the comparison would otherwise hold beside its own.
    ::malloc_trim(0);
#endif
    return true;
}

} // namespace

qint64 SearchDriver::run(const SearchCriteria& criteria, SearchControl& control,
                         SearchEvents& events)
{
    FileCollector files;
    control.phase = SearchPhase::None;
    control.clearCounter();
    control.progressShown = true;
    auto finish = [&control](qint64 result) {
        control.progressShown = false;
        control.clearCounter();
        return result;
    };

    const bool collected = collectFiles(criteria, files, control, events);
    const qint64 N = files.count();
    control.total = N;
    events.phaseStarted(SearchPhase::Loading);
    control.percent = 0;
    if (N == 0 || !collected)
        return finish(0);

    FileReader::refreshOpenFileBudget(); // the walk may have raised the limit
    FileTable table;
    table.readFault = control.seams.readFault;
    table.chunkHash = control.seams.chunkHash;
    table.folders = std::make_unique<FolderDescriptors>();
    SearchContext ctx{criteria, table, control, events};
    if (!loadTable(files, table, ctx))
        return finish(0);
    if (!criteria.types[SearchType::SimilarPictures])
        ctx.lastListing =
            criteria.types[SearchType::Portions] ? ListKind::Portions : ListKind::Duplicates;

    if (criteria.types[SearchType::SameFileName] && N >= 2 && !SameNamePhase(ctx))
        return finish(0);

    QuickSort(table, 0, std::int64_t(table.size()) - 1, CompareKey::BySize);
    events.phaseStarted(SearchPhase::Duplicates);
    control.percent = 0;
    const std::size_t start = ZeroSizePhase(ctx);

    ctx.progress(SearchPhase::Duplicates);
    if (criteria.types[SearchType::Duplicates]) {
        if (ctx.stopped())
            return finish(0);
        DuplicatesPhase(ctx, start);
    }
    DuplicateResultsPhase(ctx);
    if (criteria.types[SearchType::Portions])
        PortionsPhase(ctx);
    if (criteria.types[SearchType::SimilarPictures] && !ctx.stopped())
        SimilarPicturesPhase(ctx);
    return finish(N);
}

} // namespace dedupix
