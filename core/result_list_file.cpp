#include "result_list_file.h"

#include <QBuffer>
#include <QFile>
#include <QList>
#include <QSaveFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dedupix {

namespace {

const QByteArray kSeparator = QByteArrayLiteral("|-");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
// The read-error list is rebuilt by every search, so the file keeps only the first four.
constexpr int kWrittenListCount = 4;
constexpr int kResultFieldCount = 7;
constexpr int kVersionResultFieldCount = 8;

// Errors of a file whose content does not follow the format. A file that cannot be opened
// reports its errno and the system's text instead; these codes start at 1001 so that they are
// never taken for an errno value.
//   1001  Line N: the file ends here, but more lines were expected.
//   1002  Line N: a whole number was expected, found "...".
//   1003  Line N: True or False was expected, found "...".
//   1004  Line N: a result row of M fields separated by "|-" was expected, found K.
//   1005  Line N: K result lists are announced, but only 5 exist.
//   1006  Line N: the file could not be read: <system text>.
enum LoadErrorCode {
    MissingLineError = 1001,
    NotANumberError = 1002,
    NotAFlagError = 1003,
    TooFewFieldsError = 1004,
    TooManyListsError = 1005,
    ReadError = 1006,
};

// Thrown by the reader, caught in LoadResultList: it turns every early exit into one message.
struct LoadFailure {
    int code;
    QString description;
};

// A file name or cell for a message box: decoded as the file system names it, line breaks shown
// as escapes so that the message stays on its lines.
QString DisplayText(const QByteArray& bytes)
{
    QString text = QFile::decodeName(bytes);
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

QString Quoted(const QByteArray& bytes)
{
    constexpr int kShown = 60; // enough to recognise a line, short enough for a message box
    const QString shown = DisplayText(bytes.left(kShown));
    return QLatin1Char('"') + shown +
           (bytes.size() > kShown ? QLatin1String("...\"") : QLatin1String("\""));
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

QByteArray PathRowLine(const PathRow& row)
{
    QByteArray line = row.spec;
    for (const QByteArray& item : row.subItems)
        line += kSeparator + item;
    return line;
}

QByteArray ResultRowLine(const ResultRow& row, bool withVersion)
{
    QByteArray line = row.name + kSeparator + row.folder + kSeparator + row.group + kSeparator +
                      row.size + kSeparator + row.date + kSeparator;
    if (withVersion)
        line += row.version + kSeparator + row.versionKey + kSeparator;
    else
        line += kSeparator; // the version cell stays empty
    return line + FlagLine(row.marked);
}

// Why `text` cannot be written in this line format, or nothing when it can.
std::optional<QString> UnwritableReason(const QByteArray& text)
{
    if (text.contains(kSeparator))
        return QStringLiteral("contains \"|-\", which this file format uses as its separator");
    if (text.contains('\r') || text.contains('\n'))
        return QStringLiteral(
            "contains a line break, which a line of this file format cannot hold");
    return std::nullopt;
}

std::optional<QString> CheckPathRows(const QList<PathRow>& rows)
{
    for (const PathRow& row : rows) {
        QList<QByteArray> texts = row.subItems;
        texts.prepend(row.spec);
        for (const QByteArray& text : texts) {
            if (const auto reason = UnwritableReason(text))
                return QStringLiteral("the path row \"") + DisplayText(row.spec) +
                       QStringLiteral("\" ") + *reason;
        }
    }
    return std::nullopt;
}

struct WrittenCell {
    const char* column; // nullptr for the cells that make up the file's name
    QByteArray ResultRow::*cell;
    bool versionOnly;
};

constexpr WrittenCell kWrittenCells[] = {
    {nullptr, &ResultRow::name, false},
    {nullptr, &ResultRow::folder, false},
    {"Duplicate #", &ResultRow::group, false},
    {"Size (Bytes)", &ResultRow::size, false},
    {"Date Modified", &ResultRow::date, false},
    {"File version", &ResultRow::version, true},
    {"File version", &ResultRow::versionKey, true},
};

std::optional<QString> CheckResultRow(const ResultRow& row, bool withVersion, int list)
{
    for (const WrittenCell& written : kWrittenCells) {
        if (written.versionOnly && !withVersion)
            continue;
        const auto reason = UnwritableReason(row.*written.cell);
        if (!reason)
            continue;
        const QString subject = written.column
                                    ? QStringLiteral("the \"") + QLatin1String(written.column) +
                                          QStringLiteral("\" cell of \"")
                                    : QStringLiteral("the name \"");
        return subject + DisplayText(row.path()) + QStringLiteral("\" in the list \"") +
               ResultListCaption(list) + QStringLiteral("\" ") + *reason;
    }
    return std::nullopt;
}

// The first text of the session that would break the line format, described for the user.
std::optional<QString> FindUnwritableText(const SearchSession& session)
{
    if (const auto problem = CheckPathRows(session.criteria.rows))
        return problem;
    for (int i = 0; i < kWrittenListCount; ++i) {
        const ResultList& list = session.lists[i];
        if (const auto reason = UnwritableReason(list.tag))
            return QStringLiteral("the flag of the list \"") + ResultListCaption(i) +
                   QStringLiteral("\" ") + *reason;
        for (const ResultRow& row : list.rows) {
            if (const auto problem = CheckResultRow(row, list.hasVersionFlag(), i))
                return problem;
        }
    }
    return std::nullopt;
}

// Lines go to a buffer in memory; the file gets it in one checked write.
void WriteLine(QIODevice& device, const QByteArray& line)
{
    device.write(line);
    device.write(kLineEnd);
}

void WriteCriteria(QIODevice& device, const SearchCriteria& criteria)
{
    for (const bool type : criteria.types)
        WriteLine(device, FlagLine(type));
    WriteLine(device, NumberLine(criteria.options.simpleFuzzyMatch ? 1 : 0));
    WriteLine(device, NumberLine(criteria.options.hiddenFiles ? 1 : 0));
    WriteLine(device, NumberLine(criteria.options.protectWindowsFolder ? 1 : 0));
    WriteLine(device, NumberLine(criteria.rows.size()));
    for (const PathRow& row : criteria.rows)
        WriteLine(device, PathRowLine(row));
}

void WriteLists(QIODevice& device, const ResultLists& lists)
{
    WriteLine(device, NumberLine(kWrittenListCount));
    for (int i = 0; i < kWrittenListCount; ++i) {
        const ResultList& list = lists[i];
        WriteLine(device, NumberLine(qint64(list.rows.size())));
        WriteLine(device, list.tag);
        for (const ResultRow& row : list.rows)
            WriteLine(device, ResultRowLine(row, list.hasVersionFlag()));
    }
}

ResultFileMessage SaveFailed(const QString& text)
{
    return {false, text, QStringLiteral("Dedupix")};
}

ResultFileMessage CannotWrite(const QString& fileName, const QString& systemText)
{
    return SaveFailed(QStringLiteral("Cannot save the result list to \"") + fileName +
                      QStringLiteral("\": ") + systemText);
}

// ---- Reading -------------------------------------------------------------------------------

QList<QByteArray> SplitFields(const QByteArray& line)
{
    QList<QByteArray> fields;
    qsizetype from = 0;
    for (qsizetype at; (at = line.indexOf(kSeparator, from)) >= 0; from = at + kSeparator.size())
        fields.append(line.mid(from, at - from));
    fields.append(line.mid(from));
    return fields;
}

// True/False in any letter case, or a number (0 is false).
std::optional<bool> BooleanValue(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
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

    QByteArray next()
    {
        ++m_lineNumber;
        if (m_file.atEnd())
            fail(MissingLineError,
                 QStringLiteral("the file ends here, but more lines were expected"));
        QByteArray line = m_file.readLine();
        if (line.isEmpty())
            fail(ReadError, QStringLiteral("the file could not be read: ") + m_file.errorString());
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }

    int number(const QByteArray& line) const
    {
        bool ok = false;
        const int value = line.trimmed().toInt(&ok);
        if (!ok)
            fail(NotANumberError,
                 QStringLiteral("a whole number was expected, found ") + Quoted(line));
        return value;
    }

    bool flag(const QByteArray& text) const
    {
        const auto value = BooleanValue(text);
        if (!value)
            fail(NotAFlagError,
                 QStringLiteral("True or False was expected, found ") + Quoted(text));
        return *value;
    }

    int nextNumber() { return number(next()); }
    bool nextFlag() { return flag(next()); }

    [[noreturn]] void fail(int code, const QString& what) const
    {
        throw LoadFailure{code,
                          QStringLiteral("Line %1: ").arg(m_lineNumber) + what + QLatin1Char('.')};
    }

private:
    QFile& m_file;
    int m_lineNumber = 0;
};

PathRow PathRowFromLine(const QByteArray& line)
{
    QList<QByteArray> fields = SplitFields(line);
    PathRow row;
    row.spec = fields.takeFirst();
    row.subItems = fields;
    return row;
}

ResultRow ResultRowFromLine(const QByteArray& line, bool withVersion, const LineReader& reader)
{
    const QList<QByteArray> fields = SplitFields(line);
    const int needed = withVersion ? kVersionResultFieldCount : kResultFieldCount;
    if (fields.size() < needed)
        reader.fail(TooFewFieldsError,
                    QStringLiteral("a result row of %1 fields separated by \"|-\" was expected, "
                                   "found %2")
                        .arg(needed)
                        .arg(fields.size()));
    const qsizetype last = fields.size() - 1;
    ResultRow row;
    row.name = fields[0];
    row.folder = fields[1];
    row.group = fields[2];
    row.size = fields[3];
    row.date = fields[4];
    if (withVersion) {
        row.hasVersion = true;
        row.version = fields[5];
        row.versionKey = fields[last - 1];
    }
    row.marked = reader.flag(fields[last]);
    return row;
}

void ReadCriteria(LineReader& reader, SearchCriteria& criteria)
{
    for (bool& type : criteria.types)
        type = reader.nextFlag();
    criteria.options.simpleFuzzyMatch = reader.nextNumber() != 0;
    criteria.options.hiddenFiles = reader.nextNumber() != 0;
    criteria.options.protectWindowsFolder = reader.nextNumber() != 0;
    const int rowCount = reader.nextNumber();
    for (int i = 0; i < rowCount; ++i)
        criteria.rows.append(PathRowFromLine(reader.next()));
}

// `countLine` goes into the progress text as it was read, blanks included.
void ReadList(LineReader& reader, int index, const QByteArray& countLine, ResultList& list,
              const LoadProgressFn& progress)
{
    const int rowCount = reader.nextNumber();
    list.tag = reader.next();
    const bool withVersion = list.tag == kVersionFlag;
    const QString message =
        QStringLiteral("Loading result list %1 of %2 - processing [value] of %3 files...")
            .arg(QString::number(index + 1), QString::fromUtf8(countLine),
                 QString::number(rowCount));
    for (int i = 0; i < rowCount; ++i) {
        list.rows.push_back(ResultRowFromLine(reader.next(), withVersion, reader));
        if (progress)
            progress(index, i + 1, rowCount, message);
    }
}

void ReadLists(LineReader& reader, ResultLists& lists, const LoadProgressFn& progress)
{
    const QByteArray countLine = reader.next();
    const int listCount = reader.number(countLine);
    if (listCount > kResultListCount)
        reader.fail(TooManyListsError, QStringLiteral("%1 result lists are announced, but only %2 "
                                                      "exist")
                                           .arg(listCount)
                                           .arg(kResultListCount));
    for (int i = 0; i < listCount; ++i)
        ReadList(reader, i, countLine, lists[i], progress);
}

// open(2) rather than QFile::open: the errno of a failure is what the user is shown.
// Returns 0 or the errno.
int OpenForReading(const QString& fileName, QFile& file)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info;
    // A folder opens fine but fails on the first read; say what it is instead.
    const int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (error == 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return 0;
    ::close(fd);
    return error != 0 ? error : EIO;
}

ResultFileMessage LoadFailed(int code, const QString& description)
{
    return {false,
            QStringLiteral("Loading result list failed. \r\nError : #") + QString::number(code) +
                QLatin1Char(' ') + description,
            QStringLiteral("Failed")};
}

ResultFileMessage VersionNotSupported(const QByteArray& firstLine)
{
    return {false,
            QStringLiteral("File version ") + QString::fromUtf8(firstLine) +
                QStringLiteral(" not supported. Result list can't be read."),
            QStringLiteral("Incorrect version")};
}

} // namespace

ResultFileMessage SaveResultList(const QString& fileName, const SearchSession& session)
{
    // Checked before the file is touched, so that a refused save leaves the earlier file as it was.
    if (const auto problem = FindUnwritableText(session))
        return SaveFailed(QStringLiteral("Cannot save the result list: ") + *problem +
                          QStringLiteral(". Nothing was saved."));
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    WriteLine(buffer, kResultListFormatVersion);
    WriteCriteria(buffer, session.criteria);
    WriteLists(buffer, session.lists);
    buffer.close();

    QSaveFile file(fileName);
    // Unbuffered and checked: QSaveFile does not count a short write (a full disk) as an error
    // and would otherwise replace the earlier file with a cut-off one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return CannotWrite(fileName, file.errorString());
    if (file.write(text) != text.size()) {
        const QString reason =
            errno ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
        file.cancelWriting();
        return CannotWrite(fileName, reason);
    }
    if (!file.commit())
        return CannotWrite(fileName, file.errorString());
    return {};
}

ResultFileMessage LoadResultList(const QString& fileName, SearchSession& session,
                                 const LoadProgressFn& progress)
{
    QFile file;
    if (const int error = OpenForReading(fileName, file))
        return LoadFailed(error, QString::fromLocal8Bit(std::strerror(error)) +
                                     QStringLiteral(" (") + fileName + QLatin1Char(')'));
    LineReader reader(file);
    try {
        const QByteArray version = reader.next();
        if (version != kResultListFormatVersion)
            return VersionNotSupported(version);
        ReadCriteria(reader, session.criteria);
        ReadLists(reader, session.lists, progress);
    } catch (const LoadFailure& failure) {
        return LoadFailed(failure.code, failure.description);
    }
    return {};
}

QByteArray NextToken(QByteArray& text, const QByteArray& delimiter)
{
    const qsizetype at = text.indexOf(delimiter);
    if (at < 0)
        return {};
    const QByteArray token = text.left(at);
    text.remove(0, at + delimiter.size());
    return token;
}

} // namespace dedupix
