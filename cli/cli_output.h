// SPDX-License-Identifier: MIT
#pragma once
// dedupix-cli's standard output with every write checked: a full disk, /dev/full or a closed pipe
// makes the run fail with a message instead of ending as if the report had been written.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdio>
#include <functional>

namespace dedupix::cli {

// Where output made piece by piece goes: takes one piece, false when it could not be written.
using OutputSink = std::function<bool(QByteArrayView piece)>;

// Output made as it goes, handed to a sink in pieces of about 64 KiB, so that the report of a
// large search is never held whole.
struct OutputPieces {
    static constexpr qsizetype kPieceSize = 64 * 1024;
    explicit OutputPieces(const OutputSink& to) : sink(to) { text.reserve(kPieceSize + 4096); }
    const OutputSink& sink;
    QByteArray text;
    bool refused = false;

    // Hands the text over once there is a piece's worth; false once the sink has refused one,
    // after which nothing more should be made.
    bool pass() { return text.size() < kPieceSize || flush(); }
    bool flush()
    {
        refused = refused || !sink(text);
        text.truncate(0); // keeps its capacity for the next piece
        return !refused;
    }
};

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
