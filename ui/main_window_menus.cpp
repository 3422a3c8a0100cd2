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

    connect(mnuOpen, &QAction::triggered, this, &MainWindow::OpenFile);
    connect(mnuOpenFolder, &QAction::triggered, this, &MainWindow::OpenFolder);
    connect(mnuDelete, &QAction::triggered, this, &MainWindow::DelFile);
    connect(mnuMove, &QAction::triggered, this, &MainWindow::MoveFiles);
    connect(mnuRen, &QAction::triggered, this, &MainWindow::RenFile);
    connect(mnuExport, &QAction::triggered, this, &MainWindow::exportCommand);
    connect(mnuPropPage, &QAction::triggered, this, &MainWindow::ShowProperties);
    connect(mnuShowVer, &QAction::triggered, this, &MainWindow::showVersionsCommand);
    connect(mnuSmartDel, &QAction::triggered, this, &MainWindow::smartMarkingCommand);
    connect(mnuMarkAll, &QAction::triggered, this, [this] { markAll(true); });
    connect(mnuMarkSelected, &QAction::triggered, this, &MainWindow::markSelected);
    connect(mnuClearMarks, &QAction::triggered, this, [this] { markAll(false); });
}

void MainWindow::markAll(bool marked)
{
    if (isBusy())
        return;
    SetAllMarks(m_store->lists()[std::size_t(m_results->current())], marked);
    m_results->model(m_results->current())->marksChanged();
    // Clearing does not start a status refresh: like switching pages, it leaves the counts to
    // the next mark change, row click or mark command.
    if (marked)
        startStatusRefresh();
}

void MainWindow::markSelected()
{
    if (isBusy())
        return;
    const int current = m_results->current();
    m_results->syncSelection(current);
    MarkSelected(m_store->lists()[std::size_t(current)]);
    m_results->model(current)->marksChanged();
    startStatusRefresh();
}

void MainWindow::buildHelpMenu()
{
    mnuMainHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp = mnuMainHelp->addAction(QStringLiteral("&Content and Index"), this,
                                     [this] { HelpWindow::ShowHelp(this); });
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
