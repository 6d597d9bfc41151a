// The store on disk: reading and writing the index and note files, failed
// writes, creating the store and its group folders, moving note files, and
// the paths the store builds.

#include "store/helper.h"
#include "support/readonlyfolder.h"
#include "support/tempstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace qb;
using qb::test::ReadOnlyFolder;

namespace {

QStringList entries(const NArray &notes)
{
    QStringList out;
    for (qsizetype i = 0; i < notes.size(); ++i)
        out << notes.id(i).toString() + u'|' + notes.title(i).toString();
    return out;
}

QString shown(const test::TempStore &dir, const QString &relative)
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

} // namespace

class TestStoreFiles : public QObject {
    Q_OBJECT

private slots:
    void missingNoteIndexReadsEmpty();
    void missingGroupIndexRaises();
    void noteIndexRoundTrip();
    void groupIndexLines_data();
    void groupIndexLines();
    void noteFiles();
    void failedWrite_data();
    void failedWrite();

    void checkDefault_data();
    void checkDefault();
    void checkDefaultKeepsExistingIndex();
    void ensureGroupFolders();

    void moveNoteFile_data();
    void moveNoteFile();

    void notePath_data();
    void notePath();
    void nativePath_data();
    void nativePath();
    void isInsideStore_data();
    void isInsideStore();
};

void TestStoreFiles::missingNoteIndexReadsEmpty()
{
    test::TempStore dir;
    const Store store(test::TempStore::defaultDir());
    QVERIFY(store.ReadNoteIndex(QStringLiteral("Nowhere")).isEmpty());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));
    QVERIFY(store.ReadNoteIndex(QStringLiteral("Work")).isEmpty());
    QVERIFY(!dir.exists(QStringLiteral("Notes/Work/Index.txt")));
    QCOMPARE(NextNoteId(store.ReadNoteIndex(QStringLiteral("Work"))), QStringLiteral("1"));
}

void TestStoreFiles::missingGroupIndexRaises()
{
    test::TempStore dir;
    const Store store(test::TempStore::defaultDir());
    const QString message = raisedBy([&] { store.ReadGroupIndex(); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\"").arg(shown(dir, "Notes/Index.txt"))),
             qPrintable(message));
}

void TestStoreFiles::noteIndexRoundTrip()
{
    test::TempStore dir;
    const Store store(test::TempStore::defaultDir());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Work")));

    NArray notes;
    notes.append(u"1", u"Shopping");
    notes.append(u"12", u"Re: a:b");
    notes.append(u"13", QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
    store.WriteNoteIndex(QStringLiteral("Work"), notes);
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/Index.txt")),
             QByteArray("1:Shopping\r\n12:Re: a:b\r\n13:\xC3\xA9t\xC3\xA9\r\n"));
    QCOMPARE(entries(store.ReadNoteIndex(QStringLiteral("Work"))), entries(notes));

    // The whole file is replaced, and an empty list leaves zero bytes.
    store.WriteNoteIndex(QStringLiteral("Work"), NArray());
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/Index.txt")), QByteArray());
    QVERIFY(store.ReadNoteIndex(QStringLiteral("Work")).isEmpty());
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Work"))).entryList(QDir::Files), QStringList{"Index.txt"});

    // Written by another editor: LF line ends and a byte-order mark.
    dir.write(QStringLiteral("Notes/Work/Index.txt"), "\xEF\xBB\xBF" "1:Shopping\n12:Re: a:b\n");
    QCOMPARE(entries(store.ReadNoteIndex(QStringLiteral("Work"))), QStringList({"1|Shopping", "12|Re: a:b"}));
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

    test::TempStore dir;
    dir.write(QStringLiteral("Notes/Index.txt"), bytes);
    const Store store(test::TempStore::defaultDir());
    QCOMPARE(store.ReadGroupIndex(), groups);

    store.WriteGroupIndex(groups);
    QByteArray written;
    for (const QString &g : groups)
        written += g.toUtf8() + "\r\n";
    QCOMPARE(dir.read(QStringLiteral("Notes/Index.txt")), written);
    QCOMPARE(store.ReadGroupIndex(), groups);
}

