// SPDX-License-Identifier: MIT
#pragma once
// "Dedupix Help": the help pages in a browser window of their own, with Back, Forward and Home.
#include "resource_paths.h"

#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace dedupix::ui {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // `startFile` is the first page and the Home page; links are resolved from its folder. A
    // missing file gives a short note in the browser instead of an error box.
    explicit HelpWindow(const QString& startFile, QWidget* parent = nullptr);

    // Opens the help on the quick start page, or brings the open help window to the front.
    static void showHelp(QWidget* owner);

    QTextBrowser* browser = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* forwardButton = nullptr;
    QPushButton* homeButton = nullptr;

private:
    void load(const QString& startFile);
};

} // namespace dedupix::ui
