// SPDX-License-Identifier: GPL-3.0-or-later
// The store on disk: reading and writing the index and note files, refused
// reads and writes, creating the store and its group folders, moving note
// files, removing folders, and the paths the store builds.

#include "failingfiles.h"
#include "fileaccess.h"
#include "fserror.h"
#include "noteids.h"
#include "notebook.h"
#include "noteindex.h"
#include "store.h"
#include "storeformats.h"
#include "tempstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace qb;
using qb::test::FailingFiles;
using qb::test::TempStore;

namespace {

QStringList entries(const NoteIndex &notes)
{
    QStringList out;
    for (qsizetype i = 0; i < notes.size(); ++i)
        out << notes.id(i) + u'|' + notes.title(i);
    return out;
}

QString shown(const TempStore &dir, const QString &relative)
{
    return QDir::toNativeSeparators(QFileInfo(dir.path(relative)).absoluteFilePath());
}

QString raisedBy(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const FsError &e) {
        return e.text();
    }
    return QStringLiteral("<nothing raised>");
}

// Every file and folder below the folder, with each file's bytes, so that a
// comparison shows anything added, removed or changed.
QStringList contents(const QString &folder)
{
    QStringList out;
    const QDir root(folder);
    const QFileInfoList items =
        root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &fi : items) {
        if (fi.isDir()) {
            out << fi.fileName() + u'/';
            for (const QString &inner : contents(fi.absoluteFilePath()))
                out << fi.fileName() + u'/' + inner;
        } else {
            QFile f(fi.absoluteFilePath());
            (void)f.open(QIODevice::ReadOnly);
            out << fi.fileName() + u'=' + QString::fromLatin1(f.readAll().toHex());
        }
    }
    return out;
}

} // namespace

class TestStoreFiles : public QObject {
    Q_OBJECT

private slots:
    void missingNoteIndexReadsEmpty();
    void missingGroupIndexRaises();
    void noteIndexRoundTrip();
    void noteIndexReadAsDecoded_data();
    void noteIndexReadAsDecoded();
    void changedSince_data();
    void changedSince();
    void settledStamps_data();
    void settledStamps();
    void largeIndexSettlesWithItsWrite();
    void replaceLeavingOut_data();
    void replaceLeavingOut();
    void writeInPieces_data();
    void writeInPieces();
    void groupIndexLines_data();
    void groupIndexLines();
    void groupIndexKeepsLinesOfOtherEncodings_data();
    void groupIndexKeepsLinesOfOtherEncodings();
    void noteFiles();
    void failedWrite_data();
    void failedWrite();
    void failedWriteStep_data();
    void failedWriteStep();
    void writeOverAFolder();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void writeThroughALink_data();
    void writeThroughALink();
    void storeRootMayBeALink();
    void temporaryFilesAreKnownLeftovers();
    void lineBreakInTitleKeepsOldIndex();
    void refusedRead_data();
    void refusedRead();

    void createIfMissing_data();
    void createIfMissing();
    void createIfMissingKeepsExistingIndex();
    void createIfMissingRefused_data();
    void createIfMissingRefused();
    void ensureGroupFolders();
    void ensureGroupFoldersGoesOnAfterARefusal();

    void moveNoteFile_data();
    void moveNoteFile();
    void refusedFileOperations_data();
    void refusedFileOperations();
    void removeFolderRecursively();

    void notePath_data();
    void notePath();
    void nativePath_data();
    void nativePath();
    void isInsideStore_data();
    void isInsideStore();
};

void TestStoreFiles::missingNoteIndexReadsEmpty()
{
    TempStore dir;
    const Store store(TempStore::defaultDir());
    QVERIFY(store.readNoteIndex(QStringLiteral("Nowhere")).isEmpty());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    QVERIFY(store.readNoteIndex(QStringLiteral("Work")).isEmpty());
    QVERIFY(!dir.exists(QStringLiteral("Notes/Work/Index.txt")));
    QCOMPARE(nextFreeNoteId(store.readNoteIndex(QStringLiteral("Work"))), QStringLiteral("1"));
}

void TestStoreFiles::missingGroupIndexRaises()
{
    TempStore dir;
    const Store store(TempStore::defaultDir());
    const QString message = raisedBy([&] { store.readGroupIndex(); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\"").arg(shown(dir, "Notes/Index.txt"))),
             qPrintable(message));
}

void TestStoreFiles::noteIndexRoundTrip()
{
    TempStore dir;
    const Store store(TempStore::defaultDir());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));

    NoteIndex notes;
    notes.append(u"1", u"Shopping");
    notes.append(u"12", u"Re: a:b");
    notes.append(u"13", QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    store.writeNoteIndex(QStringLiteral("Work"), notes);
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/Index.txt")),
             QByteArray("1:Shopping\r\n12:Re: a:b\r\n13:\xC3\xA9t\xC3\xA9\r\n"));
    QCOMPARE(entries(store.readNoteIndex(QStringLiteral("Work"))), entries(notes));

    // The whole file is replaced, and an empty index leaves zero bytes.
    store.writeNoteIndex(QStringLiteral("Work"), NoteIndex());
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/Index.txt")), QByteArray());
    QVERIFY(store.readNoteIndex(QStringLiteral("Work")).isEmpty());
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Work"))).entryList(QDir::Files), QStringList{"Index.txt"});

    // Written by another editor: LF line ends and a byte-order mark.
    dir.write(QStringLiteral("Notes/Work/Index.txt"), "\xEF\xBB\xBF" "1:Shopping\n12:Re: a:b\n");
    QCOMPARE(entries(store.readNoteIndex(QStringLiteral("Work"))), QStringList({"1|Shopping", "12|Re: a:b"}));
}

// Whatever bytes a note index holds, reading it gives the entries of its
// text as decodeIndexBytes() decodes it, character for character; written
// back, a UTF-8 one that is not well-formed keeps its bytes.
void TestStoreFiles::noteIndexReadAsDecoded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QByteArray("1:a\r\n2:b\r\n");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "1:a\r\n");
    QTest::newRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "1:a\r\n");
    QTest::newRow("byte-order mark inside") << QByteArray("1:a\xEF\xBB\xBF" "b\r\n");
    QTest::newRow("invalid bytes") << QByteArray("1:a\xFF\xFE\x80z\r\n2:\xC3\r\n");
    QTest::newRow("overlong and surrogate forms") << QByteArray("1:\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xED\xBF\xBF\r\n");
    QTest::newRow("beyond U+10FFFF") << QByteArray("1:\xF4\x90\x80\x80\xF8\x88\x80\x80\x80\r\n");
    QTest::newRow("cut off at the end") << QByteArray("1:ok\r\n2:\xF0\x9F\x93");
    QTest::newRow("four-byte characters") << QByteArray("1:\xF0\x9F\x93\x9D x \xF0\x90\x90\x80\r\n");
    QTest::newRow("NUL bytes") << QByteArray("1:a\0b\r\n", 8);
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE" "1\0:\0\xE9\0\r\0\n\0", 12);
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF" "\0" "1\0:\0\xE9\0\r\0\n", 12);
    QRandomGenerator rng(99);
    for (int i = 0; i < 5; ++i) {
        QByteArray soup;
        for (int k = 0; k < 3000; ++k) {
            const quint32 r = rng.bounded(10);
            soup += r < 5 ? char('a' + rng.bounded(26)) : r < 6 ? (rng.bounded(2) ? '\n' : '\r') : r < 7 ? ':' : char(0x80 + rng.bounded(0x80));
        }
        QTest::addRow("random bytes %d", i) << soup;
    }
    // Large indexes are read into large pages and hashed while they are split.
    QByteArray large;
    for (int i = 1; large.size() < (3 << 20); ++i)
        large += QByteArray::number(i) + (i % 7 ? ":title of note\r\n" : ":Gr\xC3\xB6\xC3\x9F" "e \xE6\x97\xA5\r\n");
    QTest::newRow("large") << large;
    QTest::newRow("large, one broken byte at the end") << large + "1:\xC3";
}

