// SPDX-License-Identifier: MIT
#pragma once
// What the window is asked to do by the names it is started with (from a shell, or from a file
// manager through the desktop entry): search folders, or load one result-list file.
#include "message.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace dedupix {

struct StartupRequest {
    QStringList folders;     // to search, as path rows, in the order given
    QString resultListFile;  // to load; empty: none
    std::optional<Message> problem; // a name that is neither, or a mix the window cannot do
};

// Each name is a folder (searched) or a file (loaded as a result list); names are taken relative
// to `currentFolder`. Only one file, and never a file with folders: the window does one thing.
StartupRequest ReadStartupArguments(const QStringList& names, const QString& currentFolder);

} // namespace dedupix
