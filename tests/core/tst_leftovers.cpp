// SPDX-License-Identifier: GPL-3.0-or-later
// What a crash or a kill leaves in the store, cleaned up at the next start:
// the temporary files of whole-file writes, and note files a delete set
// aside. Only those go or come back; everything else stays as it is.

#include "failingfiles.h"
#include "notebook.h"
#include "runmark.h"
#include "store.h"
#include "tempstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <QThread>

#include <utility>
#include <vector>

using namespace qb;
using qb::test::FailingFiles;
using qb::test::TempStore;
using Op = qb::FileOperation;

namespace {

// A store with the groups "Default" and "Work", each with two notes, and a
// notebook over it.
struct Fixture {
    TempStore dir;

    Fixture()
    {
        dir.write("Notes/Index.txt", "Default\r\nWork\r\n");
        for (const char *group : {"Default", "Work"}) {
            const QString folder = QStringLiteral("Notes/%1/").arg(QLatin1String(group));
            dir.write(folder + "Index.txt", "1:One\r\n2:Two\r\n");
            dir.write(folder + "1", "\xEF\xBB\xBF" "one");
            dir.write(folder + "2", "\xEF\xBB\xBF" "two");
        }
    }
    Notebook open() const
    {
        Notebook notebook(TempStore::defaultDir());
        notebook.loadGroups();
        notebook.loadNotes();
        return notebook;
    }
    // Every file and folder below the working folder with its bytes, in order.
    QStringList contents() const
    {
        QStringList all = contentsOf(dir.path());
        all.sort();
        return all;
    }

    static QStringList contentsOf(const QString &folder, const QString &prefix = {})
    {
        QStringList out;
        const QFileInfoList items = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo &fi : items) {
            const QString name = prefix + fi.fileName();
            if (fi.isSymLink()) {
                out << name + QStringLiteral(" -> ") + fi.symLinkTarget();
            } else if (fi.isDir()) {
                out << name + u'/';
                out << contentsOf(fi.filePath(), name + u'/');
            } else {
                QFile f(fi.filePath());
                (void)f.open(QIODevice::ReadOnly);
                out << name + u'=' + QString::fromLatin1(f.readAll());
            }
        }
        return out;
    }
};

QStringList removing(QStringList list, const QStringList &gone)
{
    for (const QString &g : gone)
        list.removeAll(g);
    return list;
}

} // namespace

class TestLeftovers : public QObject {
    Q_OBJECT
private slots:
    void temporaryFileNames_data();
    void temporaryFileNames();
    void onlyFilesGo_data();
    void onlyFilesGo();
    void removedGroupFolders_data();
    void removedGroupFolders();
    void everyUsableGroupAndNothingElse();

    void setAsideNotes_data();
    void setAsideNotes();

    void refusedOperations_data();
    void refusedOperations();
    void foundOnAnotherThreadCleanedLater();
    void stoppedSearchFindsNothingMore();
    void runMarks_data();
    void runMarks();
    void runMarkThatCannotBeWritten();
    void cleanUpThatDidNotFinish();
};

