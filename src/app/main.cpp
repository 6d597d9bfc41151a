// SPDX-License-Identifier: GPL-3.0-or-later
#include "activationtoken.h"
#include "appicon.h"
#include "endsignals.h"
#include "lastholder.h"
#include "locations.h"
#include "mainwindow.h"
#include "prompter.h"
#include "singleinstance.h"
#include "translations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

// A Windows program with windows gets no console: started from one with
// --help or --version, it writes into the console it was started from.
// Output sent elsewhere (a pipe, a file) is left where it goes; with no
// console at all Qt shows the text in a message box.
void writeToStartingConsole()
{
#if defined(Q_OS_WIN)
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

// The command line's options, with their texts in the language of the
// windows once the translations are installed.
struct Options {
    QCommandLineParser parser;
    // Not addHelpOption(): its --help-all would list Qt's options, which only
    // a window-system connection knows.
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Displays help on the command line options.")};
    // Listed after --help.
    const QCommandLineOption version = (parser.addOption(help), parser.addVersionOption());

    Options()
    {
        // Qt's own options are single-dash words: "-reverse" is no "-v".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QCoreApplication::translate("CommandLine",
            "A small notes manager: short plain-text notes in named groups.\n"
            "Started without options it opens its window, or, when the same user\n"
            "runs a copy already, brings that copy's window to the front and ends.\n"
            "The options of Qt programs, such as -platform and -style, apply."));
    }
};

// --help and --version print their text and end the program; every other
// argument is left to Qt (-platform, -style, ...) and otherwise not read, as
// the program has no options of its own. They are answered before the
// handover, so that asking for them never wakes a running copy, and without
// an application object unless the help text needs one.
void answerHelpOrVersion(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Options options;
    options.parser.parse(arguments); // other arguments are no error: they are Qt's, or not read
    if (options.parser.isSet(options.version) || options.parser.isSet(options.help))
        writeToStartingConsole();
    if (options.parser.isSet(options.version))
        options.parser.showVersion(); // prints "Quillbox <version>" and exits
    if (options.parser.isSet(options.help)) {
        const QCoreApplication app(argc, argv); // the usage line names the command as started
        qb::installTranslations();
        Options translated; // the texts again, in the language of the windows
        translated.parser.showHelp(0); // exits
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("Quillbox"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLBOX_VERSION));
    answerHelpOrVersion(argc, argv);

    // Whether the copy that held the lock before this one ended without
    // releasing it: asked before this start takes a left lock over.
    const QString lockFolder = qb::SingleInstance::privateFolder();
    const bool lockLeft = !lockFolder.isEmpty() && qb::lockLeftBehind(qb::SingleInstance::lockPath(lockFolder));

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
    qb::installTranslations();
    // No organisation name: the user's folders are .../Quillbox, one level.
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
    // The window comes forward with the token the second start was given,
    // which a Wayland compositor asks for before it activates a window.
    QObject::connect(&instance, &qb::SingleInstance::handoverReceived, &window,
                     [&window](const QByteArray &activationToken) {
                         const qb::ActivationTokenScope token(QGuiApplication::platformName(), activationToken);
                         window.handOver();
                     });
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
    // that holds the lock, never beside another copy that may be writing,
    // and only when an earlier run did not end cleanly. (Every copy marks
    // the store it opens; the window's end, after the event loop, is the
    // clean end that marks it closed.)
    // Drafts of unsaved text that an earlier run left are offered back by it too.
    if (instance.holdsLock()) {
        window.cleanUpLeftovers(lockLeft);
        QTimer::singleShot(0, &window, &qb::MainWindow::offerDrafts);
    }
    return app.exec();
}
