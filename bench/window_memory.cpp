// SPDX-License-Identifier: MIT
// Peak memory of the window searching a folder, to set beside the command line's for the same
// search (bench/run_window_memory.sh prints both).
#include "criteria_panel.h"
#include "dialogs.h"
#include "main_window.h"
#include "search_options_panel.h"
#include "settings_store.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

using namespace dedupix;

namespace {

// Answers every question with No, so that nothing waits for a person.
class NoDialogs : public ui::Dialogs {
public:
    // Returns at once instead of opening a box; the text goes to standard error, apart from the
    // result line on standard output.
    QMessageBox::StandardButton show(QWidget*, const Message& message) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(message.text));
        return QMessageBox::No;
    }
    // An empty name is also what Qt's own file dialogs return when cancelled.
    QString chooseFile(QWidget*, const ui::FileDialogRequest&) override { return {}; }
    QString askText(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    // The callback is dropped without being called.
    void openExternally(QWidget*, const QString&, std::function<void()>) override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_memory FOLDER TYPES (e.g. 0100 for duplicates)\n");
        return 2;
    }
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // A settings file in the temporary folder keeps the user's own settings out of the measurement
    // and unchanged by it.
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    NoDialogs dialogs;
    ui::MainWindow window(settings, dialogs);
    window.show();
    ui::CriteriaPanel* criteria = window.criteria();
    criteria->pathBox->setEditText(QFile::decodeName(argv[1]));
    criteria->fileTypeBox->setEditText(QStringLiteral("*.*"));
    criteria->addPath();
    // Pads short input so that the four reads below stay in range: "01" becomes "0100". Anything
    // but a '1' leaves its type off.
    const QByteArray types = QByteArray(argv[2]).leftJustified(4, '0');
    window.searchOptions()->setSearchTypes(
        {types[0] == '1', types[1] == '1', types[2] == '1', types[3] == '1'});
    QObject::connect(&window, &ui::MainWindow::searchFinished, &app, [&] {
        qint64 rows = 0;
        for (ListKind list : kAllLists)
            rows += qint64(window.lists()[list].rows.size());
        // ru_maxrss is the highest resident size since the process started, in KiB on Linux, so it
        // includes building the window.
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        std::printf("%lld rows, peak %ld KiB\n", static_cast<long long>(rows), usage.ru_maxrss);
        app.quit();
    });
    // Started from the event loop, because a quit() that came before exec() would have no effect
    // and the program would not end.
    QTimer::singleShot(0, &window, [&] { window.search(); });
    return app.exec();
}