// A file of each name is put into a group folder or the store root; the
// clean-up removes it or leaves it, and touches nothing else.
void TestLeftovers::temporaryFileNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");

    const QString group = QStringLiteral("Notes/Default/");
    const QString work = QStringLiteral("Notes/Work/");
    const QString root = QStringLiteral("Notes/");
    // Removed: the name of a file the program writes, the marker ".~qb-"
    // and six lower case letters or digits, as the safe write makes them.
    QTest::newRow("note index") << group << "Index.txt.~qb-abc123" << true;
    QTest::newRow("note index, letters only") << group << "Index.txt.~qb-sicstp" << true;
    QTest::newRow("note file") << group << "1559.~qb-xyzabc" << true;
    QTest::newRow("note id with leading zeros") << group << "007.~qb-abc123" << true;
    QTest::newRow("largest note id") << group << "999999999999999999.~qb-abc123" << true;
    QTest::newRow("a group that is not active") << work << "2.~qb-qwerty" << true;
    QTest::newRow("group index") << root << "Index.txt.~qb-abc123" << true;
    QTest::newRow("move record") << root << "Moving.txt.~qb-abc123" << true;
    QTest::newRow("a run's mark") << root << ".quillbox-open-abcd1234.~qb-abc123" << true;
    // Kept: anything else, also a copy a person named, and a leftover of
    // an older version's writes, which cannot be told from such a copy.
    QTest::newRow("a person's keepMe") << group << "1.keepMe" << false;
    QTest::newRow("a person's myCopy") << group << "Index.txt.myCopy" << false;
    QTest::newRow("a person's oldVer") << group << "Index.txt.oldVer" << false;
    QTest::newRow("a person's backup") << group << "Index.txt.backup" << false;
    QTest::newRow("an older version's leftover") << group << "Index.txt.AbC123" << false;
    QTest::newRow("upper case") << group << "Index.txt.~qb-ABC123" << false;
    QTest::newRow("five characters") << group << "Index.txt.~qb-abc12" << false;
    QTest::newRow("seven characters") << group << "Index.txt.~qb-abc1234" << false;
    QTest::newRow("another marker") << group << "Index.txt.~qc-abc123" << false;
    QTest::newRow("another file's name") << group << "notes.txt.~qb-abc123" << false;
    QTest::newRow("not a note id") << group << "12a.~qb-abc123" << false;
    QTest::newRow("note id too large") << group << "1000000000000000000.~qb-abc123" << false;
    QTest::newRow("negative id") << group << "-1.~qb-abc123" << false;
    QTest::newRow("case of the index") << group << "index.txt.~qb-abc123" << false;
    QTest::newRow("an underscore") << group << "Index.txt.~qb-abc_12" << false;
    QTest::newRow("a letter beyond ASCII") << group << QString::fromUtf8("Index.txt.~qb-\xC3\xA4" "bc123") << false;
    QTest::newRow("hidden") << group << ".Index.txt.~qb-abc123" << false;
    QTest::newRow("set aside, then a marker") << group << "7.deleted.~qb-abc123" << false;
    QTest::newRow("no target") << group << ".~qb-abc123" << false;
    QTest::newRow("the index itself") << group << "Index.txt" << false;
    QTest::newRow("a note without an entry") << group << "7" << false;
    QTest::newRow("other") << group << "other" << false;
    QTest::newRow("note file in the store root") << root << "12.~qb-abc123" << false;
    QTest::newRow("a run's mark in a group folder") << group << ".quillbox-open-abcd1234.~qb-abc123" << false;
    QTest::newRow("a run's mark, name too short") << root << ".quillbox-open-abcd123.~qb-abc123" << false;
    QTest::newRow("a run's mark, upper case") << root << ".quillbox-open-ABCD1234.~qb-abc123" << false;
    QTest::newRow("the closed mark") << root << ".quillbox-closed.~qb-abc123" << false;
    QTest::newRow("settings beside the store") << QString() << "Quillbox.ini.~qb-abc123" << false;
    QTest::newRow("group index outside the store") << QString() << "Index.txt.~qb-abc123" << false;
}

void TestLeftovers::temporaryFileNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(bool, removed);

    Fixture f;
    f.dir.write(folder + name, "partly written");
    const QStringList before = f.contents();
    const Leftovers done = f.open().cleanUpLeftovers();

    QCOMPARE(f.dir.exists(folder + name), !removed);
    QCOMPARE(f.contents(), removed ? removing(before, {folder + name + "=partly written"}) : before);
    QCOMPARE(done.removed.size(), removed ? 1 : 0);
    if (removed)
        QCOMPARE(nativePath(done.removed.front()), QDir::toNativeSeparators(folder + name));
    QVERIFY(done.restored.isEmpty());
    QVERIFY(done.failures.isEmpty());
}

