// SPDX-License-Identifier: MIT
#include "date_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace dedupix {
namespace {

// Reads a date text into a local date and time, and writes one back in short form. Reading picks
// one of three layouts by pattern, looks up the month number where the month is a name, and hands
// whatever follows the date to the time parser. The patterns check little more than shape; QDate
// and QTime then decide whether the values exist, and a failure at either step gives nullopt.
int monthNumber(const QString& name)
{
    static const QStringList months = {
        QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    static const QStringList full = {
        QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
        QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
        QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
        QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december")};
    const QString lower = name.toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == months[i] || lower == full[i] || (i == 8 && lower == QStringLiteral("sept")))
            return i + 1;
    // No month has number 0, so an unknown name makes the QDate in ParseDateText invalid and the
    // text is refused there.
    return 0;
}

std::optional<QTime> parseTime(const QString& text)
{
    // A date without a time becomes midnight, so afterwards it cannot be told from one given with
    // 00:00.
    if (text.isEmpty())
        return QTime(0, 0);
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(),
                  m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    // The pattern lets 25:00 or 12:60 through; QTime finds them invalid.
    if (!t.isValid())
        return std::nullopt;
    return t;
}

} // namespace

std::optional<QDateTime> ParseDateText(const QString& input)
{
    // Trims the ends and turns each run of white space into one space, so the patterns need not
    // allow for more.
    const QString text = input.simplified();
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[ T](.+))?$"));
    static const QRegularExpression dayMonth(
        QStringLiteral("^(\\d{1,2})[ -]([A-Za-z]+)\\.?[ -,]+(\\d{4})(?: (.+))?$"));
    static const QRegularExpression monthDay(
        QStringLiteral("^([A-Za-z]+)\\.? (\\d{1,2}),? (\\d{4})(?: (.+))?$"));
    int year = 0, month = 0, day = 0;
    QString timeText;
    // At most one pattern fits, as they begin with four digits, one or two digits, or a letter.
    // The last group takes any text: "2003-07-02 noon" matches here and fails in parseTime.
    if (const auto m = iso.match(text); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        timeText = m.captured(4);
    } else if (const auto d = dayMonth.match(text); d.hasMatch()) {
        day = d.captured(1).toInt();
        month = monthNumber(d.captured(2));
        year = d.captured(3).toInt();
        timeText = d.captured(4);
    } else if (const auto md = monthDay.match(text); md.hasMatch()) {
        month = monthNumber(md.captured(1));
        day = md.captured(2).toInt();
        year = md.captured(3).toInt();
        timeText = md.captured(4);
    } else {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const auto time = parseTime(timeText.trimmed());
    if (!date.isValid() || !time)
        return std::nullopt;
    return QDateTime(date, *time);
}

QString ShortDateText(const QDateTime& when, bool withTime)
{
    if (withTime || when.time() != QTime(0, 0))
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return when.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace dedupix
