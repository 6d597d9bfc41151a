// SPDX-License-Identifier: GPL-3.0-or-later
// Undo Delete in the window: from the main menu, the list's menu and Ctrl+Z
// in the list (the search box keeps Ctrl+Z for its text); the last delete
// only; its notes shown again, selected, in their group.

#include "mainwindowfixture.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace qb;
using namespace qb::test;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// Notes n1..n3 in "Default", w1 in "Work".
void threeNotes(MainWindowFixture &f)
{
    f.groups({QStringLiteral("Default"), QStringLiteral("Work")});
    f.notes(QStringLiteral("Default"), {QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")});
    f.notes(QStringLiteral("Work"), {QStringLiteral("w1")});
}

// Deletes the rows of these display numbers with Del and Yes.
void deleteRows(MainWindowFixture &f, const QList<int> &numbers)
{
    f.selectNumbers(numbers);
    f.table()->setFocus();
    f.prompter.answers << QMessageBox::Yes;
    QTest::keyClick(f.table(), Qt::Key_Delete);
}

} // namespace

class TestUndoDelete : public QObject {
    Q_OBJECT
private slots:
    void undoFromEachPlace_data();
    void undoFromEachPlace();
    void searchBoxKeepsCtrlZ();
    void onlyTheLastDelete();
    void undoRightAfterTheDelete();
    void undoShowsTheNotesGroup();
    void listMenuOpensToUndoWithoutSelection();
    void deletedFilesGoToTrash_data();
    void deletedFilesGoToTrash();
};

void TestUndoDelete::undoFromEachPlace_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("main menu") << "main menu";
    QTest::newRow("list menu") << "list menu";
    QTest::newRow("Ctrl+Z in the list") << "Ctrl+Z";
}

void TestUndoDelete::undoFromEachPlace()
{
    QFETCH(QString, from);
    MainWindowFixture f;
    threeNotes(f);
    MainWindow &w = f.openShown();
    QAction *undo = f.action("UndoDelete1");
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(f.menu("File1")->actions().contains(undo));
    QAction *listUndo = f.action("UndoDelete2");
    QVERIFY(f.menu("pm3")->actions().contains(listUndo));
    QVERIFY(!listUndo->isEnabled());

    deleteRows(f, {3, 1});
    QCOMPARE(f.rows(), QStringList{"1:n2"});
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Default/1")));
    QVERIFY(undo->isEnabled());

    if (from == u"main menu") {
        undo->trigger();
    } else if (from == u"list menu") {
        f.preparedListMenu();
        QVERIFY(listUndo->isEnabled());
        listUndo->trigger();
    } else {
        f.table()->setFocus();
        QTest::keyClick(f.table(), Qt::Key_Z, Qt::ControlModifier);
    }
    QCOMPARE(f.rows(), (QStringList{"3:n3", "2:n2", "1:n1"}));
    QCOMPARE(f.selectedNumbers(), (QList<int>{3, 1}));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:n1\r\n2:n2\r\n3:n3\r\n"));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), Bom + "body of n1");
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/3")), Bom + "body of n3");
    QVERIFY(!undo->isEnabled()); // once
    QVERIFY(!listUndo->isEnabled());
    QVERIFY(f.prompter.errors().isEmpty());
    QCOMPARE(w.notebook().notes().size(), 3);
}

