// SPDX-License-Identifier: MIT
#pragma once
// The per-user settings: the histories of the folder, file-type and smart-marking pattern boxes
// the start-up tip option, the result lists' column widths and the window's place and size. The
// section and key names are what the settings file holds: renaming one would lose what users have
// stored under it.
#include "list_index.h"
#include "result_row.h"

#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace dedupix {

inline const QString kPathHistory = QStringLiteral("PathHistory");
inline const QString kExtHistory = QStringLiteral("ExtHistory");
inline const QString kPatternHistory = QStringLiteral("PatternHistory");

class SettingsStore {
public:
    // The user's store (organisation and application "Dedupix", native format).
    SettingsStore();
    // Another store, e.g. a file in a temporary folder for tests.
    explicit SettingsStore(const QString& iniFile);

    // Keys "0" to "9" in order; empty values are skipped.
    QStringList readHistory(const QString& section) const;
    // Keys "0" to n-1; keys beyond are left as they are.
    void writeHistory(const QString& section, const QStringList& entries);
    // Deletes "PathHistory", "ExtHistory" and "PatternHistory".
    void clearHistories();

    // "Options"/"Show Tips at Startup": "1" or "0", default 1.
    bool showTipsAtStartup() const;
    void setShowTipsAtStartup(bool show);

    // "Columns"/"List<n>": the column widths the user gave result list n, in pixels, as six
    // numbers separated by commas; nothing when none are stored or they cannot be read.
    std::optional<std::array<int, kColumnCount>> columnWidths(ListKind list) const;
    void setColumnWidths(ListKind list, const std::array<int, kColumnCount>& widths);

    // "Window"/"Geometry": the main window's own area (without its frame) as it was last left
    // in its normal state, as "x,y,width,height"; nothing when none is stored or it cannot be
    // read. "Window"/"Maximized": "1" or "0", default 0. "Window"/"TaskColumnWidth": the width
    // the user gave the column beside the result lists, in pixels.
    std::optional<QRect> windowGeometry() const;
    void setWindowGeometry(const QRect& area);
    bool windowMaximized() const;
    void setWindowMaximized(bool maximized);
    std::optional<int> taskColumnWidth() const;
    void setTaskColumnWidth(int width);

    // "Exclusions"/"0", "1", ...: the patterns of the Exclude page, all of them, in order; writing
    // replaces the whole list. "Options"/"One File System": "1" or "0", default 0.
    QStringList exclusions() const;
    void setExclusions(const QStringList& patterns);
    bool oneFileSystem() const;
    void setOneFileSystem(bool one);
    // Whether searches keep and use the content cache (on unless turned off in Options).
    bool keepContentCache() const;
    void setKeepContentCache(bool keep);
    // Whether files the cache knows as equal are grouped without being read (off by default).
    bool trustContentCache() const;
    void setTrustContentCache(bool trust);

    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace dedupix
