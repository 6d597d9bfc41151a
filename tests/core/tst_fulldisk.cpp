// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk, for real: a 1 MB tmpfs mounted for the test (root only). A
// write that does not fit fails with an error naming the file and "No space
// left on device", the old file stays byte for byte, and no temporary file
// is left behind; so does a save through the notebook.

#include "fileaccess.h"
#include "fserror.h"
#include "inifile.h"
#include "notebook.h"
#include "noteindex.h"
#include "store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <unistd.h>

using namespace qb;

namespace {

const QString NoSpace = QStringLiteral("No space left on device");

QString raisedBy(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const FsError &e) {
        return e.text();
    }
    return QStringLiteral("<nothing raised>");
}

// Every file and folder below the folder but the filler, with each file's
// bytes, so that a comparison shows anything added, removed or changed.
QStringList contents(const QString &folder, const QString &prefix = {})
{
    QStringList out;
    const QFileInfoList items = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                           QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &fi : items) {
        if (prefix.isEmpty() && fi.fileName() == u"filler")
            continue;
        const QString name = prefix + fi.fileName();
        if (fi.isDir()) {
            out << name + u'/';
            out << contents(fi.absoluteFilePath(), name + u'/');
        } else {
            QFile f(fi.absoluteFilePath());
            (void)f.open(QIODevice::ReadOnly);
            out << name + u'=' + QString::fromLatin1(f.readAll().toHex());
        }
    }
    return out;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(30000))
        return QStringLiteral("%1 did not finish").arg(program);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(p.readAll()).trimmed());
    return {};
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void writeThatDoesNotFit_data();
    void writeThatDoesNotFit();

private:
    QString path(const QString &relative) const { return m_disk.filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes) const;
    // Fills the disk, then frees `room` bytes of it.
    void fillLeaving(qint64 room) const;

    QTemporaryDir m_disk;
    bool m_mounted = false;
};

void TestFullDisk::initTestCase()
{
    QVERIFY(m_disk.isValid());
    if (geteuid() != 0)
        QSKIP("Mounting the 1 MB tmpfs needs root: the full-disk test runs as root only (as CI does).");
    const QString failure = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                          QStringLiteral("-o"), QStringLiteral("size=1m"),
                                                          QStringLiteral("quillbox-fulldisk"), m_disk.path()});
    if (!failure.isEmpty())
        QSKIP(qPrintable(QStringLiteral("This machine does not permit mounting a tmpfs (%1).").arg(failure)));
    m_mounted = true;
}

void TestFullDisk::cleanupTestCase()
{
    if (m_mounted && !run(QStringLiteral("umount"), {m_disk.path()}).isEmpty())
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_disk.path()});
}

