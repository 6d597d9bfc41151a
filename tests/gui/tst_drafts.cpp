// SPDX-License-Identifier: GPL-3.0-or-later
// Drafts of unsaved text: written by the editor within the interval after a
// change and removed by a save or a discard; what a kill, SIGTERM or SIGHUP
// leaves; the offer at the next start and what each answer does.

#include "draftsdialog.h"
#include "endsignals.h"
#include "failingfiles.h"
#include "inifile.h"
#include "mainwindowfixture.h"
#include "settings.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <csignal>
#include <optional>

using namespace qb;
using namespace qb::test;

Q_DECLARE_METATYPE(qb::DraftAnswer)

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

QString draftsPath(const TempStore &dir)
{
    return dir.path(QStringLiteral("Drafts"));
}

QStringList draftFiles(const TempStore &dir)
{
    return QDir(draftsPath(dir)).entryList({QStringLiteral("*.draft")}, QDir::Files, QDir::Name);
}

QList<Draft> drafts(const TempStore &dir)
{
    return DraftFolder(draftsPath(dir)).readAll().drafts;
}

// Copies a folder's files and folders, recursively.
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QFileInfoList items = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &fi : items) {
        const QString target = QDir(to).filePath(fi.fileName());
        if (fi.isDir())
            copyFolder(fi.filePath(), target);
        else
            QFile::copy(fi.filePath(), target);
    }
}

// Notes "Groceries" (1: "milk") and "Plans" (2) in the group "Default".
void twoNotes(MainWindowFixture &f, bool autoSave)
{
    f.groups({QStringLiteral("Default")});
    f.dir.write(QStringLiteral("Notes/Default/Index.txt"), "1:Groceries\r\n2:Plans\r\n");
    f.dir.write(QStringLiteral("Notes/Default/1"), Bom + "milk");
    f.dir.write(QStringLiteral("Notes/Default/2"), Bom + "travel");
    f.settings(autoSave ? "[Editor]\r\nAutoSave=1\r\n" : "[Editor]\r\nAutoSave=0\r\n");
}

enum class Ending {
    Kill,      // SIGKILL; on Windows TerminateProcess
    Terminate, // SIGTERM (POSIX only)
};

// Runs the child with the program's window on the fixture's folder until it
// has typed, then ends it so and waits for its end.
void runChild(const TempStore &dir, const char *mode, Ending ending)
{
    // Built beside the test.
    QString child = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("draftchild"));
#if defined(Q_OS_WIN)
    child += QStringLiteral(".exe");
#endif
    QVERIFY2(QFileInfo::exists(child), qPrintable(child));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(child, {dir.path(), QString::fromLatin1(mode)});
    QVERIFY(p.waitForStarted());
    QByteArray out;
    auto typed = [&] {
        out += p.readAllStandardOutput();
        return out.contains("typed") || p.state() != QProcess::Running;
    };
    QTRY_VERIFY_WITH_TIMEOUT(typed(), 30000);
    QCOMPARE(p.state(), QProcess::Running);
    if (ending == Ending::Kill)
        p.kill();
    else
        p.terminate();
    QVERIFY(p.waitForFinished(20000));
    if (ending == Ending::Kill) {
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    } else {
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
    }
}

} // namespace

class TestDrafts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void draftWrittenWithinIntervalAfterChange_data();
    void draftWrittenWithinIntervalAfterChange();
    void typingOnWritesWithinInterval();
    void draftRemovedOnSaveOrDiscard_data();
    void draftRemovedOnSaveOrDiscard();
    void failedDraftWriteSaidBesideSave();
    void longNoteDraftInTheBackground_data();
    void longNoteDraftInTheBackground();
    void exitCommandKeepsTextInDraft();
    void killedWhileEditingOffersDraft_data();
    void killedWhileEditingOffersDraft();
    void draftOfChangedNoteOfferedAsNew_data();
    void draftOfChangedNoteOfferedAsNew();
    void unreadableDraftToldAndKept();
#ifdef Q_OS_UNIX
    void endSignalsKeepText_data();
    void endSignalsKeepText();
    void endSignalsGiveBackHandlers();