void TestLeftovers::removedGroupFolders_data()
{
    QTest::addColumn<QString>("groupIndex");
    QTest::addColumn<bool>("folderThere"); // "Notes/Work" stands beside the set-aside folder
    QTest::addColumn<QString>("after");    // what is left: "restored", "removed" or "kept"

    // A removal of "Work" set its folder aside as "Work.~qb-removed".
    QTest::newRow("stopped before the group index: put back") << "Default\r\nWork\r\n" << false << "restored";
    QTest::newRow("stopped after the group index: removed") << "Default\r\n" << false << "removed";
    QTest::newRow("listed, and a folder of its name there: both stay") << "Default\r\nWork\r\n" << true << "kept";
    QTest::newRow("a group named with the marker is no leftover")
        << "Default\r\nWork\r\nWork.~qb-removed\r\n" << false << "kept";
}

// A group removal cut short: the folder it set aside goes back while the
// group index lists the group, and goes once it does not.
void TestLeftovers::removedGroupFolders()
{
    QFETCH(QString, groupIndex);
    QFETCH(bool, folderThere);
    QFETCH(QString, after);

    Fixture f;
    f.dir.write("Notes/Index.txt", groupIndex.toUtf8());
    QVERIFY(QDir(f.dir.path("Notes")).rename("Work", "Work.~qb-removed"));
    if (folderThere)
        f.dir.write("Notes/Work/7", "another");
    const QStringList before = f.contents();

    const Leftovers done = f.open().cleanUpLeftovers();
    QVERIFY2(done.failures.isEmpty(), qPrintable(done.failures.join(u"; ")));
    QCOMPARE(f.dir.exists("Notes/Work.~qb-removed"), after == u"kept");
    if (after == u"restored")
        QCOMPARE(f.dir.read("Notes/Work/Index.txt"), QByteArray("1:One\r\n2:Two\r\n"));
    if (after == u"removed")
        QVERIFY(!f.dir.exists("Notes/Work"));
    if (after == u"kept")
        QCOMPARE(f.contents(), before);
}

// A folder or a link that bears a temporary file's name is none of the
// program's files.
void TestLeftovers::onlyFilesGo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    // QFile::link makes a shortcut (a .lnk file) on Windows, no link.
#if !defined(Q_OS_WIN)
    QTest::newRow("link to a file") << "link";
    QTest::newRow("set-aside link") << "set-aside link";
#endif
}

void TestLeftovers::onlyFilesGo()
{
    QFETCH(QString, kind);
    Fixture f;
    f.dir.write("elsewhere.txt", "not the store's");
    const QString folder = f.dir.path("Notes/Default/");
    if (kind == u"folder") {
        QVERIFY(QDir().mkpath(folder + "Index.txt.~qb-abc123"));
        f.dir.write("Notes/Default/Index.txt.~qb-abc123/7", "inside");
    } else if (kind == u"link") {
        QVERIFY(QFile::link(f.dir.path("elsewhere.txt"), folder + "Index.txt.~qb-abc123"));
    } else {
        // Listed, its note file missing: a link is still not put back.
        QVERIFY(QFile::remove(folder + "2"));
        QVERIFY(QFile::link(f.dir.path("elsewhere.txt"), folder + "2.deleted"));
    }
    const QStringList before = f.contents();
    const Leftovers done = f.open().cleanUpLeftovers();
    QCOMPARE(f.contents(), before);
    QVERIFY(done.removed.isEmpty() && done.restored.isEmpty() && done.failures.isEmpty());
}

