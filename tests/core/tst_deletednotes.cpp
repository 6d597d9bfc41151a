// SPDX-License-Identifier: GPL-3.0-or-later
// Undo Delete: the notes of a delete come back with their files byte for
// byte and their index lines, at their old ids and places where those are
// still free, at the end with new ids otherwise.

#include "failingfiles.h"
#include "notebook.h"
#include "tempstore.h"
#include "undodelete.h"

#include <QTest>

using namespace qb;
using qb::test::FailingFiles;

Q_DECLARE_METATYPE(qb::FileOperation)

using qb::test::TempStore;

namespace {

// Notes 1..n of the group "Default", titled "t<id>", each file of its own
// bytes (note 2's without a byte-order mark and with LF: kept as it is).
struct Fixture {
    TempStore dir;
    Notebook notebook{TempStore::defaultDir()};

    explicit Fixture(int n = 5)
    {
        dir.write(QStringLiteral("Notes/Index.txt"), "Default\r\nWork\r\n");
        dir.write(QStringLiteral("Notes/Work/Index.txt"), "1:w\r\n");
        dir.write(QStringLiteral("Notes/Work/1"), "\xEF\xBB\xBFw");
        QByteArray index;
        for (int id = 1; id <= n; ++id) {
            index += QByteArray::number(id) + ":t" + QByteArray::number(id) + "\r\n";
            dir.write(note(id), bytesOf(id));
        }
        dir.write(QStringLiteral("Notes/Default/Index.txt"), index);
        notebook.loadGroups();
        notebook.loadNotes();
    }
    static QString note(int id) { return QStringLiteral("Notes/Default/%1").arg(id); }
    static QByteArray bytesOf(int id)
    {
        return id == 2 ? QByteArray("two\nlines") : "\xEF\xBB\xBF" "body " + QByteArray::number(id);
    }
    QByteArray index() const { return dir.read(QStringLiteral("Notes/Default/Index.txt")); }

    // Deletes the notes with these ids as the window does: captured first.
    DeletedNotes remove(const QList<int> &ids)
    {
        std::vector<qsizetype> positions;
        for (int id : ids)
            positions.push_back(notebook.notes().positionOfId(QString::number(id)));
        DeletedNotes deleted = DeletedNotes::capture(notebook, positions);
        const CommandResult r = notebook.deleteNotes(positions);
        if (!r.succeeded())
            qWarning("%s", qPrintable(r.error));
        deleted.keepRemoved(r.keptIds);
        return deleted;
    }
};

} // namespace

class TestDeletedNotes : public QObject {
    Q_OBJECT
private slots:
    void backAtOldIdsOrAtEnd_data();
    void backAtOldIdsOrAtEnd();
    void notesKeptByTheDeleteAreNotCaptured();
    void failedUndoListsNothing_data();
    void failedUndoListsNothing();
    void undoWhileAnotherGroupIsActive();
    void groupGoneIsSaid();
};

void TestDeletedNotes::backAtOldIdsOrAtEnd_data()
{
    QTest::addColumn<QList<int>>("deleted");
    QTest::addColumn<QString>("meanwhile"); // what happened between the delete and the undo
    QTest::addColumn<QByteArray>("index");  // the index after the undo
    QTest::addColumn<QStringList>("ids");   // the notes' ids now, in list order
    QTest::newRow("two in the middle") << QList<int>{2, 4} << ""
                                       << QByteArray("1:t1\r\n2:t2\r\n3:t3\r\n4:t4\r\n5:t5\r\n")
                                       << QStringList{"2", "4"};
    QTest::newRow("every note") << QList<int>{1, 2, 3, 4, 5} << ""
                                << QByteArray("1:t1\r\n2:t2\r\n3:t3\r\n4:t4\r\n5:t5\r\n")
                                << QStringList{"1", "2", "3", "4", "5"};
    // A note added since took the newest note's id: that one goes to the end.
    QTest::newRow("id taken by a new note") << QList<int>{3, 5} << "add"
                                            << QByteArray("1:t1\r\n2:t2\r\n3:t3\r\n4:t4\r\n5:new\r\n6:t5\r\n")
                                            << QStringList{"3", "6"};
    // Another program put a file at the id's name: it is never replaced.
    QTest::newRow("id taken by an unlisted file") << QList<int>{2} << "file 2"
                                                  << QByteArray("1:t1\r\n3:t3\r\n4:t4\r\n5:t5\r\n6:t2\r\n")
                                                  << QStringList{"6"};
    // Lines another program added since stay where they are.
    QTest::newRow("lines added since") << QList<int>{1} << "append"
                                       << QByteArray("1:t1\r\n2:t2\r\n3:t3\r\n4:t4\r\n5:t5\r\n9:other\r\n")
                                       << QStringList{"1"};
}

