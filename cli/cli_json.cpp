// SPDX-License-Identifier: MIT
#include "cli_json.h"

#include "cli_names.h"
#include "link_states.h"

#include <QUtf8StringView>

#include <cstdio>
#include <ctime>

namespace dedupix::cli {

namespace {

// Builds the JSON report as plain text, so commas, brackets and quoting are all placed by hand.
// WriteReportJson writes the criteria, the search summary and the counts, then hands each list to
// writeList, which turns rows into file objects and offers the growing text to the sink after each
// one. Qt strings go through string() and file system bytes through JsonBytes; both rely on
// appendString for the escaping. Groups are found by comparing neighbouring rows, so the rows of a
// group must lie next to each other.
void appendString(QByteArray& out, QByteArrayView utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        // char may be signed: the bytes of a multi-byte UTF-8 character would then be negative and
        // pass for control characters in the test against 0x20. As unsigned they are 0x80 or more
        // and go out unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20)
                out += QByteArray("\\u00") + kHex[byte >> 4] + kHex[byte & 0xf];
            else
                out += c;
        }
    }
    out += '"';
}

QByteArray string(const QString& text)
{
    QByteArray out;
    appendString(out, text.toUtf8());
    return out;
}

QByteArray boolean(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// A size limit of a path row in whole KB: null for no limit, and for a negative one, which
// limits nothing either.
QByteArray kilobytes(const std::optional<qint64>& bytes)
{
    // The division rounds down: a limit of 1536 bytes is written as 1.
    return bytes && *bytes >= 0 ? number(*bytes / 1024) : QByteArrayLiteral("null");
}

// A size limit in bytes, inclusive (--min-size, --max-size): null for a limit in KB or none.
QByteArray bytesLimit(bool byteLimits, const std::optional<qint64>& bytes)
{
    return byteLimits && bytes && *bytes >= 0 ? number(*bytes) : QByteArrayLiteral("null");
}

QByteArray sinceDate(const std::optional<QDateTime>& since)
{
    // Passes through whole seconds, so the limit has the same local form as the files' dates and
    // loses any milliseconds.
    return since ? '"' + IsoLocalTime(since->toSecsSinceEpoch()) + '"' : QByteArrayLiteral("null");
}

QByteArray criteriaObject(const SearchCriteria& criteria)
{
    QByteArray types;
    for (SearchType type : kAllSearchTypes) {
        if (!criteria.types[type])
            continue;
        if (!types.isEmpty())
            types += ", ";
        // A search type goes out under the id of the list it fills, so these words match the ids
        // under "lists" and the keys of "counts".
        types += '"' + ListId(ListOf(type)) + '"';
    }
    QByteArray paths;
    for (const PathRow& row : criteria.rows) {
        if (!paths.isEmpty())
            paths += ",\n";
        // Folder and patterns are bytes that need not be valid UTF-8, so a reader must accept a
        // string or an array of numbers for both. A row's limits show up in the KB pair or in the
        // byte pair, and the other pair is null.
        paths += "      {\"folder\": " + JsonBytes(row.folder) +
                 ", \"patterns\": " + JsonBytes(row.patterns.join(';')) +
                 ", \"subFolders\": " + boolean(row.subFolders) +
                 ", \"minKb\": " + kilobytes(row.byteLimits ? std::nullopt : row.minimumSize) +
                 ", \"maxKb\": " + kilobytes(row.byteLimits ? std::nullopt : row.maximumSize) +
                 ", \"minBytes\": " + bytesLimit(row.byteLimits, row.minimumSize) +
                 ", \"maxBytes\": " + bytesLimit(row.byteLimits, row.maximumSize) +
                 ", \"modifiedSince\": " + sinceDate(row.modifiedSince) +
                 ", \"reference\": " + boolean(row.reference) + '}';
    }
    QByteArray exclusions;
    // JsonBytes gives at least the two quotes, so the text is no longer empty after the first
    // pattern and each later one gets its comma.
    for (const QByteArray& pattern : criteria.exclusions)
        exclusions += (exclusions.isEmpty() ? "" : ", ") + JsonBytes(pattern);
    const SearchOptions& o = criteria.options;
    // The member protectWindowsFolder is written under the key protectSystemFolder. Without rows
    // the paths array closes at once as [].
    return "{\n    \"types\": [" + types +
           "],\n    \"options\": {\"simpleFuzzyMatch\": " + boolean(o.simpleFuzzyMatch) +
           ", \"hiddenFiles\": " + boolean(o.hiddenFiles) +
           ", \"protectSystemFolder\": " + boolean(o.protectWindowsFolder) +
           ", \"showFileVersion\": " + boolean(o.showFileVersion) +
           ", \"oneFileSystem\": " + boolean(o.oneFileSystem) +
           ", \"onlyWithReference\": " + boolean(o.onlyWithReference) +
           ", \"similarity\": " + number(o.similarityPercent) + "},\n    \"exclusions\": [" +
           exclusions + "],\n    \"paths\": [" +
           (paths.isEmpty() ? QByteArray() : '\n' + paths + "\n    ") + "]\n  }";
}

// The read-error report's files carry their reason: null when it is not known.
void appendFile(QByteArray& out, ListKind listIndex, const ResultRow& row)
{
    // An unknown date gives null under both date keys; the placeholder value must not be turned
    // into a real-looking date.
    const bool dated = row.modified != kUnknownDate;
    out += "{\"path\": " + JsonBytes(row.path) + ", \"size\": " + number(row.size) +
           ", \"modified\": " +
           (dated ? '"' + IsoLocalTime(row.modified) + '"' : QByteArrayLiteral("null")) +
           ", \"modifiedSeconds\": " + (dated ? number(row.modified) : QByteArrayLiteral("null")) +
           ", \"group\": " + number(row.group) + ", \"version\": " +
           (row.hasVersion ? JsonBytes(row.version()) : QByteArrayLiteral("null")) +
           ", \"marked\": " + boolean(row.marked) + ", \"reference\": " + boolean(row.reference);
    // From here on the keys depend on the list: where they do not belong they are left out, not
    // set to null.
    if (listIndex == ListKind::Duplicates)
        out += ", \"link\": " + (row.link == LinkState::None
                                     ? QByteArrayLiteral("null")
                                     : '"' + QByteArray(LinkStateWord(row.link)) + '"');
    if (listIndex == ListKind::SimilarPictures)
        out += ", \"similarity\": " + number(row.similarity()) +
               ", \"width\": " + number(row.pictureWidth()) +
               ", \"height\": " + number(row.pictureHeight());
    if (listIndex == ListKind::ReadErrors)
        out += ", \"reason\": " +
               (row.readError() == 0 ? QByteArrayLiteral("null") : string(row.readErrorText()));
    out += '}';
}

bool startsGroup(ListKind index, const ResultList& list, std::size_t r)
{
    // The test for row 0 has to come first, since rows[r - 1] would reach before the start of the
    // list.
    return r == 0 || StartsNewGroup(index, list.rows[r - 1], list.rows[r]);
}

// One list with its groups, the way the text output separates them: the zero-size and
// read-error lists have no groups and are one group each.
bool writeList(OutputPieces& out, ListKind index, const ResultList& list)
{
    // The count stands ahead of the groups in the document, and text that went to the sink cannot
    // be changed later, so the rows are walked once just to count.
    qint64 groupCount = 0;
    for (std::size_t r = 0; r < list.rows.size(); ++r)
        groupCount += startsGroup(index, list, r) ? 1 : 0;
    out.text += "    {\"id\": \"" + ListId(index) +
                "\", \"caption\": " + string(ResultListCaption(index)) +
                ", \"fileCount\": " + number(qint64(list.rows.size())) +
                ", \"groupCount\": " + number(groupCount) + ", \"groups\": [";
    qint64 groupNumber = 0;
    for (std::size_t r = 0; r < list.rows.size(); ++r) {
        // With rows of the groups A, A, B, row 0 opens the array and group 1, row 1 adds only a
        // comma, and row 2 closes group 1 and opens group 2.
        if (startsGroup(index, list, r)) {
            out.text += r == 0 ? "\n" : "\n      ]},\n";
            // This number counts from 1 within the list, while a file's "group" is the row's own
            // value; the two need not agree.
            out.text += "      {\"number\": " + number(++groupNumber) + ", \"files\": [\n        ";
        } else {
            out.text += ",\n        ";
        }
        appendFile(out.text, index, list.rows[r]);
        // On false the document stays incomplete and the failure goes up to the caller.
        if (!out.pass())
            return false;
    }
    // Closes the last group. An empty list has opened none and ends as "groups": [].
    if (groupCount > 0)
        out.text += "\n      ]}\n    ";
    out.text += "]}";
    return true;
}

} // namespace

