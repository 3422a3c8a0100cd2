// SPDX-License-Identifier: MIT
#include "result_list_file.h"

#include "date_cell_reader.h"
#include "date_text.h"
#include "escape_bytes.h"
#include "file_details.h"
#include "file_io.h"
#include "path_helpers.h"
#include "row_text.h"
#include "size_limit_text.h"

#include <QBuffer>
#include <QFile>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix {

namespace {

const QByteArray kSeparator = QByteArrayLiteral("|-");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
// The format with reference rows, exclusions and the options that came with them. Files without
// them are written in the older format, which every build reads; a build that knows only the
// older one refuses this version rather than misreading it.
const QByteArray kExtendedFormatVersion = QByteArrayLiteral("1.3.0");
// The extended format with the search of similar pictures: its type and similarity among the
// criteria, and its list after the others, each row with the picture's size and similarity.
const QByteArray kPictureFormatVersion = QByteArrayLiteral("1.4.0");
const QByteArray kReferenceKind = QByteArrayLiteral("Reference");
const QByteArray kBytesKind = QByteArrayLiteral("Bytes");
// The read-error list is rebuilt by every search, so the file keeps only the first four.
constexpr std::array kWrittenLists{ListKind::ZeroSize, ListKind::Duplicates, ListKind::SameName,
                                   ListKind::Portions};
constexpr int kResultFieldCount = 7;
constexpr int kVersionResultFieldCount = 8;

// Errors of a file whose content does not follow the format. A file that cannot be opened
// reports its errno and the system's text instead; these codes start at 1001 so that they are
// never taken for an errno value.
//   1001  Line N: the file ends here, but more lines were expected.
//   1002  Line N: a whole number was expected, found "...".
//   1003  Line N: True or False was expected, found "...".
//   1004  Line N: a result row of M fields separated by "|-" was expected, found K (or a search
//         path row of at most 5 fields).
//   1005  Line N: K result lists are announced, but only 5 exist.
//   1006  Line N: the file could not be read: <system text>.
//   1007  Line N: the name "..." is not a file name: <why>.
//   1008  Line N: the folder "..." is not an absolute path ending in "/" (or holds a NUL).
//   1009  <file> is a named pipe (FIFO) / a device / a socket, not a result-list file.
//   1010  Line N: a date "yyyy/MM/dd HH:mm:ss" was expected, found "...".
//   1011  Line N: a carriage return stands inside the line, where the saver never writes one.
//   1012  Line N: the file goes on after its last list.
//   1013  Line N: a size in KB was expected in a search path row, found "...".
//   1014  Line N: a date "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" was expected in a search path
//         row, found "...".
//   1015  Line N: Reference or Bytes was expected as the kind of a search path row, found "...".
// Every check refuses what the saver would not have written, so that a file edited or made by
// another program cannot slip a row past them.
enum LoadErrorCode {
    MissingLineError = 1001,
    NotANumberError = 1002,
    NotAFlagError = 1003,
    FieldCountError = 1004,
    TooManyListsError = 1005,
    ReadError = 1006,
    NotAFileNameError = 1007,
    NotAFolderError = 1008,
    NotAFileError = 1009,
    NotADateError = 1010,
    CarriageReturnError = 1011,
    TrailingLinesError = 1012,
    NotASizeLimitError = 1013,
    NotARowDateError = 1014,
    NotARowKindError = 1015,
};

// Thrown by the reader, caught in LoadResultList: it turns every early exit into one message.
struct LoadFailure {
    int code;
    QString description;
};

// A file name or cell for a message box: decoded as the file system names it, line breaks and
// NUL shown as escapes so that the message stays on its lines and is not cut short.
QString DisplayText(const QByteArray& bytes)
{
    QString text = QFile::decodeName(bytes);
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QChar(u'\0'), QLatin1String("\\0"));
    return text;
}

// The start of a bad line or cell for a message: enough to recognise it, short enough for a
// message box and a terminal, its control bytes escaped as dedupix-cli's output escapes them so
// that a file cannot steer the terminal that shows the message.
QString Excerpt(QByteArrayView bytes)
{
    constexpr qsizetype kShown = 80;
    qsizetype shown = std::min(bytes.size(), kShown);
    // Not in the middle of a UTF-8 character.
    while (shown < bytes.size() && shown > 0 &&
           (static_cast<unsigned char>(bytes[shown]) & 0xc0) == 0x80)
        --shown;
    return QFile::decodeName(EscapeControlBytes(bytes.first(shown))) +
           (shown < bytes.size() ? QLatin1String("...") : QLatin1String());
}