#endif
    void dialogAnswers_data();
    void dialogAnswers();

private:
    QTemporaryDir m_killed; // what the killed child left, copied for each answer
};

void TestDrafts::initTestCase()
{
    QVERIFY(m_killed.isValid());
}

// A change starts the timer; the draft is on disk within the interval and
// holds the note's title and text, its group and id, and what it was based on.
void TestDrafts::draftWrittenWithinIntervalAfterChange_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("saving on close off") << false;
    QTest::newRow("saving on close on") << true; // typing is unsaved until the close
}

void TestDrafts::draftWrittenWithinIntervalAfterChange()
{
    QFETCH(bool, autoSave);
    MainWindowFixture f;
    twoNotes(f, autoSave);
    MainWindow &w = f.openShown();
    f.selectNumbers({1});
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto *timer = w.editor()->findChild<QTimer *>(QStringLiteral("draftTimer"));
        QVERIFY(!timer->isActive()); // loading the note is no change
        QElapsedTimer clock;
        clock.start();
        f.editorBody()->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.editorBody(), QStringLiteral(" and eggs"));
        QVERIFY(timer->isActive());
        QVERIFY(draftFiles(f.dir).isEmpty()); // not on each key
        QTRY_VERIFY_WITH_TIMEOUT(!draftFiles(f.dir).isEmpty(), NoteEditor::DraftIntervalMs + 1000);
        QVERIFY(clock.elapsed() >= NoteEditor::DraftIntervalMs - 100);
        const QList<Draft> found = drafts(f.dir);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].group, QStringLiteral("Default"));
        QCOMPARE(found[0].noteId, QStringLiteral("1"));
        QCOMPARE(found[0].title, QStringLiteral("Groceries"));
        QCOMPARE(found[0].body, QStringLiteral("milk and eggs"));
        QVERIFY(found[0].base.isKnown());
        QVERIFY(qAbs(found[0].typed.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        QCOMPARE(w.editor()->draftFileName(), found[0].fileName);
        // The store is as it was.
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), Bom + "milk");
        checked = true;
        w.exitProgram(); // the draft stays, as the next test shows
    });
    w.viewNote();
    QVERIFY(checked);
    QCOMPARE(draftFiles(f.dir).size(), 1);
}

// Typing that goes on without a pause does not put the draft off: the timer
// started by the first change is not started again by the next ones.
void TestDrafts::typingOnWritesWithinInterval()
{
    MainWindowFixture f;
    twoNotes(f, false);
    MainWindow &w = f.openShown();
    QTimer::singleShot(0, [&] {
        auto *timer = w.editor()->findChild<QTimer *>(QStringLiteral("draftTimer"));
        timer->setInterval(400);
        QElapsedTimer clock;
        clock.start();
        while (draftFiles(f.dir).isEmpty() && clock.elapsed() < 5000) {
            QTest::keyClicks(f.editorBody(), QStringLiteral("a"));
            QTest::qWait(50);
        }
        QVERIFY2(clock.elapsed() < 2000, "no draft while the typing went on");
        w.exitProgram();
    });
    w.addNote();
}

void TestDrafts::draftRemovedOnSaveOrDiscard_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("draftStays");
    QTest::addColumn<QByteArray>("note1"); // note 1's file afterwards
    QTest::newRow("Ctrl+S") << false << "save" << false << Bom + "milk and eggs";
    QTest::newRow("close, Yes") << false << "Yes" << false << Bom + "milk and eggs";
    QTest::newRow("close, No: discarded") << false << "No" << false << Bom + "milk";
    QTest::newRow("close, Cancel: still editing") << false << "Cancel" << true << Bom + "milk";
    QTest::newRow("close, saving on close") << true << "close" << false << Bom + "milk and eggs";
    QTest::newRow("emptied, saving on close: left as stored") << true << "empty" << false << Bom + "milk";
}

