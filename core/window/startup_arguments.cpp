// SPDX-License-Identifier: MIT
#include "startup_arguments.h"

#include <QDir>
#include <QFileInfo>

namespace dedupix {

namespace {

// Nothing to do, and why.
StartupRequest refused(const QString& text)
{
    Message message;
    message.icon = Message::Icon::Warning;
    message.text = text;
    message.caption = QStringLiteral("Dedupix");
    // Starts from an empty request, so folders gathered before the refusal are not searched.
    StartupRequest request;
    request.problem = message;
    return request;
}

} // namespace

StartupRequest ReadStartupArguments(const QStringList& names, const QString& currentFolder)
{
    StartupRequest request;
    QStringList files;
    for (const QString& name : names) {
        // An absolute name is used as it stands; the folder counts only for relative ones.
        const QFileInfo info(QDir(currentFolder), name);
        if (info.isDir())
            request.folders << QDir::cleanPath(info.absoluteFilePath());
        else if (info.isFile())
            files << QDir::cleanPath(info.absoluteFilePath());
        else
            return refused(
                QStringLiteral("%1 is neither a folder nor a result-list file.").arg(name));
    }
    // Checked after all names are sorted into folders and files, so their order makes no
    // difference.
    if (!files.isEmpty() && (files.size() > 1 || !request.folders.isEmpty()))
        return refused(
            QStringLiteral("Give folders to search or one result-list file to load, not both."));
    if (!files.isEmpty())
        request.resultListFile = files.front();
    // Without names this is an empty request with no problem set.
    return request;
}

} // namespace dedupix
