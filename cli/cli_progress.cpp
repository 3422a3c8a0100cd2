// SPDX-License-Identifier: MIT
#include "cli_progress.h"

#include "row_text.h"
#include "search_texts.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace dedupix::cli {

namespace {

// A terminal line is redrawn this often; elsewhere a line is written once a second.
constexpr auto kTerminalTick = std::chrono::milliseconds(250);
constexpr auto kLogTick = std::chrono::seconds(1);
// The rate is taken over the last few seconds, so that it follows the phases without jumping.
constexpr auto kRateWindow = std::chrono::seconds(3);

} // namespace

ErrorStream::ErrorStream(FILE* err) : m_err(err), m_terminal(::isatty(::fileno(err)) == 1) {}

int ErrorStream::width() const
{
    winsize size{};
    if (::ioctl(::fileno(m_err), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void ErrorStream::line(const QString& text)
{
    const std::lock_guard lock(m_mutex);
    if (m_statusShown)
        std::fputs("\r\x1b[K", m_err);
    m_statusShown = false;
    std::fprintf(m_err, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_err);
}

void ErrorStream::showStatus(const QByteArray& text)
{
    const std::lock_guard lock(m_mutex);
    // Back to the start of the line, the new text, and the rest of the old one wiped.
    std::fprintf(m_err, "\r%s\x1b[K", text.constData());
    std::fflush(m_err);
    m_statusShown = true;
}

void ErrorStream::clearStatus()
{
    const std::lock_guard lock(m_mutex);
    if (!m_statusShown)
        return;
    std::fputs("\r\x1b[K", m_err);
    std::fflush(m_err);
    m_statusShown = false;
}

QByteArray ProgressLine(const QString& phase, qint64 files, quint64 bytesRead,
                        double bytesPerSecond, int width)
{
    const QString figures = QStringLiteral(" | %1 files | %2 read | %3/s")
                                .arg(files)
                                .arg(SizeText(double(bytesRead)), SizeText(bytesPerSecond));
    // The last column stays free: writing into it makes some terminals wrap the line.
    const qsizetype room = std::max<qsizetype>(width - 1 - figures.size(), 12);
    QString shown = phase;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (shown.size() > room) {
        // The start says the phase and the end the folder or the count; the middle can go.
        const qsizetype head = (room - 3) / 2;
        shown = shown.left(head) + QStringLiteral("...") + shown.right(room - 3 - head);
    }
    return (shown + figures).toLocal8Bit();
}

ProgressPrinter::ProgressPrinter(const SearchControl& control, ErrorStream& stream)
    : m_control(control), m_stream(stream), m_bytesAtStart(control.progress().bytesRead)
{
    m_thread = std::thread([this] { run(); });
}

ProgressPrinter::~ProgressPrinter()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_stream.clearStatus();
}

void ProgressPrinter::run()
{
    const bool terminal = m_stream.isTerminal();
    const auto tick = terminal ? Clock::duration(kTerminalTick) : Clock::duration(kLogTick);
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, tick, [this] { return m_done; })) {
        if (terminal)
            showTerminalLine();
        else if (m_control.progressShown)
            m_stream.line(SearchProgressText(m_control.progress()));
    }
}

void ProgressPrinter::showTerminalLine()
{
    const auto now = Clock::now();
    const SearchProgress progress = m_control.progress();
    const quint64 bytes = progress.bytesRead - m_bytesAtStart;
    m_samples.emplace_back(now, bytes);
    while (m_samples.size() > 2 && now - m_samples.front().first > kRateWindow)
        m_samples.pop_front();
    const auto& [since, bytesThen] = m_samples.front();
    const double seconds = std::chrono::duration<double>(now - since).count();
    const double rate = seconds > 0 ? double(bytes - bytesThen) / seconds : 0.0;
    QString phase = SearchProgressText(progress);
    if (phase.isEmpty())
        phase = QStringLiteral("Starting...");
    m_stream.showStatus(ProgressLine(phase, progress.filesFound, bytes, rate, m_stream.width()));
}

} // namespace dedupix::cli