QString Quoted(QByteArrayView bytes)
{
    return QLatin1Char('"') + Excerpt(bytes) + QLatin1Char('"');
}

// ---- Writing -------------------------------------------------------------------------------

QByteArray NumberLine(qint64 value)
{
    // A blank stands where a minus sign would be, and one blank follows the digits.
    const QByteArray digits = QByteArray::number(value);
    return (value < 0 ? digits : ' ' + digits) + ' ';
}

QByteArray FlagLine(bool value)
{
    return value ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
}

// The date cell of a path row: the date, with the time when it is not midnight.
QByteArray RowDateCell(const std::optional<QDateTime>& since)
{
    return since ? ShortDateText(*since, false).toUtf8() : QByteArray();
}

// A size limit cell: KB, or in the extended format the bytes of a row with byte limits.
QByteArray LimitCell(const PathRow& row, const std::optional<qint64>& limit)
{
    if (!row.byteLimits)
        return SizeLimitText(limit);
    return limit ? QByteArray::number(*limit) : QByteArray();
}

// The extended format adds a sixth cell: the row's kinds, "Reference" and "Bytes", joined by ",".
QByteArray PathRowLine(const PathRow& row, bool extended)
{
    QByteArray line = row.fileSpec() + kSeparator + (row.subFolders ? "Yes" : "No") + kSeparator +
                      LimitCell(row, row.minimumSize) + kSeparator +
                      LimitCell(row, row.maximumSize) + kSeparator + RowDateCell(row.modifiedSince);
    if (extended) {
        QByteArrayList kinds;
        if (row.reference)
            kinds.append(kReferenceKind);
        if (row.byteLimits)
            kinds.append(kBytesKind);
        line += kSeparator + kinds.join(',');
    }
    return line;
}

QByteArray ResultRowLine(const ResultRow& row, bool withVersion, bool extended)
{
    QByteArray line;
    for (Column column : {Column::Name, Column::Folder, Column::Group, Column::Size, Column::Date})
        line += CellText(row, column) + kSeparator;
    if (withVersion)
        line += row.version() + kSeparator + VersionSortKey(row.version()) + kSeparator;
    else
        line += kSeparator; // the version cell stays empty
    // A reference row is never marked, so its mark cell says what it is instead.
    if (extended && row.reference)
        return line + kReferenceKind;
    return line + FlagLine(row.marked);
}

// Whether `text` can stand in a line of this format as one field.
bool Writable(const QByteArray& text)
{
    return !text.contains(kSeparator) && !text.contains('\r') && !text.contains('\n');
}

bool Writable(const PathRow& row)
{
    // The other cells are made of digits, dates and "Yes" or "No".
    return Writable(row.fileSpec());
}

bool Writable(const ResultRow& row, bool withVersion)
{
    // The number and date cells are digits and blanks; the version key is made of the version.
    return Writable(row.path) && (!withVersion || Writable(row.version()));
}

// What goes into the file: the rows the format can hold. The others are collected, each file
// once, for the message that names them.
class WrittenRows {
public:
    QList<PathRow> pathRows(const QList<PathRow>& rows)
    {
        QList<PathRow> written;
        for (const PathRow& row : rows) {
            if (Writable(row))
                written.append(row);
            else
                m_leftOutPathRows.append(row.fileSpec());
        }
        return written;
    }

    // An exclusion is a line of its own: one with a line break is left out and named.
    QList<QByteArray> exclusions(const QList<QByteArray>& patterns)
    {
        QList<QByteArray> written;
        for (const QByteArray& pattern : patterns) {
            if (pattern.contains('\r') || pattern.contains('\n'))
                m_leftOutPathRows.append(pattern);
            else
                written.append(pattern);
        }
        return written;
    }

    std::vector<const ResultRow*> resultRows(const ResultList& list)
    {
        std::vector<const ResultRow*> written;
        written.reserve(list.rows.size());
        for (const ResultRow& row : list.rows) {
            if (Writable(row, list.hasVersionFlag())) {
                written.push_back(&row);
                continue;
            }
            if (!m_seenFiles.contains(row.path)) {
                m_seenFiles.insert(row.path);
                m_leftOutFiles.append(row.path);
            }
        }
        return written;
    }

    const QList<QByteArray>& leftOutFiles() const { return m_leftOutFiles; }
    const QList<QByteArray>& leftOutPathRows() const { return m_leftOutPathRows; }

private:
    QList<QByteArray> m_leftOutFiles;
    QList<QByteArray> m_leftOutPathRows;
    QSet<QByteArray> m_seenFiles;
};