// The store root and every usable group; never a folder a hand-edited line
// of the group index names outside the store or that cannot be used.
void TestLeftovers::everyUsableGroupAndNothingElse()
{
    Fixture f;
    f.dir.write("Notes/Index.txt", "Default\r\n..\r\nWork\r\na/b\r\n\r\nEmpty\r\n");
    QDir().mkpath(f.dir.path("Notes/Empty"));
    const QStringList kept{"Index.txt.~qb-abc123", "Notes/a/b/Index.txt.~qb-abc123", "Notes/a/b/3.~qb-abc123"};
    const QStringList gone{"Notes/Index.txt.~qb-xyz789", "Notes/Default/Index.txt.~qb-abc123", "Notes/Default/1.~qb-abcdef",
                           "Notes/Work/Index.txt.~qb-abc123", "Notes/Work/2.~qb-abcdef", "Notes/Work/77.~qb-zzq000"};
    for (const QString &name : kept + gone)
        f.dir.write(name, "partly written");
    const QStringList before = f.contents();

    const Leftovers done = f.open().cleanUpLeftovers();

    QStringList removed;
    for (const QString &path : done.removed)
        removed << nativePath(path);
    removed.sort();
    QStringList expected;
    for (const QString &name : gone)
        expected << QDir::toNativeSeparators(name);
    expected.sort();
    QCOMPARE(removed, expected);
    QStringList goneLines;
    for (const QString &name : gone)
        goneLines << name + "=partly written";
    QCOMPARE(f.contents(), removing(before, goneLines));
    for (const QString &name : kept)
        QVERIFY2(f.dir.exists(name), qPrintable(name));
    QVERIFY(done.failures.isEmpty());
}

// A delete renames the note file to "<id>.deleted", writes the index without
// the note, then removes the set-aside file. Cut short, it leaves the file
// set aside: put back while the index lists the note, removed once it
// does not.
void TestLeftovers::setAsideNotes_data()
{
    QTest::addColumn<QByteArray>("index"); // the group's note index; "<none>" for no index file
    QTest::addColumn<QStringList>("files");    // the group folder's other files before
    QTest::addColumn<QStringList>("after");    // the group folder's files after
    QTest::addColumn<QStringList>("restored"); // ids
    QTest::addColumn<QStringList>("removed");  // file names

    QTest::newRow("still listed, note file missing: put back")
        << QByteArray("1:One\r\n2:Two\r\n3:Three\r\n") << QStringList{"1", "2.deleted", "3"}
        << QStringList{"1", "2", "3", "Index.txt"} << QStringList{"2"} << QStringList{};
    QTest::newRow("no longer listed: removed")
        << QByteArray("1:One\r\n3:Three\r\n") << QStringList{"1", "2.deleted", "3"}
        << QStringList{"1", "3", "Index.txt"} << QStringList{} << QStringList{"2.deleted"};
    QTest::newRow("several, both ways")
        << QByteArray("1:One\r\n4:Four\r\n") << QStringList{"1.deleted", "2.deleted", "3.deleted", "4"}
        << QStringList{"1", "4", "Index.txt"} << QStringList{"1"} << QStringList{"2.deleted", "3.deleted"};
    QTest::newRow("an empty index lists nothing")
        << QByteArray() << QStringList{"2.deleted"} << QStringList{"Index.txt"} << QStringList{}
        << QStringList{"2.deleted"};
    QTest::newRow("listed with its note file there: both stay")
        << QByteArray("1:One\r\n2:Two\r\n") << QStringList{"1", "2", "2.deleted"}
        << QStringList{"1", "2", "2.deleted", "Index.txt"} << QStringList{} << QStringList{};
    QTest::newRow("no note index: kept")
        << QByteArray("<none>") << QStringList{"2.deleted"} << QStringList{"2.deleted"} << QStringList{}
        << QStringList{};
    QTest::newRow("not a note id: kept")
        << QByteArray("1:One\r\n") << QStringList{"1", "x.deleted", "2a.deleted", ".deleted", "Index.txt.deleted"}
        << QStringList{".deleted", "1", "2a.deleted", "Index.txt", "Index.txt.deleted", "x.deleted"}
        << QStringList{} << QStringList{};
    QTest::newRow("an index line that is no note id")
        << QByteArray("x:Odd\r\n2:Two\r\n") << QStringList{"2.deleted"} << QStringList{"2", "Index.txt"}
        << QStringList{"2"} << QStringList{};
}

