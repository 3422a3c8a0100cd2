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
    cmdBack = new QPushButton(QStringLiteral("&Back"), this);
    cmdForward = new QPushButton(QStringLiteral("&Forward"), this);
    cmdHome = new QPushButton(QStringLiteral("&Home"), this);
    browser = new QTextBrowser(this);
    // Web links go to the desktop's browser; the help pages stay in this window.
    browser->setOpenExternalLinks(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdForward);
    buttons->addWidget(cmdHome);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser, 1);
    resize(760, 600);

    cmdBack->setEnabled(false);
    cmdForward->setEnabled(false);
    connect(cmdBack, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(cmdForward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(cmdHome, &QPushButton::clicked, browser, &QTextBrowser::home);
    connect(browser, &QTextBrowser::backwardAvailable, cmdBack, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, cmdForward, &QPushButton::setEnabled);

    load(startFile);
}

void HelpWindow::load(const QString& startFile)
{
    const QFileInfo page(startFile);
    if (!page.isFile()) {
        cmdHome->setEnabled(false);
        browser->setPlainText(QStringLiteral("The help pages are not installed: ") + startFile +
                              QStringLiteral(" was not found."));
        return;
    }
    browser->setSearchPaths({page.absolutePath()});
    browser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
}

void HelpWindow::showHelp(QWidget* owner)
{
    // One help window for the whole program; it closes with the owner's window and does not
    // keep the program running on its own.
    static QPointer<HelpWindow> open;
    if (!open) {
        open = new HelpWindow(ResourceFile(QStringLiteral("help/quickstart.htm")),
                              owner ? owner->window() : nullptr);
        open->setAttribute(Qt::WA_DeleteOnClose);
    }
    open->show();
    open->raise();
    open->activateWindow();
}

} // namespace dedupix::ui