void TestDrafts::draftRemovedOnSaveOrDiscard()
{
    QFETCH(bool, autoSave);
    QFETCH(QString, how);
    QFETCH(bool, draftStays);
    QFETCH(QByteArray, note1);
    MainWindowFixture f;
    twoNotes(f, autoSave);
    MainWindow &w = f.openShown();
    f.selectNumbers({1});
    QTimer::singleShot(0, [&] {
        NoteEditor *editor = w.editor();
        f.editorBody()->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.editorBody(), QStringLiteral(" and eggs"));
        if (how == u"empty") {
            f.editorTitle()->clear();
            f.editorBody()->clear();
        }
        QVERIFY(editor->writeDraftNow());
        QCOMPARE(draftFiles(f.dir).size(), 1);
        if (how == u"save") {
            QTest::keyClick(f.editorBody(), Qt::Key_S, Qt::ControlModifier);
            QVERIFY(draftFiles(f.dir).isEmpty());
            QVERIFY(!editor->findChild<QTimer *>(QStringLiteral("draftTimer"))->isActive());
            editor->close();
            return;
        }
        if (how == u"Yes" || how == u"No" || how == u"Cancel")
            f.prompter.answers << (how == u"Yes" ? QMessageBox::Yes
                                   : how == u"No" ? QMessageBox::No : QMessageBox::Cancel);
        editor->close();
        if (how == u"Cancel") {
            QVERIFY(editor->isVisible());
            QCOMPARE(draftFiles(f.dir).size(), 1);
            w.exitProgram();
        }
    });
    w.viewNote();
    QCOMPARE(draftFiles(f.dir).size(), draftStays ? 1 : 0);
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), note1);
}

// A draft that cannot be written is said beside the Save button, without a
// box in the way of the typing; the next write that works takes it away.
void TestDrafts::failedDraftWriteSaidBesideSave()
{
    MainWindowFixture f;
    twoNotes(f, false);
    MainWindow &w = f.openShown();
    QTimer::singleShot(0, [&] {
        NoteEditor *editor = w.editor();
        auto *problem = editor->findChild<QLabel *>(QStringLiteral("draftProblem"));
        auto *saveButton = editor->findChild<QToolButton *>(QStringLiteral("btn1"));
        QCOMPARE(saveButton->x(), 8); // at the left, the line hidden or not
        QTest::keyClicks(f.editorBody(), QStringLiteral("text"));
        {
            FailingFiles faults;
            faults.fail(FileOperation::Write, QStringLiteral(".draft"));
            QVERIFY(!editor->writeDraftNow());
            QVERIFY(problem->isVisible());
            QVERIFY2(problem->text().contains(FailingFiles::reason()), qPrintable(problem->text()));
            QVERIFY(f.prompter.shown.isEmpty());
            QTRY_COMPARE(saveButton->x(), 8);
        }
        QTest::keyClicks(f.editorBody(), QStringLiteral(" more"));
        QVERIFY(editor->writeDraftNow());
        QVERIFY(!problem->isVisible());
        QCOMPARE(drafts(f.dir).value(0).body, QStringLiteral("text more"));
        w.exitProgram();
    });
    w.addNote();
}

// The exit commands end the editor without its close: no question, nothing
// saved, and the text typed a moment ago is in the draft at once.
// A long note's draft is read from the body a few milliseconds at a time
// and written by a worker, while the typing goes on: it holds the text as
// it is when the read ends (a change before where the read has come makes
// it start again); a save meanwhile leaves no draft behind; a write that
// fails is said beside the Save button.
void TestDrafts::longNoteDraftInTheBackground_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("typed before the read's position") << "typed";
    QTest::newRow("saved as the worker writes") << "saved";
    QTest::newRow("the write fails") << "fails";
}