void TestStoreFiles::noteFiles()
{
    test::TempStore dir;
    const Store store(test::TempStore::defaultDir());
    QDir().mkpath(dir.path(QStringLiteral("Notes/Default")));
    const QString path = store.notePath(QStringLiteral("Default"), u"1");
    QCOMPARE(path, QStringLiteral("Notes\\Default\\1"));

    store.WriteNoteFile(path, u"a\nb");
    QCOMPARE(dir.read(QStringLiteral("Notes/Default/1")), QByteArray("\xEF\xBB\xBF\x61\x0D\x0A\x62"));
    QCOMPARE(store.ReadNoteFile(path), QStringLiteral("a\nb"));
    store.WriteNoteFile(path, u"");
    QCOMPARE(dir.read(QStringLiteral("Notes/Default/1")), QByteArray("\xEF\xBB\xBF"));

    dir.write(QStringLiteral("Notes/Default/2"), "a\nb");
    QCOMPARE(store.ReadNoteFile(store.notePath(QStringLiteral("Default"), u"2")), QStringLiteral("a\nb"));

    const QString message = raisedBy([&] { store.ReadNoteFile(QStringLiteral("Notes\\Default\\3")); });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\"").arg(shown(dir, "Notes/Default/3"))),
             qPrintable(message));
}

void TestStoreFiles::failedWrite_data()
{
    QTest::addColumn<QString>("file");      // relative to the working folder
    QTest::addColumn<bool>("readOnly");     // else: the folder is missing
    QTest::addColumn<int>("which");         // 0 group index, 1 note index, 2 note file

    QTest::newRow("group index, read-only folder") << "Notes/Index.txt" << true << 0;
    QTest::newRow("note index, read-only folder") << "Notes/Work/Index.txt" << true << 1;
    QTest::newRow("note file, read-only folder") << "Notes/Work/4" << true << 2;
    QTest::newRow("group index, missing folder") << "Notes/Index.txt" << false << 0;
    QTest::newRow("note index, missing folder") << "Notes/Work/Index.txt" << false << 1;
    QTest::newRow("note file, missing folder") << "Notes/Work/4" << false << 2;
}

// A write that the system refuses raises an error naming the file and
// leaves the old file whole.
void TestStoreFiles::failedWrite()
{
    QFETCH(QString, file);
    QFETCH(bool, readOnly);
    QFETCH(int, which);

    test::TempStore dir;
    const QString folder = QFileInfo(dir.path(file)).absolutePath();
    const QByteArray old = "old content\r\n";
    std::unique_ptr<ReadOnlyFolder> guard;
    if (readOnly) {
        dir.write(file, old);
        guard = std::make_unique<ReadOnlyFolder>(folder);
        if (!guard->effective)
            QSKIP("The folder's mode does not stop writes for this user (root).");
    }

    const Store store(test::TempStore::defaultDir());
    NArray notes;
    notes.append(u"1", u"new");
    const QString message = raisedBy([&] {
        switch (which) {
        case 0:
            store.WriteGroupIndex({QStringLiteral("Default"), QStringLiteral("Work")});
            break;
        case 1:
            store.WriteNoteIndex(QStringLiteral("Work"), notes);
            break;
        default:
            store.WriteNoteFile(store.notePath(QStringLiteral("Work"), u"4"), u"new body");
        }
    });
    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(shown(dir, file))),
             qPrintable(message));
    if (readOnly) {
        QCOMPARE(dir.read(file), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files).filter(QFileInfo(file).fileName()),
                 QStringList{QFileInfo(file).fileName()});
    } else {
        QVERIFY(!QFileInfo::exists(folder));
    }
}

void TestStoreFiles::checkDefault_data()
{
    QTest::addColumn<QString>("defaultDir");
    QTest::addColumn<QString>("indexFile"); // relative to the working folder

    QTest::newRow("default store") << "Notes\\" << "Notes/Index.txt";
    QTest::newRow("nested missing folders") << "Data\\My Notes\\" << "Data/My Notes/Index.txt";
    QTest::newRow("working folder") << "" << "Index.txt";
    QTest::newRow("absolute") << "<abs>Elsewhere\\Store\\" << "Elsewhere/Store/Index.txt";
}

void TestStoreFiles::checkDefault()
{
    QFETCH(QString, defaultDir);
    QFETCH(QString, indexFile);

    test::TempStore dir;
    if (defaultDir.startsWith(QStringLiteral("<abs>")))
        defaultDir = dir.path() + u'/' + defaultDir.sliced(5);
    const Store store(defaultDir);
    QVERIFY(store.CheckDefault());
    QCOMPARE(dir.read(indexFile), QByteArray("Default\r\n"));
    QCOMPARE(store.ReadGroupIndex(), QStringList{"Default"});
    // The group's folder comes later, with the other group folders.
    QVERIFY(!dir.exists(QFileInfo(indexFile).path() + QStringLiteral("/Default")));
    store.EnsureGroupFolders(store.ReadGroupIndex());
    QVERIFY(QFileInfo(dir.path(QFileInfo(indexFile).path() + QStringLiteral("/Default"))).isDir());
}

