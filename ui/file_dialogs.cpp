/*
 * Gives each request for a path to the installed answerer when there is one, and otherwise to Qt:
 * the plain folder picker, or a dialog set up from the request for opening or saving.
 */
#include "file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace dedupix::ui {

namespace {
FileDialogs::Answerer& answerer()
{
    // Built on first use and empty until setAnswererForTests() fills it; an empty function tests
    // false, so choose() goes on to the real dialogs.
    static FileDialogs::Answerer instance;
    return instance;
}
} // namespace

QString FileDialogs::choose(QWidget* parent, const FileDialogRequest& request)
{
    if (answerer())
        return answerer()(request);
    if (request.folder)
        return QFileDialog::getExistingDirectory(parent, request.title, request.initialFolder);
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    QString folder = request.initialFolder;
    // A start folder that is no existing directory is cut to its parent, so the path of a file
    // /data/old.txt opens the dialog in /data.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        folder = QFileInfo(folder).absolutePath();
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

void FileDialogs::setAnswererForTests(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace dedupix::ui