void TestDrafts::longNoteDraftInTheBackground()
{
    QFETCH(QString, then);
    MainWindowFixture f;
    twoNotes(f, false);
    QByteArray lines = Bom;
    for (int i = 0; i < 150000; ++i)
        lines += "line " + QByteArray::number(i) + " of a long note, with words\r\n";
    f.dir.write(QStringLiteral("Notes/Default/1"), lines);
    MainWindow &w = f.openShown();
    f.selectNumbers({1});
    bool checked = false;
    QTimer::singleShot(0, [&] {
        NoteEditor *editor = w.editor();
        QPlainTextEdit *body = f.editorBody();
        auto *due = editor->findChild<QTimer *>(QStringLiteral("draftTimer"));
        auto *reading = editor->findChild<QTimer *>(QStringLiteral("draftReadTimer"));
        auto *problem = editor->findChild<QLabel *>(QStringLiteral("draftProblem"));
        due->setInterval(0);
        std::optional<FailingFiles> faults;
        if (then == u"fails") {
            faults.emplace();
            faults->fail(FileOperation::Write, QStringLiteral(".draft"));
        }
        body->moveCursor(QTextCursor::End);
        QTest::keyClicks(body, QStringLiteral("x"));
        for (int i = 0; i < 1000 && !reading->isActive(); ++i)
            QCoreApplication::processEvents();
        QVERIFY(reading->isActive());
        due->setInterval(3600 * 1000); // this read alone
        if (then == u"typed") {
            body->moveCursor(QTextCursor::Start);
            QTest::keyClicks(body, QStringLiteral("y"));
            QTRY_VERIFY(!draftFiles(f.dir).isEmpty());
            QTRY_COMPARE(drafts(f.dir).value(0).body, editor->bodyText());
            QVERIFY(editor->bodyText().startsWith(u'y'));
            QVERIFY(editor->bodyText().endsWith(u'x'));
            QVERIFY(!problem->isVisible());
        } else if (then == u"saved") {
            QTRY_VERIFY(!reading->isActive());
            QTest::keyClick(body, Qt::Key_S, Qt::ControlModifier);
            QTest::qWait(300);
            QVERIFY(draftFiles(f.dir).isEmpty());
            QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), lines + 'x');
        } else {
            QTRY_VERIFY(problem->isVisible());
            QVERIFY2(problem->text().contains(FailingFiles::reason()), qPrintable(problem->text()));
            QVERIFY(f.prompter.shown.isEmpty());
            faults.reset();
        }
        checked = true;
        w.exitProgram();
    });
    w.viewNote();
    QVERIFY(checked);
}

void TestDrafts::exitCommandKeepsTextInDraft()
{
    MainWindowFixture f;
    twoNotes(f, false);
    MainWindow &w = f.openShown();
    QSignalSpy ended(&w, &MainWindow::endProgram);
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(f.editorTitle(), QStringLiteral("New"));
        QTest::keyClicks(f.editorBody(), QStringLiteral("just typed"));
        w.exitProgram();
    });
    w.addNote();
    QCOMPARE(ended.size(), 1);
    QVERIFY(f.prompter.shown.isEmpty());
    const QList<Draft> found = drafts(f.dir);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].title, QStringLiteral("New"));
    QCOMPARE(found[0].body, QStringLiteral("just typed"));
    QVERIFY(found[0].noteId.isEmpty());
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:Groceries\r\n2:Plans\r\n"));
}

// A child with the program's window is killed (SIGKILL) while its editor
// holds unsaved text; the next start offers the draft, and each answer does
// what it says.
void TestDrafts::killedWhileEditingOffersDraft_data()
{
    QTest::addColumn<DraftAnswer>("answer");
    QTest::newRow("restore") << DraftAnswer::Restore;
    QTest::newRow("save as a new note") << DraftAnswer::SaveAsNew;
    QTest::newRow("throw away") << DraftAnswer::ThrowAway;
    QTest::newRow("keep for later") << DraftAnswer::Later;
}