void TestStoreFiles::noteIndexReadAsDecoded()
{
    QFETCH(QByteArray, bytes);
    TempStore dir;
    const Store store(TempStore::defaultDir());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    dir.write(QStringLiteral("Notes/Work/Index.txt"), bytes);
    FileStamp stamp;
    const NoteIndex read = store.readNoteIndex(QStringLiteral("Work"), &stamp);
    const NoteIndex decoded = NoteIndex::fromIndexText(decodeIndexBytes(bytes));
    QCOMPARE(entries(read), entries(decoded));
    const bool asText = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || QByteArrayView(bytes).isValidUtf8();
    if (asText)
        QCOMPARE(read.toIndexBytes(), decoded.toIndexBytes());
    else
        QVERIFY(read.toIndexBytes() != decoded.toIndexBytes());
    QCOMPARE(entries(NoteIndex::fromIndexBytes(read.toIndexBytes())), entries(decoded));
    FileStamp ofBytes{true, bytes.size()};
    completeStamp(ofBytes, bytes);
    QCOMPARE(stamp, ofBytes);
}

// A file is checked against its stamp in blocks of 64 KiB: a change in any
// block, at either side of a block's end, or of the size shows; the same
// bytes written again do not.
void TestStoreFiles::changedSince_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("changed");

    constexpr int Block = 64 * 1024;
    for (const int size : {0, 1, Block - 1, Block, Block + 1, 3 * Block + 100}) {
        QTest::addRow("%d bytes, written again alike", size) << size << "same bytes" << false;
        QTest::addRow("%d bytes, one byte more", size) << size << "appended" << true;
        QTest::addRow("%d bytes, removed", size) << size << "removed" << true;
        if (size == 0)
            continue;
        QTest::addRow("%d bytes, first byte changed", size) << size << "first" << true;
        QTest::addRow("%d bytes, last byte changed", size) << size << "last" << true;
        QTest::addRow("%d bytes, one byte fewer", size) << size << "truncated" << true;
        if (size > Block) {
            QTest::addRow("%d bytes, last byte of the first block changed", size) << size << "block end" << true;
            QTest::addRow("%d bytes, first byte of the second block changed", size) << size << "block start" << true;
        }
    }
    QTest::newRow("missing, still missing") << -1 << "same bytes" << false;
    QTest::newRow("missing, then written") << -1 << "appended" << true;
}

void TestStoreFiles::changedSince()
{
    QFETCH(int, size);
    QFETCH(QString, change);
    QFETCH(bool, changed);

    constexpr int Block = 64 * 1024;
    TempStore dir;
    const QString file = QStringLiteral("Notes/Work/Index.txt");
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char('a' + i % 23);
    if (size >= 0)
        dir.write(file, bytes);
    else
        QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    FileStamp stamp = stampBeforeReading(QStringLiteral("Notes\\Work\\Index.txt"));
    completeStamp(stamp, size >= 0 ? readWholeFile(QStringLiteral("Notes\\Work\\Index.txt")) : QByteArray());

    auto flip = [&](qsizetype at) { bytes[at] = bytes[at] == 'x' ? 'y' : 'x'; };
    if (change == u"appended")
        bytes += 'z';
    else if (change == u"truncated")
        bytes.chop(1);
    else if (change == u"first")
        flip(0);
    else if (change == u"last")
        flip(bytes.size() - 1);
    else if (change == u"block end")
        flip(Block - 1);
    else if (change == u"block start")
        flip(Block);
    if (change == u"removed")
        QVERIFY(QFile::remove(dir.path(file)));
    else if (size >= 0 || change != u"same bytes")
        dir.write(file, bytes);

    QCOMPARE(qb::changedSince(QStringLiteral("Notes\\Work\\Index.txt"), stamp), changed);
}

// A stamp whose bytes were read long enough after the file's last change
// says "unchanged" from the file's identity alone; any other look reads the
// bytes. Whether a look read the file shows by reads failing through the
// seam: a look that reads then says "changed".
void TestStoreFiles::settledStamps_data()
{
    QTest::addColumn<bool>("readLate");      // the stamp's read waited past the settling time
    QTest::addColumn<QString>("change");     // what happens to the file after the stamp
    QTest::addColumn<bool>("settled");       // whether the stamp is settled before the look
    QTest::addColumn<bool>("read");          // whether the look reads the bytes
    QTest::addColumn<bool>("changed");

    QTest::newRow("read at once, untouched") << false << "none" << false << true << false;
    QTest::newRow("read late, untouched") << true << "none" << true << false << false;
    QTest::newRow("read late, same bytes written in place") << true << "same bytes" << true << true << false;
    QTest::newRow("read late, other bytes of the same size") << true << "other bytes" << true << true << true;
    QTest::newRow("read late, replaced by a rename") << true << "renamed over" << true << true << true;
    QTest::newRow("read late, times set back") << true << "times set back" << true << true << true;
    QTest::newRow("written by the store") << true << "stamp of a write" << false << true << false;
}

void TestStoreFiles::settledStamps()
{
    QFETCH(bool, readLate);
    QFETCH(QString, change);
    QFETCH(bool, settled);
    QFETCH(bool, read);
    QFETCH(bool, changed);

    TempStore dir;
    const Store store(TempStore::defaultDir());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    const QString file = QStringLiteral("Notes/Work/Index.txt");
    const QString storePath = QStringLiteral("Notes\\Work\\Index.txt");
    dir.write(file, "1:one\r\n2:two\r\n");
    if (readLate)
        QTest::qWait(int(SettledAfterMs) + 50);
    FileStamp stamp;
    if (change == u"stamp of a write") {
        stamp = store.writeNoteIndex(QStringLiteral("Work"),
                                     NoteIndex::fromIndexBytes(QByteArray("1:one\r\n2:two\r\n")));
        QTest::qWait(int(SettledAfterMs) + 50);
    } else {
        store.readNoteIndex(QStringLiteral("Work"), &stamp);
    }
#if defined(Q_OS_WIN)
    settled = false; // no identity on Windows: every look reads
    read = true;
#endif
    QCOMPARE(stamp.settled, settled);

#if !defined(Q_OS_WIN)
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(dir.path(file)).constData(), &before), 0);
#endif
    if (change == u"same bytes") {
        QTest::qWait(20); // a later tick of the file system's clock
        dir.write(file, "1:one\r\n2:two\r\n");
    } else if (change == u"other bytes") {
        QTest::qWait(20);
        dir.write(file, "1:one\r\n2:TWO\r\n");
    } else if (change == u"renamed over") {
        dir.write(QStringLiteral("Notes/Work/new"), "1:one\r\n2:TWO\r\n");
        QVERIFY(QFile::remove(dir.path(file)));
        QVERIFY(QFile::rename(dir.path(QStringLiteral("Notes/Work/new")), dir.path(file)));
    } else if (change == u"times set back") {
        // Another program writes and puts the old modification time back:
        // the change time still moves on.
        QTest::qWait(20);
        dir.write(file, "1:one\r\n2:TWO\r\n");
#if !defined(Q_OS_WIN)
        const timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(dir.path(file)).constData(), times, 0), 0);