void TestLeftovers::setAsideNotes()
{
    QFETCH(QByteArray, index);
    QFETCH(QStringList, files);
    QFETCH(QStringList, after);
    QFETCH(QStringList, restored);
    QFETCH(QStringList, removed);

    Fixture f;
    const QString folder = QStringLiteral("Notes/Default/");
    QDir(f.dir.path(folder)).removeRecursively();
    QDir().mkpath(f.dir.path(folder));
    if (index != "<none>")
        f.dir.write(folder + "Index.txt", index);
    for (const QString &name : files)
        f.dir.write(folder + name, "text of " + name.toUtf8());
    const QStringList work = Fixture::contentsOf(f.dir.path("Notes/Work"));

    const Leftovers done = f.open().cleanUpLeftovers();

    QCOMPARE(QDir(f.dir.path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name), after);
    // A note put back keeps the text it was set aside with.
    for (const QString &id : restored)
        QCOMPARE(f.dir.read(folder + id), "text of " + id.toUtf8() + ".deleted");
    for (const QString &name : files)
        if (after.contains(name))
            QCOMPARE(f.dir.read(folder + name), "text of " + name.toUtf8());
    QStringList restoredIds, removedNames;
    for (const QString &path : done.restored)
        restoredIds << QFileInfo(nativePath(path)).fileName();
    for (const QString &path : done.removed)
        removedNames << QFileInfo(nativePath(path)).fileName();
    QCOMPARE(restoredIds, restored);
    QCOMPARE(removedNames, removed);
    QVERIFY(done.failures.isEmpty());
    QCOMPARE(Fixture::contentsOf(f.dir.path("Notes/Work")), work);
}

// What cannot be done is told and left as it was; the rest is done.
void TestLeftovers::refusedOperations_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("after");   // Notes/Default's files afterwards
    QTest::addColumn<QString>("failure");     // the start of the one failure

    QTest::newRow("a temporary file cannot be removed")
        << int(Op::Remove) << "Notes/Default/Index.txt.~qb-abc123"
        << QStringList{"1", "Index.txt", "Index.txt.~qb-abc123"} << "Cannot remove";
    QTest::newRow("a set-aside note cannot be put back")
        << int(Op::Rename) << "Notes/Default/1.deleted"
        << QStringList{"1.deleted", "Index.txt"} << "Cannot put the note file";
    QTest::newRow("an unlisted set-aside note cannot be removed")
        << int(Op::Remove) << "Notes/Default/3.deleted"
        << QStringList{"1", "3.deleted", "Index.txt"} << "Cannot remove";
    QTest::newRow("the index cannot be read: set-aside notes stay")
        << int(Op::Read) << "Notes/Default/Index.txt"
        << QStringList{"1.deleted", "3.deleted", "Index.txt"} << "Cannot open file";
}

void TestLeftovers::refusedOperations()
{
    QFETCH(int, operation);
    QFETCH(QString, failing);
    QFETCH(QStringList, after);
    QFETCH(QString, failure);

    Fixture f;
    QVERIFY(QFile::remove(f.dir.path("Notes/Default/2")));
    QVERIFY(QFile::rename(f.dir.path("Notes/Default/1"), f.dir.path("Notes/Default/1.deleted")));
    f.dir.write("Notes/Default/Index.txt", "1:One\r\n");
    f.dir.write("Notes/Default/3.deleted", "unlisted");
    f.dir.write("Notes/Default/Index.txt.~qb-abc123", "partly written");
    f.dir.write("Notes/Work/Index.txt.~qb-abc123", "partly written");
    const Notebook notebook = f.open();

    FailingFiles faults;
    faults.fail(Op(operation), failing);
    const Leftovers done = notebook.cleanUpLeftovers();

    QCOMPARE(QDir(f.dir.path("Notes/Default")).entryList(QDir::Files, QDir::Name), after);
    QVERIFY(!f.dir.exists("Notes/Work/Index.txt.~qb-abc123"));
    QCOMPARE(done.failures.size(), 1);
    QVERIFY2(done.failures.front().startsWith(failure) && done.failures.front().contains(FailingFiles::reason()),
             qPrintable(done.failures.front()));
    QVERIFY2(done.failures.front().contains(QDir::toNativeSeparators(f.dir.path(failing))),
             qPrintable(done.failures.front()));
}