void TestDrafts::killedWhileEditingOffersDraft()
{
    QFETCH(DraftAnswer, answer);
    const QString left = m_killed.filePath(QStringLiteral("left"));
    if (!QFileInfo::exists(left)) {
        MainWindowFixture child;
        twoNotes(child, false);
        runChild(child.dir, "existing", Ending::Kill);
        copyFolder(child.dir.path(), left);
    }
    MainWindowFixture f;
    copyFolder(left, f.dir.path());
    const QByteArray index = f.dir.read(QStringLiteral("Notes/Default/Index.txt"));
    QCOMPARE(index, QByteArray("1:Groceries\r\n2:Plans\r\n"));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), Bom + "milk");
    const QList<Draft> before = drafts(f.dir);
    QCOMPARE(before.size(), 1);
    // What was typed within the interval before the kill may be lost, no more.
    QVERIFY2(before[0].body.startsWith(QStringLiteral("milk and butter")), qPrintable(before[0].body));
    QCOMPARE(before[0].title, QStringLiteral("Groceries list"));

    MainWindow &w = f.openShown();
    f.prompter.draftChoices << DraftChoice{answer, 0};
    QString restoredTitle, restoredBody, caption, restoredId;
    if (answer == DraftAnswer::Restore) {
        QTimer::singleShot(0, [&] {
            NoteEditor *editor = w.editor();
            QVERIFY(editor);
            restoredTitle = f.editorTitle()->text();
            restoredBody = f.editorBody()->toPlainText();
            caption = editor->findChild<QToolButton *>(QStringLiteral("btn1"))->text();
            restoredId = editor->noteId();
            QVERIFY(editor->isModified());
            QTest::keyClick(f.editorBody(), Qt::Key_S, Qt::ControlModifier);
            editor->close();
        });
    }
    w.offerDrafts();

    QCOMPARE(f.prompter.draftOffers.size(), 1); // offered again only while one is left
    const DraftRow row = f.prompter.draftOffers[0].value(0);
    QCOMPARE(row.title, QStringLiteral("Groceries list"));
    QCOMPARE(row.group, QStringLiteral("Default"));
    QCOMPARE(row.typed, before[0].typed);
    QCOMPARE(row.kind, QStringLiteral("changes to a stored note"));
    QVERIFY(f.prompter.errors().isEmpty());

    switch (answer) {
    case DraftAnswer::Restore:
        QCOMPARE(restoredTitle, QStringLiteral("Groceries list"));
        QCOMPARE(restoredBody, before[0].body);
        QCOMPARE(caption, QStringLiteral("*Save")); // unsaved, as if typed again
        QCOMPARE(restoredId, QStringLiteral("1"));
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:Groceries list\r\n2:Plans\r\n"));
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), Bom + before[0].body.toUtf8());
        QVERIFY(draftFiles(f.dir).isEmpty());
        break;
    case DraftAnswer::SaveAsNew:
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")),
                 QByteArray("1:Groceries\r\n2:Plans\r\n3:Groceries list\r\n"));
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/3")), Bom + before[0].body.toUtf8());
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), Bom + "milk");
        QCOMPARE(f.selectedNumbers(), QList<int>{3});
        QVERIFY(draftFiles(f.dir).isEmpty());
        break;
    case DraftAnswer::ThrowAway:
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), index);
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), Bom + "milk");
        QVERIFY(draftFiles(f.dir).isEmpty());
        break;
    case DraftAnswer::Later:
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), index);
        QCOMPARE(drafts(f.dir).size(), 1);
        break;
    }
}

// A draft whose note another program changed or removed since is offered as
// a new note: restoring it opens a new note, and the other program's text stays.
void TestDrafts::draftOfChangedNoteOfferedAsNew_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("indexAfter");
    const QString asNew = QStringLiteral("the note was changed or removed since: offered as a new note");
    QTest::newRow("unchanged: the note itself") << "" << "changes to a stored note"
                                                << QByteArray("1:Groceries typed\r\n2:Plans\r\n");
    QTest::newRow("changed by another program") << "changed" << asNew
                                                << QByteArray("1:Groceries\r\n2:Plans\r\n3:Groceries typed\r\n");
    QTest::newRow("removed by another program") << "removed" << asNew
                                                << QByteArray("2:Plans\r\n3:Groceries typed\r\n");
    QTest::newRow("its group removed") << "group" << "its group is gone: offered as a new note"
                                       << QByteArray("1:Groceries\r\n2:Plans\r\n3:Groceries typed\r\n");
}

