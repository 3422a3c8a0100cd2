#pragma once
// The open and save dialogs of the window, through one place so that tests can answer them.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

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

class FileDialogs {
public:
    // The chosen path, or an empty text when cancelled. Save dialogs ask before replacing a file.
    static QString choose(QWidget* parent, const FileDialogRequest& request);

    using Answerer = std::function<QString(const FileDialogRequest&)>;
    static void setAnswererForTests(Answerer answerer);
};

} // namespace dedupix::ui