void TestStoreFiles::checkDefaultKeepsExistingIndex()
{
    test::TempStore dir;
    const QByteArray groups = "Work\nPrivate";
    dir.write(QStringLiteral("Notes/Index.txt"), groups);
    const Store store(test::TempStore::defaultDir());
    QVERIFY(!store.CheckDefault());
    QCOMPARE(dir.read(QStringLiteral("Notes/Index.txt")), groups);
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"Index.txt"});
}

void TestStoreFiles::ensureGroupFolders()
{
    test::TempStore dir;
    dir.write(QStringLiteral("Notes/Work/Index.txt"), "1:kept\r\n");
    dir.write(QStringLiteral("Notes/Work/1"), "\xEF\xBB\xBFkept");
    const Store store(test::TempStore::defaultDir());
    store.EnsureGroupFolders({QStringLiteral("Default"), QStringLiteral("Work"),
                              QString::fromUtf8("Pr\xC3\xA1""ce")});
    QVERIFY(QFileInfo(dir.path(QStringLiteral("Notes/Default"))).isDir());
    QVERIFY(QFileInfo(dir.path(QString::fromUtf8("Notes/Pr\xC3\xA1""ce"))).isDir());
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/Index.txt")), QByteArray("1:kept\r\n"));
    QCOMPARE(dir.read(QStringLiteral("Notes/Work/1")), QByteArray("\xEF\xBB\xBFkept"));
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Work"))).entryList(QDir::Files), QStringList({"1", "Index.txt"}));
    QVERIFY(QDir(dir.path(QStringLiteral("Notes/Default"))).isEmpty());
}

void TestStoreFiles::moveNoteFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("failIfExists");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("sourceLeft");
    QTest::addColumn<QByteArray>("targetAfter"); // "<missing>" when there is none

    const QByteArray body = "\xEF\xBB\xBFsource body";
    QTest::newRow("to a new file") << "Notes\\Work\\7" << false << true << false << body;
    QTest::newRow("overwrites an existing target") << "Notes\\Work\\3" << false << true << false << body;
    QTest::newRow("fail-if-exists keeps both") << "Notes\\Work\\3" << true << false << true << QByteArray("old target");
    QTest::newRow("missing target folder") << "Notes\\Gone\\1" << false << false << true << QByteArray("<missing>");
    QTest::newRow("onto itself") << "Notes\\Default\\5" << false << false << true << body;
}

void TestStoreFiles::moveNoteFile()
{
    QFETCH(QString, target);
    QFETCH(bool, failIfExists);
    QFETCH(bool, result);
    QFETCH(bool, sourceLeft);
    QFETCH(QByteArray, targetAfter);

    test::TempStore dir;
    const QByteArray body = "\xEF\xBB\xBFsource body";
    dir.write(QStringLiteral("Notes/Default/5"), body);
    dir.write(QStringLiteral("Notes/Work/3"), "old target");

    const bool moved = MoveNoteFile(QStringLiteral("Notes\\Default\\5"), target, failIfExists);
    QCOMPARE(dir.read(QStringLiteral("Notes/Default/5")), sourceLeft ? body : QByteArray("<missing>"));
    QCOMPARE(moved, result);
    QCOMPARE(dir.read(qb::nativePath(target)), targetAfter);
    QVERIFY(!dir.exists(QStringLiteral("Notes/Gone")));
}

void TestStoreFiles::notePath_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("path"); // empty: refused

    QTest::newRow("1") << "1" << "Notes\\Work\\1";
    QTest::newRow("large") << "123456789012345678" << "Notes\\Work\\123456789012345678";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("leading zero") << "07" << "";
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

    const Store store(test::TempStore::defaultDir());
    QCOMPARE(isValidNoteId(id), !path.isEmpty());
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
    QTest::addColumn<QString>("defaultDir");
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
    QFETCH(QString, defaultDir);
    QFETCH(QString, path);
    QFETCH(bool, inside);

    test::TempStore dir;
    const QString abs = dir.path() + u'/';
    defaultDir.replace(QStringLiteral("<abs>"), abs);
    path.replace(QStringLiteral("<abs>"), abs);
    QCOMPARE(Store(defaultDir).isInsideStore(path), inside);
}

QTEST_MAIN(TestStoreFiles)
#include "tst_storefiles.moc"
