// SPDX-License-Identifier: MIT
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
// The menu owns the returned action, so callers keep the pointer without ever deleting it. A
// default-constructed shortcut counts as empty and leaves the action without one.
QAction* addItem(QMenu* menu, const QString& caption, QKeySequence shortcut = {})
{
    QAction* action = menu->addAction(caption);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}
} // namespace

// Works in two stages: it creates the actions, whose order of creation is their order in the menu,
// then connects each one to a controller. Both m_fileActions and m_resultFiles must be set before
// this runs, because the connections are made to the objects they point to at that moment.
void MainWindow::buildResultFilesMenu()
{
    resultFilesMenu = menuBar()->addMenu(QStringLiteral("Result &Files"));
    openFileAction =
        addItem(resultFilesMenu, QStringLiteral("&Open File"), QKeySequence(Qt::CTRL | Qt::Key_O));
    openFolderAction = addItem(resultFilesMenu, QStringLiteral("Open &Folder"),
                               QKeySequence(Qt::CTRL | Qt::Key_F));
    deleteMarkedAction = addItem(resultFilesMenu, QStringLiteral("&Delete marked files"),
                                 QKeySequence(Qt::CTRL | Qt::Key_D));
    moveMarkedAction = addItem(resultFilesMenu, QStringLiteral("&Move marked files"),
                               QKeySequence(Qt::CTRL | Qt::Key_M));
    linkMarkedAction =
        addItem(resultFilesMenu, QStringLiteral("Replace marked files with &links..."),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    renameAction =
        addItem(resultFilesMenu, QStringLiteral("&Rename"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // Ctrl+X exports here, just as Ctrl+V below shows versions and Ctrl+C clears the marks. Keep
    // these in mind before giving the window cut, copy or paste commands, since two actions with
    // one shortcut in the same window make it ambiguous.
    exportAction = addItem(resultFilesMenu, QStringLiteral("E&xport result list (CSV format)"),
                           QKeySequence(Qt::CTRL | Qt::Key_X));
    resultFilesMenu->addSeparator();
    propertiesAction = addItem(resultFilesMenu, QStringLiteral("File &Properties"),
                               QKeySequence(Qt::CTRL | Qt::Key_P));
    showVersionsAction = addItem(resultFilesMenu, QStringLiteral("Show file &version"),
                                 QKeySequence(Qt::CTRL | Qt::Key_V));
    resultFilesMenu->addSeparator();
    smartMarkingAction = addItem(resultFilesMenu, QStringLiteral("&Smart Marking ..."),
                                 QKeySequence(Qt::CTRL | Qt::Key_K));
    markAllAction =
        addItem(resultFilesMenu, QStringLiteral("Mark &all"), QKeySequence(Qt::CTRL | Qt::Key_G));
    markSelectedAction = addItem(resultFilesMenu, QStringLiteral("Mark Selec&ted files"),
                                 QKeySequence(Qt::CTRL | Qt::Key_T));
    clearMarksAction = addItem(resultFilesMenu, QStringLiteral("&Clear all marks"),
                               QKeySequence(Qt::CTRL | Qt::Key_C));

    FileActionsController* files = m_fileActions;
    connect(openFileAction, &QAction::triggered, files, &FileActionsController::openFile);
    connect(openFolderAction, &QAction::triggered, files, &FileActionsController::openFolder);
    connect(deleteMarkedAction, &QAction::triggered, files, &FileActionsController::deleteMarked);
    connect(moveMarkedAction, &QAction::triggered, files, &FileActionsController::moveMarked);
    connect(linkMarkedAction, &QAction::triggered, files, &FileActionsController::linkMarked);
    connect(renameAction, &QAction::triggered, files, &FileActionsController::renameFile);
    connect(propertiesAction, &QAction::triggered, files, &FileActionsController::showProperties);
    // A local copy, so that the lambdas below capture the controller itself and not the window. It
    // is also their context object, which ends the connections when the controller is destroyed.
    ResultFilesController* lists = m_resultFiles;
    connect(exportAction, &QAction::triggered, lists, &ResultFilesController::exportCommand);
    connect(showVersionsAction, &QAction::triggered, lists,
            &ResultFilesController::showVersionsCommand);
    connect(smartMarkingAction, &QAction::triggered, lists,
            &ResultFilesController::smartMarkingCommand);
    // The lambda supplies the argument. Connected directly, markAll() could be handed the checked
    // flag of triggered(), which is false for a plain action, and would then clear the marks
    // instead of setting them.
    connect(markAllAction, &QAction::triggered, lists, [lists] { lists->markAll(true); });
    connect(markSelectedAction, &QAction::triggered, lists, &ResultFilesController::markSelected);
    connect(clearMarksAction, &QAction::triggered, lists, [lists] { lists->markAll(false); });
}

// Each entry is created and connected in one call, with the window as context, so no handler runs
// once the window is gone.
void MainWindow::buildHelpMenu()
{
    helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    helpContentsAction = helpMenu->addAction(QStringLiteral("&Content and Index"), this,
                                             [this] { HelpWindow::showHelp(this); });
    supportForumAction = helpMenu->addAction(QStringLiteral("Online &Support Forum"), this,
                                             [] { OpenLink(SupportLink()); });
    webSiteAction = helpMenu->addAction(QStringLiteral("Dedupix &Web Site - ") + SiteAddress(),
                                        this, [] { OpenLink(HomePageLink()); });
    // The address is read twice: now for the caption, and again at each click for the mailto link.
    emailAction = helpMenu->addAction(
        QStringLiteral("&Email Dedupix (") + MailAddress() + QStringLiteral(")"), this,
        [] { OpenLink(QStringLiteral("mailto:") + MailAddress()); });
    aboutAction =
        helpMenu->addAction(QStringLiteral("About Dedupix"), this, &MainWindow::showAbout);
}

void MainWindow::showAbout()
{
    m_dialogs.show(
        this, Message{Message::Icon::Information, AboutText(), QStringLiteral("About Dedupix")});
}

// The dialog has to be built first, since it decides itself whether it is to be shown. From there
// ownership takes one of two ways: deleted here when not shown, or by itself when the user closes
// it.
void MainWindow::showTipsAtStartup()
{
    auto* tips = new TipDialog(m_settings, this);
    if (!tips->shouldShow()) {
        // WA_DeleteOnClose acts on closing, which never happens to a dialog that was not shown.
        // Without this delete it would stay in memory as a child of the window.
        delete tips;
        return;
    }
    // show() returns at once, so no code here is left to delete the dialog after use. If the
    // window goes first, it deletes the dialog as its child.
    tips->setAttribute(Qt::WA_DeleteOnClose);
    tips->show(); // modeless
}

} // namespace dedupix::ui
