// SPDX-License-Identifier: MIT
#pragma once
// Every message box, file dialog and input box of the window goes through the Dialogs object the
// window is given, so that tests can answer them and read what they say.
#include "link_file.h"
#include "message.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace dedupix::ui {

struct FileDialogRequest {
    bool save = false;
    QString title;
    QStringList filters; // "Dedupix Result List (*.Dedupix)", "All Files (*.*)"
    QString initialName;
    QString initialFolder;
    QString defaultSuffix;
    bool folder = false; // choose a folder instead of a file
};

// Replacing marked files with links: which kind, asked together with what it does.
struct LinkChoice {
    platform::LinkKind kind = platform::LinkKind::Shared;
    bool absolute = false; // symbolic links with absolute targets
};
struct LinkQuestion {
    // Shared data is offered first where every marked file's file system can share data.
    bool sharedPossible = false;
    // The question for a choice: how many files, what it frees, which kind.
    std::function<QString(const LinkChoice&)> text;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows the message (OK, or Yes and No for a question) and returns the button pressed.
    virtual QMessageBox::StandardButton show(QWidget* parent, const Message& message) = 0;
    // A question with a check box below its text; `checked` holds the box's state before and,
    // once answered, after. Without a check box of its own it asks the question alone.
    virtual QMessageBox::StandardButton showWithCheckBox(QWidget* parent, const Message& message,
                                                         const QString& checkBoxText,
                                                         bool& checked)
    {
        (void)checkBoxText;
        (void)checked;
        return show(parent, message);
    }
    // The chosen path, or an empty text when cancelled. Save dialogs ask before replacing a file.
    virtual QString chooseFile(QWidget* parent, const FileDialogRequest& request) = 0;
    // The text typed, or an empty text when cancelled.
    virtual QString askText(QWidget* parent, const QString& title, const QString& prompt,
                            const QString& initial) = 0;

    // Opens a file or folder with the desktop's default program; `failed` runs when no program
    // could open it.
    virtual void openExternally(QWidget* parent, const QString& target,
                                std::function<void()> failed) = 0;

    // The kind of link and Yes, or nothing for No. No is the default. Without a dialog of its
    // own it asks the question for the default kind.
    virtual std::optional<LinkChoice> askLink(QWidget* parent, const LinkQuestion& question)
    {
        LinkChoice choice;
        choice.kind =
            question.sharedPossible ? platform::LinkKind::Shared : platform::LinkKind::Hard;
        Message ask{Message::Icon::Question, question.text(choice),
                    QStringLiteral("Replace with links")};
        ask.defaultNo = true;
        if (!askYesNo(parent, ask))
            return std::nullopt;
        return choice;
    }

    bool askYesNo(QWidget* parent, const Message& question)
    {
        return show(parent, question) == QMessageBox::Yes;
    }
};

// Opens the file or folder at `path` (the file system's bytes) with the default program, and
// says so in a message when no program could open it.
void OpenOrExplain(Dialogs& dialogs, QWidget* parent, const QByteArray& path);

// The desktop's own dialogs.
class DesktopDialogs : public Dialogs {
public:
    QMessageBox::StandardButton show(QWidget* parent, const Message& message) override;
    QMessageBox::StandardButton showWithCheckBox(QWidget* parent, const Message& message,
                                                 const QString& checkBoxText,
                                                 bool& checked) override;
    QString chooseFile(QWidget* parent, const FileDialogRequest& request) override;
    QString askText(QWidget* parent, const QString& title, const QString& prompt,
                    const QString& initial) override;
    std::optional<LinkChoice> askLink(QWidget* parent, const LinkQuestion& question) override;
    void openExternally(QWidget* parent, const QString& target,
                        std::function<void()> failed) override;
};

} // namespace dedupix::ui
