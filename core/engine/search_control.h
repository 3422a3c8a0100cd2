#pragma once
// How a running search talks to whoever runs it: a stop flag and progress state that the caller
// samples (a window reads them on a timer), and events for texts, rows and messages.
#include "file_table.h"
#include "list_index.h"
#include "message.h"

#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <optional>

namespace dedupix {

class SearchControl {
public:
    std::atomic<bool> StopSrch{false};
    std::atomic<qint64> pbItemsCnt{0};      // the count the counter runs up to
    std::atomic<int> percent{0};            // progress of the running phase, 0 to 100
    std::atomic<bool> progressShown{false}; // whether a progress display should run
    std::atomic<qint64> filesFound{0};      // files the walk has collected so far
    int threads = 0; // threads that compare files: 0 is one per core, at least 2
    // Tests: what is hard to make happen on its own, set before a search starts.
    struct Seams {
        FileReader::FaultFn readFault;   // opens and reads that fail (or wait) on purpose
        ChunkHashFn chunkHash = nullptr; // a hash that makes every chunk collide
        QByteArray protectedFolder;      // protected in place of the system's folder
    } seams;

    void setProgressMsg(const QString& text);
    QString progressMsg() const;

    // The position of the running loop; empty (nothing) before a phase has one.
    void setCounter(qint64 value) { m_counter.store(value, std::memory_order_relaxed); }
    void clearCounter() { m_counter.store(kEmpty, std::memory_order_relaxed); }
    std::optional<qint64> counter() const;

    // The progress template with every "[value]" replaced by the counter.
    QString progressText() const;

    // Polled by the search; waits while a pause is requested (a question about cancelling is
    // open), then tells whether to stop.
    bool stopRequested() const
    {
        if (m_paused.load(std::memory_order_relaxed))
            waitWhilePaused();
        return StopSrch.load(std::memory_order_relaxed);
    }
    void pause();
    void resume();

private:
    static constexpr qint64 kEmpty = -1;
    mutable QMutex m_mutex;
    QString m_progressMsg;
    std::atomic<qint64> m_counter{kEmpty};
    std::atomic<bool> m_paused{false};
    mutable QMutex m_pauseMutex;
    mutable QWaitCondition m_resumed;
    void waitWhilePaused() const;
};

class SearchEvents {
public:
    virtual ~SearchEvents() = default;
    // The status line, set directly at the start of a phase.
    virtual void statusText(const QString& /*text*/) {}
    // The path row (0-based) whose folders are being walked.
    virtual void pathRowStarted(int /*row*/) {}
    // A file found for list `list` (ResultListIndex), with its size and group as the record
    // holds them now.
    virtual void found(int /*list*/, const FileRecord& /*record*/) {}
    // A file or folder (its path ending in "/") the walk could not examine, open or read, with
    // the system's error number. Its files are missing from the lists.
    virtual void unreadable(const QByteArray& /*path*/, int /*error*/) {}
    // A message box; returns when the user has confirmed it.
    virtual void message(const Message& /*message*/) {}
};

// The progress text: the template with every "[value]" replaced by the counter (empty when
// there is none).
QString ProgressText(const QString& progressMsg, std::optional<qint64> counter);

} // namespace dedupix
