// SPDX-License-Identifier: GPL-3.0-or-later
// Files of the store that are not what they should be: a named pipe, a
// folder or a device where an index or a note should be, and files too
// large to hold. Each is refused at once with a message naming it; nothing
// waits for a pipe's writer, and nothing too large is read or written.
// The settings file the same: the program starts with its defaults, says
// why, and writes nothing over what stands there.

#include "failingfiles.h"
#include "fileaccess.h"
#include "fserror.h"
#include "inifile.h"
#include "notebook.h"
#include "settings.h"
#include "store.h"
#include "tempstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace qb;
using qb::test::TempStore;

namespace {

enum class Kind { Pipe, Folder, Device, LinkToPipe };

QString shown(const TempStore &dir, const QString &relative)
{
    return QDir::toNativeSeparators(QFileInfo(dir.path(relative)).absoluteFilePath());
}

// Puts a thing of that kind at the path, in place of what stood there.
// False, with the reason, when the system does not let this user make it.
bool makeAt(const TempStore &dir, const QString &relative, Kind kind, QString &why)
{
    QFile::remove(dir.path(relative));
    if (kind == Kind::Folder)
        return QDir().mkdir(dir.path(relative));
    if (kind == Kind::LinkToPipe) {
        const QString pipe = relative + QStringLiteral(".pipe");
        return makeAt(dir, pipe, Kind::Pipe, why) && QFile::link(QFileInfo(pipe).fileName(), dir.path(relative));
    }
#if defined(Q_OS_UNIX)
    const QByteArray path = QFile::encodeName(dir.path(relative));
    const int made = kind == Kind::Pipe ? ::mkfifo(path.constData(), 0600)
                                        // what /dev/null is; only root may make one
                                        : ::mknod(path.constData(), S_IFCHR | 0600, makedev(1, 3));
    if (made != 0)
        why = QString::fromLocal8Bit(strerror(errno));
    return made == 0;
#else
    why = QStringLiteral("no pipes or devices among files on this system");
    return false;
#endif
}

// Opens the pipe for writing and closes it again: a read that waits for a
// writer goes on.
void unblock(const QString &pipe)
{
#if defined(Q_OS_UNIX)
    const int fd = pipe.isEmpty() ? -1 : ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(pipe);
#endif
}

// Runs the operation on another thread and returns what it raised. Should
// it still wait after a few seconds (a pipe opened for reading waits for a
// writer), the pipe is opened for writing and closed again, which ends
// the wait, and the answer says that it waited.
QString raisedWithoutWaiting(const std::function<void()> &operation, const QString &pipe = {})
{
    std::future<QString> running = std::async(std::launch::async, [&operation]() -> QString {
        try {
            operation();
        } catch (const FsError &e) {
            return e.text();
        }
        return QStringLiteral("<nothing raised>");
    });
    if (running.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return running.get();
    while (running.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        unblock(pipe);
    return QStringLiteral("<waited> ") + running.get();
}

// A store with the group Default, notes 1 and 2. The file of note 2 is
// empty: a pipe or a device in its place has the same size, so that only
// a look inside tells them apart.
void fillStore(const TempStore &dir)
{
    dir.write(QStringLiteral("Notes/Index.txt"), "Default\r\n");
    dir.write(QStringLiteral("Notes/Default/Index.txt"), "1:one\r\n2:two\r\n");
    dir.write(QStringLiteral("Notes/Default/1"), "\xEF\xBB\xBF" "first");
    dir.write(QStringLiteral("Notes/Default/2"), QByteArray());
}

Notebook openNotebook()
{
    Notebook notebook(TempStore::defaultDir());
    notebook.loadGroups();
    notebook.loadNotes();
    return notebook;
}

// Makes the file a sparse one of that many bytes.
void sparseFile(const TempStore &dir, const QString &relative, qint64 size)
{
    QFile f(dir.path(relative));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.resize(size));
}

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT

private slots:
    void notAFileIsRefused_data();
    void notAFileIsRefused();
    void readUpToTheLimit();
    void tooLargeToRead_data();
    void tooLargeToRead();
    void tooLargeToWrite_data();
    void tooLargeToWrite();
    void settingsNotReadable_data();
    void settingsNotReadable();
    void settingsSaveLeavesWhatCameMeanwhile_data();
    void settingsSaveLeavesWhatCameMeanwhile();
};

void TestHostileFiles::notAFileIsRefused_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");

