// SPDX-License-Identifier: GPL-3.0-or-later
// Drafts of unsaved text: the file's bytes and back, the folder they live
// in, and whether the note a draft was based on is still as it was.

#include "drafts.h"
#include "failingfiles.h"
#include "locations.h"
#include "store.h"
#include "tempstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTest>

using namespace qb;
using qb::test::FailingFiles;
using qb::test::TempStore;

// Registering Draft as a metatype lets it serve as a QTest data column, which addColumn<Draft> and
// QFETCH in the round-trip test need.
Q_DECLARE_METATYPE(qb::Draft)

namespace {

// The time is fixed to the millisecond and in UTC so that the round trip can compare it exactly
// and the layout test can expect the milliseconds and the trailing Z in the header.
const QDateTime Typed = QDateTime(QDate(2024, 5, 1), QTime(12, 34, 56, 789), Qt::UTC);

// Every draft built here is in the group Default and typed at the fixed time. The base defaults to
// an empty DraftBase, the same value the "a base not known" row sets to make a draft count as
// changed.
Draft draft(const QString &noteId, const QString &title, const QString &body, DraftBase base = {})
{
    Draft d;
    d.group = QStringLiteral("Default");
    d.noteId = noteId;
    d.base = std::move(base);
    d.typed = Typed;
    d.title = title;
    d.body = body;
    return d;
}

// The size is 5 and the hash part is 64 characters long, the length baseOfEditorsText expects of
// sha256. The layout test expects it written as "base=5 " followed by those 64 characters.
DraftBase someBase()
{
    return DraftBase{5, QByteArray(64, 'a')};
}

} // namespace

class TestDraftFiles : public QObject {
    Q_OBJECT
private slots:
    void folderBesideSettingsOrInDataFolder();
    void bytesAndBack_data();
    void bytesAndBack();
    void fileLayout();
    void notAWholeDraft_data();
    void notAWholeDraft();
    void lineBreakInGroupRefused();
    void folderKeepsDraftsOldestFirst();
    void failedWriteKeepsLastDraft();
    void leftoversOfWritesRemoved();
    void baseOfEditorsText();
    void unchangedSinceDraft_data();
    void unchangedSinceDraft();
};

// Never in the store: beside the settings file of a portable copy, in the
// user's data folder for an installed one.
void TestDraftFiles::folderBesideSettingsOrInDataFolder()
{
    // The application name and XDG_DATA_HOME are set before the installed Locations are decided.
    // On other systems than Windows, the expected folder lies under the temporary home.
    QTemporaryDir home;
    QCoreApplication::setApplicationName(QStringLiteral("Quillbox"));
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    const QString stick = home.filePath(QStringLiteral("stick/qb"));
    // For a portable copy, the drafts folder is the given folder plus /Drafts, in native
    // separators.
    const Locations portable = decideLocations(stick, true, QString(), QString());
    QCOMPARE(draftsFolder(portable), QDir::toNativeSeparators(stick + QStringLiteral("/Drafts")));
    const Locations installed = decideLocations(QStringLiteral("/usr/bin"), false, home.filePath(QStringLiteral("config")),
                                                home.filePath(QStringLiteral("data/Quillbox")));
#if defined(Q_OS_WIN)
    // The user's application data folder (%APPDATA%\Quillbox), which no
    // variable moves.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    const QString data = home.filePath(QStringLiteral("data/Quillbox"));
#endif
    QCOMPARE(draftsFolder(installed), QDir::toNativeSeparators(data + QStringLiteral("/Drafts")));
}

void TestDraftFiles::bytesAndBack_data()
{
    QTest::addColumn<Draft>("d");
    QTest::newRow("new note") << draft({}, "Groceries", "milk\neggs");
    QTest::newRow("stored note") << draft("12", "Plans", "one", someBase());
    // A base of zero bytes must still round trip, so the reader must not take size 0 as "no base".
    QTest::newRow("empty title and body") << draft("3", "", "", DraftBase{0, QByteArray(64, 'f')});
    // Lines that look like the header's, and an empty line, are body text.
    QTest::newRow("body like a header") << draft({}, "t", "\n\ntitle=other\nsize=1\n\n");
    // A tab, a carriage return and non-ASCII text in the body come back unchanged, because the
    // body is read by the byte count in size= and not line by line.
    QTest::newRow("non-ASCII, a colon in the title") << draft({}, "Über: straße", QString::fromUtf8("日本語\n\tè\r"));
}

