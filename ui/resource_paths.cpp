// SPDX-License-Identifier: MIT
#include "resource_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace dedupix::ui {

// For "/usr/bin" and "tips.txt" the second place is "/usr/share/dedupix/tips.txt", with the ".."
// resolved. The returned path may name a file that does not exist, so callers must still cope with
// a failed open.
QString ResourceFileIn(const QString& programDir, const QString& name)
{
    const QString beside = QDir(programDir).filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared =
        QDir::cleanPath(programDir + QStringLiteral("/../share/dedupix/") + name);
    if (QFileInfo::exists(shared))
        return shared;
    return beside;
}

// Needs the application object to exist, as Qt takes the program's folder from it.
QString ResourceFile(const QString& name)
{
    return ResourceFileIn(QCoreApplication::applicationDirPath(), name);
}

} // namespace dedupix::ui