#endif
    }

    // Reads fail: a look that reads says "changed".
    FileFaults::setRule([](FileOperation op, const QString &) -> std::optional<QString> {
        if (op == FileOperation::Read)
            return QStringLiteral("Reads fail here.");
        return std::nullopt;
    });
    FileStamp looked = stamp;
    const bool changedWithoutReads = qb::changedSince(storePath, looked);
    FileFaults::clearRule();
    QCOMPARE(changedWithoutReads, read || changed);

    FileStamp again = stamp;
    QCOMPARE(qb::changedSince(storePath, again), changed);
    if (!changed) {
        // A look that found the bytes unchanged settles the stamp, the file
        // being old enough by now.
        QTest::qWait(int(SettledAfterMs) + 50);
        QVERIFY(!qb::changedSince(storePath, again));
#if !defined(Q_OS_WIN)
        QVERIFY(again.settled);
#endif
    }
}

// The look after a large index is replaced waits for the file system's
// clock, so that the window's next look at it needs no read.
void TestStoreFiles::largeIndexSettlesWithItsWrite()
{
    TempStore dir;
    const Store store(TempStore::defaultDir());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    QByteArray bytes;
    for (int id = 1; bytes.size() < (qsizetype(2) << 20); ++id)
        bytes += QByteArray::number(id) + ":a title of some forty characters here\r\n";
    dir.write(QStringLiteral("Notes/Work/Index.txt"), bytes);
    FileStamp stamp;
    NoteIndex notes = store.readNoteIndex(QStringLiteral("Work"), &stamp);
    notes.removePositions({0});
    store.replaceNoteIndex(QStringLiteral("Work"), notes, stamp, [](NoteIndex &) { return true; });
#if defined(Q_OS_WIN)
    QVERIFY(!stamp.settled);
#else
    QVERIFY(stamp.settled);
#endif
    QVERIFY(!qb::changedSince(QStringLiteral("Notes\\Work\\Index.txt"), stamp));
    QCOMPARE(readWholeFile(QStringLiteral("Notes\\Work\\Index.txt")), bytes.mid(bytes.indexOf('\n') + 1));

#if defined(Q_OS_LINUX)
    // The file each write replaces is let go by another thread: none stays open.
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size(); };
    const qsizetype before = openFiles();
    for (int i = 0; i < 5; ++i) {
        notes.removePositions({0});
        store.replaceNoteIndex(QStringLiteral("Work"), notes, stamp, [](NoteIndex &) { return true; });
    }
    QTRY_COMPARE(openFiles(), before);
    QCOMPARE(entries(store.readNoteIndex(QStringLiteral("Work"))), entries(notes));
#endif
}

// A command that removes entries writes the list it has without them and
// removes them once the file is written: the list is then the file's,
// also when another program's change came first; after a failure the list
// and its stamp are as they were.
void TestStoreFiles::replaceLeavingOut_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("after"); // the list and the file; empty: the write fails
    QTest::addColumn<bool>("merged");
    QTest::newRow("nothing") << "" << QStringList{"2|b", "4|d"} << false;
    QTest::newRow("another program adds an entry") << "5:e\r\n" << QStringList{"2|b", "4|d", "5|e"} << true;
    QTest::newRow("the write fails") << "fail" << QStringList{} << false;
}

void TestStoreFiles::replaceLeavingOut()
{
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, after);
    QFETCH(bool, merged);
    TempStore dir;
    const Store store(TempStore::defaultDir());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    const QByteArray bytes = "1:a\r\n2:b\r\n3:c\r\n4:d\r\n";
    dir.write(QStringLiteral("Notes/Work/Index.txt"), bytes);
    FileStamp stamp;
    NoteIndex notes = store.readNoteIndex(QStringLiteral("Work"), &stamp);
    const FileStamp before = stamp;
    // Another program writes the index while the new one is flushed, before the look that finds it.
    bool once = true;
    FileFaults::setRule([&](FileOperation op, const QString &path) -> std::optional<QString> {
        if (!path.endsWith(QStringLiteral("Index.txt")))
            return std::nullopt;
        if (meanwhile == u"fail" && op == FileOperation::Write)
            return QStringLiteral("Writes fail here.");
        if (!meanwhile.isEmpty() && meanwhile != u"fail" && op == FileOperation::Flush && std::exchange(once, false))
            dir.write(QStringLiteral("Notes/Work/Index.txt"), bytes + meanwhile.toUtf8());
        return std::nullopt;
    });
    const QSet<QString> gone{QStringLiteral("1"), QStringLiteral("3")};
    const Store::NoteIndexChange change = [&](NoteIndex &list) {
        std::vector<qsizetype> at;
        for (qsizetype i = 0; i < list.size(); ++i)
            if (gone.contains(list.id(i)))
                at.push_back(i);
        list.removePositions(at);
        return !at.empty();
    };
    bool wasMerged = false;
    bool failed = false;
    try {
        wasMerged = store.replaceNoteIndex(QStringLiteral("Work"), notes, stamp, change, {0, 2});
    } catch (const FsError &) {
        failed = true;
    }
    FileFaults::clearRule();
    QCOMPARE(failed, after.isEmpty());
    if (failed) {
        QCOMPARE(entries(notes), QStringList({"1|a", "2|b", "3|c", "4|d"}));
        QVERIFY(stamp == before);
        QCOMPARE(readWholeFile(QStringLiteral("Notes\\Work\\Index.txt")), bytes);
        return;
    }
    QCOMPARE(wasMerged, merged);
    QCOMPARE(entries(notes), after);
    QCOMPARE(entries(store.readNoteIndex(QStringLiteral("Work"))), after);
    QVERIFY(!qb::changedSince(QStringLiteral("Notes\\Work\\Index.txt"), stamp));
}

// A file written from pieces holds them one after another, whatever their
// sizes (small ones are gathered into blocks, large ones written as they
// are), and their stamp is that of the whole.
void TestStoreFiles::writeInPieces_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("one piece") << QList<int>{100};
    QTest::newRow("none") << QList<int>{};
    QTest::newRow("many small pieces") << QList<int>(20000, 7);
    QTest::newRow("small, large, empty, small") << QList<int>{5, 300000, 0, 3, 65536, 1, 0, 200000, 9};
    QTest::newRow("pieces across hash blocks") << QList<int>{65535, 2, 65534, 131072, 1};
}

void TestStoreFiles::writeInPieces()
{
    QFETCH(QList<int>, sizes);
    TempStore dir;
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    QByteArray whole;
    std::vector<qsizetype> starts;
    for (int i = 0; i < sizes.size(); ++i) {
        starts.push_back(whole.size());
        for (int k = 0; k < sizes[i]; ++k)
            whole += char('a' + (i * 7 + k) % 26);
    }
    std::vector<QByteArrayView> pieces;
    for (int i = 0; i < sizes.size(); ++i)
        pieces.emplace_back(whole.constData() + starts[size_t(i)], sizes[i]);
    writeWholeFile(QStringLiteral("Notes\\Work\\Index.txt"), pieces);
    QCOMPARE(readWholeFile(QStringLiteral("Notes\\Work\\Index.txt")), whole);
    FileStamp ofPieces, ofWhole;
    completeStamp(ofPieces, pieces);
    completeStamp(ofWhole, whole);
    QCOMPARE(ofPieces.hash, ofWhole.hash);
}