void TestDraftFiles::bytesAndBack()
{
    QFETCH(Draft, d);
    const std::optional<Draft> back = draftFromBytes(draftBytes(d));
    QVERIFY(back);
    QCOMPARE(back->group, d.group);
    QCOMPARE(back->noteId, d.noteId);
    QVERIFY(back->base == d.base);
    QCOMPARE(back->typed, d.typed);
    QCOMPARE(back->title, d.title);
    QCOMPARE(back->body, d.body);
}

// A person can read a draft: the layout is as the header file describes it.
void TestDraftFiles::fileLayout()
{
    // A line break in the title is written as a space ("Line one line two"), so every header field
    // stays on one line. size=4 is the byte count of "body", and an empty line separates the
    // header from the body.
    Draft d = draft("7", "Line one\nline two", "body");
    d.base = someBase();
    QCOMPARE(draftBytes(d), QByteArray("Quillbox draft 1\ngroup=Default\nnote=7\nbase=5 " + QByteArray(64, 'a')
                                       + "\ntyped=2024-05-01T12:34:56.789Z\ntitle=Line one line two\nsize=4\n\nbody"));
}

void TestDraftFiles::notAWholeDraft_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The whole draft is first checked to be readable, so each row below fails only because of its
    // one change.
    const QByteArray whole = draftBytes(draft("2", "t", "hello"));
    QVERIFY(draftFromBytes(whole));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short in the body") << whole.chopped(1);
    // The first line "Quillbox draft 1\n" is 17 bytes and "group=Default\n" is 14 more, so 30
    // bytes cut the group line one byte short of its line break.
    QTest::newRow("cut short in the header") << whole.left(30);
    // One byte more than size= states is refused, so the body must match the stated size exactly.
    QTest::newRow("more body than said") << whole + "x";
    QTest::newRow("another kind of file") << QByteArray("[General]\nDefaultDir=Notes\\\n\nx");
    QTest::newRow("no title") << QByteArray(whole).replace("title=t\n", "");
    QTest::newRow("no time") << QByteArray(whole).replace("typed=", "typo=");
    // Inserting before the old value gives "base=12 abc5 aaa…", a base that does not parse.
    QTest::newRow("a broken base") << QByteArray(whole).replace("base=", "base=12 abc");
    QTest::newRow("a line without '='") << QByteArray(whole).replace("note=2", "note 2");
}

void TestDraftFiles::notAWholeDraft()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!draftFromBytes(bytes));
}

void TestDraftFiles::lineBreakInGroupRefused()
{
    Draft d = draft({}, "t", "b");
    d.group = QStringLiteral("two\nlines");
    // A line break in the group would split a header line, so draftBytes throws FsError instead of
    // producing the bytes.
    QVERIFY_THROWS_EXCEPTION(FsError, draftBytes(d));
}

