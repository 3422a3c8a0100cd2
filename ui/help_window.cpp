// SPDX-License-Identifier: MIT
#include "help_window.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace dedupix::ui {

HelpWindow::HelpWindow(const QString& startFile, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Dedupix Help"));
    backButton = new QPushButton(QStringLiteral("&Back"), this);
    forwardButton = new QPushButton(QStringLiteral("&Forward"), this);
    homeButton = new QPushButton(QStringLiteral("&Home"), this);
    browser = new QTextBrowser(this);
    // Web links go to the desktop's browser; the help pages stay in this window.
    browser->setOpenExternalLinks(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backButton);
    buttons->addWidget(forwardButton);
    buttons->addWidget(homeButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser, 1);
    resize(760, 600);

    // The browser's history signals drive both buttons from here on, so they start disabled.
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);
    connect(backButton, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forwardButton, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(homeButton, &QPushButton::clicked, browser, &QTextBrowser::home);
    connect(browser, &QTextBrowser::backwardAvailable, backButton, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forwardButton, &QPushButton::setEnabled);

    // Comes last because it needs the browser and the Home button, and because the history signals
    // must be connected before the first page is set.
    load(startFile);
}

void HelpWindow::load(const QString& startFile)
{
    const QFileInfo page(startFile);
    // A folder of that name counts as missing too. No source is set in that case, so Home has
    // nowhere to go and is disabled.
    if (!page.isFile()) {
        homeButton->setEnabled(false);
        browser->setPlainText(QStringLiteral("The help pages are not installed: ") + startFile +
                              QStringLiteral(" was not found."));
        return;
    }
    // The first source set is the page home() returns to. The absolute path keeps the URL
    // independent of the working directory.
    browser->setSearchPaths({page.absolutePath()});
    browser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
}

void HelpWindow::showHelp(QWidget* owner)
{
    // One help window for the whole program; it closes with the owner's window and does not
    // keep the program running on its own.
    static QPointer<HelpWindow> open;
    // Closing the window deletes it through WA_DeleteOnClose, which clears the QPointer, so the
    // next call builds a new one. While it is open, `owner` is ignored and the window keeps its
    // first parent.
    if (!open) {
        open = new HelpWindow(ResourceFile(QStringLiteral("help/quickstart.htm")),
                              owner ? owner->window() : nullptr);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    // A window already open is not changed by show(); raise() and activateWindow() bring it to the
    // front and ask for the focus.
    open->show();
    open->raise();
    open->activateWindow();
}

} // namespace dedupix::ui
