// dedupix-cli: the search engine without a window.
#include "cli_options.h"
#include "cli_report.h"
#include "result_list_file.h"
#include "result_sort.h"
#include "search_driver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include <sys/stat.h>

using namespace dedupix;

namespace {

SearchControl* g_control = nullptr;

extern "C" void onInterrupt(int)
{
    // Ctrl+C cancels the search the way the Cancel button does; what was found is reported.
    if (g_control)
        g_control->StopSrch.store(true);
}

void printError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

class CliEvents : public SearchEvents {
public:
    explicit CliEvents(const SearchControl& control)
        : m_control(control), m_holdAt(qEnvironmentVariable("DEDUPIX_CLI_TEST_HOLD_AT"))
    {
    }

    // Tests of the interrupt hold the search at a phase until the signal has arrived.
    void statusText(const QString& text) override
    {
        if (m_holdAt.isEmpty() || text != m_holdAt)
            return;
        printError(QStringLiteral("dedupix-cli: holding at '%1'").arg(text));
        while (!m_control.stopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void message(const SearchMessage& message) override
    {
        printError(QStringLiteral("dedupix-cli: %1: %2")
                       .arg(message.caption,
                            QString(message.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }

private:
    const SearchControl& m_control;
    QString m_holdAt;
};

// Writes the progress text to standard error once a second while the search runs.
class ProgressPrinter {
public:
    explicit ProgressPrinter(const SearchControl& control) : m_control(control)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~ProgressPrinter()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_done; })) {
            if (m_control.tmrProgressEnabled)
                printError(m_control.progressText());
        }
    }
    const SearchControl& m_control;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

void warnAboutMissingFolders(const cli::CliOptions& options)
{
    for (const QByteArray& folder : options.folders) {
        struct stat st {};
        if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            printError(QStringLiteral("dedupix-cli: warning: folder '%1' does not exist.")
                           .arg(QString::fromLocal8Bit(folder)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<QByteArray> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const auto parsed = cli::ParseCommandLine(args, QFile::encodeName(QDir::currentPath()) + '/');
    if (!parsed.options) {
        printError(QStringLiteral("dedupix-cli: ") + parsed.error);
        printError(QStringLiteral("Try 'dedupix-cli --help'."));
        return 2;
    }
    const cli::CliOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(cli::UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("dedupix-cli 2.1.0");
        return 0;
    }
    warnAboutMissingFolders(options);

    SearchControl control;
    CliEvents events(control);
    g_control = &control;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    SearchSession session;
    session.criteria = options.criteria;
    SearchOutcome outcome;
    {
        std::optional<ProgressPrinter> printer;
        if (options.progress)
            printer.emplace(control);
        outcome = RunSearch(session.criteria, session.lists, control, events);
    }
    SortForShowing(session.lists);
    const QByteArray report = cli::ReportText(session.lists);
    std::fwrite(report.constData(), 1, std::size_t(report.size()), stdout);
    std::fflush(stdout);
    printError(outcome.completionText);

    int status = outcome.stopped ? 130 : 0;
    if (options.saveFile.isEmpty())
        return status;
    // The lists of a stopped search are cut short; an earlier file at that path may be the whole
    // result of another search, so it is kept.
    if (outcome.stopped) {
        printError(QStringLiteral("dedupix-cli: The search was stopped; %1 was not written.")
                       .arg(options.saveFile));
        return status;
    }
    const ResultFileMessage saved = SaveResultList(options.saveFile, session);
    if (!saved.text.isEmpty())
        printError(QStringLiteral("dedupix-cli: ") + saved.text);
    return saved.ok ? status : 1;
}