// The window lists the folders on a thread of its own and cleans up on its
// own thread later, between its writes: what is gone by then, or put back
// by then, is left alone, and what the program wrote meanwhile stays.
void TestLeftovers::foundOnAnotherThreadCleanedLater()
{
    Fixture f;
    QVERIFY(QFile::remove(f.dir.path("Notes/Default/2")));
    f.dir.write("Notes/Default/2.deleted", "two, set aside");
    f.dir.write("Notes/Default/Index.txt.~qb-abc123", "partly written");
    f.dir.write("Notes/Work/Index.txt.~qb-abc123", "partly written");
    Notebook notebook = f.open();

    std::vector<FoundLeftovers> found;
    QThread *search = QThread::create([&found, run = notebook.leftoverSearch()] { found = run(); });
    search->start();
    QVERIFY(search->wait(10000));
    delete search;

    // Meanwhile: one leftover went, the set-aside note came back, and a new
    // note was saved.
    QVERIFY(QFile::remove(f.dir.path("Notes/Work/Index.txt.~qb-abc123")));
    QVERIFY(QFile::rename(f.dir.path("Notes/Default/2.deleted"), f.dir.path("Notes/Default/2")));
    QVERIFY(notebook.saveNote({QString(), -1, QStringLiteral("Three"), QStringLiteral("three")}).succeeded());
    const QStringList before = f.contents();

    Leftovers done;
    for (const FoundLeftovers &folder : found)
        cleanUpLeftovers(folder, done);

    QCOMPARE(done.removed, QStringList{QStringLiteral("Notes\\Default\\Index.txt.~qb-abc123")});
    QVERIFY(done.restored.isEmpty());
    QVERIFY(done.failures.isEmpty());
    QCOMPARE(f.contents(), removing(before, {"Notes/Default/Index.txt.~qb-abc123=partly written"}));
    QCOMPARE(f.dir.read("Notes/Default/2"), QByteArray("two, set aside"));
}

// A search on a thread asked to stop ends early, within a folder too: the
// window asks when it closes, so that it need not wait for large folders.
void TestLeftovers::stoppedSearchFindsNothingMore()
{
    Fixture f;
    for (int i = 1; i <= 10000; ++i)
        f.dir.write(QStringLiteral("Notes/Work/%1.~qb-abc123").arg(i), "partly written");
    const Notebook notebook = f.open();
    qsizetype inFolder = -1, inStore = -1;
    QThread *search = QThread::create([&] {
        QThread::currentThread()->requestInterruption();
        inFolder = notebook.store().findLeftovers(QStringLiteral("Work")).temporary.size();
        inStore = 0;
        for (const FoundLeftovers &folder : notebook.leftoverSearch()())
            inStore += folder.temporary.size();
    });
    search->start();
    QVERIFY(search->wait(10000));
    delete search;
    QVERIFY2(inFolder >= 0 && inFolder < 10000, qPrintable(QString::number(inFolder)));
    QVERIFY2(inStore >= 0 && inStore < 10000, qPrintable(QString::number(inStore)));
    // Not asked to stop, the same search finds every one.
    QCOMPARE(notebook.store().findLeftovers(QStringLiteral("Work")).temporary.size(), 10000);
}

