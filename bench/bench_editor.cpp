// SPDX-License-Identifier: GPL-3.0-or-later
// The editor with a 10 MB note: find in both directions, and opening and
// saving, each against a baseline measured in the same run.
//
//   find up / find down        the only match at the far end of the body
//   store read / QFile read    Store::readNote against reading the bytes
//   open / QFile read          reading the note and opening the editor on it
//   store write / QFile write  Store::writeNote against writing the bytes
//   save / QFile write         the editor's save (body text, note file, index)
//   first page painted         from the request to the editor's first paint,
//                              and on to the whole text in its body
//   one line of 10 MB          the same for a note that is one line, with
//                              the longest time the event loop waited
// and each also against reading or writing the bytes as UTF-8 text (QFile
// with QString::fromUtf8 or QString::toUtf8), the least any text editor does.
//
// Last, the 10 MB note as a user meets it (--goal: that alone), lines of
// words and one line, word wrap on and off, each against its goal: the first
// page painted (150 ms), the event loop idle after the request (500 ms),
// the memory the open editor holds above it closed (4x the note's size),
// and the slowest of keys typed at its end every 30 ms while drafts are
// written (16 ms). Each run starts with the heap's free memory given back,
// as a program that has not opened such a note before. BENCH_STEPS=1 prints
// the steps and the slow keys; BENCH_NO_DRAFTS=1 types without drafts.

#include "fileaccess.h"
#include "notebook.h"
#include "noteeditor.h"
#include "prompter.h"
#include "settings.h"
#include "storeformats.h"
#include "textfind.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QKeyEvent>
#include <QTextCursor>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qb;

namespace {

// The best of a few runs, in milliseconds.
double best(const std::function<void()> &run, int rounds = 5)
{
    double fastest = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        fastest = std::min(fastest, t.nsecsElapsed() / 1e6);
    }
    return fastest;
}

// About 10 MB of words in lines of some 60 characters.
QString makeBody(qsizetype size)
{
    static const char *const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "notes", "group", "title",
                                        "quill", "box", "über", "straße", "today", "meeting", "list"};
    QRandomGenerator rng(7);
    QString body;
    body.reserve(size + 64);
    qsizetype line = 0;
    while (body.size() < size) {
        const QString w = QString::fromUtf8(words[rng.bounded(int(std::size(words)))]);
        body.append(w);
        line += w.size() + 1;
        if (line > 60) {
            body.append(u'\n');
            line = 0;
        } else {
            body.append(u' ');
        }
    }
    return body;
}

