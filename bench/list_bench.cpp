// How long the result-list operations take on a list of 200,000 rows, through the real window
// classes (offscreen): sorting by each column, marking all, colouring, and the status recount.
#include "dialogs.h"
#include "main_window.h"
#include "result_presentation.h"
#include "result_tabs.h"
#include "settings_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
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

template <typename F> void timed(const char* what, F&& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    std::printf("%-34s %8.3f s\n", what, double(clock.nsecsElapsed()) / 1e9);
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
    ResultList& list = window.lists()[DuplicatesList];
    const qint64 before = residentBytes();
    ResultList made;
    fill(made, rows);
    qint64 pathBytes = 0;
    for (const ResultRow& row : made.rows)
        pathBytes += row.path.size();
    const qint64 filled = residentBytes() - before;
    ui::ResultTabs* tabs = window.results();
    tabs->setCurrentIndex(DuplicatesList);
    std::printf("%d rows\n", rows);
    std::printf("%-34s %8.1f bytes (%.1f with the path's bytes)\n",
                "memory per row beyond the path", double(filled - pathBytes) / rows,
                double(filled) / rows);
    timed("show (model reset and repaint)", [&] {
        tabs->model(DuplicatesList)->replace(std::move(made));
        QApplication::processEvents();
    });
    for (int column = 1; column <= 6; ++column) {
        const QByteArray what = "sort by column " + QByteArray::number(column);
        timed(what.constData(), [&] {
            tabs->sortList(DuplicatesList, column, column % 2);
            QApplication::processEvents();
        });
    }
    timed("sort by group for colouring", [&] { tabs->sortList(DuplicatesList, 3, 0); });
    timed("colour groups", [&] {
        ColorGroups(list, DuplicatesList);
        tabs->model(DuplicatesList)->coloursChanged();
        QApplication::processEvents();
    });
    timed("mark all", [&] {
        window.mnuMarkAll->trigger();
        QApplication::processEvents();
    });
    timed("select all", [&] {
        tabs->view(DuplicatesList)->selectAll();
        QApplication::processEvents();
    });
    timed("status recount", [&] { window.updateStatusLine(); });
    std::printf("status: %s\n", qPrintable(window.statusText()));
    return 0;
}
