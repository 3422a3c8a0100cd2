// SPDX-License-Identifier: MIT
#include "cli_run.h"

#include "picture_decoder.h"

#include "cli_actions.h"
#include "cli_json.h"
#include "cli_options.h"
#include "cli_output.h"
#include "cli_progress.h"
#include "cli_report.h"
#include "content_cache.h"
#include "folders_left_out.h"
#include "path_helpers.h"
#include "result_list_file.h"
#include "result_sort.h"
#include "search_run.h"
#include "search_texts.h"
#include "streamed_save.h"

#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace dedupix::cli {

namespace {

SearchControl* g_control = nullptr;

extern "C" void onInterrupt(int)
{
    // Ctrl+C cancels the search the way the Cancel button does; what was found is reported.
    if (g_control)
        g_control->requestStop();
}

ErrorStream* g_err = nullptr;

void printError(const QString& text)
{
    g_err->line(text);
}

class CliEvents : public SearchRunEvents {
public:
    CliEvents(SearchControl& control, const CliSeams& seams) : m_control(control), m_seams(seams) {}

    void statusText(const QString& text) override
    {
        if (m_seams.onStatus)
            m_seams.onStatus(text, m_control);
    }

    void cacheNotice(const CacheNotice& notice) override
    {
        printError(QStringLiteral("dedupix-cli: ") + CacheNoticeText(notice));
    }