void TestDraftFiles::folderKeepsDraftsOldestFirst()
{
    TempStore dir;
    // The folder is made by the first write.
    const DraftFolder folder(dir.path(QStringLiteral("state/Drafts")));
    Draft later = draft({}, "later", "2");
    // This draft is written first but typed 60 seconds later, so readAll must order by the typed
    // time, not by the order of writing.
    later.typed = Typed.addSecs(60);
    later.fileName = folder.newFileName();
    folder.write(later);
    Draft earlier = draft("4", "earlier", "1", someBase());
    earlier.fileName = folder.newFileName();
    QVERIFY(earlier.fileName != later.fileName);
    QVERIFY(DraftFolder::isDraftFileName(earlier.fileName));
    folder.write(earlier);
    // Neither a draft's temporary file nor another file counts; a draft
    // file that is not whole is named.
    dir.write(QStringLiteral("state/Drafts/notes.txt"), "x");
    // A file named after a draft plus a six-letter suffix, holding only the header's first line,
    // is ignored and not reported as unreadable.
    dir.write(QStringLiteral("state/Drafts/") + later.fileName + QStringLiteral(".AbcdEf"), "Quillbox draft 1\n");
    // The name has the shape of a draft file, so the torn content (two bytes chopped) is reported
    // in unreadable instead of being ignored.
    const QString torn = QStringLiteral("draft-20240101T000000-0000abcd.draft");
    dir.write(QStringLiteral("state/Drafts/") + torn, draftBytes(earlier).chopped(2));

    const DraftFolder::Found found = folder.readAll();
    QCOMPARE(found.drafts.size(), 2);
    QCOMPARE(found.drafts[0].title, QStringLiteral("earlier"));
    QCOMPARE(found.drafts[0].fileName, earlier.fileName);
    QCOMPARE(found.drafts[0].noteId, QStringLiteral("4"));
    QCOMPARE(found.drafts[1].title, QStringLiteral("later"));
    QCOMPARE(found.unreadable.size(), 1);
    QVERIFY(found.unreadable[0].contains(torn));

    // remove returns true for a file already gone and for an empty name, so a caller need not know
    // whether the draft was ever written.
    QVERIFY(folder.remove(earlier.fileName));
    QVERIFY(folder.remove(earlier.fileName)); // gone already
    QVERIFY(folder.remove(QString()));        // never written
    QCOMPARE(folder.readAll().drafts.size(), 1);
    // No folder: nothing to offer.
    QVERIFY(DraftFolder(dir.path(QStringLiteral("none"))).readAll().drafts.isEmpty());
}

void TestDraftFiles::failedWriteKeepsLastDraft()
{
    TempStore dir;
    const DraftFolder folder(dir.path(QStringLiteral("Drafts")));
    Draft d = draft({}, "t", "first");
    d.fileName = folder.newFileName();
    folder.write(d);
    const QByteArray first = dir.read(QStringLiteral("Drafts/") + d.fileName);
    // Each file operation fails in turn. After every failure the file still holds its first bytes
    // and the folder holds exactly one file, so no temporary file is left.
    for (const FileOperation op : {FileOperation::Write, FileOperation::WriteBytes, FileOperation::Replace}) {
        FailingFiles faults;
        faults.fail(op, d.fileName);
        d.body = QStringLiteral("second");
        QVERIFY_THROWS_EXCEPTION(FsError, folder.write(d));
        QCOMPARE(dir.read(QStringLiteral("Drafts/") + d.fileName), first);
        QCOMPARE(QDir(dir.path(QStringLiteral("Drafts"))).entryList(QDir::Files).size(), 1);
    }
    // A folder that cannot be made is said.
    FailingFiles faults;
    // When the folder cannot be made, the error text must name it.
    faults.fail(FileOperation::CreateFolder, QStringLiteral("Other"));
    const DraftFolder other(dir.path(QStringLiteral("Other")));
    try {
        other.write(d);
        QFAIL("no error");
    } catch (const FsError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("Other")), qPrintable(e.text()));
    }
}

void TestDraftFiles::leftoversOfWritesRemoved()
{
    TempStore dir;
    const DraftFolder folder(dir.path(QStringLiteral("Drafts")));
    Draft d = draft({}, "t", "b");
    d.fileName = folder.newFileName();
    folder.write(d);
    // The leftover has the same shape as a write's temporary file. removeLeftovers deletes it and
    // returns an empty list, while readme.txt and the draft stay.
    const QString leftover = d.fileName + QStringLiteral(".XyzAbc");
    dir.write(QStringLiteral("Drafts/") + leftover, "Quillbox dr");
    dir.write(QStringLiteral("Drafts/readme.txt"), "a person's");
    QVERIFY(folder.removeLeftovers().isEmpty());
    QStringList left = QDir(dir.path(QStringLiteral("Drafts"))).entryList(QDir::Files, QDir::Name);
    QCOMPARE(left, QStringList({d.fileName, QStringLiteral("readme.txt")}));
}