// A list flag is "Ver" or empty, but one read from an edited file may hold anything.
std::optional<QString> FindUnwritableFlag(ResultListsView lists)
{
    for (ListKind list : {ListKind::ZeroSize, ListKind::Duplicates, ListKind::SameName,
                          ListKind::Portions, ListKind::SimilarPictures}) {
        if (!Writable(lists[list].tag))
            return QStringLiteral("the flag of the list \"") + ResultListCaption(list) +
                   QStringLiteral("\" contains \"|-\" or a line break, which this file format "
                                  "cannot hold");
    }
    return std::nullopt;
}

QString LeftOutText(const WrittenRows& written)
{
    QString text;
    const auto addLines = [&text](const QString& heading, const QList<QByteArray>& lines) {
        if (lines.isEmpty())
            return;
        text += heading;
        for (const QByteArray& line : lines)
            text += QLatin1Char('\n') + DisplayText(line);
        text += QStringLiteral("\n\n");
    };
    addLines(QStringLiteral("These files are not in the saved result list:"),
             written.leftOutFiles());
    addLines(QStringLiteral("These search paths are not in the saved result list:"),
             written.leftOutPathRows());
    return text + QStringLiteral("A result-list file cannot hold a name with \"|-\" or a line "
                                 "break.");
}

// Lines go to a buffer in memory; the file gets it in one checked write.
void WriteLine(QIODevice& device, const QByteArray& line)
{
    device.write(line);
    device.write(kLineEnd);
}

// Whether the search used anything the older format cannot hold.
bool NeedsExtendedFormat(const SearchCriteria& criteria, ResultListsView lists)
{
    if (!criteria.exclusions.isEmpty() || criteria.options.oneFileSystem ||
        criteria.options.onlyWithReference)
        return true;
    for (const PathRow& row : criteria.rows)
        if (row.reference || row.byteLimits)
            return true;
    for (ListKind kind : kWrittenLists)
        for (const ResultRow& row : lists[kind].rows)
            if (row.reference)
                return true;
    return false;
}

// Whether the search looked for similar pictures or the lists hold some.
bool NeedsPictureFormat(const SearchCriteria& criteria, ResultListsView lists)
{
    return criteria.types[SearchType::SimilarPictures] ||
           !lists[ListKind::SimilarPictures].rows.empty();
}

void WriteCriteria(QIODevice& device, const SearchCriteria& criteria, bool extended, bool pictures,
                   WrittenRows& written)
{
    for (const SearchType type : kExactSearchTypes)
        WriteLine(device, FlagLine(criteria.types[type]));
    if (pictures) {
        WriteLine(device, FlagLine(criteria.types[SearchType::SimilarPictures]));
        WriteLine(device, NumberLine(criteria.options.similarityPercent));
    }
    WriteLine(device, NumberLine(criteria.options.simpleFuzzyMatch ? 1 : 0));
    WriteLine(device, NumberLine(criteria.options.hiddenFiles ? 1 : 0));
    WriteLine(device, NumberLine(criteria.options.protectWindowsFolder ? 1 : 0));
    if (extended) {
        WriteLine(device, NumberLine(criteria.options.oneFileSystem ? 1 : 0));
        WriteLine(device, NumberLine(criteria.options.onlyWithReference ? 1 : 0));
        const QList<QByteArray> exclusions = written.exclusions(criteria.exclusions);
        WriteLine(device, NumberLine(exclusions.size()));
        for (const QByteArray& pattern : exclusions)
            WriteLine(device, pattern);
    }
    const QList<PathRow> rows = written.pathRows(criteria.rows);
    WriteLine(device, NumberLine(rows.size()));
    for (const PathRow& row : rows)
        WriteLine(device, PathRowLine(row, extended));
}

void WriteList(QIODevice& device, const ResultList& list, bool extended, bool pictureCells,
               WrittenRows& written)
{
    const std::vector<const ResultRow*> rows = written.resultRows(list);
    WriteLine(device, NumberLine(qint64(rows.size())));
    WriteLine(device, list.tag);
    for (const ResultRow* row : rows) {
        QByteArray line = ResultRowLine(*row, list.hasVersionFlag(), extended);
        if (pictureCells)
            line += kSeparator + QByteArray::number(row->pictureWidth()) + kSeparator +
                    QByteArray::number(row->pictureHeight()) + kSeparator +
                    QByteArray::number(row->similarity());
        WriteLine(device, line);
    }
}

void WriteLists(QIODevice& device, ResultListsView lists, bool extended, bool pictures,
                WrittenRows& written)
{
    WriteLine(device, NumberLine(qint64(kWrittenLists.size())));
    for (ListKind kind : kWrittenLists)
        WriteList(device, lists[kind], extended, false, written);
    if (pictures)
        WriteList(device, lists[ListKind::SimilarPictures], extended, true, written);
}

