// SPDX-License-Identifier: MIT
#include "cli_options.h"

#include "cli_byte_size.h"
#include "cli_names.h"
#include "date_text.h"
#include "exclusion_patterns.h"
#include "path_helpers.h"
#include "size_limit_text.h"

#include <QFile>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace dedupix::cli {

namespace {

// Turns the command line into CliOptions or one error message; the first problem found ends the
// parse. ParseCommandLine has splitValues cut "--option=value" in two, reads the arguments in
// order, passes those it does not know to TakeActingOption, and only then checks how they fit
// together. Options for folders gather in one RowOptions and are copied into a row for each folder
// at the end, so their place on the line does not matter. The help text and the two tables of
// option names must be kept in step with the parser's branches by hand.
struct RowOptions {
    QByteArray pattern = QByteArrayLiteral("*.*");
    bool subFolders = true;
    // Filled by the KB options or by the byte options. byteLimits tells how to read the two
    // limits: in KB a file must be larger or smaller than the limit, in bytes the limit itself
    // still counts.
    std::optional<qint64> minimumSize;
    std::optional<qint64> maximumSize;
    std::optional<QDateTime> since;
    // The KB texts as given, for the message that compares them.
    QByteArray minKb;
    QByteArray maxKb;
    // --min-size and --max-size: the limits are bytes, both inclusive. Their texts as given.
    bool byteLimits = false;
    QByteArray minSize;
    QByteArray maxSize;
    // The first option of each kind of limit, to name a mix of KB and bytes.
    QByteArray firstKbOption;
    QByteArray firstByteOption;
    // Compared with a fresh RowOptions to learn whether an option for folders changed something.
    // Being defaulted, it takes in a new field by itself.
    friend bool operator==(const RowOptions&, const RowOptions&) = default;
};

// Arguments stay bytes because a path need not be valid text. This decoded form serves messages
// and the date parser, not paths.
QString text(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes);
}

// Only tests the value; the caller stores the limit afterwards with ReadSizeLimit.
std::optional<QString> checkSize(const QByteArray& value, const char* option)
{
    // An empty value, as in "--min-kb=", is refused here whatever KilobyteLimit makes of it.
    if (value.isEmpty() || !KilobyteLimit(value))
        return QStringLiteral("%1 takes a whole number of KB; '%2' is not one.")
            .arg(QLatin1String(option), text(value));
    return std::nullopt;
}

// Tests and stores in one step: `bytes` is written only when the value is good and keeps its old
// content on an error.
std::optional<QString> readByteSize(const QByteArray& value, const QByteArray& option,
                                    std::optional<qint64>& bytes)
{
    const ByteSize size = ParseByteSize(value);
    // Has to come before the test of size.bytes, or a number beyond 64 bits could be reported as
    // no number at all.
    if (size.tooLarge)
        return QStringLiteral("%1 takes a number of bytes with an optional K, M or G; '%2' is "
                              "too large.")
            .arg(text(option), text(value));
    if (!size.bytes)
        return QStringLiteral("%1 takes a number of bytes with an optional K, M or G; '%2' is "
                              "not one.")
            .arg(text(option), text(value));
    bytes = size.bytes;
    return std::nullopt;
}

std::optional<QString> setTypes(const QByteArray& list, SearchCriteria& criteria)
{
    // The list replaces the default types and those of an earlier -t instead of adding to them:
    // "-t dup -t name" searches for name only.
    criteria.types = {};
    // An empty list or a stray comma, as in "dup,", yields an empty piece, which matches no list
    // name and is reported as unknown. A name given twice just sets its flag again.
    for (const QByteArray& piece : list.split(',')) {
        const std::optional<ListKind> found = SearchedListNamed(piece.trimmed());
        if (!found)
            return QStringLiteral(
                       "Unknown search type '%1': use zero, dup, name, portions or similar.")
                .arg(text(piece.trimmed()));
        criteria.types[SearchTypeOf(*found)] = true;
    }
    return std::nullopt;
}

// The long options that take a value, which may also be given as "--option=value".
const std::set<QByteArray> kValueOptions = {
    "--pattern", "--min-kb",    "--max-kb",      "--min-size",     "--max-size", "--since",
    "--exclude", "--types",     "--save",        "--format",       "--output",   "--threads",
    "--load",    "--list",      "--mark-folder", "--mark-pattern", "--keep",     "--mark",
    "--move-to", "--reference", "--link",        "--similarity"};
