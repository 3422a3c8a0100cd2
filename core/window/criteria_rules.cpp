// SPDX-License-Identifier: MIT
#include "criteria_rules.h"

#include "date_text.h"
#include "path_helpers.h"
#include "size_limit_text.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace dedupix {
namespace {

const QString kAppTitle = QStringLiteral("Dedupix");

Message warning(const QString& text, const QString& caption = kAppTitle)
{
    return Message{Message::Icon::Warning, text, caption};
}

// Carries no row, so the caller has nothing to append, only a message to show and a box to draw
// attention to.
AddRowResult refused(Message message, CriteriaAttention attention)
{
    return AddRowResult{std::nullopt, std::move(message), attention};
}

// Empty text passes because it means no limit; other text must be one that KilobyteLimit can read.
bool isSizeNumber(const QString& text)
{
    return text.isEmpty() || KilobyteLimit(text.toUtf8()).has_value();
}

QByteArray rowSpec(const CriteriaInput& input)
{
    const QString separator =
        input.folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return CleanFileSpec(QFile::encodeName(input.folder + separator + input.patterns));
}

// Both ways the folder may have been written: with or without the separator before the
// patterns, and the row it would give (its folder cleaned). Only the exact texts count, so a
// folder in other case is another row.
bool isAlreadyListed(const CriteriaInput& input, const QList<PathRow>& existing)
{
    const QByteArray withSlash =
        QFile::encodeName(input.folder + QLatin1Char('/') + input.patterns);
    const QByteArray joined = QFile::encodeName(input.folder + input.patterns);
    const QByteArray row = rowSpec(input);
    for (const PathRow& listed : existing)
        if (const QByteArray spec = listed.fileSpec();
            spec == withSlash || spec == joined || spec == row)
            return true;
    return false;
}

// Nothing means that the sizes are acceptable. Each text is checked alone first, because the
// comparison at the end dereferences both limits.
std::optional<AddRowResult> checkSizes(const CriteriaInput& input)
{
    if (!isSizeNumber(input.minSize))
        return refused(warning(QStringLiteral("Invalid file size.")),
                       CriteriaAttention::FocusMinSize);
    if (!isSizeNumber(input.maxSize))
        return refused(warning(QStringLiteral("Invalid file size.")),
                       CriteriaAttention::FocusMaxSize);
    // With one box empty there is no pair to compare, and KilobyteLimit is not dereferenced for an
    // empty text.
    if (input.minSize.isEmpty() || input.maxSize.isEmpty())
        return std::nullopt;
    // Equal limits pass: 10 and 10 is accepted, while a maximum of 5 with a minimum of 10 is
    // refused.
    if (*KilobyteLimit(input.maxSize.toUtf8()) < *KilobyteLimit(input.minSize.toUtf8()))
        return refused(warning(QStringLiteral("Max File Size(") + input.maxSize +
                                   QStringLiteral(") must be greater than Min File Size(") +
                                   input.minSize + QStringLiteral(")."),
                               QStringLiteral("Wrong Size")),
                       CriteriaAttention::None);
    return std::nullopt;
}

QString dateText(const QDate& date)
{
    return ShortDateText(QDateTime(date, QTime(0, 0)), false);
}

} // namespace

// The first check that fails decides the result, in the order file type, duplicate, sizes, date.
// The row is built only once all have passed, and `existing` is only read, so appending the row is
// left to the caller.
AddRowResult BuildPathRow(const CriteriaInput& input, const QList<PathRow>& existing)
{
    if (input.patterns.isEmpty())
        return refused(warning(QStringLiteral("Please input file type.")),
                       CriteriaAttention::FlashFileType);
    // The result has neither row nor message. As this comes before the size and date checks, a
    // path already listed is passed over silently even when a size box holds invalid text.
    if (isAlreadyListed(input, existing))
        return {};
    if (auto sizeRefusal = checkSizes(input))
        return *sizeRefusal;
    // Stays unset for an empty date box, which the row takes as any date.
    std::optional<QDateTime> date;
    if (!input.dateText.isEmpty()) {
        date = ParseDateText(input.dateText);
        if (!date)
            return refused(Message{Message::Icon::Critical,
                                   QStringLiteral("Please input a valid date. e.g. 2 Jul 2003"),
                                   QStringLiteral("Invalid date")},
                           CriteriaAttention::FocusDate);
    }
    // The row is made from the same cleaned spec that isAlreadyListed compared with the existing
    // rows.
    PathRow row = PathRow::ofFileSpec(rowSpec(input));
    row.subFolders = input.subFolders;
    // Both texts passed the size checks above.
    ReadSizeLimit(input.minSize.toUtf8(), row.minimumSize);
    ReadSizeLimit(input.maxSize.toUtf8(), row.maximumSize);
    row.modifiedSince = date;
    row.reference = input.reference;
    AddRowResult result;
    result.row = std::move(row);
    return result;
}

