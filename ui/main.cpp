// SPDX-License-Identifier: MIT
// dedupix: the window.
//   dedupix                                     start the program
//   dedupix FOLDER...                           search the folders at once
//   dedupix FILE.Dedupix                        load the result list
//   dedupix --search FOLDER [--screenshot PNG]  search FOLDER at once; with --screenshot, save a
//                                               picture of the window when done and quit (after
//                                               a loaded list too)
#include "criteria_panel.h"
#include "dialogs.h"
#include "main_window.h"
#include "settings_store.h"
#include "startup_arguments.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dedupix"));
    QApplication::setOrganizationName(QStringLiteral("Dedupix"));
    // Lets Wayland desktops match the window to its desktop entry (and so to its icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.dedupix"));
    QApplication::setApplicationVersion(QStringLiteral(DEDUPIX_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption search(QStringLiteral("search"),
                                    QStringLiteral("Search FOLDER at once."),
                                    QStringLiteral("FOLDER"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window after the "
                                                       "search or load and quit."),
                                        QStringLiteral("PNG"));
    parser.addOption(search);
    parser.addOption(screenshot);
    parser.addPositionalArgument(QStringLiteral("names"),
                                 QStringLiteral("Folders to search, or a result-list file to "
                                                "load."),
                                 QStringLiteral("[FOLDER...|FILE.Dedupix]"));
    parser.process(app);
    dedupix::StartupRequest request =
        dedupix::ReadStartupArguments(parser.positionalArguments(), QDir::currentPath());
    if (parser.isSet(search))
        request.folders.prepend(parser.value(search));

    dedupix::SettingsStore settings;
    dedupix::ui::DesktopDialogs dialogs;
    dedupix::ui::MainWindow window(settings, dialogs);
    window.show();
    window.showTipsAtStartup();
    if (request.problem) {
        std::fprintf(stderr, "dedupix: %s\n", qPrintable(request.problem->text));
        dialogs.show(&window, *request.problem);
    }
    const QString picture = parser.value(screenshot);
    // Let the lists settle before the picture is taken.
    const auto takePicture = [&] {
        QTimer::singleShot(500, &window, [&] {
            if (!window.grab().save(picture))
                std::fprintf(stderr, "dedupix: cannot write %s\n", qPrintable(picture));
            window.close();
        });
    };
    if (!request.resultListFile.isEmpty()) {
        window.loadResultListFile(request.resultListFile);
        if (!picture.isEmpty() && request.folders.isEmpty())
            QTimer::singleShot(1500, &window, takePicture);
    }
    if (!request.folders.isEmpty()) {
        for (const QString& folder : request.folders) {
            window.criteria()->pathBox->setEditText(folder);
            window.criteria()->addPath();
        }
        if (!picture.isEmpty())
            QObject::connect(&window, &dedupix::ui::MainWindow::searchFinished, &window,
                             takePicture);
        QTimer::singleShot(0, &window, [&window] { window.search(); });
    }
    return app.exec();
}