ResultFileMessage Failure(const QString& text, const QString& caption)
{
    ResultFileMessage message;
    message.ok = false;
    message.icon = Message::Icon::Critical;
    message.text = text;
    message.caption = caption;
    return message;
}

ResultFileMessage SaveFailed(const QString& text)
{
    return Failure(text, QStringLiteral("Dedupix"));
}

ResultFileMessage CannotWrite(const QString& fileName, const QString& systemText)
{
    return SaveFailed(QStringLiteral("Cannot save the result list to \"") + fileName +
                      QStringLiteral("\": ") + systemText);
}

// ---- Reading -------------------------------------------------------------------------------

// The fields of a result row as views into its line, into `fields`, which is reused from row to
// row so that reading a row allocates only what the row keeps.
void SplitFieldViews(QByteArrayView line, std::vector<QByteArrayView>& fields)
{
    fields.clear();
    qsizetype from = 0;
    for (qsizetype at; (at = line.indexOf(kSeparator, from)) >= 0; from = at + kSeparator.size())
        fields.push_back(line.sliced(from, at - from));
    fields.push_back(line.sliced(from));
}

QList<QByteArray> SplitFields(const QByteArray& line)
{
    QList<QByteArray> fields;
    qsizetype from = 0;
    for (qsizetype at; (at = line.indexOf(kSeparator, from)) >= 0; from = at + kSeparator.size())
        fields.append(line.mid(from, at - from));
    fields.append(line.mid(from));
    return fields;
}