    const QString files[] = {QStringLiteral("Notes/Index.txt"), QStringLiteral("Notes/Default/Index.txt"),
                             QStringLiteral("Notes/Default/2")};
    for (const QString &file : files) {
        QTest::addRow("pipe at %s", qPrintable(file))
            << Kind::Pipe << file << QStringLiteral("It is a named pipe (FIFO), not a file; it was not read.");
        QTest::addRow("folder at %s", qPrintable(file))
            << Kind::Folder << file << QStringLiteral("It is a folder, not a file.");
        QTest::addRow("device at %s", qPrintable(file))
            << Kind::Device << file << QStringLiteral("It is a device, not a file; it was not read.");
    }
}

// Read when the notebook opens, and looked at again when the notebook asks
// whether another program changed the file since it read it: both at once,
// the first naming the file and why.
void TestHostileFiles::notAFileIsRefused()
{
    QFETCH(Kind, kind);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    TempStore dir;
    fillStore(dir);
    Notebook notebook = openNotebook();
    FileStamp noteStamp;
    QCOMPARE(notebook.readNoteBody(1, &noteStamp), QString());

    QString why;
    if (!makeAt(dir, file, kind, why))
        QSKIP(qPrintable(QStringLiteral("Cannot make one here: %1").arg(why)));
    const QString pipe = kind == Kind::Pipe ? dir.path(file) : QString();

    // The one that had read the file sees it changed.
    QString changed = raisedWithoutWaiting(
        [&] {
            const bool seen = file == u"Notes/Index.txt"     ? notebook.groupsChangedOnDisk()
                : file == u"Notes/Default/Index.txt" ? notebook.notesChangedOnDisk()
                                                     : changedSince(notebook.store().notePath(QStringLiteral("Default"), u"2"), noteStamp);
            if (seen)
                throw FsError(QStringLiteral("changed"));
        },
        pipe);
    QCOMPARE(changed, QStringLiteral("changed"));
    if (file == u"Notes/Default/2") {
        NoteDraft draft{QStringLiteral("2"), 1, QStringLiteral("two"), QStringLiteral("edited"), noteStamp};
        const QString asked = raisedWithoutWaiting(
            [&] {
                if (notebook.saveNote(draft).changedOnDisk)
                    throw FsError(QStringLiteral("asked"));
            },
            pipe);
        QCOMPARE(asked, QStringLiteral("asked"));
    }

    // A fresh read says what stands there.
    const QString message = raisedWithoutWaiting(
        [&] {
            Notebook fresh = openNotebook();
            fresh.readNoteBody(1);
        },
        pipe);
    QCOMPARE(message, QStringLiteral("Cannot open file \"%1\". %2").arg(shown(dir, file), reason));
}

// A file of exactly the largest size is read whole.
void TestHostileFiles::readUpToTheLimit()
{
    TempStore dir;
    fillStore(dir);
    sparseFile(dir, QStringLiteral("Notes/Default/2"), MaxStoreFileSize);
    const QByteArray bytes = readWholeFile(QStringLiteral("Notes\\Default\\2"));
    QCOMPARE(bytes.size(), MaxStoreFileSize);
    QCOMPARE(bytes.count('\0'), MaxStoreFileSize);
}

void TestHostileFiles::tooLargeToRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("size");

    QTest::newRow("note, one byte too many") << QStringLiteral("Notes/Default/2") << MaxStoreFileSize + 1;
    QTest::newRow("note of 1 GiB") << QStringLiteral("Notes/Default/2") << (qint64(1) << 30);
    QTest::newRow("note index of 1 GiB") << QStringLiteral("Notes/Default/Index.txt") << (qint64(1) << 30);
    QTest::newRow("group index, one byte too many") << QStringLiteral("Notes/Index.txt") << MaxStoreFileSize + 1;
}