void TestDeletedNotes::backAtOldIdsOrAtEnd()
{
    QFETCH(QList<int>, deleted);
    QFETCH(QString, meanwhile);
    QFETCH(QByteArray, index);
    QFETCH(QStringList, ids);
    Fixture f;
    const DeletedNotes gone = f.remove(deleted);
    QCOMPARE(gone.size(), deleted.size());
    for (int id : deleted)
        QVERIFY(!f.dir.exists(Fixture::note(id)));

    if (meanwhile == u"add") {
        NoteDraft draft;
        draft.title = QStringLiteral("new");
        draft.body = QStringLiteral("new body");
        QVERIFY(f.notebook.saveNote(draft).succeeded());
    } else if (meanwhile == u"file 2") {
        f.dir.write(Fixture::note(2), "another program's");
    } else if (meanwhile == u"append") {
        f.dir.write(QStringLiteral("Notes/Default/Index.txt"), f.index() + "9:other\r\n");
        f.dir.write(Fixture::note(9), "\xEF\xBB\xBFother");
    }

    QStringList given;
    const CommandResult r = undoDelete(f.notebook, gone, &given);
    QVERIFY2(r.succeeded(), qPrintable(r.error + r.notice));
    QVERIFY(r.changed);
    QCOMPARE(f.index(), index);
    QCOMPARE(given, ids);
    for (int i = 0; i < deleted.size(); ++i)
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/") + given[i]), Fixture::bytesOf(deleted[i]));
    if (meanwhile == u"file 2")
        QCOMPARE(f.dir.read(Fixture::note(2)), QByteArray("another program's"));
    // The notebook shows what the files say.
    QCOMPARE(f.notebook.notes().size(), qsizetype(index.count("\r\n")));
    QVERIFY(!f.notebook.notesChangedOnDisk());
}

void TestDeletedNotes::notesKeptByTheDeleteAreNotCaptured()
{
    Fixture f;
    FailingFiles faults;
    faults.fail(FileOperation::Rename, QStringLiteral("Default/3"));
    const DeletedNotes gone = f.remove({2, 3});
    QCOMPARE(gone.size(), 1);
    QCOMPARE(gone.entries().id(0), QStringLiteral("2"));
    // A ghost entry (its file gone) has nothing to bring back.
    QFile::remove(f.dir.path(Fixture::note(4)));
    const DeletedNotes ghost =
        DeletedNotes::capture(f.notebook, {f.notebook.notes().positionOfId(QStringLiteral("4"))});
    QVERIFY(ghost.isEmpty());
}

// A failure brings nothing back: no note listed, no file of it left behind.
void TestDeletedNotes::failedUndoListsNothing_data()
{
    QTest::addColumn<FileOperation>("operation");
    QTest::addColumn<QString>("path");
    QTest::newRow("the second note's file") << FileOperation::Write << "Default/4.deleted";
    QTest::newRow("the index") << FileOperation::Replace << "Default/Index.txt";
}

void TestDeletedNotes::failedUndoListsNothing()
{
    QFETCH(FileOperation, operation);
    QFETCH(QString, path);
    Fixture f;
    const DeletedNotes gone = f.remove({2, 4});
    const QByteArray before = f.index();
    FailingFiles faults;
    faults.fail(operation, path);
    const CommandResult r = undoDelete(f.notebook, gone);
    QVERIFY(!r.changed);
    QVERIFY2(r.error.contains(FailingFiles::reason()), qPrintable(r.error));
    QVERIFY(r.error.contains(QStringLiteral("No note was brought back.")));
    QCOMPARE(f.index(), before);
    QVERIFY(!f.dir.exists(Fixture::note(2)));
    QVERIFY(!f.dir.exists(Fixture::note(4)));
    // The same undo works once the failure is gone.
    faults.clear();
    QVERIFY(undoDelete(f.notebook, gone).succeeded());
    QCOMPARE(f.index(), QByteArray("1:t1\r\n2:t2\r\n3:t3\r\n4:t4\r\n5:t5\r\n"));
}

void TestDeletedNotes::undoWhileAnotherGroupIsActive()
{
    Fixture f;
    const DeletedNotes gone = f.remove({1});
    f.notebook.setActiveGroup(1);
    f.notebook.loadNotes();
    QVERIFY(undoDelete(f.notebook, gone).succeeded());
    QCOMPARE(f.index(), QByteArray("1:t1\r\n2:t2\r\n3:t3\r\n4:t4\r\n5:t5\r\n"));
    QCOMPARE(f.notebook.activeGroupName(), QStringLiteral("Work"));
    QCOMPARE(f.notebook.notes().size(), 1);
}

void TestDeletedNotes::groupGoneIsSaid()
{
    Fixture f;
    const DeletedNotes gone = f.remove({1});
    f.dir.write(QStringLiteral("Notes/Index.txt"), "Work\r\n");
    f.notebook.loadGroups();
    const CommandResult r = undoDelete(f.notebook, gone);
    QVERIFY(!r.changed);
    QVERIFY(r.notice.contains(QStringLiteral("\"Default\" is gone")));
    QVERIFY(!f.dir.exists(Fixture::note(1)));
}

QTEST_GUILESS_MAIN(TestDeletedNotes)
#include "tst_deletednotes.moc"
