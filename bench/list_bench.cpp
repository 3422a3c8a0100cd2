// SPDX-License-Identifier: MIT
// How long the result-list operations take on a large list (200,000 rows unless told), through
// the real window classes (offscreen): loading and showing a list file, sorting by each column,
// colouring, marking, selecting, the status recount, removing scattered rows and emptying the
// lists. For each operation it reports the time until its outcome is shown and the longest
// stretch the window's thread did not get to its event loop (measured with a 10 ms timer), since
// work that runs as a job must not freeze the window.
#include "dialogs.h"
#include "main_window.h"
#include "result_files_controller.h"
#include "result_list_file.h"
#include "result_presentation.h"
#include "result_tabs.h"
#include "settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <malloc.h>
#include <random>
#include <unistd.h>

using namespace dedupix;

namespace {

void fill(ResultList& list, int rows)
{
    std::mt19937 random(1);
    list.rows.clear();
    for (int i = 0; i < rows; ++i) {
        ResultRow row;
        row.path = "/home/user/photos/" + QByteArray::number(i % 500) + "/file" +
                   QByteArray::number(int(random() % 100000)) + ".jpg";
        row.group = i / 3;
        row.size = qint64(random() % 10000000);
        row.modified = 1'578'657'600 + qint64(i % 18) * 86'400;
        list.rows.push_back(std::move(row));
    }
    // Made in group order, as a search finds them; shuffled so that showing has to sort.
    std::shuffle(list.rows.begin(), list.rows.end(), random);
}

// Resident memory of the process in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Starts `work` from the event loop and runs the loop until `done` holds; prints the time until
// then and the longest gap between two ticks of a 10 ms timer, which is how long the window's
// thread was kept from its events at a time.
void timed(const char* what, const std::function<void()>& work, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    bool started = false;
    clock.start();
    sinceTick.start();
    ticks.start();
    QTimer::singleShot(0, [&] {
        work();
        started = true;
    });
    // Waits for events rather than polling: with a time limit processEvents does not wait, and
    // the loop would take a core from the job it waits for.
    while (!started || !done())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QApplication::processEvents(); // the repaint of what changed
    const double total = double(clock.nsecsElapsed()) / 1e9;
    longest = std::max(longest, sinceTick.nsecsElapsed());
    std::printf("%-40s %8.3f s   longest block %8.3f s\n", what, total, double(longest) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    ui::DesktopDialogs dialogs;
    ui::MainWindow window(settings, dialogs);
    window.show();
    const qint64 before = residentBytes();
    SearchSession session;
    ResultList& made = session.lists[ListKind::Duplicates];
    fill(made, rows);
    qint64 pathBytes = 0;
    for (const ResultRow& row : made.rows)
        pathBytes += row.path.size();
    const qint64 filled = residentBytes() - before;
    std::printf("%d rows\n", rows);
    std::printf("%-40s %8.1f bytes (%.1f with the path's bytes)\n",
                "memory per row beyond the path", double(filled - pathBytes) / rows,
                double(filled) / rows);
    const QString listFile = dir.filePath(QStringLiteral("rows.Dedupix"));
    if (!SaveResultList(listFile, session).ok) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(listFile));
        return 1;
    }
    // The made rows go, and glibc gets their many small blocks in order now: otherwise the first
    // large allocation of the window's thread does it and the load would be charged for it.
    session = {};
    ::malloc_trim(0);

    ui::ResultTabs* tabs = window.results();
    QTableView* view = tabs->view(ListKind::Duplicates);
    const auto idle = [&window] { return !window.isBusy(); };
    const ResultList& list = window.lists()[ListKind::Duplicates];
    timed(
        "load and show the list file", [&] { window.loadResultListFile(listFile); },
        [&] { return idle() && list.rows.size() == std::size_t(rows); });
    tabs->setCurrent(ListKind::Duplicates);
    // A selection and a current row that the sorts have to carry along.
    view->selectionModel()->setCurrentIndex(view->model()->index(rows / 2, 0),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    for (int column = 1; column <= 6; ++column) {
        for (int click = 0; click < 2; ++click) {
            const QByteArray what =
                "sort by column " + QByteArray::number(column) +
                (list.sortDirection == SortDirection::Ascending ? " descending" : " ascending");
            timed(
                what.constData(),
                [&] { Q_EMIT view->horizontalHeader()->sectionClicked(column - 1); }, idle);
        }
    }
    timed(
        "sort by group (ascending)",
        [&] {
            if (list.sortDirection == SortDirection::Descending)
                Q_EMIT view->horizontalHeader()->sectionClicked(3);
            else
                Q_EMIT view->horizontalHeader()->sectionClicked(2);
        },
        idle);
    ResultList coloured = list;
    timed(
        "colour groups (a step of showing)", [&] { ColorGroups(coloured, ListKind::Duplicates); },
        idle);
    coloured = {};
    window.updateMenuStates();
    timed(
        "mark all", [&] { window.markAllAction->trigger(); }, idle);
    timed(
        "status recount", [&] { window.updateStatusLine(); }, idle);
    timed(
        "toggle one mark and recount",
        [&] {
            ui::ResultListModel* model = tabs->model(ListKind::Duplicates);
            model->setData(model->index(7, 0), Qt::Unchecked, Qt::CheckStateRole);
            window.updateStatusLine();
        },
        idle);
    timed(
        "select all", [&] { view->selectAll(); }, idle);
    timed(
        "status recount", [&] { window.updateStatusLine(); }, idle);
    timed(
        "clear marks and recount",
        [&] {
            window.clearMarksAction->trigger();
            window.updateStatusLine();
        },
        idle);
    std::printf("status: %s\n", qPrintable(window.statusText()));
    // As a delete of the files of every second row leaves the list.
    std::vector<std::size_t> everySecond;
    for (std::size_t row = 0; row < list.rows.size(); row += 2)
        everySecond.push_back(row);
    timed(
        "remove every second row", [&] { tabs->removeRows(ListKind::Duplicates, everySecond); },
        idle);
    window.updateStatusLine();
    std::printf("status: %s\n", qPrintable(window.statusText()));
    timed(
        "new search (the lists emptied)", [&] { window.newSearch(); }, idle);
    return 0;
}