// A larger file is refused before a byte of it is read, and a notebook that
// had read it sees it changed.
void TestHostileFiles::tooLargeToRead()
{
    QFETCH(QString, file);
    QFETCH(qint64, size);
    TempStore dir;
    fillStore(dir);
    Notebook notebook = openNotebook();
    FileStamp noteStamp;
    notebook.readNoteBody(1, &noteStamp);
    sparseFile(dir, file, size);

    const bool changed = file == u"Notes/Index.txt" ? notebook.groupsChangedOnDisk()
        : file == u"Notes/Default/Index.txt"        ? notebook.notesChangedOnDisk()
                                                    : changedSince(notebook.store().notePath(QStringLiteral("Default"), u"2"), noteStamp);
    QVERIFY(changed);
    const QString message = raisedWithoutWaiting([] {
        Notebook fresh = openNotebook();
        fresh.readNoteBody(1);
    });
    QCOMPARE(message, QStringLiteral("Cannot open file \"%1\". It holds %2 bytes, more than the 64 MiB that a file "
                                     "of the store may hold; it was not read.")
                          .arg(shown(dir, file))
                          .arg(size));
}

void TestHostileFiles::tooLargeToWrite_data()
{
    QTest::addColumn<bool>("noteIndex");
    QTest::newRow("note") << false;
    QTest::newRow("note index") << true;
}

// What no read would take back is not written: the old file stays.
void TestHostileFiles::tooLargeToWrite()
{
    QFETCH(bool, noteIndex);
    TempStore dir;
    fillStore(dir);
    const Store store(TempStore::defaultDir());
    // Three bytes of UTF-8 each: the bytes pass the limit by two (the note
    // file's byte-order mark, and one more character).
    const QString text(MaxStoreFileSize / 3 + 1, QChar(0x20AC));
    const QString file = noteIndex ? QStringLiteral("Notes/Default/Index.txt") : QStringLiteral("Notes/Default/2");
    const QByteArray before = dir.read(file);
    qint64 size = 0;
    const QString message = raisedWithoutWaiting([&] {
        if (noteIndex) {
            NoteIndex notes = store.readNoteIndex(QStringLiteral("Default"));
            notes.append(u"3", text);
            size = notes.toIndexBytes().size();
            store.writeNoteIndex(QStringLiteral("Default"), notes);
        } else {
            size = 3 + 3 * text.size();
            store.writeNote(QStringLiteral("Default"), u"2", text);
        }
    });
    QVERIFY(size > MaxStoreFileSize);
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". It would hold %2 bytes, more than the 64 MiB that a "
                                     "file of the store may hold; it was not written.")
                          .arg(shown(dir, file))
                          .arg(size));
    QCOMPARE(dir.read(file), before);
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Default"))).entryList(QDir::Files, QDir::Name),
             QStringList({"1", "2", "Index.txt"}));
}

void TestHostileFiles::settingsNotReadable_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");

    QTest::newRow("pipe") << "pipe" << QStringLiteral("It is a named pipe (FIFO), not a file; it was not read.");
    QTest::newRow("link to a pipe") << "link to a pipe"
                                    << QStringLiteral("It is a named pipe (FIFO), not a file; it was not read.");
    QTest::newRow("device") << "device" << QStringLiteral("It is a device, not a file; it was not read.");
    QTest::newRow("folder") << "folder" << QStringLiteral("It is a folder, not a file.");
    QTest::newRow("too large") << "too large"
                               << QStringLiteral("It holds %1 bytes, more than the 64 MiB that a file of the store "
                                                 "may hold; it was not read.")
                                      .arg(MaxStoreFileSize + 1);
    QTest::newRow("refused read") << "refused read" << test::FailingFiles::reason() + u'.';
}

