// SPDX-License-Identifier: MIT
#pragma once
// dedupix-cli's standard error: messages, and the progress of a search while it runs. On a
// terminal the progress is one line that keeps being rewritten; elsewhere (a log, a pipe) it is a
// line a second.
#include "search_control.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

namespace dedupix::cli {

// Standard error shared by the messages and the progress line, which may come from different
// threads: a message first wipes a progress line that is shown, so the two never mix.
class ErrorStream {
public:
    explicit ErrorStream(FILE* err);
    bool isTerminal() const { return m_terminal; }
    int width() const;                   // columns of the terminal; 80 when it does not say
    FILE* file() const { return m_err; } // for writers that run once no progress is shown

    void line(const QString& text);          // a whole line of its own
    void showStatus(const QByteArray& text); // replaces the progress line (terminals only)
    void clearStatus();

private:
    FILE* m_err;
    bool m_terminal;
    std::mutex m_mutex;
    bool m_statusShown = false;
};

// The terminal's progress line: the phase with its counter, the files the walk found, the bytes
// read so far and the rate, cut in the middle of the phase text to fit `width` columns.
QByteArray ProgressLine(const QString& phase, qint64 files, quint64 bytesRead,
                        double bytesPerSecond, int width);

// Shows the progress of the search that `control` runs, from construction to destruction.
class ProgressPrinter {
public:
    ProgressPrinter(const SearchControl& control, ErrorStream& stream);
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter&) = delete;
    ProgressPrinter& operator=(const ProgressPrinter&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    void run();
    void showTerminalLine();

    const SearchControl& m_control;
    ErrorStream& m_stream;
    const quint64 m_bytesAtStart;
    std::deque<std::pair<Clock::time_point, quint64>> m_samples; // for the rate
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace dedupix::cli
