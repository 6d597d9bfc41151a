// SPDX-License-Identifier: GPL-3.0-or-later
// Writes cut short by a kill (SIGKILL, TerminateProcess) at random moments: a writer (crashwriter.cpp)
// rewrites every file of a store through the store and the notebook, round
// after round, and is killed again and again. After each kill every file is
// one of its known versions, whole, and no note the index lists is lost; the
// next start's clean-up then removes every temporary file, puts back or
// removes a note file a delete had set aside, and touches nothing else.

#include "crashversions.h"
#include "notebook.h"
#include "store.h"
#include "tempstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

using namespace qb;
using namespace qb::test::crash;
using qb::test::TempStore;

namespace {

const QStringList Folders{"Notes", "Notes/Default", "Notes/Other", "Notes/Spare"};

// The files of the store's folders, by path, with their bytes.
QMap<QString, QByteArray> filesOf(const TempStore &dir)
{
    QMap<QString, QByteArray> out;
    for (const QString &folder : Folders)
        for (const QString &name : QDir(dir.path(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System))
            out.insert(folder + u'/' + name, dir.read(folder + u'/' + name));
    return out;
}

bool isTemporary(const QString &path)
{
    const QString folder = path.section(u'/', 0, -2), name = path.section(u'/', -1);
    return isTemporaryFileName(name, folder != u"Notes");
}

// The versions a file of the store may hold, or none for a file the writer
// never writes.
std::optional<QList<QByteArray>> versionsOf(const QString &path)
{
    if (path == u"Notes/Index.txt")
        return groupIndexVersions();
    const QString group = path.section(u'/', 1, 1), name = path.section(u'/', 2);
    if (!Groups.contains(group))
        return std::nullopt;
    if (name == u"Index.txt")
        return noteIndexVersions(group);
    if (Notes.contains(name))
        return noteVersions(group, name);
    if (group == Groups.front() && (name == Doomed || name == Doomed + QStringLiteral(".deleted")))
        return noteVersions(group, Doomed);
    // A kill between a delete's rename of the note file to its name in the
    // trash ("4 <title>.txt") and the move into the trash leaves it beside
    // the notes: unlisted, whole, never written over (a known leftover).
    if (group == Groups.front() && name.startsWith(Doomed + u' ') && name.endsWith(u".txt"))
        return noteVersions(group, Doomed);
    return std::nullopt;
}

bool lists(const QByteArray &indexBytes, const QString &id)
{
    return NoteIndex::fromIndexText(decodeIndexBytes(indexBytes)).positionOfId(id) >= 0;
}

// What is wrong with the store a killed writer left, or an empty text.
QString problemsAfterKill(const QMap<QString, QByteArray> &files)
{
    QStringList problems;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (isTemporary(it.key()))
            continue;
        const std::optional<QList<QByteArray>> versions = versionsOf(it.key());
        if (!versions)
            problems << it.key() + QStringLiteral(": a file the writer never writes");
        else if (!versions->contains(it.value()))
            problems << QStringLiteral("%1: %2 bytes, none of its versions").arg(it.key()).arg(it.value().size());
    }
    // Every file there, old or new: none is ever missing.
    QStringList needed{"Notes/Index.txt"};
    for (const QString &group : Groups) {
        needed << QStringLiteral("Notes/%1/Index.txt").arg(group);
        for (const QString &id : Notes)
            needed << QStringLiteral("Notes/%1/%2").arg(group, id);
    }
    for (const QString &path : needed)
        if (!files.contains(path))
            problems << path + QStringLiteral(": missing");
    // A listed note 4 is there, maybe set aside by a delete cut short.
    const QString doomed = QStringLiteral("Notes/%1/%2").arg(Groups.front(), Doomed);
    if (lists(files.value(QStringLiteral("Notes/Default/Index.txt")), Doomed) && !files.contains(doomed)
        && !files.contains(doomed + QStringLiteral(".deleted")))
        problems << doomed + QStringLiteral(": listed, and neither it nor its set-aside file is there");
    return problems.join(QStringLiteral("; "));
}

// The store as the clean-up must leave it: no temporary file, note 4 put
// back while listed and its set-aside file gone once not, all else as it was.
QMap<QString, QByteArray> cleanedUp(QMap<QString, QByteArray> files)
{
    for (auto it = files.begin(); it != files.end();)
        it = isTemporary(it.key()) ? files.erase(it) : std::next(it);
    const QString doomed = QStringLiteral("Notes/%1/%2").arg(Groups.front(), Doomed);
    const QString aside = doomed + QStringLiteral(".deleted");
    if (files.contains(aside)) {
        if (!lists(files.value(QStringLiteral("Notes/Default/Index.txt")), Doomed))
            files.remove(aside);
        else if (!files.contains(doomed))
            files.insert(doomed, files.take(aside));
    }
    return files;
}

} // namespace

class TestCrashWrites : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedWriterLeavesWholeFiles();

private:
    QString m_writer;
};

void TestCrashWrites::initTestCase()
{
    // The writer is built beside the test.
    m_writer = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("crashwriter"));
#if defined(Q_OS_WIN)
    m_writer += QStringLiteral(".exe");
#endif
    QVERIFY2(QFileInfo::exists(m_writer), qPrintable(m_writer));
}

void TestCrashWrites::killedWriterLeavesWholeFiles()
{
    TempStore dir;
    for (const QString &folder : Folders)
        QVERIFY(QDir().mkpath(dir.path(folder)));
    const Store store(TempStore::defaultDir());
    for (const QString &group : Groups) {
        for (const QString &id : Notes)
            store.writeNote(group, id, body(group, id, 0));
        store.writeNoteIndex(group, noteIndex(group, 0, false));
    }
    store.writeGroupIndex(groupIndex(0));

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("Random delays from seed %u", seed);
    QElapsedTimer elapsed;
    elapsed.start();
    int kills = 0, temporaries = 0, setAside = 0;
    while (kills < 100 && elapsed.elapsed() < 20'000) {
        QProcess writer;
        writer.setWorkingDirectory(dir.path());
        writer.start(m_writer, {});
        QVERIFY2(writer.waitForReadyRead(10'000), writer.readAllStandardError().constData());
        QTest::qSleep(int(random.bounded(60)));
        writer.kill(); // SIGKILL; TerminateProcess on Windows
        QVERIFY(writer.waitForFinished(10'000));
        QVERIFY2(writer.exitStatus() == QProcess::CrashExit, writer.readAllStandardError().constData());
        ++kills;

        const QMap<QString, QByteArray> left = filesOf(dir);
        const QString problems = problemsAfterKill(left);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("after kill %1: %2").arg(kills).arg(problems)));
        for (const QString &path : left.keys()) {
            temporaries += isTemporary(path);
            setAside += path.endsWith(u".deleted");
        }

        // The next start.
        Notebook notebook(TempStore::defaultDir());
        notebook.loadGroups();
        const Leftovers done = notebook.cleanUpLeftovers();
        QVERIFY2(done.failures.isEmpty(), qPrintable(done.failures.join(u"; ")));
        QCOMPARE(filesOf(dir), cleanedUp(left));
    }
    qInfo("%d kills; they left %d temporary files and %d set-aside note files", kills, temporaries, setAside);
    QVERIFY(kills > 0);
}

QTEST_GUILESS_MAIN(TestCrashWrites)
#include "tst_crashwrites.moc"