// Blanks, an optional minus sign, digits and blanks, as the saver writes a number: no plus sign,
// tab or other byte that a looser reading would skip.
std::optional<qint64> WholeNumber(QByteArrayView text)
{
    const QByteArrayView digits = TrimBlanks(text);
    const qsizetype from = digits.startsWith('-') ? 1 : 0;
    if (digits.size() == from || !std::all_of(digits.begin() + from, digits.end(),
                                              [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Whether the day is in its month (the saver never writes 31 April, which mktime would move).
bool DayExists(QByteArrayView cell)
{
    const std::optional<DateCellParts> parts = SplitDateCell(cell);
    if (!parts)
        return true; // not a date at all: the date reader says so
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = parts->year;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return parts->day <= kDays[parts->month - 1] + (parts->month == 2 && leap ? 1 : 0);
}

// True/False in any letter case, or a number (0 is false).
std::optional<bool> BooleanValue(QByteArrayView text)
{
    const QByteArrayView trimmed = TrimBlanks(text);
    if (trimmed.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (ok && std::isfinite(number))
        return number != 0;
    return std::nullopt;
}

// Hands out the file's lines without their CR LF or LF and knows the number of the last one,
// which every format error names.
class LineReader {
public:
    explicit LineReader(QFile& file) : m_file(file) {}

    QByteArray next() { return nextInPlace().toByteArray(); }

    // The next line in a buffer that the following line reuses: a million rows are read without
    // a line's allocation each. A carriage return inside it fails the load: the saver leaves out
    // every text that holds one.
    QByteArrayView nextInPlace()
    {
        const QByteArrayView line = read(std::numeric_limits<qsizetype>::max());
        if (line.contains('\r'))
            fail(CarriageReturnError,
                 QStringLiteral("a carriage return stands inside the line ") + Quoted(line));
        return line;
    }

    // A line that is only a number, a flag or the version, read no further than such a line
    // can go: a file whose first line is 100 MB long is refused without reading it whole. A
    // carriage return inside fails the value's own check.
    QByteArrayView nextShort() { return read(kShortLineLimit); }

    bool atEnd() const { return m_file.atEnd(); }

    // A line or cell holding a whole number of 64 bits (`cellNumber`) or 32 bits (`number`).
    qint64 cellNumber(QByteArrayView text) const
    {
        const std::optional<qint64> value = m_cut ? std::nullopt : WholeNumber(text);
        if (!value)
            fail(NotANumberError,
                 QStringLiteral("a whole number was expected, found ") + Quoted(text));
        return *value;
    }

    int number(QByteArrayView line) const
    {
        const qint64 value = cellNumber(line);
        if (value != qint64(int(value)))
            fail(NotANumberError,
                 QStringLiteral("a whole number was expected, found ") + Quoted(line));
        return int(value);
    }

    bool flag(QByteArrayView text) const
    {
        const auto value = m_cut ? std::nullopt : BooleanValue(text);
        if (!value)
            fail(NotAFlagError,
                 QStringLiteral("True or False was expected, found ") + Quoted(text));
        return *value;
    }

    qint64 date(QByteArrayView cell)
    {
        // An empty cell, as an edited file may have, is a date not known.
        const std::optional<qint64> value = cell.isEmpty()    ? kUnknownDate
                                            : DayExists(cell) ? m_dates.read(cell)
                                                              : std::nullopt;
        if (!value)
            fail(NotADateError,
                 QStringLiteral("a date \"yyyy/MM/dd HH:mm:ss\" was expected, found ") +
                     Quoted(cell));
        return *value;
    }

    qint64 bytesLeft() const { return m_file.bytesAvailable(); }

    // A line cut short (m_cut) is never a whole value.
    int nextNumber() { return number(nextShort()); }
    bool nextFlag() { return flag(nextShort()); }

    // A line that holds the count of the rows or lists that follow.
    int count(QByteArrayView line) const
    {
        const int value = number(line);
        if (value < 0)
            fail(NotANumberError,
                 QStringLiteral("a count of 0 or more was expected, found ") + Quoted(line));
        return value;
    }
    int nextCount() { return count(nextShort()); }

    [[noreturn]] void fail(int code, const QString& what) const
    {
        throw LoadFailure{code,
                          QStringLiteral("Line %1: ").arg(m_lineNumber) + what + QLatin1Char('.')};
    }

private:
    // Long enough for any number, flag or version line with room to spare.
    static constexpr qsizetype kShortLineLimit = 4096;

    // The next line without its line end, or its first `limit` bytes (then m_cut is set and the
    // rest of the line is not read).
    QByteArrayView read(qsizetype limit)
    {
        ++m_lineNumber;
        m_cut = false;
        if (m_file.atEnd())
            fail(MissingLineError,
                 QStringLiteral("the file ends here, but more lines were expected"));
        qsizetype length = 0;
        for (;;) {
            if (m_line.size() - length < 2)
                m_line.resize(std::max<qsizetype>(m_line.size() * 2, 2 * kShortLineLimit));
            // readLine() takes room for a NUL: at most limit + 1 bytes of the line are read.
            qsizetype room = m_line.size() - length;
            if (limit - length < room - 2)
                room = limit - length + 2;
            const qint64 read = m_file.readLine(m_line.data() + length, room);
            if (read <= 0)
                break;
            length += qsizetype(read);
            if (m_line[length - 1] == '\n' || m_file.atEnd())
                break;
            if (length > limit) {
                m_cut = true;
                return QByteArrayView(m_line.constData(), limit);
            }
        }
        if (length == 0)
            fail(ReadError, QStringLiteral("the file could not be read: ") + m_file.errorString());
        QByteArrayView line(m_line.constData(), length);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }

    QFile& m_file;
    QByteArray m_line;
    int m_lineNumber = 0;
    bool m_cut = false;
    DateCellReader m_dates;
};

// A path row's date cell as RowDateCell writes it, read as local time.
std::optional<QDateTime> RowDateFromCell(const QByteArray& cell)
{
    const QString text = QString::fromLatin1(cell);
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = text.size() == 10
                           ? QTime(0, 0)
                           : QTime::fromString(text.mid(10), QStringLiteral(" HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

PathRow PathRowFromLine(const QByteArray& line, bool extended, const LineReader& reader)
{
    QList<QByteArray> fields = SplitFields(line);
    // The folder and its patterns, then at most the four sub-items (and the row's kinds in the
    // extended format): one more field is a "|-" inside a text, which the saver never writes.
    const qsizetype kMostFields = extended ? 6 : 5;
    if (fields.size() > kMostFields)
        reader.fail(FieldCountError,
                    QStringLiteral("a search path row of at most %1 fields separated by \"|-\" "
                                   "was expected, found %2")
                        .arg(kMostFields)
                        .arg(fields.size()));
    // A row of an edited file may end early: the cells it lacks read as empty.
    const auto cell = [&fields](qsizetype index) {
        return index < fields.size() ? fields[index] : QByteArray();
    };
    PathRow row = PathRow::ofFileSpec(fields[0]);
    row.subFolders = cell(1) == "Yes";
    if (extended && !cell(5).isEmpty()) {
        for (const QByteArray& kind : cell(5).split(',')) {
            if (kind == kReferenceKind)
                row.reference = true;
            else if (kind == kBytesKind)
                row.byteLimits = true;
            else
                reader.fail(NotARowKindError,
                            QStringLiteral("Reference or Bytes was expected as the kind of a "
                                           "search path row, found ") +
                                Quoted(kind));
        }
    }
    const auto readLimit = [&](qsizetype index, std::optional<qint64>& limit) {
        if (row.byteLimits) {
            const QByteArray text = cell(index);
            const std::optional<qint64> bytes = text.isEmpty() ? std::nullopt : WholeNumber(text);
            if (text.isEmpty())
                limit.reset();
            else if (bytes && *bytes >= 0)
                limit = bytes;
            else
                reader.fail(NotASizeLimitError,
                            QStringLiteral("a size in bytes was expected in a search path row, "
                                           "found ") +
                                Quoted(text));
            return;
        }
        if (!ReadSizeLimit(cell(index), limit))
            reader.fail(NotASizeLimitError,
                        QStringLiteral("a size in KB was expected in a search path row, found ") +
                            Quoted(cell(index)));
    };
    readLimit(2, row.minimumSize);
    readLimit(3, row.maximumSize);
    if (const QByteArray date = cell(4); !date.trimmed().isEmpty()) {
        row.modifiedSince = RowDateFromCell(date);
        if (!row.modifiedSince)
            reader.fail(NotARowDateError,
                        QStringLiteral("a date \"yyyy-MM-dd\" or \"yyyy-MM-dd HH:mm:ss\" was "
                                       "expected in a search path row, found ") +
                            Quoted(date));
    }
    return row;
}

QByteArray CheckedRowPath(QByteArrayView name, QByteArrayView folder, const LineReader& reader)
{
    // Delete and move act on folder + name: a name that leads elsewhere would let another file
    // go than the row shows.
    if (const auto problem = FileNameProblem(name))
        reader.fail(NotAFileNameError, QStringLiteral("the name ") + Quoted(name) +
                                           QStringLiteral(" is not a file name: ") + *problem);
    if (folder.contains('\0'))
        reader.fail(NotAFolderError, QStringLiteral("the folder ") + Quoted(folder) +
                                         QStringLiteral(" holds a NUL character"));
    if (!folder.startsWith('/') || !folder.endsWith('/'))
        reader.fail(NotAFolderError,
                    QStringLiteral("the folder ") + Quoted(folder) +
                        QStringLiteral(" is not an absolute path ending in \"/\""));
    QByteArray path;
    path.reserve(folder.size() + name.size());
    return path.append(folder).append(name);
}

// `fields` is room for the line's fields, reused from row to row.
ResultRow ResultRowFromLine(QByteArrayView line, bool withVersion, bool extended,
                            LineReader& reader, std::vector<QByteArrayView>& fields)
{
    SplitFieldViews(line, fields);
    const std::size_t needed = withVersion ? kVersionResultFieldCount : kResultFieldCount;
    if (fields.size() != needed)
        reader.fail(FieldCountError,
                    QStringLiteral("a result row of %1 fields separated by \"|-\" was expected, "
                                   "found %2")
                        .arg(qsizetype(needed))
                        .arg(qsizetype(fields.size())));
    const std::size_t last = needed - 1;
    ResultRow row;
    row.path = CheckedRowPath(fields[0], fields[1], reader);
    const qint64 group = reader.cellNumber(fields[2]);
    if (group < std::numeric_limits<qint32>::min() || group > std::numeric_limits<qint32>::max())
        reader.fail(NotANumberError,
                    QStringLiteral("a group number was expected, found ") + Quoted(fields[2]));
    row.group = qint32(group);
    row.size = reader.cellNumber(fields[3]);
    row.modified = reader.date(fields[4]);
    if (withVersion) {
        // The sort key beside the version is made anew from the version when the list is saved.
        row.hasVersion = true;
        row.setVersion(fields[5].toByteArray());
    }
    if (extended && fields[last] == kReferenceKind)
        row.reference = true;
    else
        row.marked = reader.flag(fields[last]);
    return row;
}

void ReadCriteria(LineReader& reader, bool extended, bool pictures, SearchCriteria& criteria)
{
    for (const SearchType type : kExactSearchTypes)
        criteria.types[type] = reader.nextFlag();
    if (pictures) {
        criteria.types[SearchType::SimilarPictures] = reader.nextFlag();
        const qint64 percent = reader.nextNumber();
        if (percent < 0 || percent > 100)
            reader.fail(NotANumberError, QStringLiteral("a similarity from 0 to 100 was expected, "
                                                        "found %1")
                                             .arg(percent));
        criteria.options.similarityPercent = int(percent);
    }
    criteria.options.simpleFuzzyMatch = reader.nextNumber() != 0;
    criteria.options.hiddenFiles = reader.nextNumber() != 0;
    criteria.options.protectWindowsFolder = reader.nextNumber() != 0;
    if (extended) {
        criteria.options.oneFileSystem = reader.nextNumber() != 0;
        criteria.options.onlyWithReference = reader.nextNumber() != 0;
        const int exclusionCount = reader.nextCount();
        for (int i = 0; i < exclusionCount; ++i)
            criteria.exclusions.append(reader.next());
    }
    const int rowCount = reader.nextCount();
    for (int i = 0; i < rowCount; ++i)
        criteria.rows.append(PathRowFromLine(reader.next(), extended, reader));
}

// `countLine` goes into the progress text as it was read, blanks included.
// The picture's width, height and similarity end a row of the similar list: they are taken off
// the line, which is then read as any other row.
QByteArrayView TakePictureCells(QByteArrayView line, ResultRow& row, LineReader& reader)
{
    qint64 cells[3] = {};
    for (int k = 2; k >= 0; --k) {
        const qsizetype at = line.lastIndexOf(QByteArrayView(kSeparator));
        if (at < 0)
            reader.fail(FieldCountError, QStringLiteral("a row of the similar pictures ends in "
                                                        "their width, height and similarity"));
        cells[k] = reader.cellNumber(line.sliced(at + kSeparator.size()));
        line = line.first(at);
    }
    const auto fits = [](qint64 v, qint64 most) { return v >= 0 && v <= most; };
    if (!fits(cells[0], std::numeric_limits<qint32>::max()) ||
        !fits(cells[1], std::numeric_limits<qint32>::max()) || !fits(cells[2], 100))
        reader.fail(NotANumberError,
                    QStringLiteral("a picture's width, height and similarity were expected"));
    row.setPictureWidth(qint32(cells[0]));
    row.setPictureHeight(qint32(cells[1]));
    row.setSimilarity(qint8(cells[2]));
    return line;
}

void ReadList(LineReader& reader, ListKind kind, const QByteArray& countLine, bool extended,
              ResultList& list, const LoadProgressFn& progress)
{
    const int rowCount = reader.nextCount();
    list.tag = reader.next();
    const bool withVersion = list.tag == kVersionFlag;
    const QString message =
        QStringLiteral("Loading result list %1 of %2 - processing [value] of %3 files...")
            .arg(QString::number(ListNumber(kind) + 1), QString::fromUtf8(countLine),
                 QString::number(rowCount));
    // Room for the rows announced, but no more than the rest of the file can hold: a row's line
    // has at least six separators, a flag and a line end.
    constexpr qint64 kShortestRowLine = 14;
    list.rows.reserve(
        std::size_t(std::clamp<qint64>(rowCount, 0, reader.bytesLeft() / kShortestRowLine)));
    std::vector<QByteArrayView> fields;
    const bool pictureCells = kind == ListKind::SimilarPictures;
    for (int i = 0; i < rowCount; ++i) {
        QByteArrayView line = reader.nextInPlace();
        ResultRow pictureRow;
        if (pictureCells)
            line = TakePictureCells(line, pictureRow, reader);
        list.rows.push_back(ResultRowFromLine(line, withVersion, extended, reader, fields));
        if (pictureCells) {
            list.rows.back().setPictureWidth(pictureRow.pictureWidth());
            list.rows.back().setPictureHeight(pictureRow.pictureHeight());
            list.rows.back().setSimilarity(pictureRow.similarity());
        }
        if (progress)
            progress(kind, i + 1, rowCount, message);
    }
}

void ReadLists(LineReader& reader, bool extended, bool pictures, ResultLists& lists,
               const LoadProgressFn& progress)
{
    const QByteArray countLine = reader.nextShort().toByteArray();
    const int listCount = reader.count(countLine);
    // The lists a file of these formats can hold: the four it writes and the read errors.
    constexpr int kListsInFile = ListNumber(ListKind::ReadErrors) + 1;
    if (listCount > kListsInFile)
        reader.fail(TooManyListsError, QStringLiteral("%1 result lists are announced, but only %2 "
                                                      "exist")
                                           .arg(listCount)
                                           .arg(kListsInFile));
    for (int i = 0; i < listCount; ++i)
        ReadList(reader, ListAt(i), countLine, extended, lists[ListAt(i)], progress);
    if (pictures)
        ReadList(reader, ListKind::SimilarPictures, countLine, extended,
                 lists[ListKind::SimilarPictures], progress);
}

// What a path that is not a regular file is, for the message that refuses it; nothing for a
// regular file.
std::optional<QString> NotAFileKind(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return std::nullopt;
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

LoadFailure SystemFailure(int error, const QString& fileName)
{
    return {error, QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(" (") + fileName +
                       QLatin1Char(')')};
}

// Only a regular file is opened. Looked at before the open, because opening a FIFO waits for a
// writer and opening a device can act on it; looked at again through the open descriptor
// (opened without waiting) in case the path changed in between. open(2) rather than
// QFile::open: the errno of a failure is what the user is shown.
std::optional<LoadFailure> OpenForReading(const QString& fileName, QFile& file)
{
    const QByteArray path = QFile::encodeName(fileName);
    const auto refusal = [&fileName](const struct stat& info) -> std::optional<LoadFailure> {
        // A folder is reported with the system's own code and text (EISDIR), like a failed open.
        if (S_ISDIR(info.st_mode))
            return SystemFailure(EISDIR, fileName);
        if (const auto kind = NotAFileKind(info))
            return LoadFailure{NotAFileError, fileName + QStringLiteral(" is ") + *kind +
                                                  QStringLiteral(", not a result-list file.")};
        return std::nullopt;
    };
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return SystemFailure(errno, fileName);
    if (auto refused = refusal(info))
        return refused;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return SystemFailure(errno, fileName);
    // O_NONBLOCK changes nothing for a regular file, so it may stay on.
    std::optional<LoadFailure> failure;
    if (::fstat(fd, &info) != 0)
        failure = SystemFailure(errno, fileName);
    else
        failure = refusal(info);
    if (!failure && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return std::nullopt;
    ::close(fd);
    if (!failure)
        failure = SystemFailure(EIO, fileName);
    return failure;
}

ResultFileMessage LoadFailed(int code, const QString& description)
{
    return Failure(QStringLiteral("Loading result list failed. \r\nError : #") +
                       QString::number(code) + QLatin1Char(' ') + description,
                   QStringLiteral("Failed"));
}

ResultFileMessage VersionNotSupported(QByteArrayView firstLine)
{
    return Failure(QStringLiteral("File version ") + Excerpt(firstLine) +
                       QStringLiteral(" not supported. Result list can't be read."),
                   QStringLiteral("Incorrect version"));
}

} // namespace

ResultFileMessage SaveResultList(const QString& fileName, const SearchSession& session)
{
    return SaveResultList(fileName, session.criteria, session.lists);
}

ResultFileMessage SaveResultList(const QString& fileName, const SearchCriteria& criteria,
                                 ResultListsView lists)
{
    // Checked before the file is touched, so that a refused save leaves the earlier file as it was.
    if (const auto problem = FindUnwritableFlag(lists))
        return SaveFailed(QStringLiteral("Cannot save the result list: ") + *problem +
                          QStringLiteral(". Nothing was saved."));
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    WrittenRows written;
    const bool pictures = NeedsPictureFormat(criteria, lists);
    const bool extended = pictures || NeedsExtendedFormat(criteria, lists);
    WriteLine(buffer, pictures   ? kPictureFormatVersion
                      : extended ? kExtendedFormatVersion
                                 : kResultListFormatVersion);
    WriteCriteria(buffer, criteria, extended, pictures, written);
    WriteLists(buffer, lists, extended, pictures, written);
    buffer.close();

    if (const auto failure = SaveWhole(fileName, text))
        return CannotWrite(fileName, failure->reason);
    ResultFileMessage saved;
    if (!written.leftOutFiles().isEmpty() || !written.leftOutPathRows().isEmpty()) {
        saved.icon = Message::Icon::Warning;
        saved.text = LeftOutText(written);
        saved.caption = QStringLiteral("Dedupix");
        saved.leftOutFiles = written.leftOutFiles();
        saved.leftOutPathRows = written.leftOutPathRows();
    }
    return saved;
}

ResultFileMessage LoadResultList(const QString& fileName, SearchSession& session,
                                 const LoadProgressFn& progress)
{
    QFile file;
    if (const auto failure = OpenForReading(fileName, file))
        return LoadFailed(failure->code, failure->description);
    LineReader reader(file);
    try {
        const QByteArrayView version = reader.nextShort();
        const bool pictures = version == kPictureFormatVersion;
        const bool extended = pictures || version == kExtendedFormatVersion;
        if (version != kResultListFormatVersion && !extended)
            return VersionNotSupported(version);
        ReadCriteria(reader, extended, pictures, session.criteria);
        ReadLists(reader, extended, pictures, session.lists, progress);
        // The saver writes nothing after the last list: more lines are rows that their list's
        // count leaves out.
        if (!reader.atEnd()) {
            reader.nextShort();
            reader.fail(TrailingLinesError, QStringLiteral("the file goes on after its last list"));
        }
    } catch (const LoadFailure& failure) {
        return LoadFailed(failure.code, failure.description);
    }
    return {};
}

} // namespace dedupix