// Runs the event loop until the widget has been painted (or gives up).
bool untilPainted(QWidget *target)
{
    struct Watch : QObject {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    target->installEventFilter(&watch);
    for (int i = 0; i < 200 && !watch.painted; ++i)
        QApplication::processEvents();
    target->removeEventFilter(&watch);
    return watch.painted;
}

void row(const char *what, double ms, double baseMs)
{
    std::printf("  %-44s %9.1f ms  %9.1f ms  ratio %5.2f\n", what, ms, baseMs, ms / baseMs);
}

// A note that is one line of 10 MB (a log or a data dump pasted whole),
// with word wrap on and off: from the request to the first paint, on to
// the whole text in the body, and the longest the event loop waited
// meanwhile; then a save and a search of the whole body text. The store
// holds the group Default with note 1.
void oneLineNote(Notebook &notebook, const Preferences &prefs, const QString &settingsPath, const QString &base,
                 const QString &needle)
{
    const Store &store = notebook.store();
    const QString group = QStringLiteral("Default");
    QString line = base;
    line.replace(u'\n', u' ');
    store.writeNote(group, u"2", line);
    NoteIndex index = store.readNoteIndex(group);
    index.append(u"2", u"one line");
    store.writeNoteIndex(group, index);
    notebook.loadNotes();
    DialogPrompter prompter;
    std::printf("\na note of one line of %lld characters (aim: open <= 1000 ms, no wait > 1000 ms)\n",
                qlonglong(line.size()));
    const QByteArray only = qgetenv("QUILLBOX_BENCH_WRAP"); // "on" or "off": that one alone
    for (const bool wrap : {true, false}) {
        if (!only.isEmpty() && (only == "on") != wrap)
            continue;
        Preferences linePrefs = prefs;
        linePrefs.wordWrap = wrap;
        double lineShown = 1e300, lineWhole = 1e300, longestWait = 0, lineSave = 1e300, lineFind = 1e300;
        bool lineComplete = true, linePainted = true, same = true;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            EditorRequest request;
            request.position = 1;
            request.noteId = notebook.notes().id(1);
            request.title = notebook.notes().title(1);
            request.body = notebook.readNoteBody(1, &request.file);
            NoteEditor editor(request, notebook, linePrefs, settingsPath, prompter);
            editor.show();
            QPlainTextEdit *body = editor.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));
            linePainted &= body && untilPainted(body->viewport());
            lineShown = std::min(lineShown, t.nsecsElapsed() / 1e6);
            const QTextDocument *doc = body->document();
            double waited = 0;
            for (int j = 0; j < 10000 && doc->characterCount() <= line.size(); ++j) {
                QElapsedTimer step;
                step.start();
                QApplication::processEvents();
                waited = std::max(waited, step.nsecsElapsed() / 1e6);
            }
            lineComplete &= doc->characterCount() >= line.size() + 1;
            lineWhole = std::min(lineWhole, t.nsecsElapsed() / 1e6);
            longestWait = std::max(longestWait, waited);
            same &= editor.bodyText() == line;
            lineSave = std::min(lineSave, best([&] {
                                    if (!editor.save())
                                        std::abort();
                                }, 1));
            lineFind = std::min(lineFind, best([&] {
                                    if (findInText(editor.bodyText(), needle, 0, 0, {false, false, true}) >= 0)
                                        std::abort(); // the word is not there: the whole text is searched
                                }, 1));
            editor.hide();
        }
        // A key pressed at once loads the rest in one go.
        double restAtOnce = 1e300;
        for (int i = 0; i < 3; ++i) {
            EditorRequest request;
            request.position = 1;
            request.noteId = notebook.notes().id(1);
            request.title = notebook.notes().title(1);
            request.body = notebook.readNoteBody(1, &request.file);
            NoteEditor editor(request, notebook, linePrefs, settingsPath, prompter);
            editor.show();
            untilPainted(editor.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"))->viewport());
            QElapsedTimer t;
            t.start();
            same &= editor.bodyText() == line;
            restAtOnce = std::min(restAtOnce, t.nsecsElapsed() / 1e6);
            editor.hide();
        }
        std::printf("  word wrap %s\n", wrap ? "on" : "off");
        std::printf("  %-44s %9.1f ms  %s%s\n", "request + editor shown + first paint", lineShown,
                    lineShown <= 1000 ? "OK" : "OVER", linePainted ? "" : " (not painted)");
        std::printf("  %-44s %9.1f ms%s%s\n", "then the whole text in the body", lineWhole,
                    lineComplete ? "" : " (not all in)", same ? "" : " (NOT THE SAME TEXT)");
        std::printf("  %-44s %9.1f ms  %s\n", "longest wait of the event loop meanwhile", longestWait,
                    longestWait <= 1000 ? "OK" : "OVER");
        std::printf("  %-44s %9.1f ms  %s\n", "a key at once: the rest loaded in one go", restAtOnce,
                    restAtOnce <= 1000 ? "OK" : "OVER");
        std::printf("  %-44s %9.1f ms\n", "save", lineSave);
        std::printf("  %-44s %9.1f ms\n", "body text searched to its end", lineFind);
    }
}

// The process's resident memory now, in bytes.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

void sendKey(QWidget *to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(to, &release);
}