// The long options that take none.
const std::set<QByteArray> kFlagOptions = {"--no-subfolders",
                                           "--fuzzy",
                                           "--hidden",
                                           "--no-protect",
                                           "--one-file-system",
                                           "--versions",
                                           "--null",
                                           "--progress",
                                           "--trash",
                                           "--dry-run",
                                           "--allow-losing-all-copies",
                                           "--verify",
                                           "--allow-fuzzy",
                                           "--help",
                                           "--version",
                                           "--only-with-reference",
                                           "--absolute",
                                           "--allow-similar",
                                           "--no-cache",
                                           "--trust-cache",
                                           "--clear-cache"};

// The arguments with every "--option=value" split in two, up to a bare "--" (after which
// everything is a folder, "=" or not). A value given to an option that takes none is an error.
std::optional<QString> splitValues(const std::vector<QByteArray>& args,
                                   std::vector<QByteArray>& out)
{
    bool onlyFolders = false;
    for (const QByteArray& arg : args) {
        // Only the first "=" splits, so a value may contain more of them: "--pattern=a=b" becomes
        // "--pattern" and "a=b".
        const qsizetype equals = arg.indexOf('=');
        // Short options are not split: "-t=dup" goes through whole, and the parser then reports it
        // as unknown.
        if (onlyFolders || !arg.startsWith("--") || equals < 0) {
            onlyFolders = onlyFolders || arg == "--";
            out.push_back(arg);
            continue;
        }
        const QByteArray name = arg.left(equals);
        if (kFlagOptions.count(name))
            return QStringLiteral("%1 takes no value.").arg(text(name));
        if (kValueOptions.count(name)) {
            out.push_back(name);
            // An empty value, as in "--save=", is passed on as an empty argument. Left out, it
            // would make the parser take the next argument as the value.
            out.push_back(arg.mid(equals + 1));
        } else {
            out.push_back(arg); // an unknown option, named whole in the message
        }
    }
    return std::nullopt;
}

} // namespace