void TestDrafts::draftOfChangedNoteOfferedAsNew()
{
    QFETCH(QString, change);
    QFETCH(QString, kind);
    QFETCH(QByteArray, indexAfter);
    MainWindowFixture f;
    twoNotes(f, false);
    // The draft an editor on note 1 would have left.
    const Store store(TempStore::defaultDir());
    FileStamp stamp;
    store.readNote(QStringLiteral("Default"), u"1", &stamp);
    const DraftFolder folder(draftsPath(f.dir));
    Draft d;
    d.fileName = folder.newFileName();
    d.group = change == u"group" ? QStringLiteral("Gone") : QStringLiteral("Default");
    d.noteId = QStringLiteral("1");
    d.base = draftBaseOf(store, QStringLiteral("Default"), QStringLiteral("1"), stamp);
    d.typed = QDateTime::currentDateTimeUtc();
    d.title = QStringLiteral("Groceries typed");
    d.body = QStringLiteral("milk typed");
    folder.write(d);
    if (change == u"changed") {
        f.dir.write(QStringLiteral("Notes/Default/1"), Bom + "other program");
    } else if (change == u"removed") {
        QFile::remove(f.dir.path(QStringLiteral("Notes/Default/1")));
        f.dir.write(QStringLiteral("Notes/Default/Index.txt"), "2:Plans\r\n");
    }
    const QByteArray note1 = f.dir.read(QStringLiteral("Notes/Default/1"));

    MainWindow &w = f.openShown();
    f.prompter.draftChoices << DraftChoice{DraftAnswer::Restore, 0};
    QString restoredId = QStringLiteral("<no editor>");
    QTimer::singleShot(0, [&] {
        restoredId = w.editor()->noteId();
        QTest::keyClick(f.editorBody(), Qt::Key_S, Qt::ControlModifier);
        w.editor()->close();
    });
    w.offerDrafts();
    QCOMPARE(f.prompter.draftOffers.value(0).value(0).kind, kind);
    QCOMPARE(restoredId, change.isEmpty() ? QStringLiteral("1") : QString());
    QVERIFY2(f.prompter.errors().isEmpty(), qPrintable(f.prompter.errors().join(u'\n')));
    QVERIFY(f.prompter.shown.isEmpty()); // no question about a changed note
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), indexAfter);
    if (!change.isEmpty())
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), note1);
    QVERIFY(draftFiles(f.dir).isEmpty());
}

void TestDrafts::unreadableDraftToldAndKept()
{
    MainWindowFixture f;
    twoNotes(f, false);
    const QString name = QStringLiteral("draft-20240101T000000-0000abcd.draft");
    f.dir.write(QStringLiteral("Drafts/") + name, "Quillbox draft 1\ngroup=Default\n");
    MainWindow &w = f.openShown();
    w.offerDrafts();
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].kind, QStringLiteral("information"));
    QVERIFY(f.prompter.shown[0].text.contains(name));
    QVERIFY(f.prompter.draftOffers.isEmpty());
    QCOMPARE(draftFiles(f.dir), QStringList{name});
}

#ifdef Q_OS_UNIX
// SIGTERM and SIGHUP end the program as the exit commands do, with the
// editor's text kept: saved where saving on close is on, else in a draft
// that holds even what was typed after the last timed draft. SIGTERM goes
// to a child with the program's window; SIGHUP to this process.
void TestDrafts::endSignalsKeepText_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<QString>("editing");
    QTest::newRow("SIGTERM, saving on close on") << int(SIGTERM) << true << "existing";
    QTest::newRow("SIGTERM, saving on close off") << int(SIGTERM) << false << "existing";
    QTest::newRow("SIGTERM, a new note, saving on close on") << int(SIGTERM) << true << "new";
    QTest::newRow("SIGTERM, a new note, saving on close off") << int(SIGTERM) << false << "new";
    QTest::newRow("SIGHUP, saving on close on") << int(SIGHUP) << true << "existing";
    QTest::newRow("SIGHUP, saving on close off") << int(SIGHUP) << false << "existing";
}