QByteArray JsonBytes(QByteArrayView bytes)
{
    QByteArray out;
    // Qt's check is strict (no overlong forms, no surrogates): anything else is written as bytes,
    // since a reader would otherwise get a replacement character in the name.
    if (QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8()) {
        appendString(out, bytes);
        return out;
    }
    out += '[';
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ',';
        // Unsigned, or bytes from 0x80 up could come out negative: the name a, 0xff is written as
        // [97,255].
        out += QByteArray::number(static_cast<unsigned char>(bytes[i]));
    }
    out += ']';
    return out;
}

QByteArray IsoLocalTime(qint64 seconds)
{
    const auto when = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that the C library cannot convert gives an empty text.
    if (!localtime_r(&when, &local))
        return {};
    // The usual text takes 25 characters; the rest is room for years of more than four digits.
    char text[96];
    const long offset = local.tm_gmtoff;
    // The sign is printed on its own, since dividing a negative offset would give negative parts:
    // -12600 seconds become 210 minutes, written as -03:30.
    const int minutes = int((offset < 0 ? -offset : offset) / 60 % (24 * 60));
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

bool WriteReportJson(const SearchSession& session, const std::optional<SearchOutcome>& search,
                     const OutputSink& sink)
{
    OutputPieces out(sink);
    out.text += "{\n  \"schemaVersion\": " + number(kJsonSchemaVersion) +
                ",\n  \"program\": \"dedupix-cli\",\n  \"version\": \"" DEDUPIX_VERSION
                "\",\n  \"criteria\": " +
                criteriaObject(session.criteria) + ",\n  \"search\": ";
    if (search)
        out.text += "{\"filesSearched\": " + number(search->filesSearched) +
                    ", \"seconds\": " + number(search->elapsedSeconds) +
                    ", \"stopped\": " + boolean(search->stopped) +
                    ", \"groupsFromCache\": " + number(search->groupsFromCache) + '}';
    else
        out.text += "null";
    out.text += ",\n  \"counts\": {";
    for (ListKind list : kAllLists)
        out.text += (list != kAllLists.front() ? ", \"" : "\"") + ListId(list) +
                    "\": " + number(qint64(session.lists[list].rows.size()));
    out.text += "},\n  \"lists\": [\n";
    for (ListKind list : kAllLists) {
        if (!writeList(out, list, session.lists[list]))
            return false;
        // JSON allows no comma after the last element, so the last list gets only the line break.
        out.text += list != kAllLists.back() ? ",\n" : "\n";
    }
    out.text += "  ]\n}\n";
    // Sends what has not gone out yet; a sink that refuses this last piece still makes the whole
    // call fail.
    return out.flush();
}

QByteArray ReportJson(const SearchSession& session, const std::optional<SearchOutcome>& search)
{
    QByteArray document;
    // This sink only collects and accepts each piece, so the result needs no test.
    WriteReportJson(session, search, [&document](QByteArrayView piece) {
        document += piece;
        return true;
    });
    return document;
}

} // namespace dedupix::cli