// Read as the program reads it at the start, the settings file gives the
// defaults and says why it could not be read, without waiting for a pipe's
// writer; a later save (at the exit) writes nothing over what stands there.
void TestHostileFiles::settingsNotReadable()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    TempStore dir;
    const QString name = QStringLiteral("Quillbox.ini");
    const QByteArray old = "[General]\r\nRememberMWS=1\r\nDefaultDir=Mine\\\r\n";
    dir.write(name, old);
    test::FailingFiles faults;
    QString why;
    if (what == u"too large")
        sparseFile(dir, name, MaxStoreFileSize + 1);
    else if (what == u"refused read")
        faults.fail(FileOperation::Read, name);
    else if (!makeAt(dir, name,
                     what == u"pipe"         ? Kind::Pipe
                         : what == u"device" ? Kind::Device
                         : what == u"folder" ? Kind::Folder
                                             : Kind::LinkToPipe,
                     why))
        QSKIP(qPrintable(QStringLiteral("Cannot make one here: %1").arg(why)));
    const QString pipe = what == u"pipe" ? dir.settingsPath()
        : what == u"link to a pipe"      ? dir.settingsPath() + QStringLiteral(".pipe")
                                         : QString();
    const QFileInfo before(dir.settingsPath());
    const FileIdentity identity = stampBeforeReading(dir.settingsPath()).identity;

    Preferences prefs;
    QString problem;
    const QString opened = raisedWithoutWaiting(
        [&] {
            const IniFile ini(dir.settingsPath());
            prefs = readPreferences(ini);
            problem = ini.readProblem();
        },
        pipe);
    QCOMPARE(opened, QStringLiteral("<nothing raised>"));
    const QString shownIni = shown(dir, name);
    QCOMPARE(problem, QStringLiteral("Unable to read %1. %2 The program uses its default settings and does not "
                                     "write over it.")
                          .arg(shownIni, reason));
    QCOMPARE(prefs.storeRoot, TempStore::defaultDir());
    QCOMPARE(prefs.rememberMainSize, false);

    const QString saved = raisedWithoutWaiting(
        [&] {
            IniFile ini(dir.settingsPath());
            writeGeneralPreferences(ini, prefs);
            ini.save();
        },
        pipe);
    // A folder is refused as every write refuses one.
    QCOMPARE(saved, what == u"folder"
                 ? QStringLiteral("Unable to write to %1. Filename refers to a directory").arg(shownIni)
                 : QStringLiteral("Unable to write to %1. %2 The settings are not written over it.")
                       .arg(shownIni, reason));

    // What stood there stands there still, and nothing was left beside it.
    const QFileInfo after(dir.settingsPath());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.size(), before.size());
    QVERIFY(stampBeforeReading(dir.settingsPath()).identity == identity);
    if (what == u"refused read") {
        faults.clear();
        QCOMPARE(dir.read(name), old);
    }
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(left.filter(TemporaryMarker.toString()).isEmpty(), qPrintable(left.join(u' ')));
}

void TestHostileFiles::settingsSaveLeavesWhatCameMeanwhile_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("pipe") << Kind::Pipe;
    QTest::newRow("device") << Kind::Device;
}

// A pipe or a device put in the settings file's place after it was read is
// not replaced by the save either.
void TestHostileFiles::settingsSaveLeavesWhatCameMeanwhile()
{
    QFETCH(Kind, kind);
    TempStore dir;
    IniFile ini(dir.settingsPath());
    QCOMPARE(ini.readProblem(), QString());
    ini.writeBool(QStringLiteral("General"), QStringLiteral("RememberMWS"), true);
    QString why;
    if (!makeAt(dir, QStringLiteral("Quillbox.ini"), kind, why))
        QSKIP(qPrintable(QStringLiteral("Cannot make one here: %1").arg(why)));
    const FileIdentity identity = stampBeforeReading(dir.settingsPath()).identity;

    const QString saved = raisedWithoutWaiting([&] { ini.save(); },
                                               kind == Kind::Pipe ? dir.settingsPath() : QString());
    QCOMPARE(saved, QStringLiteral("Unable to write to %1. It is not a regular file. The settings are not written "
                                   "over it.")
                        .arg(shown(dir, QStringLiteral("Quillbox.ini"))));
    QVERIFY(stampBeforeReading(dir.settingsPath()).identity == identity);
    QVERIFY(!QFileInfo(dir.settingsPath()).isFile());
}

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
