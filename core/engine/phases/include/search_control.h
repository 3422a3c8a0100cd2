// SPDX-License-Identifier: MIT
#pragma once
// How a running search talks to whoever runs it: a stop flag and a progress state that the caller
// samples (a window reads it on a timer), and events for the facts it finds. The words for them
// are the front ends' own.
#include "content_cache.h"
#include "file_table.h"
#include "list_index.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <optional>

namespace dedupix {

// The stages of a search, in the order it runs them.
enum class SearchPhase {
    None,              // nothing to show yet
    Walking,           // collecting the files of the path rows
    Loading,           // the collected files become the table
    SameNames,         // comparing file names
    ReadingHeads,      // reading the first bytes of files in the order of the disk
    ReadingTails,      // reading the last bytes of large files whose heads are equal
    Duplicates,        // comparing files of equal size
    ListingDuplicates, // listing the groups of duplicates and the read errors
    Portions,          // comparing files that begin alike
    ListingPortions,   // listing the groups of portions
    HashingPictures,   // decoding the pictures among the files and hashing them
};

// What a caller samples of a running search.
struct SearchProgress {
    SearchPhase phase = SearchPhase::None;
    std::optional<qint64> done; // the position of the running loop, once a phase has one
    qint64 total = 0;           // what `done` runs up to: the files collected
    int percent = 0;            // progress of a stretch without a position, 0 to 100
    qint64 filesFound = 0;      // files the walk has collected so far
    quint64 bytesRead = 0;      // bytes read from files by this process so far
    QByteArray walking;         // the file spec the walk is on
};

// What the search could not search, and why: a file or folder it could not read, or a whole
// path row it leaves out.
struct SearchProblem {
    enum class Kind {
        Unreadable,           // a file or folder could not be examined, opened or read
        RowInProtectedFolder, // a path row whose folder lies in the protected folder
        RowInTrash,           // a path row whose folder is a Trash folder or lies in one
    };
    Kind kind = Kind::Unreadable;
    // The file, or the folder ending in "/"; for a path row, its file spec as written.
    QByteArray path;
    int error = 0;              // the system's error number, for Unreadable
    int row = -1;               // the path row (0-based), for a row left out
    QByteArray protectedFolder; // the folder the row lies in, for RowInProtectedFolder

    bool leavesOutRow() const { return kind != Kind::Unreadable; }
};

class SearchControl {
public:
    std::atomic<SearchPhase> phase{SearchPhase::None};
    std::atomic<qint64> total{0};           // the count the counter runs up to
    std::atomic<int> percent{0};            // progress of the running phase, 0 to 100
    std::atomic<bool> progressShown{false}; // whether a progress display should run
    std::atomic<qint64> filesFound{0};      // files the walk has collected so far
    int threads = 0; // threads that compare files: 0 is one per core, at least 2
    // The content cache to use and fill (ContentCache::defaultPath() for the user's); empty:
    // none, every file is read.
    QString cachePath;
    // Files whose whole hashes the cache holds, equal, form a group without being read again.
    bool trustCache = false;
    // Tests: what is hard to make happen on its own, set before a search starts.
    struct Seams {
        FileReader::FaultFn readFault;   // opens and reads that fail (or wait) on purpose
        ChunkHashFn chunkHash = nullptr; // a hash that makes every chunk collide
        QByteArray protectedFolder;      // protected in place of the system's folder
    } seams;

    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    void clearStop() { m_stop.store(false, std::memory_order_relaxed); }
    // The stop flag as it is, without waiting out a pause: for the thread that pauses.
    bool stopping() const { return m_stop.load(std::memory_order_relaxed); }
    // Polled by the search; waits while a pause is requested (a question about cancelling is
    // open), then tells whether to stop.
    bool stopRequested() const
    {
        if (m_paused.load(std::memory_order_relaxed))
            waitWhilePaused();
        return stopping();
    }
    void pause();
    void resume();

    // The file spec the walk is on; the phase becomes Walking.
    void setWalking(const QByteArray& spec);

    // The position of the running loop; empty (nothing) before a phase has one.
    void setCounter(qint64 value) { m_counter.store(value, std::memory_order_relaxed); }
    void clearCounter() { m_counter.store(kEmpty, std::memory_order_relaxed); }
    std::optional<qint64> counter() const;

    // The state as it is now, for a display to put into words.
    SearchProgress progress() const;

private:
    static constexpr qint64 kEmpty = -1;
    std::atomic<bool> m_stop{false};
    mutable QMutex m_mutex;
    QByteArray m_walking;
    std::atomic<qint64> m_counter{kEmpty};
    std::atomic<bool> m_paused{false};
    mutable QMutex m_pauseMutex;
    mutable QWaitCondition m_resumed;
    void waitWhilePaused() const;
};

// What the search of similar pictures tells of each picture it lists.
struct PictureFacts {
    int width = 0; // in pixels, as the picture is shown
    int height = 0;
    int similarity = 100; // to the best picture of its group, in percent
};

class SearchEvents {
public:
    virtual ~SearchEvents() = default;
    // A phase begins that the status line announces: Loading, SameNames, Duplicates, Portions.
    virtual void phaseStarted(SearchPhase /*phase*/) {}
    // The path row (0-based) whose folders are being walked.
    virtual void pathRowStarted(int /*row*/) {}
    // The walk's files are in the table, which lives until the search returns: the records found
    // from now on are its own, their paths lie in its arena.
    virtual void filesLoaded(const FileTable& /*table*/) {}
    // About `count` more files are about to be found for `list`, one after the other.
    virtual void willFind(ListKind /*list*/, std::size_t /*count*/) {}
    // A file found for list `list`, with its size and group as the record holds them now.
    virtual void found(ListKind /*list*/, const FileRecord& /*record*/) {}
    // A picture found similar to others: the record's group is its group's number, the best
    // picture of the group (most pixels, then largest file, then newest) comes first.
    virtual void foundPicture(const FileRecord& record, const PictureFacts& /*facts*/)
    {
        found(ListKind::SimilarPictures, record);
    }
    // What the search could not search: the files of an unreadable folder, or of a path row
    // left out, are missing from the lists.
    virtual void problem(const SearchProblem& /*problem*/) {}
    // What opening the content cache met: rebuilt, emptied, or none to be had.
    virtual void cacheNotice(const CacheNotice& /*notice*/) {}
    // Groups of duplicates formed from the content cache's whole hashes alone (trustCache),
    // without their files being read: told once, after the duplicates are compared.
    virtual void groupsFromCache(qint64 /*groups*/) {}
};

} // namespace dedupix