// Defaults and ranges are written out here, not read from the code that applies them. Whoever
// changes one, such as the "*.*" of --pattern or the 1 to 64 of --threads, has to change this text
// too.
QString UsageText()
{
    return QStringLiteral(
        "Usage: dedupix-cli [options] FOLDER...\n"
        "       dedupix-cli --load FILE [options]\n"
        "Searches the folders for zero-size files, duplicates, files with the same name,\n"
        "portions (files that begin with another file's content) and similar pictures.\n"
        "\n"
        "Options for every folder:\n"
        "  -p, --pattern PATTERNS  file patterns separated by \";\" (default \"*.*\")\n"
        "      --no-subfolders     do not search sub-folders\n"
        "      --reference DIR     a folder of originals: its files are listed but never\n"
        "                          marked or acted on (repeatable)\n"
        "      --min-kb N          only files larger than N KB\n"
        "      --max-kb N          only files smaller than N KB\n"
        "      --min-size SIZE     only files of at least SIZE bytes; SIZE may end in K, M\n"
        "                          or G (KiB, MiB, GiB: 1024, 1024^2, 1024^3 bytes)\n"
        "      --max-size SIZE     only files of at most SIZE bytes (not with --min-kb or\n"
        "                          --max-kb)\n"
        "      --since DATE        only files modified at or after DATE (e.g. 2003-07-02,\n"
        "                          \"2 Jul 2003\", \"2003-07-02 14:05:00\")\n"
        "Search:\n"
        "  -t, --types LIST        any of zero,dup,name,portions,similar (default\n"
        "                          zero,dup,name); similar: pictures that look alike\n"
        "                          (resized, recompressed, converted, lightly edited)\n"
        "      --similarity LEVEL  how alike similar pictures must be: very-high, high\n"
        "                          (default), medium, low, or a percentage from 0 to 100\n"
        "      --fuzzy             simple fuzzy match\n"
        "      --hidden            include hidden files and folders\n"
        "      --no-protect        also search the system folder /usr\n"
        "      --exclude PATTERN   leave out files and folders whose name matches PATTERN\n"
        "                          (\"node_modules\", \"*.tmp\"), or with a \"/\" in it, whose\n"
        "                          whole path does (\"/media/*\", \"*/build/*\"); repeatable\n"
        "  -x, --one-file-system   do not enter folders on other file systems (mounts)\n"
        "      --versions          show file versions of Windows executables\n"
        "      --only-with-reference  list only groups with a file of a --reference folder\n"
        "      --threads N         use at most N threads (1 to 64) to read and compare\n"
        "                          (default: as many as the machine has cores)\n"
        "      --no-cache          read every file: neither use nor fill the content cache\n"
        "                          ($XDG_CACHE_HOME/dedupix/, which spares reading files\n"
        "                          unchanged since an earlier search)\n"
        "      --clear-cache       empty the content cache first; alone, only that\n"
        "      --trust-cache       group files whose whole contents the cache knows as equal\n"
        "                          without reading them again (the JSON counts such groups)\n"
        "Output:\n"
        "      --format FORMAT     text (default): every list with its groups; json: one\n"
        "                          document with the criteria and every list; csv: the\n"
        "                          list of --list (the duplicates unless told) as the window\n"
        "                          exports it; fdupes: the duplicates (with --list similar\n"
        "                          the similar pictures), one path a line, a blank line\n"
        "                          after each group\n"
        "  -0, --null              with --format fdupes: end each path with a NUL and each\n"
        "                          group with a second one, for xargs -0\n"
        "  -o, --output FILE       write the output to FILE (replaced whole) instead of\n"
        "                          standard output\n"
        "      --save FILE         write the result-list file\n"
        "      --progress          show progress on standard error (one updating line on a\n"
        "                          terminal, else a line a second)\n"
        "Marking and acting:\n"
        "      --load FILE         take the lists and marks of a result-list file instead of\n"
        "                          searching (no folders then)\n"
        "      --list LIST         the list to mark and act on: dup (default), name,\n"
        "                          portions, similar or zero\n"
        "      --mark-folder DIR   mark the files in DIR and its sub-folders (repeatable)\n"
        "      --mark-pattern PATTERNS  mark the files whose names match one of the\n"
        "                          patterns (e.g. \"*.jpg; a*.gif\")\n"
        "      --keep WHICH        newest, oldest, newest-version or oldest-version: the file\n"
        "                          each group keeps unmarked (default newest); alone after a\n"
        "                          search, every other file of the group is marked; on the\n"
        "                          similar list also largest-resolution or largest-file\n"
        "      --mark WHICH        newer, older, larger, smaller, newer-version or\n"
        "                          older-version: mark every file of each group but the oldest,\n"
        "                          newest, smallest ... one\n"
        "      --trash             move the marked files to the desktop Trash\n"
        "      --move-to DIR       move the marked files into DIR (never over a file there)\n"
        "      --link KIND         replace each marked file of the dup list by a link to the\n"
        "                          file its group keeps: shared (the file system shares the\n"
        "                          data; btrfs, XFS), hard or symbolic\n"
        "      --absolute          with --link symbolic: absolute link targets\n"
        "      --dry-run           print what would be done and do nothing\n"
        "      --allow-losing-all-copies  also act on a group whose every file is marked\n"
        "                          (in the portions list: whose largest file is marked)\n"
        "      --verify            read each marked file and its kept copy again and compare\n"
        "                          them byte for byte right before acting (always done\n"
        "                          with --load)\n"
        "      --allow-fuzzy       act on groups found with --fuzzy, whose files may differ\n"
        "      --allow-similar     act on the similar list, whose pictures are similar, not\n"
        "                          identical\n"
        "  -h, --help              show this text\n"
        "  -V, --version           show the version\n"
        "\n"
        "An option's value may follow it as the next argument or after \"=\"\n"
        "(--types=dup,name). Every argument after \"--\" is a folder, even one that starts\n"
        "with \"-\".\n");
}