void TestStoreFiles::groupIndexLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("groups");

    QTest::newRow("two groups") << QByteArray("Default\r\nWork\r\n") << QStringList{"Default", "Work"};
    QTest::newRow("no final line end") << QByteArray("Default\r\nWork") << QStringList{"Default", "Work"};
    QTest::newRow("one more line end") << QByteArray("Default\r\nWork\r\n\r\n") << QStringList{"Default", "Work", ""};
    QTest::newRow("LF and byte-order mark") << QByteArray("\xEF\xBB\xBF" "Default\nWork\n")
                                            << QStringList{"Default", "Work"};
    QTest::newRow("names not trimmed, duplicates kept") << QByteArray(" Work \r\nWork\r\nWork\r\n")
                                                        << QStringList{" Work ", "Work", "Work"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestStoreFiles::groupIndexLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, groups);

    TempStore dir;
    dir.write(QStringLiteral("Notes/Index.txt"), bytes);
    const Store store(TempStore::defaultDir());
    QCOMPARE(store.readGroupIndex(), groups);

    store.writeGroupIndex(groups);
    QByteArray written;
    for (const QString &g : groups)
        written += g.toUtf8() + "\r\n";
    QCOMPARE(dir.read(QStringLiteral("Notes/Index.txt")), written);
    QCOMPARE(store.readGroupIndex(), groups);
}

void TestStoreFiles::groupIndexKeepsLinesOfOtherEncodings_data()
{
    QTest::addColumn<QByteArray>("lines"); // between the groups Old and Default, each ended by CR LF
    QTest::addColumn<QStringList>("names");  // how they read

    QTest::newRow("Latin-1") << QByteArray("Caf\xE9 cr\xE8me\r\n") << QStringList{QStringLiteral("Caf\uFFFD cr\uFFFDme")};
    QTest::newRow("lone continuation byte") << QByteArray("a\x80z\r\n") << QStringList{QStringLiteral("a\uFFFDz")};
    // '/' in two bytes: no separator, and not the folder "a/b" either.
    QTest::newRow("overlong form") << QByteArray("a\xC0\xAF" "b\r\n") << QStringList{QStringLiteral("a\uFFFD\uFFFDb")};
    QTest::newRow("cut off at the end of the line") << QByteArray("Notizb\xC3\r\n") << QStringList{QStringLiteral("Notizb\uFFFD")};
    // Once Old is gone, these lines are the first: the file would start as
    // a UTF-16 file's mark does.
    QTest::newRow("like a UTF-16LE mark once it is first")
        << QByteArray("\xFF\xFEWork\r\n") << QStringList{QStringLiteral("\uFFFD\uFFFDWork")};
    QTest::newRow("like a UTF-16BE mark once it is first")
        << QByteArray("\xFE\xFF\r\n") << QStringList{QStringLiteral("\uFFFD\uFFFD")};
    // Lines that read as one name keep their bytes, each in its place.
    QTest::newRow("two lines that read alike")
        << QByteArray("Caf\xE9\r\nWork\r\nCaf\xE8\r\nCaf\xEF\xBF\xBD\r\n")
        << QStringList{QStringLiteral("Caf\uFFFD"), "Work", QStringLiteral("Caf\uFFFD"), QStringLiteral("Caf\uFFFD")};
}

// Adding a group and removing another rewrite the group index: every line
// they do not change keeps its bytes, also one that is no UTF-8 (a group
// name another program wrote in another code page), while it reads as it did.
void TestStoreFiles::groupIndexKeepsLinesOfOtherEncodings()
{
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, names);

    TempStore dir;
    const QByteArray before = "Old\r\n" + lines + "Default\r\n";
    dir.write(QStringLiteral("Notes/Index.txt"), before);
    for (const char *folder : {"Notes/Old", "Notes/Default"})
        QVERIFY(QDir().mkpath(dir.path(QString::fromLatin1(folder))));
    Notebook notebook(TempStore::defaultDir());
    notebook.loadGroups();
    const QStringList read = QStringList{"Old"} + names + QStringList{"Default"};
    QCOMPARE(notebook.groups(), read);

    QVERIFY(notebook.addGroup(QStringLiteral("New")).succeeded());
    QCOMPARE(dir.read(QStringLiteral("Notes/Index.txt")), before + "New\r\n");
    QCOMPARE(notebook.groups(), read + QStringList{"New"});

    QVERIFY(notebook.removeGroup(0).succeeded());
    const QByteArray after = lines + "Default\r\nNew\r\n";
    const QByteArray mark = after.startsWith("\xFF\xFE") || after.startsWith("\xFE\xFF") ? "\xEF\xBB\xBF" : "";
    QCOMPARE(dir.read(QStringLiteral("Notes/Index.txt")), mark + after);
    QCOMPARE(notebook.groups(), names + QStringList({"Default", "New"}));
    notebook.loadGroups();
    QCOMPARE(notebook.groups(), names + QStringList({"Default", "New"}));
}

void TestStoreFiles::noteFiles()
{
    TempStore dir;
    const Store store(TempStore::defaultDir());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Default")));
    QCOMPARE(store.notePath(QStringLiteral("Default"), u"1"), QStringLiteral("Notes\\Default\\1"));

    store.writeNote(QStringLiteral("Default"), u"1", u"a\nb");
    QCOMPARE(dir.read(QStringLiteral("Notes/Default/1")), QByteArray("\xEF\xBB\xBF\x61\x0D\x0A\x62"));
    QCOMPARE(store.readNote(QStringLiteral("Default"), u"1"), QStringLiteral("a\nb"));
    store.writeNote(QStringLiteral("Default"), u"1", u"");
    QCOMPARE(dir.read(QStringLiteral("Notes/Default/1")), QByteArray("\xEF\xBB\xBF"));

    dir.write(QStringLiteral("Notes/Default/2"), "a\nb");
    QCOMPARE(store.readNote(QStringLiteral("Default"), u"2"), QStringLiteral("a\nb"));

    // An id with leading zeros names its own file.
    dir.write(QStringLiteral("Notes/Default/002"), "\xEF\xBB\xBFzero two");
    QCOMPARE(store.readNote(QStringLiteral("Default"), u"002"), QStringLiteral("zero two"));
    QCOMPARE(store.readNote(QStringLiteral("Default"), u"2"), QStringLiteral("a\nb"));

    const QString message = raisedBy([&] { store.readNote(QStringLiteral("Default"), u"3"); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\"").arg(shown(dir, "Notes/Default/3"))),
             qPrintable(message));

    // Text that is no note id never reaches the file system.
    QVERIFY(raisedBy([&] { store.writeNote(QStringLiteral("Default"), u"..\\Index.txt", u"x"); })
                .contains(QStringLiteral("\"..\\Index.txt\"")));
    QVERIFY(raisedBy([&] { store.readNote(QStringLiteral("Default"), u"Index.txt"); })
                .contains(QStringLiteral("\"Index.txt\"")));
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Default"))).entryList(QDir::Files),
             QStringList({"002", "1", "2"}));
    QVERIFY(!dir.exists(QStringLiteral("Notes/Index.txt")));
}

void TestStoreFiles::failedWrite_data()
{
    QTest::addColumn<QString>("file");  // relative to the working folder
    QTest::addColumn<bool>("refused");  // the system refuses the write; else: the folder is missing
    QTest::addColumn<int>("which");     // 0 group index, 1 note index, 2 note file

    QTest::newRow("group index, refused") << "Notes/Index.txt" << true << 0;
    QTest::newRow("note index, refused") << "Notes/Work/Index.txt" << true << 1;
    QTest::newRow("note file, refused") << "Notes/Work/4" << true << 2;
    QTest::newRow("group index, missing folder") << "Notes/Index.txt" << false << 0;
    QTest::newRow("note index, missing folder") << "Notes/Work/Index.txt" << false << 1;
    QTest::newRow("note file, missing folder") << "Notes/Work/4" << false << 2;
}

