// SPDX-License-Identifier: MIT
#pragma once
// A main window on a temporary settings file, with every message box answered by the test.
#include "dialogs.h"
#include "fixture_tree.h"
#include "main_window.h"
#include "settings_store.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace dedupix::test {

// The tree most window tests search: duplicates in two groups (three photos, one of them in a
// sub-folder of backup/, and two songs), same-name pairs and an empty file; 8 files.
struct SampleTree {
    FixtureTree tree;
    SampleTree();
};

// Dialogs answered by the test: every message is recorded (a question gets `answer`); file
// dialogs and input boxes answer what `file` and `text` say, or are cancelled without them.
class ScriptedDialogs : public ui::Dialogs {
public:
    QList<Message> messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::function<QString(const ui::FileDialogRequest&)> file;
    std::function<QString(const QString& prompt, const QString& initial)> text;
    // When set, it answers each message instead of `answer`.
    std::function<QMessageBox::StandardButton(const Message&)> reply;

    QMessageBox::StandardButton show(QWidget*, const Message& message) override
    {
        messages << message;
        if (reply)
            return reply(message);
        return message.icon == Message::Icon::Question ? answer : QMessageBox::Ok;
    }
    // What the check box of a question reads once answered; nothing leaves it as offered.
    std::optional<bool> checkBoxAnswer;
    QStringList checkBoxes; // the check box texts offered, in order
    QMessageBox::StandardButton showWithCheckBox(QWidget* parent, const Message& message,
                                                 const QString& checkBoxText,
                                                 bool& checked) override
    {
        checkBoxes << checkBoxText;
        if (checkBoxAnswer)
            checked = *checkBoxAnswer;
        return show(parent, message);
    }
    QString chooseFile(QWidget*, const ui::FileDialogRequest& request) override
    {
        return file ? file(request) : QString();
    }
    QString askText(QWidget*, const QString&, const QString& prompt,
                    const QString& initial) override
    {
        return text ? text(prompt, initial) : QString();
    }
    // What was opened with the default program; with `openFails` no program opens anything.
    QStringList opened;
    bool openFails = false;
    void openExternally(QWidget*, const QString& target, std::function<void()> failed) override
    {
        opened << target;
        if (openFails)
            failed();
    }
};

class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    ui::MainWindow& window() { return *m_window; }
    SettingsStore& settings() { return *m_settings; }
    QString settingsFile() const;
    // A new window on the same settings, as after a restart.
    void restart();

    ScriptedDialogs dialogs;
    // Messages shown so far; questions get `answer`.
    QList<Message>& messages = dialogs.messages;
    QMessageBox::StandardButton& answer = dialogs.answer;

    // Adds a path row for `folder` through the criteria boxes.
    void addFolder(const QByteArray& folder, const QString& patterns = QStringLiteral("*.*"));
    // Runs a search and waits for its end.
    bool searchAndWait(int timeoutMs = 20000);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ui::MainWindow> m_window;
};

// A temporary XDG data home, so that the real Trash is never touched; with `usable` false the
// Trash cannot be made.
struct TemporaryTrash {
    QTemporaryDir dir;
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    explicit TemporaryTrash(bool usable = true);
    ~TemporaryTrash();
    QByteArray files() const;
    QByteArray info() const;
};

// Runs the event loop until `done` or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);
// Runs the event loop until no job of the window runs any more and its outcome is shown.
bool waitForIdle(ui::MainWindow& window, int timeoutMs = 20000);
// Marks (or unmarks) a row of a list through its check box, as a click does.
void setMark(ui::MainWindow& window, ListKind list, std::size_t row, bool marked = true);

} // namespace dedupix::test

namespace dedupix::test {

// Holds a search inside its first file read until released, so that a test can act while the
// search runs.
class HeldSearch {
public:
    explicit HeldSearch(ui::MainWindow& window);
    ~HeldSearch();
    bool waitUntilHeld();
    void release() { m_release = true; }

private:
    ui::MainWindow& m_window;
    std::atomic<bool> m_entered{false};
    std::atomic<bool> m_release{false};
};

} // namespace dedupix::test