void TestDrafts::endSignalsKeepText()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, autoSave);
    QFETCH(QString, editing);
    MainWindowFixture f;
    twoNotes(f, autoSave);
    const bool existing = editing == u"existing";
    if (signalNumber == SIGTERM) {
        runChild(f.dir, existing ? "existing" : "new", Ending::Terminate);
    } else {
        MainWindow &w = f.openShown();
        EndSignals endSignals;
        QVERIFY(endSignals.isListening());
        connect(&endSignals, &EndSignals::received, &w, &MainWindow::endNow);
        QSignalSpy ended(&w, &MainWindow::endProgram);
        f.selectNumbers({1});
        QTimer::singleShot(0, [&] {
            f.editorBody()->moveCursor(QTextCursor::End);
            QTest::keyClicks(f.editorBody(), QStringLiteral(" and butter later"));
            f.editorTitle()->end(false);
            QTest::keyClicks(f.editorTitle(), QStringLiteral(" list"));
            ::raise(signalNumber);
            QTRY_COMPARE(ended.size(), 1);
        });
        w.viewNote();
        QVERIFY(f.prompter.shown.isEmpty());
    }
    const QString body = existing ? QStringLiteral("milk and butter later") : QStringLiteral(" and butter later");
    const QString title = existing ? QStringLiteral("Groceries list") : QStringLiteral(" list");
    if (autoSave) {
        QVERIFY(draftFiles(f.dir).isEmpty());
        const QString id = existing ? QStringLiteral("1") : QStringLiteral("3");
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/") + id), Bom + body.toUtf8());
        QVERIFY(f.dir.read(QStringLiteral("Notes/Default/Index.txt")).contains((id + u':' + title).toUtf8()));
    } else {
        const QList<Draft> found = drafts(f.dir);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].body, body);
        QCOMPARE(found[0].title, title);
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:Groceries\r\n2:Plans\r\n"));
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), Bom + "milk");
    }
    // Ended as the exit commands end: the settings are written.
    QVERIFY(f.dir.read(QStringLiteral("Quillbox.ini")).contains("MWidth="));
}

void TestDrafts::endSignalsGiveBackHandlers()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    QCOMPARE(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        EndSignals first;
        QVERIFY(first.isListening());
        EndSignals second; // one at a time
        QVERIFY(!second.isListening());
        QSignalSpy received(&first, &EndSignals::received);
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received[0][0].toInt(), int(SIGHUP));
        QCOMPARE(received[1][0].toInt(), int(SIGTERM));
    }
    struct sigaction now = {};
    QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);
    EndSignals again; // free to take them again
    QVERIFY(again.isListening());
}
#endif

// The dialog the person sees: a row per draft, and a button per answer.
void TestDrafts::dialogAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<DraftAnswer>("answer");
    QTest::newRow("restore") << "restoreDraft" << DraftAnswer::Restore;
    QTest::newRow("save as new") << "saveDraftAsNew" << DraftAnswer::SaveAsNew;
    QTest::newRow("throw away") << "throwDraftAway" << DraftAnswer::ThrowAway;
    QTest::newRow("keep for later") << "keepDraftsForLater" << DraftAnswer::Later;
}

void TestDrafts::dialogAnswers()
{
    QFETCH(QString, button);
    QFETCH(DraftAnswer, answer);
    const QDateTime typed = QDateTime::currentDateTimeUtc();
    DraftsDialog dialog({{QStringLiteral("First"), QStringLiteral("Default"), typed, QStringLiteral("a new note")},
                         {QString(), QStringLiteral("Work"), typed, QStringLiteral("changes to a stored note")}});
    auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("draftList"));
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("First"));
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("(no title)"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Work"));
    QCOMPARE(list->topLevelItem(0)->text(2), QLocale().toString(typed.toLocalTime(), QLocale::ShortFormat));
    list->setCurrentItem(list->topLevelItem(1));
    QTimer::singleShot(0, [&] { dialog.findChild<QPushButton *>(button)->click(); });
    dialog.exec();
    QCOMPARE(dialog.choice().answer, answer);
    QCOMPARE(dialog.choice().row, answer == DraftAnswer::Later ? -1 : 1);
}

QTEST_MAIN(TestDrafts)
#include "tst_drafts.moc"
