// SPDX-License-Identifier: MIT
#include "settings_store.h"

#include <algorithm>

namespace dedupix {
namespace {

// Keeps the user's settings as text in one QSettings object that all the methods share. Lists
// become numbered keys under a section, widths and the window's area become numbers joined by
// commas, and switches become "1" or "0". Reading parses the text anew on each call; a missing key
// gives a default, an empty list or nothing. Setters change the QSettings object, and sync brings
// it and the stored file together.
constexpr int kHistoryKeys = 10;
const QString kShowTipsKey = QStringLiteral("Options/Show Tips at Startup");

// Builds for example "PathHistory/3"; QSettings takes the part before the slash as the group,
// which is what lets a whole section be removed by its name.
QString historyKey(const QString& section, int n)
{
    return section + QLatin1Char('/') + QString::number(n);
}

QString columnsKey(ListKind list)
{
    return QStringLiteral("Columns/List") + QString::number(ListNumber(list));
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Dedupix"), QStringLiteral("Dedupix")))
{
}

// Uses the INI format on every platform, whatever the native format is there.
SettingsStore::SettingsStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

// Skipped empty values leave no gap in the result: "a", "" and "b" under keys 0 to 2 come back as
// two entries, so a position in the list need not be the key's number.
QStringList SettingsStore::readHistory(const QString& section) const
{
    QStringList entries;
    for (int n = 0; n < kHistoryKeys; ++n) {
        const QString value = m_settings->value(historyKey(section, n)).toString();
        if (!value.isEmpty())
            entries.append(value);
    }
    return entries;
}

// Writing three entries over five leaves keys 3 and 4 to be read back after the new ones. Only the
// first ten keys are looked at by readHistory.
void SettingsStore::writeHistory(const QString& section, const QStringList& entries)
{
    for (int n = 0; n < entries.size(); ++n)
        m_settings->setValue(historyKey(section, n), entries[n]);
}

void SettingsStore::clearHistories()
{
    // Removing a group's name removes every key under it, beyond the ten that are read as well.
    for (const QString& section : {kPathHistory, kExtHistory, kPatternHistory})
        m_settings->remove(section);
}

bool SettingsStore::showTipsAtStartup() const
{
    // The default applies only to a missing key; text that is no whole number parses as 0 and
    // counts as off.
    return m_settings->value(kShowTipsKey, QStringLiteral("1")).toString().trimmed().toInt() != 0;
}

void SettingsStore::setShowTipsAtStartup(bool show)
{
    // Written as the text "1" or "0", which showTipsAtStartup parses; a bool would be stored as
    // "true" and read back as 0.
    m_settings->setValue(kShowTipsKey, show ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {

// Numbers separated by commas. An INI file edited by hand may hold them unquoted, which reads
// back as a list.
template <std::size_t N> std::optional<std::array<int, N>> readNumbers(const QVariant& value)
{
    const QStringList parts = value.typeId() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : value.toString().split(u',');
    std::array<int, N> numbers{};
    // The count must match exactly: this is how columnWidths tells a full set of widths from an
    // older set of six.
    if (parts.size() != int(numbers.size()))
        return std::nullopt;
    for (std::size_t c = 0; c < numbers.size(); ++c) {
        bool ok = false;
        // Trimming accepts "10, 20" with spaces. One part that is no number rejects the whole set,
        // so callers never get a half-read one.
        numbers[c] = parts[qsizetype(c)].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

template <std::size_t N> QString numbersText(const std::array<int, N>& numbers)
{
    QStringList parts;
    for (const int n : numbers)
        parts << QString::number(n);
    return parts.join(u',');
}

const QString kGeometryKey = QStringLiteral("Window/Geometry");
const QString kMaximizedKey = QStringLiteral("Window/Maximized");
const QString kTaskColumnKey = QStringLiteral("Window/TaskColumnWidth");

} // namespace

std::optional<std::array<int, kColumnCount>> SettingsStore::columnWidths(ListKind list) const
{
    const QVariant stored = m_settings->value(columnsKey(list));
    if (const auto widths = readNumbers<kColumnCount>(stored))
        return widths;
    // Stored before the picture columns came: those stay as the list designs them.
    const auto older = readNumbers<6>(stored);
    if (!older)
        return std::nullopt;
    // The braces set every width to 0, so the columns after the sixth stay 0 in what the caller
    // receives.
    std::array<int, kColumnCount> widths{};
    std::copy(older->begin(), older->end(), widths.begin());
    return widths;
}

void SettingsStore::setColumnWidths(ListKind list, const std::array<int, kColumnCount>& widths)
{
    m_settings->setValue(columnsKey(list), numbersText(widths));
}

std::optional<QRect> SettingsStore::windowGeometry() const
{
    const auto numbers = readNumbers<4>(m_settings->value(kGeometryKey));
    // Only width and height must be positive. The left and top may be negative, as on a screen to
    // the left of the main one.
    if (!numbers || (*numbers)[2] <= 0 || (*numbers)[3] <= 0)
        return std::nullopt;
    return QRect((*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]);
}

// The order x, y, width, height is the one windowGeometry reads back by position.
void SettingsStore::setWindowGeometry(const QRect& area)
{
    m_settings->setValue(kGeometryKey, numbersText(std::array<int, 4>{
                                           area.x(), area.y(), area.width(), area.height()}));
}

bool SettingsStore::windowMaximized() const
{
    return m_settings->value(kMaximizedKey, QStringLiteral("0")).toString().trimmed().toInt() != 0;
}

void SettingsStore::setWindowMaximized(bool maximized)
{
    m_settings->setValue(kMaximizedKey, maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<int> SettingsStore::taskColumnWidth() const
{
    bool ok = false;
    // A missing key gives empty text, which fails to parse, so it needs no test of its own.
    const int width = m_settings->value(kTaskColumnKey).toString().trimmed().toInt(&ok);
    if (!ok || width <= 0)
        return std::nullopt;
    return width;
}

void SettingsStore::setTaskColumnWidth(int width)
{
    m_settings->setValue(kTaskColumnKey, QString::number(width));
}

namespace {

const QString kExclusionsSection = QStringLiteral("Exclusions");
const QString kOneFileSystemKey = QStringLiteral("Options/One File System");
const QString kContentCacheKey = QStringLiteral("Options/Content Cache");
const QString kTrustCacheKey = QStringLiteral("Options/Trust Content Cache");

} // namespace

QStringList SettingsStore::exclusions() const
{
    QStringList patterns;
    // Numbered from 0 without a gap; the list ends at the first number missing.
    for (int n = 0;; ++n) {
        const QVariant value = m_settings->value(historyKey(kExclusionsSection, n));
        // Only a missing key is invalid. An entry stored as empty text is valid: it is skipped
        // below and does not end the list.
        if (!value.isValid())
            return patterns;
        const QString pattern = value.toString().trimmed();
        if (!pattern.isEmpty())
            patterns.append(pattern);
    }
}

void SettingsStore::setExclusions(const QStringList& patterns)
{
    // The old entries must go first, because exclusions reads on to the first missing number: two
    // patterns written over five would otherwise be followed by the old ones at 2, 3 and 4.
    m_settings->remove(kExclusionsSection);
    for (int n = 0; n < patterns.size(); ++n)
        m_settings->setValue(historyKey(kExclusionsSection, n), patterns[n]);
}

bool SettingsStore::oneFileSystem() const
{
    return m_settings->value(kOneFileSystemKey, QStringLiteral("0")).toString().trimmed().toInt() !=
           0;
}

void SettingsStore::setOneFileSystem(bool one)
{
    m_settings->setValue(kOneFileSystemKey, one ? QStringLiteral("1") : QStringLiteral("0"));
}

bool SettingsStore::keepContentCache() const
{
    // Unlike the other two search switches, a missing key means on here.
    return m_settings->value(kContentCacheKey, QStringLiteral("1")).toString().trimmed().toInt() !=
           0;
}

void SettingsStore::setKeepContentCache(bool keep)
{
    m_settings->setValue(kContentCacheKey, keep ? QStringLiteral("1") : QStringLiteral("0"));
}

bool SettingsStore::trustContentCache() const
{
    return m_settings->value(kTrustCacheKey, QStringLiteral("0")).toString().trimmed().toInt() != 0;
}

void SettingsStore::setTrustContentCache(bool trust)
{
    m_settings->setValue(kTrustCacheKey, trust ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsStore::sync()
{
    // Writes out pending changes and takes in those other programs have made to the same store.
    // QSettings also does this by itself from time to time.
    m_settings->sync();
}

} // namespace dedupix