// A 10 MB note as a user meets it: opened from the list, left to settle,
// then typed at its end. Note `id` of the store's group Default. Prints
// the first page, when the event loop has nothing more to do, the memory
// the open editor holds against the note's size, and the longest a key
// typed at the end took to be handled and painted, while drafts are
// written every DraftIntervalMs.
void goalThree(Notebook &notebook, const Preferences &prefs, const QString &settingsPath, qsizetype position,
               const char *label, qint64 noteBytes, const QString &draftDir)
{
    DialogPrompter prompter;
    const qsizetype length = notebook.readNoteBody(position).size();
    for (const bool wrap : {true, false}) {
        Preferences p = prefs;
        p.wordWrap = wrap;
        double firstPage = 1e300, idle = 1e300, keyWorst = 0, keyMedian = 1e300;
        qint64 memory = std::numeric_limits<qint64>::max();
        bool same = true;
        for (int round = 0; round < 2; ++round) {
            malloc_trim(0);
            const qint64 before = residentBytes();
            QElapsedTimer t;
            t.start();
            EditorRequest request;
            request.position = position;
            request.noteId = notebook.notes().id(position);
            request.title = notebook.notes().title(position);
            // As the main window opens a note: with the file's bytes.
            request.fileBytes = notebook.readNoteFile(position, &request.file);
            if (qEnvironmentVariableIsSet("BENCH_STEPS"))
                std::printf("    read %.1f ms, +%.1f MB\n", t.nsecsElapsed() / 1e6, (residentBytes() - before) / 1e6);
            auto editor = std::make_unique<NoteEditor>(std::move(request), notebook, p, settingsPath, prompter);
            if (!qEnvironmentVariableIsSet("BENCH_NO_DRAFTS"))
                editor->keepDrafts(DraftFolder(draftDir), QStringLiteral("Default"));
            editor->show();
            QPlainTextEdit *body = editor->findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));
            untilPainted(body->viewport());
            firstPage = std::min(firstPage, t.nsecsElapsed() / 1e6);
            if (qEnvironmentVariableIsSet("BENCH_STEPS"))
                std::printf("    painted %.1f ms, +%.1f MB\n", t.nsecsElapsed() / 1e6, (residentBytes() - before) / 1e6);
            // Idle: the whole text in, and the event loop finds nothing to
            // do for 100 ms; the moment it last had something.
            double lastBusy = t.nsecsElapsed() / 1e6;
            QElapsedTimer quiet;
            quiet.start();
            while (quiet.elapsed() < 100) {
                QElapsedTimer step;
                step.start();
                const bool loaded = body->document()->characterCount() > length;
                QApplication::processEvents(QEventLoop::AllEvents);
                if (!loaded || step.nsecsElapsed() > 1000000) {
                    lastBusy = t.nsecsElapsed() / 1e6;
                    quiet.restart();
                }
                QThread::usleep(500);
            }
            idle = std::min(idle, lastBusy);
            memory = std::min(memory, residentBytes() - before);
            if (qEnvironmentVariableIsSet("BENCH_STEPS")) {
                std::printf("    idle %.1f ms, +%.1f MB\n", lastBusy, (residentBytes() - before) / 1e6);
                malloc_trim(0);
                std::printf("    trimmed +%.1f MB\n", (residentBytes() - before) / 1e6);
            }

            // Keys at the end, one due every 30 ms for a little longer than
            // a draft's interval: each from when it was due (the event loop
            // may be busy then) until it is painted.
            sendKey(body, Qt::Key_End, Qt::ControlModifier);
            untilPainted(body->viewport());
            std::vector<double> keys;
            QElapsedTimer typing;
            typing.start();
            for (qint64 due = 0; due < NoteEditor::DraftIntervalMs + 1500; due += 30) {
                while (typing.nsecsElapsed() < due * 1000000) {
                    QApplication::processEvents(QEventLoop::AllEvents);
                    QThread::usleep(200);
                }
                sendKey(body, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                untilPainted(body->viewport());
                keys.push_back(typing.nsecsElapsed() / 1e6 - double(due));
            }
            if (qEnvironmentVariableIsSet("BENCH_STEPS"))
                for (size_t i = 0; i < keys.size(); ++i)
                    if (keys[i] > 10)
                        std::printf("    key %zu at %zu ms: %.1f ms\n", i, i * 30, keys[i]);
            std::sort(keys.begin(), keys.end());
            keyWorst = std::max(keyWorst, keys.back());
            keyMedian = std::min(keyMedian, keys[keys.size() / 2]);
            same &= editor->bodyText().size() == length + qsizetype(keys.size());
            editor->hide();
            editor.reset();
            QApplication::processEvents();
        }
        std::printf("  %s, word wrap %s\n", label, wrap ? "on" : "off");
        std::printf("  %-44s %9.1f ms  goal 150 ms   ratio %5.2f  %s\n", "first page painted", firstPage,
                    firstPage / 150, firstPage <= 150 ? "OK" : "OVER");
        std::printf("  %-44s %9.1f ms  goal 500 ms   ratio %5.2f  %s%s\n", "idle after the request", idle, idle / 500,
                    idle <= 500 ? "OK" : "OVER", same ? "" : " (TEXT NOT WHOLE)");
        const double perNote = double(memory) / double(noteBytes);
        std::printf("  %-44s %9.1f MB  goal 4x note  ratio %5.2f  %s\n", "memory of the open editor / note size",
                    memory / 1e6, perNote / 4, perNote <= 4 ? "OK" : "OVER");
        std::printf("  %-44s %9.2f ms  goal 16 ms    ratio %5.2f  %s (median %.2f ms)\n",
                    "a key typed at the end, the slowest", keyWorst, keyWorst / 16, keyWorst <= 16 ? "OK" : "OVER",
                    keyMedian);
    }
}