// A write that the system refuses raises an error naming the file and
// leaves the old file whole.
void TestStoreFiles::failedWrite()
{
    QFETCH(QString, file);
    QFETCH(bool, refused);
    QFETCH(int, which);

    TempStore dir;
    const QString folder = QFileInfo(dir.path(file)).absolutePath();
    const QByteArray old = "old content\r\n";
    FailingFiles faults;
    if (refused) {
        dir.write(file, old);
        faults.fail(FileOperation::Write, file);
    }

    const Store store(TempStore::defaultDir());
    NoteIndex notes;
    notes.append(u"1", u"new");
    const QString message = raisedBy([&] {
        switch (which) {
        case 0:
            store.writeGroupIndex({QStringLiteral("Default"), QStringLiteral("Work")});
            break;
        case 1:
            store.writeNoteIndex(QStringLiteral("Work"), notes);
            break;
        default:
            store.writeNote(QStringLiteral("Work"), u"4", u"new body");
        }
    });
    const QString start = QStringLiteral("Cannot create file \"%1\". ").arg(shown(dir, file));
    QVERIFY2(message.startsWith(start), qPrintable(message));
    if (refused) {
        QCOMPARE(message, start + FailingFiles::reason());
        QCOMPARE(dir.read(file), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files).filter(QFileInfo(file).fileName()),
                 QStringList{QFileInfo(file).fileName()});
    } else {
        QVERIFY(message.size() > start.size()); // the system's reason follows
        QVERIFY(!QFileInfo::exists(folder));
    }
}

void TestStoreFiles::failedWriteStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("hadFile");

    for (const bool hadFile : {true, false}) {
        const char *file = hadFile ? "old file" : "new file";
        QTest::addRow("%s, writing the bytes", file) << int(FileOperation::WriteBytes) << hadFile;
        QTest::addRow("%s, flush to disk", file) << int(FileOperation::Flush) << hadFile;
        QTest::addRow("%s, rename over the old file", file) << int(FileOperation::Replace) << hadFile;
    }
}

// A step of a whole-file write that fails once the temporary file exists:
// the error names the file, the old file stays byte for byte (or there is
// still none), and the temporary file is gone.
void TestStoreFiles::failedWriteStep()
{
    QFETCH(int, step);
    QFETCH(bool, hadFile);

    TempStore dir;
    const QString file = QStringLiteral("Notes/Work/Index.txt");
    dir.write(QStringLiteral("Notes/Work/1"), "a note");
    if (hadFile)
        dir.write(file, "1:old\r\n");
    const QStringList before = contents(dir.path(QStringLiteral("Notes")));
    FailingFiles faults;
    faults.fail(FileOperation(step), file);

    const QString message = raisedBy([] {
        NoteIndex notes;
        notes.append(u"1", u"new");
        Store(TempStore::defaultDir()).writeNoteIndex(QStringLiteral("Work"), notes);
    });

    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2").arg(shown(dir, file), FailingFiles::reason()));
    QCOMPARE(faults.failed().size(), 1);
    QCOMPARE(contents(dir.path(QStringLiteral("Notes"))), before);
}

// A folder where the file should be is never replaced.
void TestStoreFiles::writeOverAFolder()
{
    TempStore dir;
    dir.write(QStringLiteral("Notes/Work/Index.txt/inside"), "kept");
    const QStringList before = contents(dir.path(QStringLiteral("Notes")));

    const QString message = raisedBy([] {
        Store(TempStore::defaultDir()).writeNoteIndex(QStringLiteral("Work"), NoteIndex());
    });

    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". Filename refers to a directory")
                          .arg(shown(dir, QStringLiteral("Notes/Work/Index.txt"))));
    QCOMPARE(contents(dir.path(QStringLiteral("Notes"))), before);
}

void TestStoreFiles::writeKeepsPermissions_data()
{
    QTest::addColumn<int>("oldMode"); // -1: no old file
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("expected");

    QTest::newRow("new file, umask 022") << -1 << 0022 << 0644;
    QTest::newRow("new file, umask 027") << -1 << 0027 << 0640;
    QTest::newRow("old file 0640") << 0640 << 0022 << 0640;
    QTest::newRow("old file 0604") << 0604 << 0022 << 0604;
    QTest::newRow("old file 0755") << 0755 << 0077 << 0755;
}

// A new file gets what the umask leaves of rw-rw-rw-; a rewritten file keeps
// its permission bits, whatever the umask.
void TestStoreFiles::writeKeepsPermissions()
{
#if !defined(Q_OS_UNIX)
    QSKIP("Permission bits are POSIX's.");
#else
    QFETCH(int, oldMode);
    QFETCH(int, umask);
    QFETCH(int, expected);

    TempStore dir;
    const QString file = dir.path(QStringLiteral("Notes/Work/3"));
    if (oldMode >= 0) {
        dir.write(QStringLiteral("Notes/Work/3"), "old");
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(oldMode)), 0);
    } else {
        QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    }
    const mode_t previousUmask = ::umask(mode_t(umask));
    Store(TempStore::defaultDir()).writeNote(QStringLiteral("Work"), u"3", u"new");
    ::umask(previousUmask);

    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), expected);
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/3")), QByteArray("\xEF\xBB\xBFnew"));
#endif
}

void TestStoreFiles::writeThroughALink_data()
{
    QTest::addColumn<QString>("link");   // what is a link, in the store "Notes/"
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("note index, to a file") << "Notes/Work/Index.txt" << true;
    QTest::newRow("note index, to a missing file") << "Notes/Work/Index.txt" << false;
    QTest::newRow("note file") << "Notes/Work/1" << true;
    QTest::newRow("group index") << "Notes/Index.txt" << true;
    QTest::newRow("group folder") << "Notes/Work" << true;
}

// Nothing inside the store is written through a link: the write is refused,
// naming the file, and what the link points to stays as it was. Links::Follow
// (the settings file) writes the file it points to, and the store's root may
// be a link itself.
void TestStoreFiles::writeThroughALink()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut on Windows, no link");
#endif
    QFETCH(QString, link);
    QFETCH(bool, targetExists);

    TempStore dir;
    QDir().mkpath(dir.path(QStringLiteral("elsewhere")));
    QDir().mkpath(dir.path(QStringLiteral("Notes")));
    if (link != u"Notes/Work")
        QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    const QString outside = dir.path(link == u"Notes/Work" ? QStringLiteral("elsewhere") : QStringLiteral("elsewhere/real.txt"));
    if (targetExists && link != u"Notes/Work")
        dir.write(QStringLiteral("elsewhere/real.txt"), "kept\r\n");
    QVERIFY(QFile::link(outside, dir.path(link)));
    const auto before = contents(dir.path(QStringLiteral("elsewhere")));

    const Store store(TempStore::defaultDir());
    NoteIndex notes;
    notes.append(u"1", u"new");
    const QString message = raisedBy([&] {
        if (link == u"Notes/Index.txt")
            store.writeGroupIndex({QStringLiteral("Work")});
        else if (link == u"Notes/Work/1")
            store.writeNote(QStringLiteral("Work"), u"1", u"new");
        else
            store.writeNoteIndex(QStringLiteral("Work"), notes);
    });
    QVERIFY2(message.contains(QStringLiteral("link")), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(dir.path(link))), qPrintable(message));
    QCOMPARE(contents(dir.path(QStringLiteral("elsewhere"))), before);
    QVERIFY(QFileInfo(dir.path(link)).isSymLink());

    if (link == u"Notes/Work/Index.txt") {
        // As the settings file is written: through the link.
        writeWholeFile(QStringLiteral("Notes\\Work\\Index.txt"), "followed", Links::Follow);
        QCOMPARE(dir.read(QStringLiteral("elsewhere/real.txt")), QByteArray("followed"));
        QVERIFY(QFileInfo(dir.path(link)).isSymLink());
    }
}