void TestFullDisk::init()
{
    // Each case starts on an empty disk.
    for (const QFileInfo &fi : QDir(m_disk.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        fi.isDir() ? QDir(fi.absoluteFilePath()).removeRecursively() : QFile::remove(fi.absoluteFilePath());
    QVERIFY(QDir(m_disk.path()).isEmpty());
}

void TestFullDisk::write(const QString &relative, const QByteArray &bytes) const
{
    QDir().mkpath(QFileInfo(path(relative)).absolutePath());
    QFile f(path(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

void TestFullDisk::fillLeaving(qint64 room) const
{
    QFile filler(path(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    QVERIFY2(filler.size() > 512 * 1024, "the filler should take most of the disk");
    QVERIFY(filler.resize(std::max<qint64>(0, filler.size() - room)));
}

enum class Write { GroupIndex, NoteIndex, Note, Settings, SaveExistingNote, SaveNewNoteTitle };

void TestFullDisk::writeThatDoesNotFit_data()
{
    QTest::addColumn<Write>("what");
    QTest::addColumn<qint64>("room");      // bytes left free before the write
    QTest::addColumn<QString>("named");    // the file the error names, on the disk
    QTest::addColumn<QString>("reason");   // what the error says after the path

    // No room at all, and room for part of the file: the system then
    // accepts a short write before it refuses the rest.
    for (const qint64 room : {qint64(0), qint64(3 * 4096)}) {
        const char *r = room ? "room for part of it" : "no room";
        QTest::addRow("group index, %s", r) << Write::GroupIndex << room << "Notes/Index.txt" << NoSpace;
        QTest::addRow("note index, %s", r) << Write::NoteIndex << room << "Notes/Work/Index.txt" << NoSpace;
        QTest::addRow("note, %s", r) << Write::Note << room << "Notes/Work/1" << NoSpace;
        QTest::addRow("settings, %s", r) << Write::Settings << room << "Quillbox.ini" << NoSpace;
        QTest::addRow("notebook saves a note, %s", r) << Write::SaveExistingNote << room << "Notes/Work/1" << NoSpace;
    }
    // The new note's file fits, its long title does not fit in the index: the
    // file is removed again.
    QTest::newRow("notebook saves a new note with a long title")
        << Write::SaveNewNoteTitle << qint64(3 * 4096) << "Notes/Work/Index.txt" << NoSpace;
}

void TestFullDisk::writeThatDoesNotFit()
{
    QFETCH(Write, what);
    QFETCH(qint64, room);
    QFETCH(QString, named);
    QFETCH(QString, reason);

    write(QStringLiteral("Notes/Index.txt"), "Default\r\nWork\r\n");
    write(QStringLiteral("Notes/Default/Index.txt"), "");
    write(QStringLiteral("Notes/Work/Index.txt"), "1:Groceries\r\n");
    write(QStringLiteral("Notes/Work/1"), "\xEF\xBB\xBFmilk\r\neggs");
    write(QStringLiteral("Quillbox.ini"), "[General]\r\nDefaultDir=Notes\\\r\n");
    fillLeaving(room);
    const QStringList before = contents(m_disk.path());

    const QString root = m_disk.path() + QStringLiteral("/Notes\\");
    const Store store(root);
    const QString big(64 * 1024, u'x'); // 64 KB: more than the room left
    NoteIndex bigIndex;
    for (int i = 1; i <= 2000; ++i)
        bigIndex.append(QString::number(i), QStringLiteral("A title that takes some room"));
    QString error;
    switch (what) {
    case Write::GroupIndex:
        error = raisedBy([&] { store.writeGroupIndex(QStringList(2000, QStringLiteral("A group name"))); });
        break;
    case Write::NoteIndex:
        error = raisedBy([&] { store.writeNoteIndex(QStringLiteral("Work"), bigIndex); });
        break;
    case Write::Note:
        error = raisedBy([&] { store.writeNote(QStringLiteral("Work"), u"1", big); });
        break;
    case Write::Settings:
        error = raisedBy([&] {
            IniFile ini(path(QStringLiteral("Quillbox.ini")));
            ini.writeString(QStringLiteral("General"), QStringLiteral("Notes"), big);
            ini.save();
        });
        break;
    case Write::SaveExistingNote:
    case Write::SaveNewNoteTitle: {
        Notebook notebook(root);
        notebook.loadGroups();
        notebook.setActiveGroup(1);
        notebook.loadNotes();
        NoteDraft draft;
        if (what == Write::SaveExistingNote) {
            draft.id = QStringLiteral("1");
            draft.position = 0;
            draft.title = QStringLiteral("Groceries");
            draft.body = big;
            draft.ifChanged = ChangedNote::Overwrite;
        } else {
            draft.title = big;
            draft.body = QStringLiteral("short");
        }
        const SaveResult saved = notebook.saveNote(draft);
        QVERIFY(!saved.succeeded());
        error = saved.error;
        // The notebook still lists what the files say.
        QCOMPARE(notebook.notes().size(), 1);
        QCOMPARE(notebook.notes().title(0), u"Groceries");
        break;
    }
    }

    const QString shown = QDir::toNativeSeparators(path(named));
    if (named == u"Quillbox.ini")
        QCOMPARE(error, QStringLiteral("Unable to write to %1. %2").arg(shown, reason));
    else
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". %2").arg(shown, reason)), qPrintable(error));
    // The old files byte for byte, nothing added: no temporary file is left.
    QCOMPARE(contents(m_disk.path()), before);
}

QTEST_GUILESS_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