// Both kinds of 10 MB note: lines of words, and one line.
void goalThreeNotes(Notebook &notebook, const Preferences &prefs, const QString &settingsPath, const QString &base,
                    const QString &draftDir)
{
    const Store &store = notebook.store();
    const QString group = QStringLiteral("Default");
    QString line = base;
    line.replace(u'\n', u' ');
    store.writeNote(group, u"1", base);
    store.writeNote(group, u"2", line);
    NoteIndex index;
    index.append(u"1", u"lines");
    index.append(u"2", u"one line");
    store.writeNoteIndex(group, index);
    notebook.loadNotes();
    const auto size = [&](const char16_t *id) { return QFileInfo(nativePath(store.notePath(group, id))).size(); };
    std::printf("\na 10 MB note as a user meets it: memory is the open editor's above it closed; keys every 30 ms "
                "at the end, drafts on\n");
    goalThree(notebook, prefs, settingsPath, 0, "lines of words", size(u"1"), draftDir);
    goalThree(notebook, prefs, settingsPath, 1, "one line", size(u"2"), draftDir);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // --one-line: only the note of one line.
    const bool oneLineOnly = argc > 1 && qstrcmp(argv[1], "--one-line") == 0;
    const QString needle = QStringLiteral("findme");
    const QString base = makeBody(10 * 1000 * 1000);

    if (!oneLineOnly) {
        std::printf("find in a body of %lld characters, the only match at the far end\n", qlonglong(base.size()));
        std::printf("  %-44s %12s  %12s\n", "", "up", "down");
    }
    const QString atEnd = base + needle;    // down from the beginning
    const QString atStart = needle + u'\n' + base; // up from the end
    for (int flags = 0; flags < 4 && !oneLineOnly; ++flags) {
        const bool matchCase = flags & 1, wholeWord = flags & 2;
        qsizetype found = 0;
        const double down = best([&] {
            found = findInText(atEnd, needle, 0, 0, {matchCase, wholeWord, true});
        });
        if (found != base.size())
            return 1;
        const double up = best([&] {
            found = findInText(atStart, needle, atStart.size(), 0, {matchCase, wholeWord, false});
        });
        if (found != 0)
            return 1;
        const QByteArray label = QByteArray("find up / find down") + (matchCase ? ", match case" : "")
            + (wholeWord ? ", whole word" : "");
        row(label.constData(), up, down);
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Preferences prefs;
    prefs.storeRoot = QStringLiteral("Notes\\");
    prefs.editorFontSize = 11;
    prefs.wordWrap = true;
    const QString settingsPath = dir.filePath(QStringLiteral("Quillbox.ini"));
    Notebook notebook(prefs.storeRoot);
    notebook.createStoreIfMissing();
    notebook.loadGroups();
    notebook.ensureGroupFolders();
    const Store &store = notebook.store();
    const QString group = QStringLiteral("Default");
    store.writeNote(group, u"1", base);
    if (argc > 1 && qstrcmp(argv[1], "--goal") == 0) { // only the note as a user meets it
        goalThreeNotes(notebook, prefs, settingsPath, base, dir.filePath(QStringLiteral("Drafts")));
        return 0;
    }
    if (oneLineOnly) {
        NoteIndex index;
        index.append(u"1", u"big");
        store.writeNoteIndex(group, index);
        oneLineNote(notebook, prefs, settingsPath, base, needle);
        return 0;
    }

    const QString native = nativePath(store.notePath(group, u"1"));
    const QByteArray bytes = [&] {
        QFile f(native);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    std::printf("\nopening and saving a note of %lld bytes\n", qlonglong(bytes.size()));
    std::printf("  %-44s %12s  %12s\n", "", "measured", "baseline");

    const double fileRead = best([&] {
        QFile f(native);
        f.open(QIODevice::ReadOnly);
        if (f.readAll().size() != bytes.size())
            std::abort();
    });
    const QString copyPath = dir.filePath(QStringLiteral("copy"));
    const double fileWrite = best([&] {
        QFile f(copyPath);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    });

    const double textRead = best([&] {
        QFile f(native);
        f.open(QIODevice::ReadOnly);
        if (QString::fromUtf8(f.readAll()).isEmpty())
            std::abort();
    });
    const double textWrite = best([&] {
        QFile f(copyPath);
        f.open(QIODevice::WriteOnly);
        f.write(base.toUtf8());
    });

    QString loaded;
    const double storeRead = best([&] { loaded = store.readNote(group, u"1"); });
    if (loaded != base)
        return 1;
    const double storeWrite = best([&] { store.writeNote(group, u"1", base); });

    DialogPrompter prompter;
    NoteIndex index;
    index.append(u"1", u"big");
    store.writeNoteIndex(group, index);
    notebook.loadNotes();
    double open = 1e300;
    double save = 1e300;
    for (int i = 0; i < 3; ++i) {
        // As the main window views a note: the request with the note's
        // text, then the editor.
        QElapsedTimer t;
        t.start();
        EditorRequest request;
        request.position = 0;
        request.noteId = notebook.notes().id(0);
        request.title = notebook.notes().title(0);
        request.body = notebook.readNoteBody(0, &request.file);
        NoteEditor editor(request, notebook, prefs, settingsPath, prompter);
        open = std::min(open, t.nsecsElapsed() / 1e6);
        save = std::min(save, best([&] {
                            if (!editor.save())
                                std::abort();
                        }, 2));
        if (i == 0 && editor.bodyText() != base)
            return 1;
    }
    // To the editor on screen with its first page painted, from the request;
    // then on to the whole text in the body, loaded by parts from the event
    // loop.
    double shown = 1e300;
    double editorShown = 1e300; // the same, without reading the note
    double whole = 1e300;
    bool painted = true;
    bool complete = true;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        EditorRequest request;
        request.position = 0;
        request.noteId = notebook.notes().id(0);
        request.title = notebook.notes().title(0);
        request.body = notebook.readNoteBody(0, &request.file);
        const double read = t.nsecsElapsed() / 1e6;
        NoteEditor editor(request, notebook, prefs, settingsPath, prompter);
        editor.show();
        QPlainTextEdit *body = editor.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));
        painted &= body && untilPainted(body->viewport());
        shown = std::min(shown, t.nsecsElapsed() / 1e6);
        editorShown = std::min(editorShown, t.nsecsElapsed() / 1e6 - read);
        const QTextDocument *doc = body->document();
        for (int j = 0; j < 10000 && doc->characterCount() <= base.size(); ++j)
            QApplication::processEvents();
        complete &= doc->characterCount() == base.size() + 1;
        whole = std::min(whole, t.nsecsElapsed() / 1e6);
        editor.hide();
    }
    // What the text widget alone costs: the same text read and decoded, put
    // into a bare QPlainTextEdit with word wrap, shown and painted; and into
    // its document alone, with no widget.
    double bareWidget = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QFile f(native);
        f.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(f.readAll());
        QPlainTextEdit edit;
        edit.resize(600, 400);
        edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit.setPlainText(text);
        edit.show();
        untilPainted(edit.viewport());
        bareWidget = std::min(bareWidget, t.nsecsElapsed() / 1e6);
    }
    const double bareDocument = best([&] {
        QTextDocument doc;
        doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
        doc.setPlainText(base);
    }, 3);

    row("store read / QFile read", storeRead, fileRead);
    row("store read / QFile read as text", storeRead, textRead);
    row("store write / QFile write", storeWrite, fileWrite);
    row("store write / QFile write as text", storeWrite, textWrite);
    row("open in the editor / QFile read", open, fileRead);
    row("open in the editor / QFile read as text", open, textRead);
    row("save from the editor / QFile write", save, fileWrite);
    row("save from the editor / QFile write as text", save, textWrite);
    std::printf("\nopening to the first page painted (aim <= 150 ms)\n");
    std::printf("  %-44s %9.1f ms  %s%s\n", "request + editor shown + first paint", shown,
                shown <= 150 ? "OK" : "OVER", painted ? "" : " (not painted)");
    std::printf("  %-44s %9.1f ms\n", "  of it, the editor after the note is read", editorShown);
    row("  the same / bare QPlainTextEdit, read+shown", shown, bareWidget);
    row("  the same / QTextDocument::setPlainText", shown, bareDocument);
    // The floor for the whole text: Qt's own setPlainText into a document,
    // which no editor on QTextDocument avoids.
    std::printf("  %-44s %9.1f ms%s\n", "then the whole text in the body", whole, complete ? "" : " (not all in)");
    row("  the same / bare QPlainTextEdit, read+shown", whole, bareWidget);
    row("  the same / QTextDocument::setPlainText", whole, bareDocument);

    oneLineNote(notebook, prefs, settingsPath, base, needle);
    goalThreeNotes(notebook, prefs, settingsPath, base, dir.filePath(QStringLiteral("Drafts")));
    return 0;
}