    void problem(const SearchProblem& problem) override
    {
        if (!problem.leavesOutRow()) {
            printError(QStringLiteral("dedupix-cli: cannot read '%1': %2")
                           .arg(QString::fromLocal8Bit(EscapeControlBytes(problem.path)),
                                problem.error < 0
                                    ? PictureErrorText(problem.error)
                                    : QString::fromLocal8Bit(std::strerror(problem.error))));
            return;
        }
        const Message message = SkippedRowMessage(problem);
        printError(QStringLiteral("dedupix-cli: %1: %2")
                       .arg(message.caption,
                            QString(message.text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }

private:
    SearchControl& m_control;
    const CliSeams& m_seams;
};

// The protected system folder is searched only on request; naming it (or a folder in it, by any
// path) is a mistake to point out before anything runs.
bool refuseProtectedFolders(const CliOptions& options)
{
    if (!options.criteria.options.protectWindowsFolder)
        return false;
    const QByteArray system = ProtectedSystemFolder();
    const FoldersLeftOut leftOut(system);
    bool refused = false;
    for (const QByteArray& folder : options.folders) {
        if (leftOut.refusalOf(folder) != FoldersLeftOut::Refusal::Protected)
            continue;
        printError(QStringLiteral("dedupix-cli: '%1' lies in the protected system folder %2; add "
                                  "--no-protect to search it.")
                       .arg(QString::fromLocal8Bit(folder), QString::fromLocal8Bit(system)));
        refused = true;
    }
    return refused;
}

void warnAboutMissingFolders(const CliOptions& options)
{
    std::vector<QByteArray> folders = options.references;
    folders.insert(folders.end(), options.folders.begin(), options.folders.end());
    for (const QByteArray& folder : folders) {
        struct stat st {};
        // The folder's name ends in "/": stat() of a file named so fails with ENOTDIR.
        const QByteArray named = folder.size() > 1 && folder.endsWith('/') ? folder.chopped(1)
                                                                            : folder;
        if (::stat(named.constData(), &st) != 0)
            printError(QStringLiteral("dedupix-cli: warning: folder '%1' does not exist.")
                           .arg(QString::fromLocal8Bit(folder)));
        else if (!S_ISDIR(st.st_mode))
            printError(QStringLiteral("dedupix-cli: warning: '%1' is not a folder.")
                           .arg(QString::fromLocal8Bit(named)));
    }
}

// Puts the signal handlers back when the run ends, so that a caller's process is as it was.
struct InterruptScope {
    explicit InterruptScope(SearchControl& control)
    {
        g_control = &control;
        previousInt = std::signal(SIGINT, onInterrupt);
        previousTerm = std::signal(SIGTERM, onInterrupt);
    }
    ~InterruptScope()
    {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
        g_control = nullptr;
    }
    void (*previousInt)(int);
    void (*previousTerm)(int);
};

// The JSON document, the text and the fdupes report, as large as the lists, go out as they are
// made; the CSV is made whole. The sink keeps the first failure.
void writeReport(const CliOptions& options, const SearchSession& session,
                 const std::optional<SearchOutcome>& search, const OutputSink& sink)
{
    switch (options.format) {
    case OutputFormat::Json: WriteReportJson(session, search, sink); return;
    case OutputFormat::Csv: sink(ReportCsv(session.lists, options.acting.list)); return;
    case OutputFormat::Fdupes:
        // Groups of files as fdupes prints them: the duplicates, or the similar pictures.
        WriteReportFdupes(session.lists, options.nullSeparated,
                          options.acting.list == ListKind::SimilarPictures
                              ? ListKind::SimilarPictures
                              : ListKind::Duplicates,
                          sink);
        return;
    case OutputFormat::Text: break;
    }
    WriteReportText(session.lists, sink);
}

// A file gets the whole new output or stays what it was before; a pipe or a device gets the
// output written into it. The message says why not, or is empty.
QString writeReportFile(const QString& path, const std::function<void(const OutputSink&)>& write)
{
    StreamedSave file(path);
    write([&file](QByteArrayView piece) { return file.write(piece); });
    if (const auto failure = file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(path, failure->reason);
    return {};
}

int runSearch(const CliOptions& options, CheckedOutput& out, const CliSeams& seams)
{
    SearchControl control;
    control.threads = options.threads;
    if (options.useCache)
        control.cachePath = ContentCache::defaultPath();
    control.trustCache = options.trustCache;
    CliEvents events(control, seams);
    const InterruptScope interrupts(control);

    SearchSession session;
    session.criteria = options.criteria;
    SearchOutcome outcome;
    if (!options.acting.loadFile.isEmpty()) {
        session.criteria = {};
        const ResultFileMessage loaded = LoadResultList(options.acting.loadFile, session);
        if (!loaded.ok) {
            printError(QStringLiteral("dedupix-cli: ") + loaded.text);
            return 2;
        }
    } else {
        if (session.criteria.types[SearchType::SimilarPictures] &&
            !PictureDecoder::instance().available()) {
            printError(QStringLiteral("dedupix-cli: cannot search for similar pictures: ") +
                       PictureDecoder::instance().unavailableReason());
            return 2;
        }
        std::optional<ProgressPrinter> printer;
        if (options.progress)
            printer.emplace(control, *g_err);
        outcome = RunSearch(session.criteria, session.lists, control, events);
    }
    SortForShowing(session.lists);
    const ActingOutcome acting = outcome.stopped
                                     ? StoppedBeforeActing(options.acting)
                                     : MarkAndAct(options.acting, session.lists,
                                                  session.criteria.options.simpleFuzzyMatch,
                                                  control, out, g_err->file(), seams.afterFile);
    if (acting.status == 2)
        return 2;
    const auto search = options.acting.loadFile.isEmpty() ? std::optional(outcome) : std::nullopt;
    const auto report = [&](const OutputSink& sink) {
        writeReport(options, session, search, sink);
    };
    int status = outcome.stopped ? 130 : acting.status;
    if (options.outputFile.isEmpty()) {
        if (!acting.acted) // while acting, standard output holds the action lines
            report([&out](QByteArrayView piece) { return out.write(piece); });
    } else if (outcome.stopped) {
        // As with --save: an earlier file may be the whole output of another search.
        printError(QStringLiteral("dedupix-cli: The search was stopped; %1 was not written.")
                       .arg(options.outputFile));
    } else if (const QString error = writeReportFile(options.outputFile, report);
               !error.isEmpty()) {
        printError(QStringLiteral("dedupix-cli: ") + error);
        status = std::max(status, 1);
    }
    if (!outcome.completionText.isEmpty())
        printError(outcome.completionText);
    // The summary of the action comes last on standard error.
    const auto finish = [&acting](int code) {
        if (!acting.summary.isEmpty())
            printError(acting.summary);
        return code;
    };

    if (options.saveFile.isEmpty())
        return finish(status);
    // The lists of a stopped search are cut short; an earlier file at that path may be the whole
    // result of another search, so it is kept.
    if (outcome.stopped) {
        printError(QStringLiteral("dedupix-cli: The search was stopped; %1 was not written.")
                       .arg(options.saveFile));
        return finish(status);
    }
    const ResultFileMessage saved = SaveResultList(options.saveFile, session);
    if (!saved.text.isEmpty())
        printError(QStringLiteral("dedupix-cli: ") + saved.text);
    return finish(saved.ok ? status : std::max(status, 1));
}

int runCommandLine(const std::vector<QByteArray>& args, const QByteArray& currentFolder,
                   CheckedOutput& out, const CliSeams& seams)
{
    const auto parsed = ParseCommandLine(args, currentFolder);
    if (!parsed.options) {
        printError(QStringLiteral("dedupix-cli: ") + parsed.error);
        printError(QStringLiteral("Try 'dedupix-cli --help'."));
        return 2;
    }
    const CliOptions& options = *parsed.options;
    if (options.help) {
        out.write(UsageText().toLocal8Bit());
        return 0;
    }
    if (options.version) {
        out.write("dedupix-cli " DEDUPIX_VERSION "\n");
        return 0;
    }
    if (options.clearCache) {
        QString error;
        if (!ContentCache::clear(ContentCache::defaultPath(), &error)) {
            printError(QStringLiteral("dedupix-cli: cannot empty the content cache: ") + error);
            return 2;
        }
        if (options.folders.empty() && options.acting.loadFile.isEmpty())
            return 0;
    }
    if (options.acting.loadFile.isEmpty()) {
        if (refuseProtectedFolders(options))
            return 2;
        warnAboutMissingFolders(options);
    }
    return runSearch(options, out, seams);
}

} // namespace

int RunCli(const std::vector<QByteArray>& args, const QByteArray& currentFolder, FILE* out,
           FILE* err, const CliSeams& seams)
{
    ErrorStream stream(err);
    g_err = &stream;
    CheckedOutput output(out);
    int status = runCommandLine(args, currentFolder, output, seams);
    // Said last, so that it is not lost among the messages of the search.
    if (output.failed()) {
        printError(OutputFailedText(output.error()));
        status = std::max(status, 1);
    }
    g_err = nullptr;
    return status;
}

} // namespace dedupix::cli
