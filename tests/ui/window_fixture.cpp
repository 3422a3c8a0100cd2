// SPDX-License-Identifier: MIT
#include "window_fixture.h"

#include "criteria_panel.h"
#include "result_tabs.h"
#include "search_runner.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

namespace dedupix::test {

// Sets up what the window tests share: a small file tree, a main window on temporary settings, a
// temporary Trash and ways to wait. The tests work through the window's own boxes, models and
// signals, and each wait runs the event loop so that results can arrive. A held search is the
// exception: it parks one file read through a hook in the runner until it is released, while the
// test goes on.
SampleTree::SampleTree()
{
    const QByteArray photo = patternBytes(3000, 1);
    tree.write("photos/beach.jpg", photo);
    tree.write("backup/beach copy.jpg", photo);
    tree.write("backup/old/beach.jpg", photo);
    const QByteArray song = patternBytes(5000, 2);
    tree.write("music/song.mp3", song);
    tree.write("backup/song.mp3", song);
    // The two notes differ in size and content, and their names are equal only when case is
    // ignored.
    tree.write("photos/notes.txt", "one");
    tree.write("music/Notes.TXT", "two, longer");
    tree.write("backup/empty", "");
}

WindowFixture::WindowFixture()
{
    m_settings = std::make_unique<SettingsStore>(settingsFile());
    m_window = std::make_unique<ui::MainWindow>(*m_settings, dialogs);
    m_window->show();
}

WindowFixture::~WindowFixture()
{
    // The window goes first, while the settings store and the dialogs it was built with still
    // exist.
    m_window.reset();
}

QString WindowFixture::settingsFile() const
{
    return m_dir.filePath(QStringLiteral("settings.ini"));
}

void WindowFixture::restart()
{
    m_window->close();
    m_window.reset();
    m_settings = std::make_unique<SettingsStore>(settingsFile());
    m_window = std::make_unique<ui::MainWindow>(*m_settings, dialogs);
    m_window->show();
}

// Sets only the path and type boxes; sub-folder, size, date and reference go into the row as the
// panel has them at the time.
void WindowFixture::addFolder(const QByteArray& folder, const QString& patterns)
{
    ui::CriteriaPanel* c = m_window->criteria();
    c->pathBox->setEditText(QFile::decodeName(folder));
    c->fileTypeBox->setEditText(patterns);
    c->addPath();
}

bool WindowFixture::searchAndWait(int timeoutMs)
{
    // The spy is in place before the search starts, so an end signalled inside search() is counted
    // too; wait() alone would miss it.
    QSignalSpy finished(m_window.get(), &ui::MainWindow::searchFinished);
    m_window->search();
    return finished.count() > 0 || finished.wait(timeoutMs);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Returns as soon as no event is left, so the short sleep below keeps the loop from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

TemporaryTrash::TemporaryTrash(bool usable)
{
    QByteArray home = QFile::encodeName(dir.path()) + "/data";
    if (usable)
        QDir().mkpath(QFile::decodeName(home));
    else
        QFile(QFile::decodeName(home)).open(QIODevice::WriteOnly); // a file: no Trash there
    qputenv("XDG_DATA_HOME", home);
}

TemporaryTrash::~TemporaryTrash()
{
    qputenv("XDG_DATA_HOME", saved);
}

QByteArray TemporaryTrash::files() const
{
    return QFile::encodeName(dir.path()) + "/data/Trash/files/";
}

QByteArray TemporaryTrash::info() const
{
    return QFile::encodeName(dir.path()) + "/data/Trash/info/";
}

bool waitForIdle(ui::MainWindow& window, int timeoutMs)
{
    return waitUntil([&window] { return !window.isBusy(); }, timeoutMs);
}

} // namespace dedupix::test

namespace dedupix::test {

HeldSearch::HeldSearch(ui::MainWindow& window) : m_window(window)
{
    m_window.runner()->control().seams.readFault = [this](const QByteArray&, std::int64_t) {
        // exchange() gives false to the first read alone, so that one waits and later reads pass
        // straight through.
        if (!m_entered.exchange(true))
            while (!m_release)
                QThread::msleep(2);
        return false;
    };
}

HeldSearch::~HeldSearch()
{
    m_release = true;
    m_window.runner()->control().seams.readFault = {};
}

bool HeldSearch::waitUntilHeld()
{
    return waitUntil([this] { return m_entered.load(); });
}

void setMark(ui::MainWindow& window, ListKind list, std::size_t row, bool marked)
{
    ui::ResultListModel* model = window.results()->model(list);
    // The model's answer is dropped, so a refused mark shows only when the test reads it back.
    model->setData(model->index(int(row), 0), marked ? Qt::Checked : Qt::Unchecked,
                   Qt::CheckStateRole);
}

} // namespace dedupix::test
