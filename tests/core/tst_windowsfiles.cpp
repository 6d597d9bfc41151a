// SPDX-License-Identifier: GPL-3.0-or-later
// What a store and a settings file made on Windows look like, read and
// written by the core: the store path with backslashes as the settings hold
// it ("Notes\"), absolute with backslashes too; a settings file saved by
// Notepad in UTF-16LE with CR LF; a store on a path with non-ASCII
// characters. Run on every platform, and under Wine by the Windows build
// (scripts/windows.sh), where the paths are Windows paths.

#include "fileaccess.h"
#include "inifile.h"
#include "locations.h"
#include "notebook.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

using namespace qb;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray utf16le(const QString &text)
{
    QStringEncoder encode(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encode(text));
}

// A store path as the settings file holds it: the folder with backslashes
// and a trailing backslash.
QString backslashed(const QString &folder)
{
    return QString(folder).replace(u'/', u'\\') + u'\\';
}

// Makes a new store and opens it as the program does at start.
void openNewStore(Notebook &notebook)
{
    try {
        QVERIFY(notebook.createStoreIfMissing());
        notebook.loadGroups();
        notebook.ensureGroupFolders();
        notebook.loadNotes();
    } catch (const FsError &e) {
        QFAIL(qPrintable(e.text()));
    }
}

// Adds a note through the notebook, as the editor stores one, and checks
// the bytes of its files.
void addNoteAndCheck(Notebook &notebook, const QString &folder, const QString &title, const QString &body)
{
    NoteDraft draft;
    draft.title = title;
    draft.body = body;
    const SaveResult saved = notebook.saveNote(draft);
    QVERIFY2(saved.succeeded(), qPrintable(saved.error));
    QCOMPARE(saved.id, QStringLiteral("1"));
    QCOMPARE(readAll(folder + QStringLiteral("/Default/Index.txt")), (QStringLiteral("1:") + title + QStringLiteral("\r\n")).toUtf8());
    // The editor's line ends are LF; the file's are CR LF.
    QCOMPARE(readAll(folder + QStringLiteral("/Default/1")), "\xEF\xBB\xBF" + body.toUtf8().replace("\n", "\r\n"));
}

// A file held open by another program, as an indexer, a virus scanner or
// an editor holds it. On Windows a holder that does not share deletion
// keeps the file from being replaced or renamed; elsewhere nothing does.
class HeldFile {
public:
    HeldFile(const QString &path, bool sharesDelete)
    {
#if defined(Q_OS_WIN)
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (sharesDelete ? FILE_SHARE_DELETE : 0);
        m_handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                 GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        m_held = m_handle != INVALID_HANDLE_VALUE;
#else
        Q_UNUSED(sharesDelete);
        m_file.setFileName(path);
        m_held = m_file.open(QIODevice::ReadOnly);
#endif
    }
    ~HeldFile() { release(); }
    bool isHeld() const { return m_held; }
    void release()
    {
        if (!m_held)
            return;
        m_held = false;
#if defined(Q_OS_WIN)
        ::CloseHandle(m_handle);
#else
        m_file.close();
#endif
    }

private:
    bool m_held = false;
#if defined(Q_OS_WIN)
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    QFile m_file;
#endif
};

constexpr bool HolderBlocksReplace =
#if defined(Q_OS_WIN)
    true;
#else
    false;
#endif

} // namespace

class TestWindowsFiles : public QObject {
    Q_OBJECT
private slots:
    void settingsInUtf16LeWithCrLf();
    void absoluteStorePathWithBackslashes();
    void storeOnNonAsciiPath_data();
    void storeOnNonAsciiPath();
    void heldFiles_data();
    void heldFiles();
};

