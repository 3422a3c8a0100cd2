#include "settings_store.h"

namespace dedupix {
namespace {

constexpr int kHistoryKeys = 10;
const QString kShowTipsKey = QStringLiteral("Options/Show Tips at Startup");

QString historyKey(const QString& section, int n)
{
    return section + QLatin1Char('/') + QString::number(n);
}

QString columnsKey(int list)
{
    return QStringLiteral("Columns/List") + QString::number(list);
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Dedupix"), QStringLiteral("Dedupix")))
{
}

SettingsStore::SettingsStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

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

void SettingsStore::writeHistory(const QString& section, const QStringList& entries)
{
    for (int n = 0; n < entries.size(); ++n)
        m_settings->setValue(historyKey(section, n), entries[n]);
}

void SettingsStore::clearHistories()
{
    for (const QString& section : {kPathHistory, kExtHistory, kPatternHistory})
        m_settings->remove(section);
}

bool SettingsStore::showTipsAtStartup() const
{
    return m_settings->value(kShowTipsKey, QStringLiteral("1")).toString().trimmed().toInt() != 0;
}

void SettingsStore::setShowTipsAtStartup(bool show)
{
    // Written as the text "1" or "0", which showTipsAtStartup parses; a bool would be stored as
    // "true" and read back as 0.
    m_settings->setValue(kShowTipsKey, show ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<std::array<int, 6>> SettingsStore::columnWidths(int list) const
{
    // An INI file edited by hand may hold the numbers unquoted, which reads back as a list.
    const QVariant value = m_settings->value(columnsKey(list));
    const QStringList parts = value.typeId() == QMetaType::QStringList
                                  ? value.toStringList()
                                  : value.toString().split(u',');
    std::array<int, 6> widths{};
    if (parts.size() != int(widths.size()))
        return std::nullopt;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        bool ok = false;
        widths[c] = parts[qsizetype(c)].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return widths;
}

void SettingsStore::setColumnWidths(int list, const std::array<int, 6>& widths)
{
    QStringList parts;
    for (const int width : widths)
        parts << QString::number(width);
    m_settings->setValue(columnsKey(list), parts.join(u','));
}

void SettingsStore::sync()
{
    m_settings->sync();
}

} // namespace dedupix