// The order of the texts is the order of the path list's columns. The last one, for the reference
// mark, is "Yes" or empty, whereas the subfolder text spells out "No".
QStringList PathRowTexts(const PathRow& row)
{
    return {QFile::decodeName(row.fileSpec()),
            row.subFolders ? QStringLiteral("Yes") : QStringLiteral("No"),
            QString::fromUtf8(SizeLimitText(row.minimumSize)),
            QString::fromUtf8(SizeLimitText(row.maximumSize)),
            row.modifiedSince ? ShortDateText(*row.modifiedSince, false) : QString(),
            row.reference ? QStringLiteral("Yes") : QString()};
}

std::optional<Message> CheckReferenceRows(const QList<PathRow>& rows, const SearchOptions& options)
{
    // Without the option no reference row is needed. With it, an empty `rows` gets the warning
    // too, since any_of is false for an empty range.
    if (!options.onlyWithReference ||
        std::any_of(rows.cbegin(), rows.cend(), [](const PathRow& row) { return row.reference; }))
        return std::nullopt;
    return warning(QStringLiteral("\"Only groups with a reference file\" needs a path added "
                                  "with \"Reference: never marked\"."),
                   QStringLiteral("Select Path"));
}

QStringList DateKindEntries()
{
    // Each text stands at the position of its DateKind value, from 0 for Any to 5 for Specified,
    // so a new kind needs its text at the matching place.
    return {QStringLiteral("Any"),
            QStringLiteral("Since last day"),
            QStringLiteral("Since last week"),
            QStringLiteral("Since last month"),
            QStringLiteral("Since last year"),
            QStringLiteral("Specified")};
}

DateChoice ChooseDateKind(DateKind kind, const QString& currentText, const QDate& today)
{
    // Starts from the text already in the box, so that a case which sets none keeps it.
    DateChoice choice{currentText, kind == DateKind::Specified};
    switch (kind) {
    case DateKind::Any: choice.text.clear(); break;
    // Counted back from `today`: on 15 March 2024 the four "since" kinds give 14 March, 8 March
    // and 15 February 2024, and 15 March 2023.
    case DateKind::SinceLastDay: choice.text = dateText(today.addDays(-1)); break;
    case DateKind::SinceLastWeek: choice.text = dateText(today.addDays(-7)); break;
    // Calendar steps: from 31 March one month back is the last day of February.
    case DateKind::SinceLastMonth: choice.text = dateText(today.addMonths(-1)); break;
    // From 29 February this gives 28 February of the year before.
    case DateKind::SinceLastYear: choice.text = dateText(today.addYears(-1)); break;
    case DateKind::Specified:
        // A date typed earlier is kept so that switching back and forth does not lose it.
        if (currentText.isEmpty())
            choice.text = dateText(today);
        break;
    }
    return choice;
}

// Applies the same test as the Add command, so a text accepted here is not refused there as an
// invalid number.
std::optional<Message> CheckSizeText(const QString& text)
{
    if (isSizeNumber(text))
        return std::nullopt;
    return warning(QStringLiteral("Invalid file size."));
}

int FindListEntry(const QStringList& entries, const QString& text)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void AddToHistory(QStringList& history, const QString& text)
{
    constexpr int kHistoryLimit = 10;
    const int found = FindListEntry(history, text);
    // Room is made before the prepend: a known text gives up its old place, and a new one pushes
    // out the oldest of ten entries. Adding "A" to "b", "a" gives "A", "b".
    if (found >= 0)
        history.removeAt(found);
    else if (history.size() > kHistoryLimit - 1)
        history.removeLast();
    history.prepend(text);
}

} // namespace dedupix