// Notepad's "Unicode": a byte-order mark, UTF-16LE, CR LF. The store path
// "Notes\" and the active group read from it; a write keeps the encoding,
// the line ends and every other line.
void TestWindowsFiles::settingsInUtf16LeWithCrLf()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("Quillbox.ini"));
    const QString text = QStringLiteral("[General]\r\nDefaultDir=Notes\\\r\nActiveGroup=1\r\n"
                                        "MTop=10\r\n[Editor]\r\nWordWrap=1\r\n");
    writeAll(ini, utf16le(text));

    IniFile settings(ini);
    const QString storeSetting = settings.readString(u"General", u"DefaultDir", QString());
    QCOMPARE(storeSetting, QStringLiteral("Notes\\"));
    QCOMPARE(settings.readInteger(u"General", u"ActiveGroup", 0), 1);
    QCOMPARE(settings.readBool(u"Editor", u"WordWrap", false), true);

    // A portable copy: the store path "Notes\" starts in the working folder.
    const Locations here = decideLocations(dir.path(), true, dir.filePath(QStringLiteral("config")),
                                           dir.filePath(QStringLiteral("data")));
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    Notebook notebook(here.storeRoot(storeSetting));
    bool created = false;
    QString error;
    try {
        created = notebook.createStoreIfMissing();
        QDir().mkpath(dir.filePath(QStringLiteral("Notes/Work")));
        writeAll(dir.filePath(QStringLiteral("Notes/Index.txt")), "Default\r\nWork\r\n");
        notebook.setActiveGroup(settings.readInteger(u"General", u"ActiveGroup", 0));
        notebook.loadGroups();
        notebook.ensureGroupFolders();
        notebook.loadNotes();
    } catch (const FsError &e) {
        error = e.text();
    }
    QDir::setCurrent(workingFolder);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(created);
    QCOMPARE(notebook.groups(), (QStringList{"Default", "Work"}));
    QCOMPARE(notebook.activeGroupName(), QStringLiteral("Work"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Notes/Default"))).isDir());

    // Written back: UTF-16LE with CR LF, one value changed, the rest as it was.
    settings.writeInteger(QStringLiteral("General"), QStringLiteral("ActiveGroup"), 0);
    settings.save();
    QCOMPARE(readAll(ini), utf16le(QString(text).replace(QStringLiteral("ActiveGroup=1"), QStringLiteral("ActiveGroup=0"))));
}

// An absolute store path with backslashes, as a Windows settings file holds
// it (on Windows with its drive letter): the same files as "Notes\".
void TestWindowsFiles::absoluteStorePathWithBackslashes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QDir(dir.path()).absoluteFilePath(QStringLiteral("My Notes"));
    const QString root = backslashed(folder);
    QVERIFY(root.contains(u'\\'));
    QVERIFY(!root.contains(u'/'));
    Notebook notebook(root);
    openNewStore(notebook);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(readAll(folder + QStringLiteral("/Index.txt")), QByteArray("Default\r\n"));
    addNoteAndCheck(notebook, folder, QStringLiteral("Groceries"), QStringLiteral("milk\neggs"));
    // The paths shown to a person are the platform's.
    QVERIFY(shownPath(notebook.store().groupIndexPath()).endsWith(
        QDir::toNativeSeparators(QStringLiteral("My Notes/Index.txt"))));
}

void TestWindowsFiles::storeOnNonAsciiPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Latin") << QString::fromUtf8("Zápisník Müller");
    QTest::newRow("CJK") << QString::fromUtf8("笔记本");
    QTest::newRow("outside the BMP") << QString::fromUtf8("Notes \xF0\x9F\x93\x9D");
}

// A store below a folder whose name needs more than the ANSI code page: the
// notes are written, found again by a new notebook, and listed by name.
void TestWindowsFiles::storeOnNonAsciiPath()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QDir(dir.path()).absoluteFilePath(name + QStringLiteral("/Notes"));
    QVERIFY(QDir().mkpath(folder));
    const QString title = QString::fromUtf8("Čaj – 茶");
    {
        Notebook notebook(backslashed(folder));
        openNewStore(notebook);
        if (QTest::currentTestFailed())
            return;
        addNoteAndCheck(notebook, folder, title, QString::fromUtf8("zelený\n綠"));
    }
    Notebook again(backslashed(folder));
    try {
        QVERIFY(!again.createStoreIfMissing());
        again.loadGroups();
        again.ensureGroupFolders();
        again.loadNotes();
    } catch (const FsError &e) {
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(again.notes().size(), qsizetype(1));
    QCOMPARE(again.notes().title(0), title);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{name});
}

