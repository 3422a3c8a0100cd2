// SPDX-License-Identifier: MIT
#include "cli_marking.h"

#include "cli_names.h"
#include "path_helpers.h"

#include <QFile>

#include <map>

#include <sys/stat.h>

namespace dedupix::cli {

namespace {

// Turns the marking and acting arguments into ActingOptions, checks them and applies the marking
// rules. TakeActingOption reads one option at a time and judges its value alone;
// CheckActingOptions comes after the last one and judges how the options fit each other, the
// folders and the search criteria. SmartMarkingFor translates the options into smart marking
// settings and refuses rules that the list cannot serve; the check calls it with what a search
// will show, ApplyMarking with what the list holds. Errors come back as text for the user, and no
// file is marked before ApplyMarking.
QString text(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes);
}

// The choices of the dialog's lists; entry 1 and 2 as the dialog has them.
struct Choice {
    // Points to the member that the choice sets, so one lookup yields both the rule and its entry:
    // "smaller" writes 2 into bySize.
    int ActingOptions::*field;
    int entry;
};
// The words here and in kLinkKinds are matched letter for letter, unlike list names, which
// SearchedListNamed takes in any case.
const std::map<QByteArray, Choice> kMarkChoices = {
    {"newer", {&ActingOptions::byDate, 1}},
    {"older", {&ActingOptions::byDate, 2}},
    {"larger", {&ActingOptions::bySize, 1}},
    {"smaller", {&ActingOptions::bySize, 2}},
    {"newer-version", {&ActingOptions::byVersion, 1}},
    {"older-version", {&ActingOptions::byVersion, 2}}};

const std::map<QByteArray, platform::LinkKind> kLinkKinds = {
    {"shared", platform::LinkKind::Shared},
    {"hard", platform::LinkKind::Hard},
    {"symbolic", platform::LinkKind::Symbolic}};

const QString kOneAction = QStringLiteral("--trash, --move-to and --link cannot go together.");

} // namespace

const char* ActionOption(ActionKind action)
{
    // Without a default branch a compiler can warn when a new action has no case here.
    switch (action) {
    case ActionKind::None: break;
    case ActionKind::Trash: return "--trash";
    case ActionKind::Move: return "--move-to";
    case ActionKind::Link: return "--link";
    }
    // An empty text, not null, so the result can go straight into a string.
    return "";
}

