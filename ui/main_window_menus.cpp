// The "Result Files" and "Help" menus, and the tip dialog at start-up.
#include "main_window.h"

#include "dialogs.h"
#include "result_store.h"

#include "app_links.h"
#include "help_window.h"
#include "result_tabs.h"
#include "settings_store.h"
#include "tip_dialog.h"

#include <QMenu>
#include <QMenuBar>

namespace dedupix::ui {

namespace {
QAction* addItem(QMenu* menu, const QString& caption, QKeySequence shortcut = {})
{
    QAction* action = menu->addAction(caption);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}
} // namespace

void MainWindow::buildResultFilesMenu()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("Result &Files"));
    mnuOpen = addItem(mnuFile, QStringLiteral("&Open File"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuOpenFolder =
        addItem(mnuFile, QStringLiteral("Open &Folder"), QKeySequence(Qt::CTRL | Qt::Key_F));
    mnuDelete = addItem(mnuFile, QStringLiteral("&Delete marked files"),
                        QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuMove =
        addItem(mnuFile, QStringLiteral("&Move marked files"), QKeySequence(Qt::CTRL | Qt::Key_M));
    mnuRen = addItem(mnuFile, QStringLiteral("&Rename"), QKeySequence(Qt::CTRL | Qt::Key_R));
    mnuExport = addItem(mnuFile, QStringLiteral("E&xport result list (CSV format)"),
                        QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuFile->addSeparator(); // mnuSeparator1
    mnuPropPage =
        addItem(mnuFile, QStringLiteral("File &Properties"), QKeySequence(Qt::CTRL | Qt::Key_P));
    mnuShowVer =
        addItem(mnuFile, QStringLiteral("Show file &version"), QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuFile->addSeparator(); // mnuSeparator
    mnuSmartDel =
        addItem(mnuFile, QStringLiteral("&Smart Marking ..."), QKeySequence(Qt::CTRL | Qt::Key_K));
    mnuMarkAll = addItem(mnuFile, QStringLiteral("Mark &all"), QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuMarkSelected = addItem(mnuFile, QStringLiteral("Mark Selec&ted files"),
                              QKeySequence(Qt::CTRL | Qt::Key_T));
    mnuClearMarks =
        addItem(mnuFile, QStringLiteral("&Clear all marks"), QKeySequence(Qt::CTRL | Qt::Key_C));

    FileActionsController* files = m_fileActions;
    connect(mnuOpen, &QAction::triggered, files, &FileActionsController::openFile);
    connect(mnuOpenFolder, &QAction::triggered, files, &FileActionsController::openFolder);
    connect(mnuDelete, &QAction::triggered, files, &FileActionsController::deleteMarked);
    connect(mnuMove, &QAction::triggered, files, &FileActionsController::moveMarked);
    connect(mnuRen, &QAction::triggered, files, &FileActionsController::renameFile);
    connect(mnuPropPage, &QAction::triggered, files, &FileActionsController::showProperties);
    ResultFilesController* lists = m_resultFiles;
    connect(mnuExport, &QAction::triggered, lists, &ResultFilesController::exportCommand);
    connect(mnuShowVer, &QAction::triggered, lists, &ResultFilesController::showVersionsCommand);
    connect(mnuSmartDel, &QAction::triggered, lists, &ResultFilesController::smartMarkingCommand);
    connect(mnuMarkAll, &QAction::triggered, lists, [lists] { lists->markAll(true); });
    connect(mnuMarkSelected, &QAction::triggered, lists, &ResultFilesController::markSelected);
    connect(mnuClearMarks, &QAction::triggered, lists, [lists] { lists->markAll(false); });
}

void MainWindow::buildHelpMenu()
{
    mnuMainHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp = mnuMainHelp->addAction(QStringLiteral("&Content and Index"), this,
                                     [this] { HelpWindow::showHelp(this); });
    mnuSuppForum = mnuMainHelp->addAction(QStringLiteral("Online &Support Forum"), this,
                                          [] { OpenLink(SupportLink()); });
    mnuWebSite = mnuMainHelp->addAction(QStringLiteral("Dedupix &Web Site - ") + SiteAddress(),
                                        this, [] { OpenLink(HomePageLink()); });
    mnuEmail = mnuMainHelp->addAction(
        QStringLiteral("&Email Dedupix (") + MailAddress() + QStringLiteral(")"), this,
        [] { OpenLink(QStringLiteral("mailto:") + MailAddress()); });
    mnuAbout =
        mnuMainHelp->addAction(QStringLiteral("About Dedupix"), this, &MainWindow::showAbout);
}

void MainWindow::showAbout()
{
    m_dialogs.show(
        this, Message{Message::Icon::Information, AboutText(), QStringLiteral("About Dedupix")});
}

void MainWindow::showTipsAtStartup()
{
    auto* tips = new TipDialog(m_settings, this);
    if (!tips->shouldShow()) {
        delete tips;
        return;
    }
    tips->setAttribute(Qt::WA_DeleteOnClose);
    tips->show(); // modeless
}

} // namespace dedupix::ui
