// SPDX-License-Identifier: MIT
#include "dialogs.h"

#include "open_with.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QUrl>

namespace dedupix::ui {

namespace {

// Carries out the window's message boxes, file choices, text questions and external opening with
// Qt's own dialogs. Both message methods end in one helper, which builds the box from a Message,
// runs it and hands back the button pressed, copying the check box state in and out when there is
// one. File and text questions report a cancel as an empty string. OpenOrExplain stands apart: it
// works through whichever Dialogs object it is given, so the attempt to open and the message about
// its failure reach the same object.
QMessageBox::Icon iconOf(Message::Icon icon)
{
    switch (icon) {
    case Message::Icon::Critical: return QMessageBox::Critical;
    case Message::Icon::Warning: return QMessageBox::Warning;
    case Message::Icon::Question: return QMessageBox::Question;
    case Message::Icon::Information: break;
    }
    return QMessageBox::Information;
}

} // namespace

void OpenOrExplain(Dialogs& dialogs, QWidget* parent, const QByteArray& path)
{
    // A file URL from the path's own bytes, so that names that are not UTF-8 still open.
    const QString target =
        QUrl::fromEncoded("file://" + path.toPercentEncoding("/")).toString(QUrl::FullyEncoded);
    // The callback keeps its own copy of the path, since it may run after this function has
    // returned, but holds `dialogs` by reference, so that object has to live until then.
    dialogs.openExternally(parent, target, [&dialogs, parent, path] {
        dialogs.show(parent, Message{Message::Icon::Warning,
                                     QStringLiteral("No program could open \"") +
                                         QFile::decodeName(path) + QStringLiteral("\"."),
                                     {}});
    });
}

namespace {

// `checkBoxText` empty: no check box; else `checked` is its state before and after.
QMessageBox::StandardButton showBox(QWidget* parent, const Message& message,
                                    const QString& checkBoxText = {}, bool* checked = nullptr)
{
    const bool question = message.icon == Message::Icon::Question;
    QMessageBox box(iconOf(message.icon),
                    message.caption.isEmpty() ? QStringLiteral("Dedupix") : message.caption,
                    message.text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    parent);
    if (question)
        box.setDefaultButton(message.defaultNo ? QMessageBox::No : QMessageBox::Yes);
    QCheckBox* checkBox = nullptr;
    // Both a label and a state pointer are needed. With either one lacking, the box is a plain one
    // and the caller's flag is not touched.
    if (!checkBoxText.isEmpty() && checked) {
        checkBox = new QCheckBox(checkBoxText, &box);
        checkBox->setChecked(*checked);
        box.setCheckBox(checkBox);
    }
    const auto answer = QMessageBox::StandardButton(box.exec());
    // The state is copied back whatever button was pressed, so a caller that should ignore it
    // after No has to check the answer first.
    if (checkBox)
        *checked = checkBox->isChecked();
    return answer;
}

} // namespace

QMessageBox::StandardButton DesktopDialogs::show(QWidget* parent, const Message& message)
{
    return showBox(parent, message);
}

QMessageBox::StandardButton DesktopDialogs::showWithCheckBox(QWidget* parent,
                                                             const Message& message,
                                                             const QString& checkBoxText,
                                                             bool& checked)
{
    return showBox(parent, message, checkBoxText, &checked);
}

QString DesktopDialogs::chooseFile(QWidget* parent, const FileDialogRequest& request)
{
    if (request.folder)
        return QFileDialog::getExistingDirectory(parent, request.title, request.initialFolder);
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    QString folder = request.initialFolder;
    // Anything that is not an existing directory is cut to its parent: "/home/a/list.txt" starts
    // the dialog in "/home/a".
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

QString DesktopDialogs::askText(QWidget* parent, const QString& title, const QString& prompt,
                                const QString& initial)
{
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    // An accepted but empty text looks the same to the caller as a cancel.
    return ok ? text : QString();
}

void DesktopDialogs::openExternally(QWidget* parent, const QString& target,
                                    std::function<void()> failed)
{
    platform::OpenWithDefaultProgram(target, parent, std::move(failed));
}

} // namespace dedupix::ui