// Leaves `i` on the last argument it used, so the caller's loop step reaches the next option. An
// option it does not know leaves `i` and `acting` as they were. After an error `acting` may be
// partly changed, so the caller has to give up the parse.
TakenOption TakeActingOption(const std::vector<QByteArray>& args, std::size_t& i,
                             const QByteArray& currentFolder, ActingOptions& acting)
{
    const QByteArray& arg = args[i];
    TakenOption out{true, {}};
    QByteArray v;
    // At the end of the arguments v stays empty, and the messages below then leave out their "not
    // '...'" part. Whatever follows counts as the value, even another option: "--keep --trash" is
    // reported as a wrong value for --keep.
    const auto value = [&]() -> bool {
        if (i + 1 >= args.size())
            return false;
        v = args[++i];
        return true;
    };
    if (arg == "--load") {
        if (!value() || v.isEmpty())
            out.error = QStringLiteral("--load needs a result-list file.");
        else
            acting.loadFile = QFile::decodeName(v);
    } else if (arg == "--list") {
        // Whether the list suits the other options is not tested here, since they may still
        // follow; CheckActingOptions does that.
        const std::optional<ListKind> found =
            value() ? SearchedListNamed(v.trimmed()) : std::optional<ListKind>();
        if (!found)
            out.error =
                QStringLiteral("--list takes zero, dup, name, portions or similar%1.")
                    .arg(v.isEmpty() ? QString() : QStringLiteral(", not '%1'").arg(text(v)));
        else
            acting.list = *found;
    } else if (arg == "--mark-folder") {
        // Each use adds a folder, while a second --mark-pattern replaces the first.
        if (!value() || v.isEmpty())
            out.error = QStringLiteral("--mark-folder needs a folder.");
        else
            acting.markFolders.append(CleanFolder(v, currentFolder));
    } else if (arg == "--mark-pattern") {
        if (!value() || v.trimmed().isEmpty())
            out.error = QStringLiteral("--mark-pattern needs a file name pattern.");
        else
            acting.markPatterns = text(v);
    } else if (arg == "--keep") {
        if (!value())
            v.clear();
        // Each kind of keep rule has its own field: "--keep newest --keep largest-file" sets
        // keepDate and keepPicture, while of two rules of one kind the last one holds.
        if (v == "newest" || v == "oldest")
            acting.keepDate = v == "newest" ? 1 : 2;
        else if (v == "newest-version" || v == "oldest-version")
            acting.keepVersion = v == "newest-version" ? 1 : 2;
        else if (v == "largest-resolution" || v == "largest-file")
            acting.keepPicture = v == "largest-resolution" ? 1 : 2;
        else
            out.error =
                QStringLiteral("--keep takes newest, oldest, newest-version, oldest-version, "
                               "largest-resolution or largest-file%1.")
                    .arg(v.isEmpty() ? QString() : QStringLiteral(", not '%1'").arg(text(v)));
    } else if (arg == "--mark") {
        // end() stands for a missing value as well as an unknown one; an empty v tells them apart
        // in the message.
        const auto found = value() ? kMarkChoices.find(v) : kMarkChoices.end();
        if (found == kMarkChoices.end())
            out.error =
                QStringLiteral("--mark takes newer, older, larger, smaller, newer-version "
                               "or older-version%1.")
                    .arg(v.isEmpty() ? QString() : QStringLiteral(", not '%1'").arg(text(v)));
        else
            acting.*(found->second.field) = found->second.entry;
    } else if (arg == "--trash") {
        // Giving the same action twice is accepted; only a different one is a conflict.
        if (acting.action != ActionKind::None && acting.action != ActionKind::Trash)
            out.error = kOneAction;
        acting.action = ActionKind::Trash;
    } else if (arg == "--move-to") {
        if (acting.action != ActionKind::None && acting.action != ActionKind::Move)
            out.error = kOneAction;
        else if (!value() || v.isEmpty())
            out.error = QStringLiteral("--move-to needs a folder.");
        // Action and folder are set after an error too; ParseCommandLine then throws the options
        // away.
        acting.action = ActionKind::Move;
        acting.moveTo = CleanFolder(v, currentFolder);
    } else if (arg == "--link") {
        const auto found = value() ? kLinkKinds.find(v) : kLinkKinds.end();
        if (acting.action != ActionKind::None && acting.action != ActionKind::Link)
            out.error = kOneAction;
        else if (found == kLinkKinds.end())
            out.error =
                QStringLiteral("--link takes shared, hard or symbolic%1.")
                    .arg(v.isEmpty() ? QString() : QStringLiteral(", not '%1'").arg(text(v)));
        else
            acting.linkKind = found->second;
        acting.action = ActionKind::Link;
    } else if (arg == "--absolute") {
        acting.absoluteLinks = true;
    } else if (arg == "--dry-run") {
        acting.dryRun = true;
    } else if (arg == "--allow-losing-all-copies") {
        acting.allowLosingAllCopies = true;
    } else if (arg == "--verify") {
        acting.verify = true;
    } else if (arg == "--allow-fuzzy") {
        acting.allowFuzzy = true;
    } else if (arg == "--allow-similar") {
        acting.allowSimilar = true;
    } else {
        out.taken = false;
    }
    return out;
}