// A store whose root is a link (kept in a synced folder) is written as any other.
void TestStoreFiles::storeRootMayBeALink()
{
#ifdef Q_OS_WIN
    QSKIP("QFile::link makes a shortcut on Windows, no link");
#endif
    TempStore dir;
    QDir().mkpath(dir.path(QStringLiteral("synced/Notes/Work")));
    QVERIFY(QFile::link(dir.path(QStringLiteral("synced/Notes")), dir.path(QStringLiteral("Notes"))));
    const Store store(TempStore::defaultDir());
    store.writeGroupIndex({QStringLiteral("Work")});
    store.writeNote(QStringLiteral("Work"), u"1", u"text");
    NoteIndex notes;
    notes.append(u"1", u"title");
    store.writeNoteIndex(QStringLiteral("Work"), notes);
    QCOMPARE(dir.read(QStringLiteral("synced/Notes/Work/Index.txt")), QByteArray("1:title\r\n"));
    QCOMPARE(dir.read(QStringLiteral("synced/Notes/Index.txt")), QByteArray("Work\r\n"));
}

// While a write is under way its temporary file stands beside the file, with
// a name that the clean-up after a crash takes for one of its own
// (isTemporaryFileName), in the store root and in a group's folder alike.
void TestStoreFiles::temporaryFilesAreKnownLeftovers()
{
    TempStore dir;
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    const Store store(TempStore::defaultDir());
    QStringList strangers;
    int seen = 0;
    FileFaults::setRule([&](FileOperation operation, const QString &path) -> std::optional<QString> {
        if (operation != FileOperation::Flush)
            return std::nullopt;
        const QFileInfo target(path);
        const bool inGroup = target.fileName() != u"Index.txt"; // a note file, or the group index
        for (const QString &name : target.dir().entryList(QDir::Files)) {
            if (name == target.fileName())
                continue;
            ++seen;
            if (!name.startsWith(target.fileName() + u'.') || !isTemporaryFileName(name, inGroup))
                strangers << name;
        }
        return std::nullopt;
    });
    // Enough writes that a name of the wrong kind would show.
    for (int i = 0; i < 300; ++i) {
        store.writeGroupIndex({QStringLiteral("Work")});
        store.writeNote(QStringLiteral("Work"), u"1", u"body");
    }
    FileFaults::clearRule();
    QCOMPARE(seen, 600);
    QCOMPARE(strangers, QStringList{});
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Work"))).entryList(QDir::Files), QStringList{"1"});
}

// An index whose title holds a line break is not written: the old index
// stays as it was.
void TestStoreFiles::lineBreakInTitleKeepsOldIndex()
{
    TempStore dir;
    const QByteArray old = "1:first\r\n2:second\r\n";
    dir.write(QStringLiteral("Notes/Work/Index.txt"), old);
    const Store store(TempStore::defaultDir());

    NoteIndex notes = store.readNoteIndex(QStringLiteral("Work"));
    notes.append(u"3", u"two\r\nlines");
    const QString message = raisedBy([&] { store.writeNoteIndex(QStringLiteral("Work"), notes); });
    QVERIFY2(message.contains(QStringLiteral("\"3\"")), qPrintable(message));
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/Index.txt")), old);
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Work"))).entryList(QDir::Files), QStringList{"Index.txt"});
    QCOMPARE(entries(store.readNoteIndex(QStringLiteral("Work"))), QStringList({"1|first", "2|second"}));
}

void TestStoreFiles::refusedRead_data()
{
    QTest::addColumn<QString>("file"); // relative to the working folder
    QTest::addColumn<int>("which");    // 0 group index, 1 note index, 2 note file, 3 any file

    QTest::newRow("group index") << "Notes/Index.txt" << 0;
    QTest::newRow("note index") << "Notes/Work/Index.txt" << 1;
    QTest::newRow("note file") << "Notes/Work/4" << 2;
    QTest::newRow("readWholeFile") << "Notes/Work/Index.txt" << 3;
}

// A read that the system refuses raises an error naming the file and the
// reason; nothing is read as empty in its place.
void TestStoreFiles::refusedRead()
{
    QFETCH(QString, file);
    QFETCH(int, which);

    TempStore dir;
    dir.write(file, "4:kept\r\n");
    FailingFiles faults;
    faults.fail(FileOperation::Read, file);
    const Store store(TempStore::defaultDir());
    const QString message = raisedBy([&] {
        switch (which) {
        case 0:
            store.readGroupIndex();
            break;
        case 1:
            store.readNoteIndex(QStringLiteral("Work"));
            break;
        case 2:
            store.readNote(QStringLiteral("Work"), u"4");
            break;
        default:
            readWholeFile(QStringLiteral("Notes\\Work\\Index.txt"));
        }
    });
    QCOMPARE(message, QStringLiteral("Cannot open file \"%1\". %2").arg(shown(dir, file), FailingFiles::reason()));
    QCOMPARE(faults.failed().size(), 1);
    QVERIFY(faults.failed().front().endsWith(file));
    QCOMPARE(dir.read(file), QByteArray("4:kept\r\n"));

    // The same read works once the system allows it.
    faults.clear();
    QCOMPARE(readWholeFile(dir.path(file)), QByteArray("4:kept\r\n"));
}

void TestStoreFiles::createIfMissing_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("indexFile"); // relative to the working folder

    QTest::newRow("default store") << "Notes\\" << "Notes/Index.txt";
    QTest::newRow("nested missing folders") << "Data\\My Notes\\" << "Data/My Notes/Index.txt";
    QTest::newRow("working folder") << "" << "Index.txt";
    QTest::newRow("absolute") << "<abs>Elsewhere\\Store\\" << "Elsewhere/Store/Index.txt";
}

void TestStoreFiles::createIfMissing()
{
    QFETCH(QString, root);
    QFETCH(QString, indexFile);

    TempStore dir;
    if (root.startsWith(QStringLiteral("<abs>")))
        root = dir.path() + u'/' + root.sliced(5);
    const Store store(root);
    QVERIFY(store.createIfMissing());
    QCOMPARE(dir.read(indexFile), QByteArray("Default\r\n"));
    QCOMPARE(store.readGroupIndex(), QStringList{"Default"});
    // The group's folder comes later, with the other group folders.
    QVERIFY(!dir.exists(QFileInfo(indexFile).path() + QStringLiteral("/Default")));
    store.ensureGroupFolders(store.readGroupIndex());
    QVERIFY(QFileInfo(dir.path(QFileInfo(indexFile).path() + QStringLiteral("/Default"))).isDir());
}

void TestStoreFiles::createIfMissingKeepsExistingIndex()
{
    TempStore dir;
    const QByteArray groups = "Work\nPrivate";
    dir.write(QStringLiteral("Notes/Index.txt"), groups);
    const Store store(TempStore::defaultDir());
    QVERIFY(!store.createIfMissing());
    QCOMPARE(dir.read(QStringLiteral("Notes/Index.txt")), groups);
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"Index.txt"});
}