QTEST_GUILESS_MAIN(TestWindowsFiles)
#include "tst_windowsfiles.moc"

// Saving a note whose file or index another program holds open: a holder
// that lets go within a moment is waited for; one that keeps the file fails
// the save, naming the file, with the files and the list as they were.
void TestWindowsFiles::heldFiles_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("sharesDelete");
    QTest::addColumn<int>("releasedAfterMs"); // -1: held to the end
    QTest::newRow("note, shared") << "Default/1" << true << -1;
    QTest::newRow("index, shared") << "Default/Index.txt" << true << -1;
    QTest::newRow("note, held") << "Default/1" << false << -1;
    QTest::newRow("index, held") << "Default/Index.txt" << false << -1;
    QTest::newRow("note, let go soon") << "Default/1" << false << 400;
    QTest::newRow("index, let go soon") << "Default/Index.txt" << false << 400;
}

void TestWindowsFiles::heldFiles()
{
    QFETCH(QString, held);
    QFETCH(bool, sharesDelete);
    QFETCH(int, releasedAfterMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = QDir(dir.path()).absoluteFilePath(QStringLiteral("Notes"));
    Notebook notebook(folder + u'/');
    openNewStore(notebook);
    if (QTest::currentTestFailed())
        return;
    addNoteAndCheck(notebook, folder, QStringLiteral("one"), QStringLiteral("first"));
    const QByteArray noteBefore = readAll(folder + QStringLiteral("/Default/1"));
    const QByteArray indexBefore = readAll(folder + QStringLiteral("/Default/Index.txt"));

    HeldFile holder(folder + u'/' + held, sharesDelete);
    QVERIFY(holder.isHeld());
    QThread *releaser = nullptr;
    if (releasedAfterMs >= 0) {
        releaser = QThread::create([&holder, releasedAfterMs] {
            QThread::msleep(unsigned(releasedAfterMs));
            holder.release();
        });
        releaser->start();
    }
    NoteDraft draft;
    draft.id = QStringLiteral("1");
    draft.position = 0;
    draft.title = QStringLiteral("one, again");
    draft.body = QStringLiteral("second");
    notebook.readNoteBody(0, &draft.file);
    draft.ifChanged = ChangedNote::Overwrite;
    const SaveResult saved = notebook.saveNote(draft);
    if (releaser) {
        releaser->wait();
        delete releaser;
    }

    // Where a holder keeps the file from being replaced, the save fails;
    // whether one that shares deletion does depends on the version of
    // Windows (newer ones replace the name at once). Either way nothing is
    // lost and the list says what the files say.
    const bool blocked = !saved.succeeded();
    if (!HolderBlocksReplace || releasedAfterMs >= 0)
        QVERIFY2(!blocked, qPrintable(saved.error));
    else if (!sharesDelete)
        QVERIFY(blocked);
    if (!blocked) {
        QCOMPARE(readAll(folder + QStringLiteral("/Default/1")), QByteArray("\xEF\xBB\xBFsecond"));
        QCOMPARE(readAll(folder + QStringLiteral("/Default/Index.txt")), QByteArray("1:one, again\r\n"));
        QCOMPARE(notebook.notes().title(0), QStringLiteral("one, again"));
        return;
    }
    QVERIFY2(saved.error.contains(QDir::toNativeSeparators(held)), qPrintable(saved.error));
    holder.release();
    // What the held file blocked was not written, nor what comes after it.
    QCOMPARE(readAll(folder + QStringLiteral("/Default/Index.txt")), indexBefore);
    if (held.endsWith(u"/1"))
        QCOMPARE(readAll(folder + QStringLiteral("/Default/1")), noteBefore);
    Notebook reread(folder + u'/');
    reread.loadGroups();
    reread.loadNotes();
    QCOMPARE(notebook.notes().title(0), reread.notes().title(0));
    // No temporary file stays behind.
    const QStringList left = QDir(folder + QStringLiteral("/Default")).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        QVERIFY2(!name.contains(QStringLiteral(".~qb-")), qPrintable(name));
}
