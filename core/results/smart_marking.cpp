// SPDX-License-Identifier: MIT
#include "smart_marking.h"

#include "file_details.h"
#include "name_compare.h"
#include "result_sort.h"

#include <QSet>

#include <optional>
#include <utility>
#include <vector>

namespace dedupix {
namespace {

// ---- Name patterns ------------------------------------------------------------------------

// One element of a compiled pattern. Every kind but AnyRun stands for exactly one character,
// which is what lets the matcher below get by without recursion.
struct PatternToken {
    enum class Kind { Literal, AnyOne, AnyRun, Digit, Set };
    Kind kind = Kind::Literal;
    char32_t ch = 0;                                   // Literal
    std::vector<std::pair<char32_t, char32_t>> ranges; // Set: single characters are a-a ranges
    bool negated = false;                              // Set: "[!...]"
};
using CompiledPattern = std::vector<PatternToken>;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// Code points rather than UTF-16 units, so that "?" takes a character outside the BMP whole.
std::vector<char32_t> lowerCodePoints(QStringView text)
{
    const QList<uint> ucs4 = text.toString().toLower().toUcs4();
    return {ucs4.begin(), ucs4.end()};
}

// Reads the list after "[" starting at `at`; returns the index after "]", or kNone when the list
// is never closed.
std::size_t readSet(const std::vector<char32_t>& p, std::size_t at, PatternToken& token)
{
    token.kind = PatternToken::Kind::Set;
    if (at < p.size() && p[at] == U'!') {
        token.negated = true;
        ++at;
    }
    while (at < p.size() && p[at] != U']') {
        // A "-" first or last in the list is itself, not a range.
        if (at + 2 < p.size() && p[at + 1] == U'-' && p[at + 2] != U']') {
            token.ranges.emplace_back(p[at], p[at + 2]);
            at += 3;
        } else {
            token.ranges.emplace_back(p[at], p[at]);
            ++at;
        }
    }
    return at < p.size() ? at + 1 : kNone;
}

// Nothing when the pattern has an unclosed "[": such a pattern matches no name.
std::optional<CompiledPattern> compilePattern(QStringView pattern)
{
    const std::vector<char32_t> p = lowerCodePoints(pattern);
    CompiledPattern tokens;
    for (std::size_t at = 0; at < p.size();) {
        PatternToken token;
        switch (p[at]) {
        case U'?': token.kind = PatternToken::Kind::AnyOne; break;
        case U'*': token.kind = PatternToken::Kind::AnyRun; break;
        case U'#': token.kind = PatternToken::Kind::Digit; break;
        case U'[':
            at = readSet(p, at + 1, token);
            if (at == kNone)
                return std::nullopt;
            tokens.push_back(std::move(token));
            continue;
        default: token.ch = p[at]; break;
        }
        // Runs of "*" mean no more than one; merging them keeps the backtracking short.
        if (token.kind != PatternToken::Kind::AnyRun || tokens.empty() ||
            tokens.back().kind != PatternToken::Kind::AnyRun)
            tokens.push_back(std::move(token));
        ++at;
    }
    return tokens;
}

bool matchesOne(const PatternToken& token, char32_t c)
{
    switch (token.kind) {
    case PatternToken::Kind::Literal: return c == token.ch;
    case PatternToken::Kind::AnyOne: return true;
    case PatternToken::Kind::Digit: return c >= U'0' && c <= U'9';
    case PatternToken::Kind::Set: {
        bool inSet = false;
        for (const auto& [low, high] : token.ranges)
            inSet = inSet || (c >= low && c <= high);
        return inSet != token.negated;
    }
    case PatternToken::Kind::AnyRun: break;
    }
    return false;
}

// Greedy matching that returns to the last "*" on a mismatch and lets it take one more
// character. Only the last "*" needs remembering, because all other tokens take exactly one
// character: the work is at most pattern length times name length.
bool matchesTokens(const CompiledPattern& tokens, const std::vector<char32_t>& name)
{
    std::size_t t = 0;
    std::size_t n = 0;
    std::size_t starToken = kNone;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (t < tokens.size() && tokens[t].kind == PatternToken::Kind::AnyRun) {
            starToken = t++;
            starName = n;
        } else if (t < tokens.size() && matchesOne(tokens[t], name[n])) {
            ++t;
            ++n;
        } else if (starToken != kNone) {
            t = starToken + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (t < tokens.size() && tokens[t].kind == PatternToken::Kind::AnyRun)
        ++t;
    return t == tokens.size();
}

// The parts of the pattern text; empty parts are dropped, as they match no name.
std::vector<CompiledPattern> compilePatternList(const QString& patterns)
{
    std::vector<CompiledPattern> compiled;
    for (QStringView part : QStringView(patterns).split(u';')) {
        while (part.startsWith(u' '))
            part = part.mid(1);
        while (part.endsWith(u' '))
            part.chop(1);
        if (part.isEmpty())
            continue;
        if (std::optional<CompiledPattern> tokens = compilePattern(part))
            compiled.push_back(std::move(*tokens));
    }
    return compiled;
}

// ---- The rules ----------------------------------------------------------------------------

// Folders are compared exactly: on Linux "/Data/" and "/data/" are different folders.
void markByFolders(ResultList& list, const SmartMarkingSettings& settings)
{
    for (const QByteArray& folder : settings.selectedFolders) {
        for (ResultRow& row : list.rows) {
            if (settings.subFolders ? row.folder().startsWith(folder) : row.folder() == folder)
                row.marked = true;
        }
    }
}

void markByPatterns(ResultList& list, const QString& patterns)
{
    const std::vector<CompiledPattern> compiled = compilePatternList(patterns);
    if (compiled.empty())
        return;
    for (ResultRow& row : list.rows) {
        const std::vector<char32_t> name = lowerCodePoints(QString::fromUtf8(row.name()));
        for (const CompiledPattern& tokens : compiled) {
            if (matchesTokens(tokens, name)) {
                row.marked = true;
                break;
            }
        }
    }
}

// A dialog choice: 0 leaves the list alone, 1 keeps the lowest key, 2 the highest.
void applyChoice(ResultList& list, ListKind listIndex, int choice, MarkColumn column, bool keepOnly,
                 const std::function<void()>& afterGroup)
{
    if (choice == 1 || choice == 2)
        MarkGroups(list, listIndex, choice == 1, column, keepOnly, afterGroup);
}

bool sameGroup(const ResultRow& a, const ResultRow& b, ListKind listIndex)
{
    if (listIndex == ListKind::SameName)
        return CompareNamesIgnoringCase(a.name(), b.name()) == 0;
    return a.group == b.group;
}

// Negative, 0 or positive as the key of `a` is lower than, equal to or higher than that of `b`.
// Sizes and dates by value; versions part by part as numbers.
int compareMarkKeys(const ResultRow& a, const ResultRow& b, MarkColumn column)
{
    switch (column) {
    case MarkColumn::Size: return a.size < b.size ? -1 : int(a.size > b.size);
    case MarkColumn::Date: return a.modified < b.modified ? -1 : int(a.modified > b.modified);
    case MarkColumn::Resolution: {
        const qint64 pixelsA = qint64(a.pictureWidth()) * a.pictureHeight();
        const qint64 pixelsB = qint64(b.pictureWidth()) * b.pictureHeight();
        return pixelsA < pixelsB ? -1 : int(pixelsA > pixelsB);
    }
    case MarkColumn::Version: break;
    }
    return CompareVersions(a.hasVersion ? a.version() : QByteArray(),
                           b.hasVersion ? b.version() : QByteArray());
}

// Each folder is added with its ancestors; the walk up stops at the first one already known,
// since its ancestors were added with it.
void addFolderTree(QByteArray folder, QList<QByteArray>& folders, QSet<QByteArray>& known)
{
    for (;;) {
        const qsizetype slash = folder.lastIndexOf('/');
        if (slash < 0)
            return;
        QByteArray parent = folder.left(slash + 1);
        if (known.contains(parent))
            return;
        known.insert(parent);
        folders.append(parent);
        if (slash == 0)
            return;
        folder.truncate(slash);
    }
}

} // namespace

std::optional<Message> CheckSmartMarking(const SmartMarkingSettings& settings)
{
    if (!settings.keepAtLeastOne || settings.keepDate != 0 || settings.keepVersion != 0 ||
        settings.keepPicture != 0)
        return std::nullopt;
    return Message{
        Message::Icon::Information,
        QStringLiteral(
            "You have select keep at least one file, please select either by date or version."),
        QStringLiteral("Dedupix")};
}

void RunSmartMarking(ResultList& list, ListKind listIndex, const SmartMarkingSettings& settings,
                     const std::function<void()>& afterGroup)
{
    markByFolders(list, settings);
    markByPatterns(list, settings.patterns);
    // The keep rules only clear marks, so that every group keeps at least one file. They keep
    // what they name: "Keep Newest Files" (1) the latest date, "Keep Oldest Files" (2) the
    // earliest, and so for versions; 1 is the highest key here, unlike the group rules.
    if (settings.keepAtLeastOne) {
        const auto keepChoice = [](int choice) { return choice == 1 ? 2 : choice == 2 ? 1 : 0; };
        applyChoice(list, listIndex, keepChoice(settings.keepDate), MarkColumn::Date, true,
                    afterGroup);
        applyChoice(list, listIndex, keepChoice(settings.keepVersion), MarkColumn::Version, true,
                    afterGroup);
        // Both picture rules keep the highest key: the most pixels, the most bytes.
        if (settings.keepPicture == 1 || settings.keepPicture == 2)
            applyChoice(list, listIndex, 2,
                        settings.keepPicture == 1 ? MarkColumn::Resolution : MarkColumn::Size, true,
                        afterGroup);
    }
    applyChoice(list, listIndex, settings.byDate, MarkColumn::Date, false, afterGroup);
    applyChoice(list, listIndex, settings.bySize, MarkColumn::Size, false, afterGroup);
    applyChoice(list, listIndex, settings.byVersion, MarkColumn::Version, false, afterGroup);
    // Whatever a rule chose, the user's originals stay unmarked.
    for (ResultRow& row : list.rows)
        row.marked = row.marked && !row.reference;
}

SmartMarks SmartMarks::of(const ResultList& before, const ResultList& after)
{
    SmartMarks result;
    result.resorted = after.sorted && (!before.sorted || after.sortColumn != before.sortColumn ||
                                       after.sortDirection != before.sortDirection);
    result.sortColumn = after.sortColumn;
    result.sortDirection = after.sortDirection;
    result.marks.reserve(after.rows.size());
    for (const ResultRow& row : after.rows)
        result.marks.push_back(row.marked);
    return result;
}

void MarkGroups(ResultList& list, ListKind listIndex, bool keepLowest, MarkColumn column,
                bool keepOnly, const std::function<void()>& afterGroup)
{
    if (list.rows.empty())
        return;
    // Groups are runs of equal keys, so the list is put in group order first.
    SortRows(list, listIndex == ListKind::SameName ? Column::Name : Column::Group,
             SortDirection::Ascending);
    bool open = false;
    std::size_t first = 0;
    const auto endGroup = [&](std::size_t last) {
        MarkGroup(list, first, last, column, keepLowest, keepOnly);
        open = false;
        if (afterGroup)
            afterGroup();
    };
    for (std::size_t i = 1; i < list.rows.size(); ++i) {
        const bool same = sameGroup(list.rows[i], list.rows[i - 1], listIndex);
        if (same && !open) {
            open = true;
            first = i - 1;
        } else if (!same && open) {
            endGroup(i - 1);
        }
    }
    // A group still open runs to the last row.
    if (open)
        endGroup(list.rows.size() - 1);
}

void MarkGroup(ResultList& list, std::size_t first, std::size_t last, MarkColumn column,
               bool keepLowest, bool keepOnly)
{
    // A group with a file of a reference row keeps that file: it is the copy that stays, so
    // every other file of the group may go.
    bool hasReference = false;
    for (std::size_t i = first; i <= last && !hasReference; ++i)
        hasReference = list.rows[i].reference;
    std::size_t keep = first;
    while (hasReference && !list.rows[keep].reference)
        ++keep;
    for (std::size_t i = keep + 1; i <= last; ++i) {
        if (hasReference && !list.rows[i].reference)
            continue;
        const int order = compareMarkKeys(list.rows[i], list.rows[keep], column);
        // Strict comparisons: on ties the earliest row stays the one kept.
        if (keepLowest ? order < 0 : order > 0)
            keep = i;
    }
    for (std::size_t i = first; i <= last; ++i) {
        if (i == keep)
            list.rows[i].marked = false;
        else if (!keepOnly && !list.rows[i].reference)
            list.rows[i].marked = true;
    }
}

bool MatchesMarkPattern(QStringView pattern, QStringView name)
{
    const std::optional<CompiledPattern> tokens = compilePattern(pattern);
    return tokens && matchesTokens(*tokens, lowerCodePoints(name));
}

QList<QByteArray> CollectFolders(const ResultList& list)
{
    QList<QByteArray> folders;
    QSet<QByteArray> known;
    for (const ResultRow& row : list.rows)
        addFolderTree(row.folder().toByteArray(), folders, known);
    return folders;
}

void AddFolderTree(const QByteArray& folder, QList<QByteArray>& folders)
{
    QSet<QByteArray> known(folders.cbegin(), folders.cend());
    addFolderTree(folder, folders, known);
}

void FillVersions(ResultList& list, const std::function<void(qint64 done)>& progress)
{
    qint64 done = 0;
    for (ResultRow& row : list.rows) {
        row.setVersion(GetFileVersion(row.path));
        row.hasVersion = true;
        if (progress)
            progress(++done);
    }
    list.tag = kVersionFlag;
}

} // namespace dedupix