// Returns the first problem found, or nothing. For a loaded file the marking rules are not tested
// here, since it is not known yet whether its list has versions; ApplyMarking does it once the
// list is there.
std::optional<QString> CheckActingOptions(const ActingOptions& acting, bool folders,
                                          bool searchOptions, const SearchCriteria& criteria)
{
    const bool acts = acting.action != ActionKind::None;
    if (!acts) {
        // These options only steer an action. Without one they would have no effect, so the first
        // one given, in this order, is refused by name.
        const std::pair<bool, const char*> onlyWithAction[] = {
            {acting.dryRun, "--dry-run"},
            {acting.allowLosingAllCopies, "--allow-losing-all-copies"},
            {acting.verify, "--verify"},
            {acting.allowFuzzy, "--allow-fuzzy"},
            {acting.allowSimilar, "--allow-similar"}};
        for (const auto& [given, name] : onlyWithAction) {
            if (given)
                return QStringLiteral("%1 needs --trash, --move-to or --link.")
                    .arg(QLatin1String(name));
        }
    }
    // Marks can come with a loaded file, so an action needs no marking rule in this branch.
    if (!acting.loadFile.isEmpty()) {
        if (folders)
            return QStringLiteral("--load takes the lists from the file: name no folders.");
        if (searchOptions)
            return QStringLiteral(
                "--load takes the lists from the file: search options do not apply.");
    } else {
        // The list is dup unless told, so "-t name --keep oldest" fails here until --list name is
        // added. A --list without marking or acting is not tested.
        if ((acting.marking() || acts) && !criteria.types[SearchTypeOf(acting.list)])
            return QStringLiteral("--list %1 needs that search type: add it with -t.")
                .arg(QString::fromLatin1(ListId(acting.list)));
        // After a search nothing is marked until a rule marks it.
        if (acts && !acting.marking())
            return QStringLiteral("%1 acts on marked files: mark them with --keep, --mark, "
                                  "--mark-folder or --mark-pattern, or --load a file with marks.")
                .arg(QLatin1String(ActionOption(acting.action)));
        // Called only for its error; the settings themselves are made again in ApplyMarking.
        // Without a marking option the result is ignored.
        if (const auto settings = SmartMarkingFor(acting, criteria.options.showFileVersion);
            acting.marking() && !settings.settings)
            return settings.error;
    }
    // Only a symbolic link stores a target path that could be absolute or relative.
    if (acting.absoluteLinks &&
        (acting.action != ActionKind::Link || acting.linkKind != platform::LinkKind::Symbolic))
        return QStringLiteral("--absolute needs --link symbolic.");
    if (acting.action == ActionKind::Link) {
        // A link needs a file of the same content to point to.
        if (acting.list == ListKind::SimilarPictures)
            return QStringLiteral("--link replaces duplicates: similar pictures are not "
                                  "identical, and a link would lose what differs.");
        if (acting.list != ListKind::Duplicates)
            return QStringLiteral("--link replaces duplicates: it works on the dup list only.");
        if (acting.allowLosingAllCopies)
            return QStringLiteral("--link keeps one file of each group: "
                                  "--allow-losing-all-copies does not apply.");
    }
    // Checked before the search, so that a long search is not made for nothing.
    if (acting.list == ListKind::SimilarPictures && acts && acting.action != ActionKind::Link &&
        !acting.allowSimilar)
        return QStringLiteral("these files are similar, not identical: what differs between "
                              "them is lost with the files acted on; give --allow-similar to "
                              "act on them all the same.");
    if (acting.action == ActionKind::Move) {
        struct stat st {};
        // stat follows symbolic links, so a link to a folder is accepted. A missing folder is an
        // error and is not created.
        if (::stat(acting.moveTo.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QStringLiteral("--move-to: folder '%1' does not exist.")
                .arg(text(acting.moveTo));
    }
    return std::nullopt;
}

// When a rule is refused, `settings` stays empty; callers test that, not the text of the error.
MarkingSettings SmartMarkingFor(const ActingOptions& acting, bool listShowsVersions)
{
    MarkingSettings out;
    // The dialog offers "By Size:" only on the Portions list, where sizes differ within a group,
    // and the version rules only on a list that shows versions.
    if (acting.bySize && acting.list != ListKind::Portions) {
        out.error = QStringLiteral("--mark larger and --mark smaller work on the Portions list "
                                   "only (--list portions).");
        return out;
    }
    if (acting.keepPicture && acting.list != ListKind::SimilarPictures) {
        out.error = QStringLiteral("--keep largest-resolution and --keep largest-file work on the "
                                   "similar list only (--list similar).");
        return out;
    }
    if ((acting.byVersion || acting.keepVersion) && !listShowsVersions) {
        out.error = acting.loadFile.isEmpty()
                        ? QStringLiteral("The version rules need file versions: add --versions.")
                        : QStringLiteral("The version rules need file versions, and the list "
                                         "of the loaded file has none.");
        return out;
    }
    SmartMarkingSettings s;
    s.byDate = acting.byDate;
    s.bySize = acting.bySize;
    s.byVersion = acting.byVersion;
    s.patterns = acting.markPatterns;
    s.selectedFolders = acting.markFolders;
    // Fixed here, with no option to change them: --mark-folder takes in sub-folders, and the
    // keep-one rule is on.
    s.subFolders = true;
    s.keepAtLeastOne = true;
    // The dialog starts at "Keep Newest Files"; a --keep names the keep rules in full.
    const bool keepGiven = acting.keepDate || acting.keepVersion || acting.keepPicture;
    // "--keep largest-file" alone gives keepDate 0 and keepPicture 2, so newest does not apply as
    // well. With no --keep at all, as with only --mark-pattern "*.jpg", keepDate is 1.
    s.keepDate = keepGiven ? acting.keepDate.value_or(0) : 1;
    s.keepVersion = acting.keepVersion.value_or(0);
    s.keepPicture = acting.keepPicture.value_or(0);
    // With nothing else to choose the files, --keep after a search marks every file of each
    // group but the one it keeps, as the pattern "*" with the keep rule would.
    if (acting.loadFile.isEmpty() && acting.markFolders.isEmpty() &&
        acting.markPatterns.isEmpty() && !acting.byDate && !acting.bySize && !acting.byVersion)
        s.patterns = QStringLiteral("*");
    // Comes last because it judges the finished settings, including a "*" filled in just above.
    if (const auto problem = CheckSmartMarking(s)) {
        out.error = problem->text;
        return out;
    }
    out.settings = s;
    return out;
}

std::optional<QString> ApplyMarking(const ActingOptions& acting, ResultLists& lists)
{
    if (!acting.marking())
        return std::nullopt;
    ResultList& list = lists[acting.list];
    // An empty list carries no version flag even after a search for versions; nothing to mark.
    if (list.rows.empty())
        return std::nullopt;
    // Asks the list itself for versions, not the search options. For a loaded file this is the
    // first test of the rules against its list; after a search they have passed CheckActingOptions
    // already.
    const MarkingSettings marking = SmartMarkingFor(acting, list.hasVersionFlag());
    if (!marking.settings)
        return marking.error;
    RunSmartMarking(list, acting.list, *marking.settings);
    return std::nullopt;
}

} // namespace dedupix::cli
