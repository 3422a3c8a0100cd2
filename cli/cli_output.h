// SPDX-License-Identifier: MIT
#pragma once
// dedupix-cli's standard output with every write checked: a full disk, /dev/full or a closed pipe
// makes the run fail with a message instead of ending as if the report had been written.
#include <QByteArrayView>
#include <QString>

#include <cstdio>
#include <functional>

namespace dedupix::cli {

// Where output made piece by piece goes: takes one piece, false when it could not be written.
using OutputSink = std::function<bool(QByteArrayView piece)>;

class CheckedOutput {
public:
    explicit CheckedOutput(FILE* stream) : m_stream(stream) {}

    // Writes and flushes `bytes`, so that a refusal shows now and not at exit. After the first
    // failure nothing more is written.
    bool write(QByteArrayView bytes);
    bool failed() const { return m_error != 0; }
    int error() const { return m_error; } // the errno of the first failure, or 0

private:
    FILE* m_stream;
    int m_error = 0;
};

// The message for standard output that could not be written.
QString OutputFailedText(int error);

// At the end of the program, as coreutils' close_stdout does: closes `stream` and returns the
// errno of a failure that its close brought out, or 0. A failure that the stream already showed
// (its error flag is set) counts as reported.
int CloseOutputStream(FILE* stream);

} // namespace dedupix::cli