// The base is the note file as the editor knows it: when another program
// changed it meanwhile, the text is based on nothing that is still there.
void TestDraftFiles::baseOfEditorsText()
{
    TempStore dir;
    // The note is written through the store and read back with a FileStamp, which stands for the
    // file as the editor last read it.
    const Store store(TempStore::defaultDir());
    QVERIFY(store.createIfMissing());
    store.ensureGroupFolders({QStringLiteral("Default")});
    store.writeNote(QStringLiteral("Default"), u"1", u"stored text");
    FileStamp known;
    store.readNote(QStringLiteral("Default"), u"1", &known);

    const DraftBase base = draftBaseOf(store, QStringLiteral("Default"), QStringLiteral("1"), known);
    QVERIFY(base.isKnown());
    // The base size is that of the file's bytes on disk, not the length of the text.
    QCOMPARE(base.size, dir.read(QStringLiteral("Notes/Default/1")).size());
    QCOMPARE(base.sha256.size(), 64);
    // An empty note id, as for a new note, gives no known base.
    QVERIFY(!draftBaseOf(store, QStringLiteral("Default"), QString(), known).isKnown());

    // Once the file differs from the known stamp, or is removed, the base is no longer known.
    dir.write(QStringLiteral("Notes/Default/1"), "\xEF\xBB\xBF" "another program's");
    QVERIFY(!draftBaseOf(store, QStringLiteral("Default"), QStringLiteral("1"), known).isKnown());
    QFile::remove(dir.path(QStringLiteral("Notes/Default/1")));
    QVERIFY(!draftBaseOf(store, QStringLiteral("Default"), QStringLiteral("1"), known).isKnown());
}

void TestDraftFiles::unchangedSinceDraft_data()
{
    QTest::addColumn<QString>("change"); // what happened to note 1 after the draft was written
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("nothing") << "" << true;
    // A rewrite with the same bytes still counts as unchanged, so the answer rests on the content
    // matching the base.
    QTest::newRow("rewritten with the same bytes") << "same" << true;
    QTest::newRow("changed by another program") << "changed" << false;
    // "stored tExt" has the same 11 characters as "stored text", and both files are 3 + 11 = 14
    // bytes, so only the hash tells them apart.
    QTest::newRow("same size, other bytes") << "same size" << false;
    QTest::newRow("removed") << "removed" << false;
    QTest::newRow("a new note's draft") << "new" << false;
    QTest::newRow("a base not known") << "unknown" << false;
}

void TestDraftFiles::unchangedSinceDraft()
{
    QFETCH(QString, change);
    QFETCH(bool, unchanged);
    TempStore dir;
    const Store store(TempStore::defaultDir());
    QVERIFY(store.createIfMissing());
    store.ensureGroupFolders({QStringLiteral("Default")});
    store.writeNote(QStringLiteral("Default"), u"1", u"stored text");
    FileStamp known;
    store.readNote(QStringLiteral("Default"), u"1", &known);
    Draft d = draft(QStringLiteral("1"), "t", "typed",
                    draftBaseOf(store, QStringLiteral("Default"), QStringLiteral("1"), known));

    const QString note = QStringLiteral("Notes/Default/1");
    if (change == u"same")
        store.writeNote(QStringLiteral("Default"), u"1", u"stored text");
    else if (change == u"changed")
        dir.write(note, "\xEF\xBB\xBF" "another program's");
    else if (change == u"same size")
        dir.write(note, "\xEF\xBB\xBF" "stored tExt");
    else if (change == u"removed")
        QFile::remove(dir.path(note));
    else if (change == u"new")
        d.noteId.clear();
    else if (change == u"unknown")
        d.base = {};

    // unchangedSinceDraft gives the note's current stamp when the file still matches the draft's
    // base, and nothing otherwise.
    const std::optional<FileStamp> now = qb::unchangedSinceDraft(store, d);
    QCOMPARE(bool(now), unchanged);
    // The returned stamp equals a fresh read's stamp.
    if (now) {
        FileStamp read;
        store.readNote(QStringLiteral("Default"), u"1", &read);
        QVERIFY(*now == read);
    }
}

// The test needs no GUI application object.
QTEST_GUILESS_MAIN(TestDraftFiles)
#include "tst_draftfiles.moc"