// In the search box Ctrl+Z undoes its typing and brings back no note.
void TestUndoDelete::searchBoxKeepsCtrlZ()
{
    MainWindowFixture f;
    threeNotes(f);
    f.openShown();
    deleteRows(f, {2});
    f.searchBox()->setFocus();
    QTest::keyClicks(f.searchBox(), QStringLiteral("n1"));
    QTest::keyClick(f.searchBox(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.searchBox()->text(), QString());
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:n1\r\n3:n3\r\n"));
    QVERIFY(f.action("UndoDelete1")->isEnabled());
}

void TestUndoDelete::onlyTheLastDelete()
{
    MainWindowFixture f;
    threeNotes(f);
    MainWindow &w = f.openShown();
    deleteRows(f, {3});
    deleteRows(f, {1});
    QCOMPARE(f.rows(), QStringList{"1:n2"});
    w.undoDelete();
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:n1\r\n2:n2\r\n"));
    QVERIFY(!w.canUndoDelete());
    w.undoDelete(); // nothing more
    QCOMPARE(f.rows(), (QStringList{"2:n2", "1:n1"}));
    // A delete answered No, or of nothing, leaves nothing to undo.
    f.selectNumbers({1});
    f.prompter.answers << QMessageBox::No;
    w.deleteSelectedNotes();
    QVERIFY(!w.canUndoDelete());
}

// An undo typed right after a delete, before the window's loop ran, finds
// the delete finished (its files in the trash): its notes take their own ids.
void TestUndoDelete::undoRightAfterTheDelete()
{
    MainWindowFixture f;
    threeNotes(f);
    f.openShown();
    f.selectNumbers({3, 2});
    f.table()->setFocus();
    f.prompter.answers << QMessageBox::Yes;
    QTest::keyClick(f.table(), Qt::Key_Delete);
    QTest::keyClick(f.table(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:n1\r\n2:n2\r\n3:n3\r\n"));
    QCOMPARE(QDir(f.dir.path(QStringLiteral("Notes/Default"))).entryList(QDir::Files),
             (QStringList{"1", "2", "3", "Index.txt"}));
}

// Undone while another group is shown: the notes' group is shown again,
// with them selected.
void TestUndoDelete::undoShowsTheNotesGroup()
{
    MainWindowFixture f;
    threeNotes(f);
    MainWindow &w = f.openShown();
    deleteRows(f, {2});
    w.selectGroup(1);
    QCOMPARE(f.rows(), QStringList{"1:w1"});
    w.undoDelete();
    QCOMPARE(w.notebook().activeGroupName(), QStringLiteral("Default"));
    QCOMPARE(f.rows(), (QStringList{"3:n3", "2:n2", "1:n1"}));
    QCOMPARE(f.selectedNumbers(), QList<int>{2});
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/Index.txt")), QByteArray("1:w1\r\n"));
}

// The list's menu opens with no row selected only to undo a delete: after
// the last note of a group is deleted, a right click in the empty list
// brings it back.
void TestUndoDelete::listMenuOpensToUndoWithoutSelection()
{
    MainWindowFixture f;
    threeNotes(f);
    MainWindow &w = f.openShown();
    bool opened = false;
    auto rightClick = [&] {
        opened = false;
        QTimer::singleShot(0, [&] {
            opened = f.menu("pm3")->isVisible();
            f.menu("pm3")->close();
        });
        QTest::mouseClick(f.table()->viewport(), Qt::RightButton, {}, QPoint(10, 200));
        QTest::qWait(50);
    };
    f.table()->clearSelection();
    rightClick();
    QVERIFY(!opened);
    w.selectGroup(1);
    deleteRows(f, {1});
    QCOMPARE(f.rows(), QStringList());
    rightClick();
    QTRY_VERIFY(opened);
    QVERIFY(f.action("UndoDelete2")->isEnabled());
    QVERIFY(!f.action("View1")->isEnabled());
}

// The files of a delete go to the desktop's trash (one in a temporary home
// here) under their ids and titles; where there is no trash they are removed
// as before. Either way Undo Delete brings them back from memory, also once
// the trash is emptied.
void TestUndoDelete::deletedFilesGoToTrash_data()
{
    QTest::addColumn<bool>("trash");
    QTest::newRow("a trash") << true;
    QTest::newRow("no trash on the volume") << false;
}

void TestUndoDelete::deletedFilesGoToTrash()
{
    QFETCH(bool, trash);
#if !defined(Q_OS_UNIX) || defined(Q_OS_DARWIN)
    QSKIP("the freedesktop.org trash only");
#endif
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // No trash: a file stands where its folder would be made.
    QFile(home.filePath(QStringLiteral("blocked"))).open(QIODevice::WriteOnly);
    qputenv("XDG_DATA_HOME", home.filePath(trash ? QStringLiteral("data") : QStringLiteral("blocked/data")).toLocal8Bit());
    const auto restoreEnvironment = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qputenv("XDG_DATA_HOME", oldData);
    });
    MainWindowFixture f;
    threeNotes(f);
    f.dir.write(QStringLiteral("Notes/Default/Index.txt"), "1:n1\r\n2:n/2: two\r\n3:n3\r\n");
    MainWindow &w = f.openShown();
    deleteRows(f, {3, 2});
    QVERIFY(f.prompter.errors().isEmpty());
    QCOMPARE(QDir(f.dir.path(QStringLiteral("Notes/Default"))).entryList(QDir::Files), (QStringList{"1", "Index.txt"}));
    const QDir files(home.filePath(QStringLiteral("data/Trash/files")));
    if (trash) {
        QCOMPARE(files.entryList(QDir::Files, QDir::Name), (QStringList{"2 n_2_ two.txt", "3 n3.txt"}));
        QFile inTrash(files.filePath(QStringLiteral("3 n3.txt")));
        QVERIFY(inTrash.open(QIODevice::ReadOnly));
        QCOMPARE(inTrash.readAll(), Bom + "body of n3");
        // Emptied: the undo does not need it.
        QVERIFY(QDir(home.filePath(QStringLiteral("data/Trash"))).removeRecursively());
    } else {
        QVERIFY(!files.exists());
        QVERIFY(!f.dir.exists(QStringLiteral("files"))); // nowhere else either
    }
    w.undoDelete();
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:n1\r\n2:n/2: two\r\n3:n3\r\n"));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/2")), Bom + "body of n2");
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/3")), Bom + "body of n3");
}

QTEST_MAIN(TestUndoDelete)
#include "tst_undodelete.moc"
