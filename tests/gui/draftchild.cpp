// SPDX-License-Identifier: GPL-3.0-or-later
// The program's window in a child process, for the tests of what a kill or
// a signal leaves: it opens an editor (on note 1, or on a new note), types
// into it, waits until the editor has kept the text in a draft, then types
// more, which no timer writes (the draft's interval is made long), and
// prints "typed". SIGTERM and SIGHUP are taken as the program takes them.
//
//     draftchild <folder> existing|new

#include "endsignals.h"
#include "fakeprompter.h"
#include "mainwindow.h"
#include "noteeditor.h"
#include "notelistmodel.h"
#include "notetable.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace qb;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 3)
        return 2;
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    const bool existing = qstrcmp(argv[2], "existing") == 0;

    test::FakePrompter prompter;
    MainWindow window(QDir::current().filePath(QStringLiteral("Quillbox.ini")), prompter);
    QObject::connect(&window, &MainWindow::endProgram, &app, [] { QCoreApplication::exit(0); });
    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &window, &MainWindow::endNow);
    window.show();

    QTimer::singleShot(0, &window, [&] {
        QTimer::singleShot(0, &window, [&] {
            NoteEditor *editor = window.editor();
            if (!editor)
                std::exit(3);
            auto *title = editor->findChild<QLineEdit *>(QStringLiteral("edt1"));
            auto *body = editor->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));
            body->moveCursor(QTextCursor::End);
            QTest::keyClicks(body, QStringLiteral(" and butter"));
            title->end(false);
            QTest::keyClicks(title, QStringLiteral(" list"));
            // The draft is written by the editor's timer...
            const QDir drafts(window.drafts().path());
            while (drafts.entryList({QStringLiteral("*.draft")}, QDir::Files).isEmpty())
                QTest::qWait(50);
            // ...and what comes after it only by what ends the program.
            editor->findChild<QTimer *>(QStringLiteral("draftTimer"))->setInterval(3600 * 1000);
            QTest::keyClicks(body, QStringLiteral(" later"));
            std::puts("typed");
            std::fflush(stdout);
        });
        if (existing) {
            window.findChild<NoteTable *>(QStringLiteral("lv1"))->selectRow(window.model()->rowCount() - 1);
            window.viewNote();
        } else {
            window.addNote();
        }
    });
    return app.exec();
}