void TestStoreFiles::createIfMissingRefused_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("pathEnd");
    QTest::addColumn<bool>("folderMade");

    QTest::newRow("store folder refused") << int(FileOperation::CreateFolder) << "Notes/" << false;
    QTest::newRow("group index refused") << int(FileOperation::Write) << "Notes/Index.txt" << true;
}

// A store that cannot be made raises the error of its group index, and no
// index is left behind.
void TestStoreFiles::createIfMissingRefused()
{
    QFETCH(int, operation);
    QFETCH(QString, pathEnd);
    QFETCH(bool, folderMade);

    TempStore dir;
    FailingFiles faults;
    faults.fail(FileOperation(operation), pathEnd);
    const Store store(TempStore::defaultDir());
    const QString message = raisedBy([&] { store.createIfMissing(); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(shown(dir, "Notes/Index.txt"))),
             qPrintable(message));
    QVERIFY(!dir.exists(QStringLiteral("Notes/Index.txt")));
    QCOMPARE(QFileInfo(dir.path(QStringLiteral("Notes"))).isDir(), folderMade);

    // Tried again once the system allows it.
    faults.clear();
    QVERIFY(store.createIfMissing());
    QCOMPARE(dir.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\n"));
}

void TestStoreFiles::ensureGroupFolders()
{
    TempStore dir;
    dir.write(QStringLiteral("Notes/Work/Index.txt"), "1:kept\r\n");
    dir.write(QStringLiteral("Notes/Work/1"), "\xEF\xBB\xBFkept");
    const Store store(TempStore::defaultDir());
    store.ensureGroupFolders({QStringLiteral("Default"), QStringLiteral("Work"),
                              QString::fromUtf8("Pr\xC3\xA1""ce")});
    QVERIFY(QFileInfo(dir.path(QStringLiteral("Notes/Default"))).isDir());
    QVERIFY(QFileInfo(dir.path(QString::fromUtf8("Notes/Pr\xC3\xA1""ce"))).isDir());
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/Index.txt")), QByteArray("1:kept\r\n"));
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/1")), QByteArray("\xEF\xBB\xBFkept"));
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Work"))).entryList(QDir::Files), QStringList({"1", "Index.txt"}));
    QVERIFY(QDir(dir.path(QStringLiteral("Notes/Default"))).isEmpty());
}

// A folder that cannot be made neither stops the others nor raises; the
// next write into it tells.
void TestStoreFiles::ensureGroupFoldersGoesOnAfterARefusal()
{
    TempStore dir;
    FailingFiles faults;
    faults.fail(FileOperation::CreateFolder, QStringLiteral("Notes/Work"));
    const Store store(TempStore::defaultDir());
    store.ensureGroupFolders({QStringLiteral("Default"), QStringLiteral("Work"), QStringLiteral("Private")});
    QCOMPARE(faults.failed().size(), 1);
    QVERIFY(QFileInfo(dir.path(QStringLiteral("Notes/Default"))).isDir());
    QVERIFY(QFileInfo(dir.path(QStringLiteral("Notes/Private"))).isDir());
    QVERIFY(!dir.exists(QStringLiteral("Notes/Work")));

    NoteIndex notes;
    notes.append(u"1", u"a");
    const QString message = raisedBy([&] { store.writeNoteIndex(QStringLiteral("Work"), notes); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(shown(dir, "Notes/Work/Index.txt"))),
             qPrintable(message));
}

// Operations made to fail in a table row, each on the paths that end as given.
using FaultList = QList<std::pair<int, QString>>;

void TestStoreFiles::moveNoteFile_data()
{
    QTest::addColumn<QString>("target");
    // Operations made to fail, each on the path that ends as given.
    QTest::addColumn<FaultList>("faults");
    QTest::addColumn<int>("result"); // a NoteMove
    QTest::addColumn<bool>("sourceLeft");
    QTest::addColumn<QByteArray>("targetAfter"); // "<missing>" when there is none

    const QString source = QStringLiteral("Notes/Default/5");
    const FaultList renameRefused{{int(FileOperation::Rename), source}};
    const FaultList across{{int(FileOperation::RenameAcrossFileSystems), source}};
    const QByteArray body = "\xEF\xBB\xBFsource body";
    const QByteArray old = "old target";
    const QByteArray missing = "<missing>";
    const int moved = int(NoteMove::Moved), taken = int(NoteMove::TargetTaken), failed = int(NoteMove::Failed);
    QTest::newRow("to a new file") << "Notes\\Work\\7" << FaultList{} << moved << false << body;
    QTest::newRow("an existing target is never replaced") << "Notes\\Work\\3" << FaultList{} << taken << true << old;
    QTest::newRow("missing target folder") << "Notes\\Gone\\1" << FaultList{} << failed << true << missing;
    QTest::newRow("onto itself") << "Notes\\Default\\5" << FaultList{} << failed << true << body;
    QTest::newRow("rename refused, new target") << "Notes\\Work\\7" << renameRefused << failed << true << missing;
    QTest::newRow("rename refused, existing target") << "Notes\\Work\\3" << renameRefused << failed << true << old;
    // Across file systems the note is copied, then removed where it was.
    QTest::newRow("across file systems, to a new file") << "Notes\\Work\\7" << across << moved << false << body;
    QTest::newRow("across file systems, an existing target is never replaced")
        << "Notes\\Work\\3" << across << taken << true << old;
    QTest::newRow("across file systems, the note cannot be read")
        << "Notes\\Work\\7" << (across + FaultList{{int(FileOperation::Read), source}}) << failed << true << missing;
    QTest::newRow("across file systems, the copy cannot be written")
        << "Notes\\Work\\7" << (across + FaultList{{int(FileOperation::Flush), QStringLiteral("Work/7")}}) << failed
        << true << missing;
    QTest::newRow("across file systems, the note cannot be removed: no copy stays")
        << "Notes\\Work\\7" << (across + FaultList{{int(FileOperation::Remove), source}}) << failed << true
        << missing;
}

void TestStoreFiles::moveNoteFile()
{
    QFETCH(QString, target);
    QFETCH(FaultList, faults);
    QFETCH(int, result);
    QFETCH(bool, sourceLeft);
    QFETCH(QByteArray, targetAfter);

    TempStore dir;
    const QByteArray body = "\xEF\xBB\xBFsource body";
    dir.write(QStringLiteral("Notes/Default/5"), body);
    dir.write(QStringLiteral("Notes/Work/3"), "old target");
    FailingFiles failing;
    for (const auto &[operation, pathEnd] : faults)
        failing.fail(FileOperation(operation), pathEnd);

    QString reason;
    const NoteMove moved = qb::moveNoteFile(QStringLiteral("Notes\\Default\\5"), target, &reason);
    QCOMPARE(dir.read(QStringLiteral("Notes/Default/5")), sourceLeft ? body : QByteArray("<missing>"));
    QCOMPARE(int(moved), result);
    QCOMPARE(reason.isEmpty(), moved == NoteMove::Moved); // anything else says why
    QCOMPARE(dir.read(qb::nativePath(target)), targetAfter);
    QVERIFY(!dir.exists(QStringLiteral("Notes/Gone")));
    // Nothing else appears beside the note files (no copy, no temporary file).
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Work"))).entryList(QDir::Files),
             target == QStringLiteral("Notes\\Work\\7") && moved == NoteMove::Moved ? QStringList({"3", "7"})
                                                                                    : QStringList{"3"});
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Default"))).entryList(QDir::Files),
             sourceLeft ? QStringList{"5"} : QStringList{});
}