namespace {

// The open marks in the store root.
QStringList openMarks(const TempStore &dir)
{
    return QDir(dir.path(QStringLiteral("Notes"))).entryList({QStringLiteral(".quillbox-open-*")},
                                                              QDir::AllEntries | QDir::Hidden | QDir::System);
}

// A run's mark as this process would write it, with some lines changed.
QByteArray markWith(const std::vector<std::pair<QByteArray, QByteArray>> &changes)
{
    TempStore dir;
    dir.write("Notes/Index.txt", "Default\r\n");
    RunMark probe;
    probe.open(TempStore::defaultDir());
    QByteArray text = dir.read(nativePath(probe.path()));
    for (const auto &[key, value] : changes) {
        const QByteArray head = "\n" + key + ": ";
        const qsizetype at = text.indexOf(head);
        if (at < 0)
            return "no line " + key;
        const qsizetype from = at + head.size();
        text.replace(from, text.indexOf('\r', from) - from, value);
    }
    return text;
}

// The id of a process that has ended.
QByteArray endedProcess()
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    if (!p.waitForStarted())
        return "0";
    const qint64 pid = p.processId();
    p.waitForFinished();
    return QByteArray::number(pid);
}

#ifdef Q_OS_WIN
// No process id surely runs on Windows for a test to name (and Wine has no
// System process): a command interpreter that waits for its input runs for
// as long as the suite does.
QByteArray runningProcess()
{
    static const QByteArray pid = [] {
        auto *waiting = new QProcess; // ends with the suite, whose end closes its input
        waiting->start(QStringLiteral("cmd.exe"), {});
        return waiting->waitForStarted() ? QByteArray::number(waiting->processId()) : QByteArray("0");
    }();
    return pid;
}
#else
QByteArray runningProcess()
{
    return "1"; // init
}
#endif

} // namespace

// What earlier runs left in the store root decides whether a start cleans
// up: a store no run of this version closed, a lock its holder left, or any
// run's open mark. After the clean-up only the marks of runs that surely
// ended go; the rest keep the next start cleaning up, as before.
void TestLeftovers::runMarks_data()
{
    QTest::addColumn<bool>("closedBefore");  // a run of this version ended cleanly
    QTest::addColumn<QString>("otherName");  // another run's open mark, if any
    QTest::addColumn<QByteArray>("otherText");
    QTest::addColumn<bool>("lastHolderDied");
    QTest::addColumn<bool>("needed");
    QTest::addColumn<bool>("otherStays"); // after the clean-up

    const QString mark = QStringLiteral(".quillbox-open-abcd1234");
    const QByteArray ended = endedProcess();
    QTest::newRow("a store no run of this version closed") << false << QString() << QByteArray() << false << true << false;
    QTest::newRow("the last run ended cleanly") << true << QString() << QByteArray() << false << false << false;
    QTest::newRow("the lock's last holder died") << true << QString() << QByteArray() << true << true << false;
    QTest::newRow("a run of this machine whose process ended")
        << true << mark << markWith({{"process", ended}}) << false << true << false;
    QTest::newRow("a run of this machine in an earlier boot")
        << true << mark << markWith({{"boot", "an-earlier-boot"}, {"process", runningProcess()}}) << false << true
        << QSysInfo::bootUniqueId().isEmpty();
    QTest::newRow("a run of another machine")
        << true << mark << markWith({{"machine", "another-machine"}, {"process", ended}}) << false << true << true;
    QTest::newRow("another host name, the same machine id")
        << true << mark << markWith({{"host", "another-host"}, {"process", ended}}) << false << true << true;
    QTest::newRow("a process that still runs")
        << true << mark << markWith({{"process", runningProcess()}}) << false << true << true;
    QTest::newRow("this very process")
        << true << mark << markWith({{"process", QByteArray::number(QCoreApplication::applicationPid())}}) << false
        << true << true;
    QTest::newRow("another space of process ids")
        << true << mark << markWith({{"processes", "pid:[1]"}, {"process", ended}}) << false << true << true;
    QTest::newRow("a mark that says nothing") << true << mark << QByteArray("?") << false << true << true;
    QTest::newRow("a mark whose writing was cut short")
        << true << mark + ".~qb-abc123" << markWith({{"process", ended}}) << false << true << true;
}

