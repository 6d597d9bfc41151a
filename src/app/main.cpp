#include "appicon.h"
#include "endsignals.h"
#include "locations.h"
#include "mainwindow.h"
#include "prompter.h"
#include "singleinstance.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // A running copy takes over before anything else is touched.
    qb::SingleInstance instance;
    switch (instance.becomeFirst()) {
    case qb::SingleInstance::Start::First:
        break;
    case qb::SingleInstance::Start::HandedOver:
        return 0;
    case qb::SingleInstance::Start::NoAnswer:
        std::fputs("Quillbox: a running copy holds the lock but takes no handover; this start ends.\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);
    // No organisation name: the user's folders are .../Quillbox, one level.
    QApplication::setApplicationName(QStringLiteral("Quillbox"));
    QGuiApplication::setDesktopFileName(QStringLiteral(QUILLBOX_APP_ID));
    QApplication::setWindowIcon(qb::applicationIcon());
    // The window may live in the tray: only the exit commands and a close
    // that does not go to the tray end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Portable or installed, decided once: where the settings file is and
    // where a relative store path starts.
    const qb::Locations locations = qb::locationsForThisRun(QStringLiteral(QUILLBOX_INSTALL_BINDIR));
    if (locations.installed)
        qb::createSettingsFolder(locations); // a failure shows when the settings are written

    qb::DialogPrompter prompter;
    qb::MainWindow window(locations, prompter);
    instance.startListening();
    QObject::connect(&instance, &qb::SingleInstance::handoverReceived, &window, &qb::MainWindow::handOver);
    // exit(), not quit(): quit() would first offer every window its close
    // handling, which could ask questions or hide the window in the tray.
    QObject::connect(&window, &qb::MainWindow::endProgram, &app, [] { QCoreApplication::exit(0); });
    // SIGTERM, SIGHUP and the end of the desktop session end the program as
    // the exit commands do, keeping the open editor's text.
    qb::EndSignals endSignals;
    QObject::connect(&endSignals, &qb::EndSignals::received, &window, &qb::MainWindow::endNow);
#if QT_CONFIG(sessionmanager)
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager &) {
        window.endNow();
    });
#endif
    window.showAtStart();
    // What a crash or a kill left in the store is cleaned up by the one copy
    // that holds the lock, never beside another copy that may be writing.
    // Drafts of unsaved text that an earlier run left are offered back by it too.
    if (instance.holdsLock()) {
        window.cleanUpLeftovers();
        QTimer::singleShot(0, &window, &qb::MainWindow::offerDrafts);
    }
    return app.exec();
}