void TestStoreFiles::refusedFileOperations_data()
{
    QTest::addColumn<QString>("function");

    QTest::newRow("renameFile") << "renameFile";
    QTest::newRow("removeFile") << "removeFile";
    QTest::newRow("removeFolderRecursively") << "removeFolderRecursively";
    QTest::newRow("createFolders") << "createFolders";
}

// Operations that report failure by their result: the seam's reason comes
// back, and nothing on disk changes.
void TestStoreFiles::refusedFileOperations()
{
    QFETCH(QString, function);

    TempStore dir;
    dir.write(QStringLiteral("Notes/Work/1"), "one");
    dir.write(QStringLiteral("Notes/Work/Sub/2"), "two");
    const QStringList before = contents(dir.path());

    FailingFiles faults;
    QString reason = QStringLiteral("<no reason given>");
    bool ok = true;
    if (function == u"renameFile") {
        faults.fail(FileOperation::Rename, QStringLiteral("Notes/Work/1"));
        ok = renameFile(QStringLiteral("Notes\\Work\\1"), QStringLiteral("Notes\\Work\\9"), &reason);
    } else if (function == u"removeFile") {
        faults.fail(FileOperation::Remove, QStringLiteral("Notes/Work/1"));
        ok = removeFile(QStringLiteral("Notes\\Work\\1"), &reason);
    } else if (function == u"removeFolderRecursively") {
        faults.fail(FileOperation::Remove, QStringLiteral("Notes/Work"));
        ok = qb::removeFolderRecursively(QStringLiteral("Notes\\Work"), &reason);
    } else {
        faults.fail(FileOperation::CreateFolder, QStringLiteral("Notes/Work/New"));
        ok = createFolders(QStringLiteral("Notes\\Work\\New"));
    }
    QVERIFY(!ok);
    if (function != u"createFolders") // which reports no reason
        QCOMPARE(reason, FailingFiles::reason());
    QCOMPARE(faults.failed().size(), 1);
    QCOMPARE(contents(dir.path()), before);
}

void TestStoreFiles::removeFolderRecursively()
{
    TempStore dir;
    dir.write(QStringLiteral("Notes/Old/Index.txt"), "1:a\r\n");
    dir.write(QStringLiteral("Notes/Old/1"), "a");
    dir.write(QStringLiteral("Notes/Old/Deeper/x"), "x");
    dir.write(QStringLiteral("Notes/Kept/1"), "kept");

    QString reason = QStringLiteral("untouched");
    QVERIFY(qb::removeFolderRecursively(QStringLiteral("Notes\\Old"), &reason));
    QVERIFY(!dir.exists(QStringLiteral("Notes/Old")));
    QCOMPARE(contents(dir.path(QStringLiteral("Notes"))),
             QStringList({"Kept/", "Kept/1=" + QString::fromLatin1(QByteArray("kept").toHex())}));

    // A folder that is not there: false, and the reason names it.
    QVERIFY(!qb::removeFolderRecursively(QStringLiteral("Notes\\Old"), &reason));
    QCOMPARE(reason, QStringLiteral("The folder \"%1\" does not exist.").arg(shown(dir, "Notes/Old")));
    // Nor is a file a folder.
    QVERIFY(!qb::removeFolderRecursively(QStringLiteral("Notes\\Kept\\1"), &reason));
    QCOMPARE(dir.read(QStringLiteral("Notes/Kept/1")), QByteArray("kept"));
    QVERIFY(!qb::removeFolderRecursively(QStringLiteral("Notes\\Gone"))); // no reason wanted
}

void TestStoreFiles::notePath_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path"); // empty: refused

    QTest::newRow("1") << "1" << "Notes\\Work\\1";
    QTest::newRow("large") << "123456789012345678" << "Notes\\Work\\123456789012345678";
    QTest::newRow("zero") << "0" << "Notes\\Work\\0";
    QTest::newRow("leading zero") << "07" << "Notes\\Work\\07";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("negative") << "-1" << "";
    QTest::newRow("plus sign") << "+1" << "";
    QTest::newRow("blank") << " 1" << "";
    QTest::newRow("letters") << "1a" << "";
    QTest::newRow("parent folder") << "..\\Index.txt" << "";
    QTest::newRow("slash") << "../1" << "";
    QTest::newRow("the index itself") << "Index.txt" << "";
    QTest::newRow("other digits") << QString::fromUtf8("\xD9\xA3") << "";
    QTest::newRow("too long") << "1234567890123456789" << "";
}

void TestStoreFiles::notePath()
{
    QFETCH(QString, id);
    QFETCH(QString, path);

    const Store store(TempStore::defaultDir());
    QCOMPARE(isNoteId(id), !path.isEmpty());
    if (!path.isEmpty()) {
        QCOMPARE(store.notePath(QStringLiteral("Work"), id), path);
        return;
    }
    const QString message = raisedBy([&] { store.notePath(QStringLiteral("Work"), id); });
    QVERIFY2(message != QStringLiteral("<nothing raised>"), qPrintable(message));
    QVERIFY2(message.contains(u'"' + id + u'"'), qPrintable(message));
}

void TestStoreFiles::nativePath_data()
{
    QTest::addColumn<QString>("storePath");
    QTest::addColumn<QString>("native");

    QTest::newRow("note file") << "Notes\\Work\\1" << "Notes/Work/1";
    QTest::newRow("store root") << "Notes\\" << "Notes/";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("drive letter") << "C:\\Notes\\Index.txt" << "C:/Notes/Index.txt";
    QTest::newRow("already native") << "/tmp/Notes/Index.txt" << "/tmp/Notes/Index.txt";
}

void TestStoreFiles::nativePath()
{
    QFETCH(QString, storePath);
    QFETCH(QString, native);
    if (QDir::separator() == u'\\')
        native = storePath;
    QCOMPARE(qb::nativePath(storePath), native);
}

void TestStoreFiles::isInsideStore_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");

    QTest::newRow("group folder") << "Notes\\" << "Notes\\Work" << true;
    QTest::newRow("note file") << "Notes\\" << "Notes\\Work\\5" << true;
    QTest::newRow("group index") << "Notes\\" << "Notes\\Index.txt" << true;
    QTest::newRow("the root itself") << "Notes\\" << "Notes\\" << false;
    QTest::newRow("empty group name") << "Notes\\" << "Notes\\" << false;
    QTest::newRow("parent") << "Notes\\" << "Notes\\.." << false;
    QTest::newRow("climbs out") << "Notes\\" << "Notes\\..\\Other" << false;
    QTest::newRow("climbs out deeper") << "Notes\\" << "Notes\\Work\\..\\..\\Other\\1" << false;
    QTest::newRow("climbs back in") << "Notes\\" << "Notes\\..\\Notes\\Work" << true;
    QTest::newRow("sibling with the same prefix") << "Notes\\" << "NotesOld\\Work" << false;
    QTest::newRow("working folder as root") << "" << "Work" << true;
    QTest::newRow("working folder, climbs out") << "" << "..\\Work" << false;
    QTest::newRow("absolute root") << "<abs>Store\\" << "<abs>Store\\Work" << true;
    QTest::newRow("absolute root, other folder") << "<abs>Store\\" << "<abs>Other\\Work" << false;
}

void TestStoreFiles::isInsideStore()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(bool, inside);

    TempStore dir;
    const QString abs = dir.path() + u'/';
    root.replace(QStringLiteral("<abs>"), abs);
    path.replace(QStringLiteral("<abs>"), abs);
    QCOMPARE(Store(root).isInsideStore(path), inside);
}

QTEST_GUILESS_MAIN(TestStoreFiles)
#include "tst_storefiles.moc"
