// SPDX-License-Identifier: GPL-3.0-or-later
// Every command of the notebook, ended at each of its write steps in turn:
// a child process (crashstep.cpp) runs the command on a fresh store and
// ends itself, with no clean-up, right before step N, for N = 1, 2, ...
// until the command completes. After each, the store is opened as the next
// start opens it (an unfinished move finished or undone, leftovers cleaned
// up when the store's marks say that the last run did not end cleanly) and
// must keep the rule of every command: each note is listed in exactly one
// group with its whole file, no file is left unlisted, and a note the
// command touched is either as it was or as the command left it. A run that
// completed its command ended cleanly and leaves nothing to clean up.

#include "crashsteps.h"
#include "notebook.h"
#include "runmark.h"
#include "store.h"
#include "tempstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QTest>

using namespace qb;
using namespace qb::test::crashsteps;
using qb::test::TempStore;

namespace {

struct Listed {
    QString group, id, title;
};

// The store of writeStore(), as a run that ended cleanly leaves it: marked
// closed.
void writeClosedStore()
{
    writeStore(Store(TempStore::defaultDir()));
    RunMark earlier;
    earlier.open(TempStore::defaultDir());
    earlier.cleanedUp();
    earlier.close();
    QVERIFY(!earlier.isOpen());
}

// The store as the next start finds it, after its repairs, which end
// cleanly; problems found on the way go to `problems`, and whether the
// leftovers were looked for to `cleanedUp`. Notes are keyed by their text.
QMultiMap<QString, Listed> openAsNextStart(const TempStore &dir, QStringList &groups, QStringList &problems,
                                           bool *cleanedUp = nullptr)
{
    RunMark mark;
    mark.open(TempStore::defaultDir());
    if (!mark.error().isEmpty())
        problems << QStringLiteral("marking the store: ") + mark.error();
    Notebook notebook(TempStore::defaultDir());
    notebook.loadGroups();
    const CommandResult finished = notebook.finishInterruptedMove();
    if (!finished.error.isEmpty())
        problems << QStringLiteral("finishing a move: ") + finished.error;
    if (cleanedUp)
        *cleanedUp = mark.cleanUpNeeded();
    if (mark.cleanUpNeeded()) {
        const Leftovers done = notebook.cleanUpLeftovers();
        if (!done.failures.isEmpty())
            problems << QStringLiteral("cleaning up: ") + done.failures.join(u"; ");
        else
            mark.cleanedUp();
    }
    mark.close();
    if (mark.isOpen())
        problems << QStringLiteral("the next start's mark stays open");

    const Store &store = notebook.store();
    groups = store.readGroupIndex();
    QMultiMap<QString, Listed> notes;
    for (const QString &group : groups) {
        const NoteIndex index = store.readNoteIndex(group);
        QStringList names{QStringLiteral("Index.txt")};
        for (qsizetype i = 0; i < index.size(); ++i) {
            names << index.id(i);
            try {
                notes.insert(store.readNote(group, index.id(i)), {group, index.id(i), index.title(i)});
            } catch (const FsError &e) {
                problems << QStringLiteral("%1/%2 is listed: %3").arg(group, index.id(i), e.text());
            }
        }
        // Nothing beside the listed notes and the index.
        for (const QString &name : QDir(dir.path(QStringLiteral("Notes/") + group)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            if (!names.contains(name))
                problems << QStringLiteral("%1/%2 is not listed").arg(group, name);
    }
    // In the store root: the group index, the groups' folders and the mark
    // of the last clean end (the killed run's is gone with its clean-up); an
    // empty folder of a group whose adding was cut short is harmless.
    for (const QFileInfo &fi : QDir(dir.path(QStringLiteral("Notes"))).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const bool known = fi.fileName() == u"Index.txt" || fi.fileName() == RunMark::ClosedName
            || groups.contains(fi.fileName());
        const bool empty = fi.isDir() && QDir(fi.filePath()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (!known && !empty)
            problems << QStringLiteral("%1 in the store root").arg(fi.fileName());
    }
    return notes;
}

// Whether the note of this title is listed once, with its text and title.
int timesListed(const QMultiMap<QString, Listed> &notes, const QString &title)
{
    return int(notes.count(textOf(title)));
}

} // namespace

class TestCrashSteps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyStepOfEveryCommand_data();
    void everyStepOfEveryCommand();
    void killedOrEndedRun_data();
    void killedOrEndedRun();

private:
    QString m_driver;
};

void TestCrashSteps::initTestCase()
{
    m_driver = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("crashstep"));
#if defined(Q_OS_WIN)
    m_driver += QStringLiteral(".exe");
#endif
    QVERIFY2(QFileInfo::exists(m_driver), qPrintable(m_driver));
}

void TestCrashSteps::everyStepOfEveryCommand_data()
{
    QTest::addColumn<QString>("command");
    for (const QString &command : Commands)
        QTest::newRow(qPrintable(command)) << command;
}

void TestCrashSteps::everyStepOfEveryCommand()
{
    QFETCH(QString, command);
    const QStringList defaults{"Default 1", "Default 2", "Default 3", "Default 4"};
    const QStringList others{"Other 1", "Other 2"};

    bool completed = false;
    int step = 1;
    for (; !completed && step < 200; ++step) {
        TempStore dir;
        writeClosedStore();

        QProcess driver;
        driver.setWorkingDirectory(dir.path());
        driver.start(m_driver, {command, QString::number(step)});
        QVERIFY(driver.waitForFinished(30'000));
        const QByteArray said = driver.readAllStandardOutput() + driver.readAllStandardError();
        QVERIFY2(driver.exitStatus() == QProcess::NormalExit, said.constData());
        completed = driver.exitCode() == 0;
        QVERIFY2(completed || driver.exitCode() == Killed, said.constData());

        QStringList groups, problems;
        bool cleanedUp = false;
        const QMultiMap<QString, Listed> notes = openAsNextStart(dir, groups, problems, &cleanedUp);
        const QString at = QStringLiteral("%1, %2 step %3: ").arg(command, completed ? "completed after" : "ended before").arg(step);
        QVERIFY2(problems.isEmpty(), qPrintable(at + problems.join(QStringLiteral("; "))));
        // A killed run is cleaned up after; a run that ended cleanly is not
        // (and the checks above show it left nothing behind).
        QVERIFY2(cleanedUp == !completed, qPrintable(at + (cleanedUp ? "cleaned up" : "not cleaned up")));

        // Every note listed once, as the command leaves it or as it was.
        for (auto it = notes.cbegin(); it != notes.cend(); ++it)
            QVERIFY2(notes.count(it.key()) == 1, qPrintable(at + it.key() + " is listed more than once"));
        QStringList untouched = defaults + others;
        auto optional = [&](const QString &title, bool mustBeGone) {
            untouched.removeAll(title);
            QVERIFY2(timesListed(notes, title) <= (mustBeGone ? 0 : 1), qPrintable(at + title));
        };
        if (command == u"add") {
            optional(NewTitle, false);
            if (completed)
                QVERIFY2(timesListed(notes, NewTitle) == 1, qPrintable(at + "the new note is missing"));
        } else if (command == u"save") {
            untouched.removeAll(QStringLiteral("Default 2"));
            const int before = timesListed(notes, QStringLiteral("Default 2")), after = timesListed(notes, SavedTitle);
            QVERIFY2(before + after == 1, qPrintable(at + "note 2 is lost or doubled"));
            if (completed)
                QVERIFY2(after == 1 && notes.value(textOf(SavedTitle)).title == SavedTitle, qPrintable(at));
        } else if (command == u"delete") {
            optional(QStringLiteral("Default 2"), completed);
            optional(QStringLiteral("Default 3"), completed);
        } else if (command == u"move") {
            for (const QString &title : {QStringLiteral("Default 2"), QStringLiteral("Default 3")})
                if (completed)
                    QVERIFY2(notes.value(textOf(title)).group == u"Other", qPrintable(at + title));
        } else if (command == u"addgroup") {
            if (completed)
                QVERIFY2(groups.contains(QStringLiteral("Third")), qPrintable(at));
        } else if (command == u"removegroup") {
            const bool kept = groups.contains(QStringLiteral("Other"));
            for (const QString &title : others)
                optional(title, !kept);
            if (completed)
                QVERIFY2(!kept, qPrintable(at));
        }
        for (const QString &title : std::as_const(untouched)) {
            QVERIFY2(timesListed(notes, title) == 1, qPrintable(at + title + " is lost"));
            const Listed note = notes.value(textOf(title));
            QVERIFY2(note.title == title, qPrintable(at + title + " has the title " + note.title));
        }
    }
    QVERIFY2(completed, "the command never completed");
    qInfo("%s: %d write steps", qPrintable(command), step - 2);
}

// A run killed by SIGKILL in the middle of a write, or ended cleanly at
// the same point: the next start cleans up after the one and has nothing to
// look for after the other; either way it leaves the store tidy, with no
// run's mark left open.
void TestCrashSteps::killedOrEndedRun_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("killed") << true;
    QTest::newRow("ended cleanly") << false;
}

void TestCrashSteps::killedOrEndedRun()
{
    QFETCH(bool, killed);
    TempStore dir;
    writeClosedStore();

    QProcess driver;
    driver.setWorkingDirectory(dir.path());
    driver.start(m_driver, {QStringLiteral("hold")});
    QVERIFY(driver.waitForStarted(30'000));
    QByteArray said;
    // The line ends in CR LF on Windows.
    const auto ready = [&] { return said.contains("ready\n") || said.contains("ready\r\n"); };
    while (!ready() && driver.waitForReadyRead(30'000))
        said += driver.readAllStandardOutput();
    QVERIFY2(ready(), said.constData());
    const QStringList writing = QDir(dir.path(QStringLiteral("Notes"))).entryList({QStringLiteral("Index.txt.~qb-*")}, QDir::Files);
    QCOMPARE(writing.size(), 1);
    if (killed) {
        driver.kill(); // SIGKILL
    } else {
        driver.write("end\n");
        driver.closeWriteChannel();
    }
    QVERIFY(driver.waitForFinished(30'000));
    QCOMPARE(driver.exitStatus(), killed ? QProcess::CrashExit : QProcess::NormalExit);
    QCOMPARE(dir.exists(QStringLiteral("Notes/") + writing.front()), killed);

    QStringList groups, problems;
    bool cleanedUp = false;
    const QMultiMap<QString, Listed> notes = openAsNextStart(dir, groups, problems, &cleanedUp);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    QCOMPARE(cleanedUp, killed);
    QVERIFY(!dir.exists(QStringLiteral("Notes/") + writing.front()));
    QCOMPARE(groups, (QStringList{QStringLiteral("Default"), QStringLiteral("Other")}));
    QCOMPARE(notes.size(), 6);
    // And the start after that one has nothing to look for.
    RunMark third;
    third.open(TempStore::defaultDir());
    QVERIFY(!third.cleanUpNeeded());
    third.close();
}

QTEST_GUILESS_MAIN(TestCrashSteps)
#include "tst_crashsteps.moc"