void TestLeftovers::runMarks()
{
    QFETCH(bool, closedBefore);
    QFETCH(QString, otherName);
    QFETCH(QByteArray, otherText);
    QFETCH(bool, lastHolderDied);
    QFETCH(bool, needed);
    QFETCH(bool, otherStays);

    Fixture f;
    if (closedBefore) {
        RunMark earlier;
        earlier.open(TempStore::defaultDir());
        earlier.cleanedUp();
        earlier.close();
        QVERIFY(!earlier.isOpen());
        QCOMPARE(openMarks(f.dir), QStringList());
    }
    if (!otherName.isEmpty())
        f.dir.write(QStringLiteral("Notes/") + otherName, otherText);
    const QStringList before = f.contents();

    RunMark mark;
    mark.open(TempStore::defaultDir(), lastHolderDied);
    QVERIFY2(mark.isOpen() && mark.error().isEmpty(), qPrintable(mark.error()));
    QCOMPARE(mark.cleanUpNeeded(), needed);
    // The mark is all it wrote: named so that no person takes it for a note,
    // and it says whose it is.
    const QString own = nativePath(mark.path());
    QVERIFY2(isRunMarkName(QFileInfo(own).fileName()), qPrintable(own));
    QVERIFY(f.dir.read(own).contains("process: " + QByteArray::number(QCoreApplication::applicationPid()) + "\r\n"));
    QCOMPARE(removing(f.contents(), {QDir::fromNativeSeparators(own) + u'=' + QString::fromLatin1(f.dir.read(own))}),
             before);

    if (needed)
        mark.cleanedUp();
    QCOMPARE(f.dir.exists(QStringLiteral("Notes/") + otherName), otherName.isEmpty() || otherStays);
    mark.close();
    QVERIFY(!mark.isOpen());
    QVERIFY(!f.dir.exists(own));
    QVERIFY(f.dir.read("Notes/.quillbox-closed").contains("process: " + QByteArray::number(QCoreApplication::applicationPid())));

    // The next start cleans up only while another run's mark stays open.
    RunMark next;
    next.open(TempStore::defaultDir());
    QCOMPARE(next.cleanUpNeeded(), !otherName.isEmpty() && otherStays);
}

// A store root where the mark cannot be written: no mark, and the clean-up
// runs, as nothing tells that the last run ended cleanly.
void TestLeftovers::runMarkThatCannotBeWritten()
{
    Fixture f;
    {
        RunMark earlier;
        earlier.open(TempStore::defaultDir());
        earlier.cleanedUp();
        earlier.close();
    }
    const QStringList before = f.contents();
    FailingFiles faults;
    faults.fail(Op::Write, QString());
    RunMark mark;
    mark.open(TempStore::defaultDir());
    QVERIFY(!mark.isOpen());
    QVERIFY2(mark.error().contains(FailingFiles::reason()), qPrintable(mark.error()));
    QVERIFY(mark.cleanUpNeeded());
    mark.cleanedUp();
    mark.close();
    QCOMPARE(f.contents(), before);
}

// A run that needed a clean-up and ended before it finished (or a copy that
// does not clean up) keeps its mark open: the next start cleans up.
void TestLeftovers::cleanUpThatDidNotFinish()
{
    Fixture f;
    RunMark first;
    first.open(TempStore::defaultDir(), true);
    QVERIFY(first.cleanUpNeeded());
    first.close();
    QVERIFY(first.isOpen());
    QCOMPARE(openMarks(f.dir).size(), 1);
    QVERIFY(!f.dir.exists("Notes/.quillbox-closed"));

    RunMark second;
    second.open(TempStore::defaultDir());
    QVERIFY(second.cleanUpNeeded());
    QCOMPARE(openMarks(f.dir).size(), 2);
    second.cleanedUp();
    second.close();
    QVERIFY(!second.isOpen());
    // The first mark names this process, which still runs: it stays.
    QCOMPARE(openMarks(f.dir), QStringList{QFileInfo(nativePath(first.path())).fileName()});
    QVERIFY(f.dir.exists("Notes/.quillbox-closed"));
}

QTEST_GUILESS_MAIN(TestLeftovers)
#include "tst_leftovers.moc"