// Gives either options with an empty message or a message without options. Folder names go through
// CleanFolder with `currentFolder`, while the file names of --save, --output and --load are only
// decoded.
CliParseResult ParseCommandLine(const std::vector<QByteArray>& given,
                                const QByteArray& currentFolder)
{
    CliOptions out;
    // One set for the whole line, shared by all folders; there are no limits for a single folder.
    // Of an option given twice the last value holds.
    RowOptions row;
    auto fail = [](const QString& message) { return CliParseResult{std::nullopt, message}; };
    std::vector<QByteArray> args;
    // Runs over the whole line before an option is read, so a value given to a flag, as in
    // "--fuzzy=1", is reported ahead of an error further left.
    if (const auto problem = splitValues(given, args))
        return fail(*problem);
    bool onlyFolders = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A reference into args, which must not grow or shrink during the loop. It still names the
        // option after value() has moved `i`, and the messages rely on that.
        const QByteArray& arg = args[i];
        // Takes the next argument as the value, whatever it looks like, and moves `i` onto it. At
        // the end of the line it returns false and leaves `target` alone. With --pattern the
        // target holds a default that looks like a good value, so the result has to be tested as
        // well as the text.
        auto value = [&](QByteArray& target) -> bool {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        // A lone "-" counts as a folder name, and after a bare "--" so does anything.
        if (onlyFolders || !arg.startsWith('-') || arg == "-") {
            out.folders.push_back(CleanFolder(arg, currentFolder));
            continue;
        }
        QByteArray v;
        if (arg == "--") {
            onlyFolders = true;
        } else if (arg == "-h" || arg == "--help") {
            // The loop goes on, so an error further along the line wins over showing the help. The
            // same holds for --version.
            out.help = true;
        } else if (arg == "-V" || arg == "--version") {
            out.version = true;
        } else if (arg == "-p" || arg == "--pattern") {
            if (!value(row.pattern) || row.pattern.trimmed().isEmpty())
                return fail(QStringLiteral("%1 needs a file pattern.").arg(text(arg)));
        } else if (arg == "--reference") {
            if (!value(v) || v.isEmpty())
                return fail(QStringLiteral("--reference needs a folder."));
            // Kept apart from the ordinary folders until the end, because their rows carry the
            // reference flag and come first.
            out.references.push_back(CleanFolder(v, currentFolder));
        } else if (arg == "--only-with-reference") {
            out.criteria.options.onlyWithReference = true;
        } else if (arg == "--no-subfolders") {
            row.subFolders = false;
        } else if (arg == "--min-kb" || arg == "--max-kb") {
            if (!value(v))
                return fail(QStringLiteral("%1 needs a number of KB.").arg(text(arg)));
            if (auto e = checkSize(v, arg.constData()))
                return fail(*e);
            const bool minimum = arg == "--min-kb";
            // Also serves as the sign that a KB limit was given. The check after the loop uses it
            // to find a mix with byte limits, in whichever order the two came.
            if (row.firstKbOption.isEmpty())
                row.firstKbOption = arg;
            (minimum ? row.minKb : row.maxKb) = v.trimmed();
            // The text has passed checkSize by now, so this step only has to store the limit.
            ReadSizeLimit(v, minimum ? row.minimumSize : row.maximumSize);
        } else if (arg == "--min-size" || arg == "--max-size") {
            if (!value(v))
                return fail(QStringLiteral("%1 needs a number of bytes.").arg(text(arg)));
            const bool minimum = arg == "--min-size";
            // Writes into the same two fields as the KB options; byteLimits, set below, records
            // that the numbers are to be read as byte limits.
            if (auto e = readByteSize(v, arg, minimum ? row.minimumSize : row.maximumSize))
                return fail(*e);
            (minimum ? row.minSize : row.maxSize) = v.trimmed();
            row.byteLimits = true;
            if (row.firstByteOption.isEmpty())
                row.firstByteOption = arg;
        } else if (arg == "--exclude") {
            if (!value(v) || v.trimmed().isEmpty())
                return fail(QStringLiteral("--exclude needs a pattern."));
            // Refuses a pattern such as "build/x", which would otherwise leave out nothing without
            // the user being told.
            if (!ExclusionPatterns::CanMatch(v))
                return fail(QStringLiteral("--exclude '%1' can never match: a pattern with \"/\" "
                                           "is matched against the whole path, which begins "
                                           "with \"/\"; write '*/%1', or a name without \"/\".")
                                .arg(text(v.trimmed())));
            // Each use adds a pattern; surrounding spaces are not part of it.
            out.criteria.exclusions.push_back(v.trimmed());
        } else if (arg == "-x" || arg == "--one-file-system") {
            out.criteria.options.oneFileSystem = true;
        } else if (arg == "--since") {
            if (!value(v))
                return fail(QStringLiteral("--since needs a date."));
            row.since = ParseDateText(text(v));
            if (!row.since)
                return fail(QStringLiteral("'%1' is not a date. e.g. 2 Jul 2003 or 2003-07-02")
                                .arg(text(v)));
        } else if (arg == "-t" || arg == "--types") {
            if (!value(v))
                return fail(QStringLiteral("%1 needs a list of search types.").arg(text(arg)));
            if (auto e = setTypes(v, out.criteria))
                return fail(*e);
        } else if (arg == "--fuzzy") {
            out.criteria.options.simpleFuzzyMatch = true;
        } else if (arg == "--hidden") {
            out.criteria.options.hiddenFiles = true;
        } else if (arg == "--no-protect") {
            out.criteria.options.protectWindowsFolder = false;
        } else if (arg == "--versions") {
            out.criteria.options.showFileVersion = true;
        } else if (arg == "--similarity") {
            if (!value(v))
                v.clear();
            // A missing value arrives here as an empty text, which SimilarityNamed refuses. One
            // message thus serves both cases and leaves out the quoted part when there is nothing
            // to quote.
            const std::optional<int> percent = SimilarityNamed(v.trimmed());
            if (!percent)
                return fail(QStringLiteral("--similarity takes a percentage from 0 to 100 or "
                                           "very-high, high, medium or low%1.")
                                .arg(v.isEmpty()
                                         ? QString()
                                         : QStringLiteral("; '%1' is neither").arg(text(v))));
            out.criteria.options.similarityPercent = *percent;
        } else if (arg == "--threads") {
            bool number = false;
            // toInt sets `number` only for a whole number, and a missing value never gets that
            // far. So "four", "0", "65" and no value at all end in the same message, which quotes
            // the value if there was one.
            const int threads = value(v) ? v.trimmed().toInt(&number) : 0;
            if (!number || threads < 1 || threads > 64)
                return fail(QStringLiteral("--threads takes a number from 1 to 64%1.")
                                .arg(v.isEmpty() ? QString()
                                                 : QStringLiteral("; '%1' is not one").arg(text(v))));
            out.threads = threads;
        } else if (arg == "--save") {
            if (!value(v) || v.isEmpty())
                return fail(QStringLiteral("--save needs a file name."));
            out.saveFile = QFile::decodeName(v);
        } else if (arg == "--progress") {
            out.progress = true;
        } else if (arg == "--no-cache") {
            // Only noted here. Whether the cache options fit together is tested after the loop, so
            // their order on the line does not matter.
            out.useCache = false;
        } else if (arg == "--clear-cache") {
            out.clearCache = true;
        } else if (arg == "--trust-cache") {
            out.trustCache = true;
        } else if (arg == "--format") {
            // Matched letter for letter, so "JSON" is an unknown format, although list names are
            // accepted in any letter case.
            static const std::map<QByteArray, OutputFormat> formats = {
                {"text", OutputFormat::Text},
                {"json", OutputFormat::Json},
                {"csv", OutputFormat::Csv},
                {"fdupes", OutputFormat::Fdupes}};
            if (!value(v))
                return fail(QStringLiteral("--format needs text, json, csv or fdupes."));
            const auto found = formats.find(v);
            if (found == formats.end())
                return fail(QStringLiteral("Unknown format '%1': use text, json, csv or fdupes.")
                                .arg(text(v)));
            out.format = found->second;
        } else if (arg == "-0" || arg == "--null") {
            out.nullSeparated = true;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(v) || v.isEmpty())
                return fail(QStringLiteral("%1 needs a file name.").arg(text(arg)));
            out.outputFile = QFile::decodeName(v);
        } else if (const TakenOption taken = TakeActingOption(args, i, currentFolder, out.acting);
                   taken.taken) {
            // The call has already moved `i` past the option's value, so the loop simply
            // continues. It is asked last, and an option it does not take either falls through to
            // the error below.
            if (!taken.error.isEmpty())
                return fail(taken.error);
        } else {
            // Joined short options end here too: "-xt" is not taken apart into -x and -t.
            return fail(QStringLiteral("Unknown option '%1'.").arg(text(arg)));
        }
    }
    // Comes before the checks of the options as a whole, so that --help works without a folder and
    // beside options that would not fit together.
    if (out.help || out.version)
        return CliParseResult{std::move(out), {}};
    // KB limits leave out the limit itself and byte limits include it, and both kinds share the
    // same fields. A mix could not be carried out, so it is refused and not resolved by order.
    if (!row.firstKbOption.isEmpty() && !row.firstByteOption.isEmpty())
        return fail(QStringLiteral("%1 and %2 cannot be used together: give the limits in KB "
                                   "with --min-kb and --max-kb, or in bytes with --min-size and "
                                   "--max-size.")
                        .arg(text(row.firstKbOption), text(row.firstByteOption)));
    // Equal limits pass: as both ends count, "--min-size 1K --max-size 1K" finds files of exactly
    // 1024 bytes.
    if (row.byteLimits && row.minimumSize && row.maximumSize && *row.maximumSize < *row.minimumSize)
        return fail(QStringLiteral("--max-size (%1) is smaller than --min-size (%2).")
                        .arg(text(row.maxSize), text(row.minSize)));
    // Byte limits get here as well but have passed the same comparison just above. Only KB limits
    // can fail, so minKb and maxKb hold the texts for the message.
    if (row.minimumSize && row.maximumSize && *row.maximumSize < *row.minimumSize)
        return fail(QStringLiteral("Max File Size(%1) must be greater than Min File Size(%2).")
                        .arg(text(row.maxKb), text(row.minKb)));
    // Both spellings set one flag, so the arguments are searched again to name the one that was
    // used; if both were, the message says -0.
    if (out.nullSeparated && out.format != OutputFormat::Fdupes)
        return fail(QStringLiteral("%1 needs --format fdupes.")
                        .arg(std::find(args.begin(), args.end(), "-0") != args.end()
                                 ? QStringLiteral("-0")
                                 : QStringLiteral("--null")));
    // Compares with the defaults and does not record what was typed, so an option given its
    // default value, such as --pattern "*.*", does not count as a search option. Threads, cache
    // and output options are not looked at here and may therefore stand beside --load.
    const bool searchOptions =
        !(row == RowOptions{}) || out.criteria.types != SearchCriteria{}.types ||
        !(out.criteria.options == SearchOptions{}) || !out.criteria.exclusions.isEmpty();
    // A --reference folder counts as a folder here, so --load refuses it too. The call comes ahead
    // of the folder checks below, so options that cannot work together are reported before a
    // missing folder.
    if (const auto problem =
            CheckActingOptions(out.acting, !out.folders.empty() || !out.references.empty(),
                               searchOptions, out.criteria))
        return fail(*problem);
    // Loaded lists need no folder, so the parse ends here and criteria.rows stays empty. The
    // checks that follow concern only a run without --load.
    if (!out.acting.loadFile.isEmpty())
        return CliParseResult{std::move(out), {}};
    if (out.trustCache && !out.useCache)
        return fail(QStringLiteral("--trust-cache needs the content cache: leave out --no-cache."));
    // Emptying the cache is a job of its own.
    if (out.folders.empty() && out.references.empty() && out.clearCache)
        return CliParseResult{std::move(out), {}};
    if (out.folders.empty())
        return fail(out.references.empty()
                        ? QStringLiteral("Name at least one folder to search.")
                        : QStringLiteral("Name at least one folder to search besides the "
                                         "--reference folders."));
    if (out.criteria.options.onlyWithReference && out.references.empty())
        return fail(QStringLiteral("--only-with-reference needs a --reference folder."));
    // Runs when all options are known, so a limit named after a folder holds for it too: "DIR
    // --max-kb 5" means the same as "--max-kb 5 DIR".
    const auto addRows = [&](const std::vector<QByteArray>& folders, bool reference) {
        for (const QByteArray& folder : folders) {
            // A "/" inside the pattern belongs to the folder, as in a row typed in the window.
            PathRow pathRow = PathRow::ofFileSpec(folder + row.pattern);
            pathRow.subFolders = row.subFolders;
            pathRow.minimumSize = row.minimumSize;
            pathRow.maximumSize = row.maximumSize;
            pathRow.byteLimits = row.byteLimits;
            pathRow.modifiedSince = row.since;
            pathRow.reference = reference;
            out.criteria.rows.push_back(std::move(pathRow));
        }
    };
    // Rows of reference folders come first, wherever --reference stood on the line; within each of
    // the two kinds the order of the line is kept.
    addRows(out.references, true);
    addRows(out.folders, false);
    return CliParseResult{std::move(out), {}};
}

} // namespace dedupix::cli
