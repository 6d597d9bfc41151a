// The main window's frame, settings and start-up.

#include "mainwindowfixture.h"

#include "accesskeys.h"
#include "failingfiles.h"
#include "preferencesdialog.h"
#include "runmark.h"
#include "store.h"
#include "storewatcher.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

using namespace qb;
using namespace qb::test;

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void firstStartCreatesStore();
    void menuItems_data();
    void menuItems();
    void menuAccessKeys_data();
    void menuAccessKeys();
    void accessKeyRules_data();
    void accessKeyRules();
    void groupMenuMarksOnlyActiveGroup();
    void toolbarButtons();
    void minimumWidth();
    void aboutBox();
    void exitWritesSettings();
    void exitWithUnwritableSettingsShowsErrorAndEnds();
    void settingsKeepUnknownLines();
    void rememberedGeometry();
    void activeGroupOutOfRange_data();
    void activeGroupOutOfRange();
    void emptyGroupIndex();
    void missingGroupIndexShowsError();
    void unreadableNoteIndexAtStartShowsError();
    void leftoversCleanedUpAfterStart();
    void closingWhileLeftoversAreListed();
    void leftoversOnlyAfterUncleanEnd();
    void markingTheStoreIsNoChange();
};

void TestMainWindow::firstStartCreatesStore()
{
    MainWindowFixture f;
    MainWindow &w = f.open();
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\n"));
    QVERIFY(QFileInfo(f.dir.path(QStringLiteral("Notes/Default"))).isDir());
    QCOMPARE(w.windowTitle(), QStringLiteral("Quillbox v1.3"));
    QCOMPARE(f.statusLine(), QStringLiteral("  DEFAULT [1/1]"));
    QCOMPARE(f.menu("pm1")->actions().size(), 1);
    QCOMPARE(f.menu("pm1")->actions().first()->text(), QStringLiteral("Default"));
    QVERIFY(f.menu("pm1")->actions().first()->isChecked());
    QCOMPARE(f.rows(), QStringList());
    QVERIFY(f.prompter.shown.isEmpty());
    QVERIFY2(!f.dir.exists(QStringLiteral("Quillbox.ini")), "no settings file before the first exit");
}

void TestMainWindow::menuItems_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("shortcuts");
    QTest::newRow("File") << QStringLiteral("&File")
                          << QStringList{"&Add note", "&View note", "&Delete note", "&Undo Delete", "", "Add &new group",
                                         "&Remove group", "", "E&xit"}
                          << QStringList{"Ctrl+N", "Return", "Del", "Ctrl+Z", "", "", "", "", ""};
    QTest::newRow("Settings") << QStringLiteral("&Settings") << QStringList{"&Preferences"} << QStringList{""};
    QTest::newRow("Help") << QStringLiteral("&Help") << QStringList{"&Github Page", "&Report Bug", "&About Quillbox"}
                          << QStringList{"", "", ""};
}

void TestMainWindow::menuItems()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, shortcuts);
    MainWindowFixture f;
    MainWindow &w = f.open();
    QMenu *found = nullptr;
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == menu)
            found = a->menu();
    QVERIFY(found);
    const QList<QAction *> items = found->actions();
    QCOMPARE(items.size(), captions.size());
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i]->isSeparator() ? QString() : items[i]->text(), captions[i]);
        QCOMPARE(items[i]->shortcut().toString(), shortcuts[i]);
    }
}

// Alt and the menu's letter open it; the item's letter chooses the item.
void TestMainWindow::menuAccessKeys_data()
{
    QTest::addColumn<int>("menuKey");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("itemKey");
    QTest::addColumn<QString>("item");
    QTest::newRow("File, A") << int(Qt::Key_F) << "File1" << int(Qt::Key_A) << "Addnote1";
    QTest::newRow("File, V") << int(Qt::Key_F) << "File1" << int(Qt::Key_V) << "Viewnote1";
    QTest::newRow("File, D") << int(Qt::Key_F) << "File1" << int(Qt::Key_D) << "Deletenote1";
    QTest::newRow("File, N") << int(Qt::Key_F) << "File1" << int(Qt::Key_N) << "Addanewgroup1";
    QTest::newRow("File, R") << int(Qt::Key_F) << "File1" << int(Qt::Key_R) << "Removegroup1";
    QTest::newRow("File, X") << int(Qt::Key_F) << "File1" << int(Qt::Key_X) << "Exit1";
    QTest::newRow("Settings, P") << int(Qt::Key_S) << "Settings1" << int(Qt::Key_P) << "Preferences1";
    QTest::newRow("Help, G") << int(Qt::Key_H) << "Help1" << int(Qt::Key_G) << "GithubPage1";
    QTest::newRow("Help, R") << int(Qt::Key_H) << "Help1" << int(Qt::Key_R) << "ReportBug1";
    QTest::newRow("Help, A") << int(Qt::Key_H) << "Help1" << int(Qt::Key_A) << "AboutQuillbox1";
}

void TestMainWindow::menuAccessKeys()
{
    QFETCH(int, menuKey);
    QFETCH(QString, menu);
    QFETCH(int, itemKey);
    QFETCH(QString, item);
    MainWindowFixture f;
    MainWindow &w = f.openShown();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The items only say that they were chosen: no editor, dialog or browser opens.
    QStringList chosen;
    for (const char *name : {"File1", "Settings1", "Help1"}) {
        for (QAction *a : f.menu(name)->actions()) {
            QObject::disconnect(a, &QAction::triggered, &w, nullptr);
            QObject::connect(a, &QAction::triggered, &w, [&chosen, a] { chosen << a->objectName(); });
        }
    }
    QMenu *opened = f.menu(qPrintable(menu));
    QTest::keyClick(&w, Qt::Key(menuKey), Qt::AltModifier);
    QTRY_VERIFY(opened->isVisible());
    QTest::keyClick(opened, Qt::Key(itemKey));
    QCOMPARE(chosen, QStringList{item});
    QTRY_VERIFY(!opened->isVisible());
}

void TestMainWindow::accessKeyRules_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("first letters") << QStringList{"Add note", "View note"} << QStringList{"&Add note", "&View note"};
    QTest::newRow("first letter taken: the next free one") << QStringList{"Add note", "Add new group"}
                                                            << QStringList{"&Add note", "A&dd new group"};
    QTest::newRow("case does not count") << QStringList{"add", "Apple"} << QStringList{"&add", "A&pple"};
    // An item's own key is kept, and taken before the items above it choose.
    QTest::newRow("own key kept and reserved") << QStringList{"Xray", "E&xit"} << QStringList{"X&ray", "E&xit"};
    QTest::newRow("&& shows a '&'") << QStringList{"R&&D", "&&x"} << QStringList{"&R&&D", "&&&x"};
    QTest::newRow("spaces and signs are skipped") << QStringList{"- b", "+ b c"} << QStringList{"- &b", "+ b &c"};
    QTest::newRow("no free letter") << QStringList{"ab", "ba", "b a"} << QStringList{"&ab", "&ba", "b a"};
}

void TestMainWindow::accessKeyRules()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, marked);
    QCOMPARE(withAccessKeys(captions), marked);
}

// Only the active group shows a mark; the other items have no box to show
// empty, and a group that cannot be used stays disabled.
void TestMainWindow::groupMenuMarksOnlyActiveGroup()
{
    MainWindowFixture f;
    f.groups({"Default", "Work", "CON"});
    f.settings("[General]\r\nActiveGroup=1\r\n");
    f.open();
    auto marks = [&] {
        QStringList out;
        for (QAction *a : f.menu("pm1")->actions())
            out << QString(a->isCheckable() ? u'c' : u'-') + (a->isChecked() ? u'x' : u'-')
                    + (a->isEnabled() ? u'e' : u'-');
        return out;
    };
    QCOMPARE(f.groupMenuCaptions(), (QStringList{"Default", "Work", "CON  (cannot be used)"}));
    QCOMPARE(marks(), (QStringList{"--e", "cxe", "---"}));
    f.menu("pm1")->actions()[0]->trigger();
    QCOMPARE(marks(), (QStringList{"cxe", "--e", "---"}));
    // Choosing the active group again keeps its mark.
    f.menu("pm1")->actions()[0]->trigger();
    QCOMPARE(marks(), (QStringList{"cxe", "--e", "---"}));
    QCOMPARE(f.statusLine(), QStringLiteral("  DEFAULT [1/3]"));
}

void TestMainWindow::toolbarButtons()
{
    MainWindowFixture f;
    MainWindow &w = f.open();
    auto *bar = w.findChild<QToolBar *>(QStringLiteral("tlb1"));
    QVERIFY(bar);
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QStringList texts;
    for (QAction *a : bar->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    QCOMPARE(texts, (QStringList{"Add", "|", "View", "|", "Delete", "|", "Groups", "|", "+Group", "|", "-Group", "|", "Quit"}));
    for (QAction *a : bar->actions())
        QVERIFY(a->isSeparator() || !a->icon().isNull());
    QCOMPARE(f.action("btn5")->menu(), f.menu("pm1"));
    QCOMPARE(f.searchBox()->size(), QSize(224, 25));
}

void TestMainWindow::minimumWidth()
{
    MainWindowFixture f;
    MainWindow &w = f.open();
    w.show();
    w.resize(500, 400);
    QCOMPARE(w.width(), 700);
    w.resize(900, 400);
    QCOMPARE(w.width(), 900);
}

void TestMainWindow::aboutBox()
{
    MainWindowFixture f;
    f.open();
    f.action("AboutQuillbox1")->trigger();
    QCOMPARE(f.prompter.shown.size(), 1);
    const QStringList lines = f.prompter.shown[0].text.split(u'\n');
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines[0].contains(QStringLiteral("2020")));
    QCOMPARE(lines[1], QStringLiteral("Version Info: 1.3 Release 1"));
    QCOMPARE(lines[2], QStringLiteral("Build Date: 02-10-2020"));
    QVERIFY(lines[3].startsWith(QStringLiteral("Program icon: ")));
    // The toolbar's pictures are credited to where they really come from.
    QVERIFY(lines[4].startsWith(QStringLiteral("Toolbar icons: ")));
    QCOMPARE(lines[5], QStringLiteral("Settings file: ") + QDir::toNativeSeparators(f.dir.settingsPath()));
    QCOMPARE(lines[6], QStringLiteral("Notes folder: ") + QDir::toNativeSeparators(f.dir.path("Notes/")));
}

void TestMainWindow::exitWritesSettings()
{
    MainWindowFixture f;
    f.open();
    // A size chosen in the preferences dialog is kept in memory until the exit.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<PreferencesDialog *>(QApplication::activeModalWidget())) {
            dialog->findChild<QComboBox *>(QStringLiteral("cbb1"))->setCurrentText(QStringLiteral("13"));
            dialog->findChild<QPushButton *>(QStringLiteral("btn3"))->click();
        }
    });
    f.action("Preferences1")->trigger();
    QCOMPARE(f.window->preferences().editorFontSize, 13);
    QVERIFY(!f.dir.exists(QStringLiteral("Quillbox.ini")));
    QSignalSpy ended(f.window.get(), &MainWindow::endProgram);
    f.action("Exit1")->trigger();
    QCOMPARE(ended.count(), 1);
    const QString ini = QString::fromUtf8(f.dir.read(QStringLiteral("Quillbox.ini")));
    QVERIFY(ini.startsWith(QStringLiteral("[General]\r\nRememberMWS=0\r\nRememberMWP=0\r\nMinimizeST=0\r\n"
                                          "RememberEWS=0\r\nRememberEWP=0\r\nDefaultDir=Notes\\\r\nActiveGroup=0\r\nMTop=")));
    QVERIFY(ini.contains(QStringLiteral("\r\nWindowState=0\r\n[Editor]\r\nEditorFontSize=13\r\nAutoSave=0\r\nWordWrap=1\r\n")));
    for (const char *key : {"MLeft=", "MHeight=", "MWidth="})
        QVERIFY(ini.contains(QString::fromLatin1(key)));
    QVERIFY(!ini.contains(QStringLiteral("ETop")));
    QVERIFY(f.prompter.shown.isEmpty());
}

// The notes are safe on disk: a settings file that cannot be written is
// reported, and the exit goes ahead.
void TestMainWindow::exitWithUnwritableSettingsShowsErrorAndEnds()
{
    MainWindowFixture f;
    f.open();
    // A folder where the settings file should be makes every write fail.
    QDir().mkpath(f.dir.settingsPath());
    QSignalSpy ended(f.window.get(), &MainWindow::endProgram);
    f.action("btn14")->trigger();
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.prompter.errors().first(),
             QStringLiteral("Unable to write to %1. Filename refers to a directory")
                 .arg(QDir::toNativeSeparators(f.dir.settingsPath())));
    QCOMPARE(ended.count(), 1);
}

void TestMainWindow::settingsKeepUnknownLines()
{
    MainWindowFixture f;
    f.settings("; my notes\r\n[general]\r\nrememberMWS = 0\r\nUnknown=keep me\r\n\r\n[Other]\r\nx=1\r\n");
    f.open();
    f.action("Exit1")->trigger();
    const QString ini = QString::fromUtf8(f.dir.read(QStringLiteral("Quillbox.ini")));
    QVERIFY(ini.startsWith(QStringLiteral("; my notes\r\n[general]\r\nrememberMWS=0\r\nUnknown=keep me\r\nRememberMWP=0")));
    QVERIFY(ini.contains(QStringLiteral("\r\n\r\n[Other]\r\nx=1\r\n[Editor]\r\n")));
}

void TestMainWindow::rememberedGeometry()
{
    MainWindowFixture f;
    f.settings("[General]\r\nRememberMWS=1\r\nRememberMWP=1\r\nMHeight=500\r\nMWidth=600\r\nMTop=40\r\nMLeft=30\r\n");
    MainWindow &w = f.open();
    QCOMPARE(w.width(), 700); // a remembered width below the minimum is raised
    QCOMPARE(w.height(), 500);
    QCOMPARE(w.pos(), QPoint(30, 40));

    MainWindowFixture g;
    g.settings("[General]\r\nRememberMWS=0\r\nWindowState=1\r\nMHeight=300\r\n");
    MainWindow &v = g.open();
    v.showAtStart();
    QVERIFY(!v.isMaximized());
    QCOMPARE(v.size(), QSize(984, 641));
}

void TestMainWindow::activeGroupOutOfRange_data()
{
    QTest::addColumn<int>("stored");
    QTest::newRow("negative") << -1;
    QTest::newRow("equal to count") << 2;
    QTest::newRow("far beyond") << 99;
}

void TestMainWindow::activeGroupOutOfRange()
{
    QFETCH(int, stored);
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"one"});
    f.settings(QByteArray("[General]\r\nActiveGroup=") + QByteArray::number(stored) + "\r\n");
    f.open();
    QCOMPARE(f.window->notebook().activeGroup(), 0);
    QCOMPARE(f.statusLine(), QStringLiteral("  DEFAULT [1/2]"));
    QCOMPARE(f.rows(), QStringList{"1:one"});
    QVERIFY(f.prompter.shown.isEmpty());
}

void TestMainWindow::emptyGroupIndex()
{
    MainWindowFixture f;
    f.dir.write(QStringLiteral("Notes/Index.txt"), "");
    MainWindow &w = f.open();
    QCOMPARE(f.rows(), QStringList());
    QCOMPARE(f.statusLine(), QStringLiteral("   [0/0]"));
    QCOMPARE(f.prompter.errors().size(), 1); // no group to list
    QVERIFY(w.isEnabled());
}

void TestMainWindow::missingGroupIndexShowsError()
{
    MainWindowFixture f;
    // The store root is a file: the group index cannot be created.
    f.dir.write(QStringLiteral("Notes"), "x");
    f.open();
    QCOMPARE(f.prompter.errors().size(), 1);
    QVERIFY(f.prompter.errors().first().contains(QStringLiteral("Index.txt")));
}

// The active group's notes are read while the window is built: a failed
// read shows once the window is there, with the groups in their menu.
void TestMainWindow::unreadableNoteIndexAtStartShowsError()
{
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"one"});
    FailingFiles faults;
    faults.fail(FileOperation::Read, QStringLiteral("Notes/Default/Index.txt"));
    f.open();
    QCOMPARE(faults.failed().size(), 1);
    QCOMPARE(f.prompter.errors().size(), 1);
    QVERIFY(f.prompter.errors().first().contains(QStringLiteral("Index.txt")));
    QVERIFY(f.prompter.errors().first().contains(FailingFiles::reason()));
    QCOMPARE(f.menu("pm1")->actions().size(), 2);
    QCOMPARE(f.rows(), QStringList());

    // Once the file can be read, the next reading shows the notes.
    faults.clear();
    f.open();
    QCOMPARE(f.rows().size(), 1);
}

// What a crash left: the temporary files go and a set-aside note that is
// still listed comes back, in every group; the window goes on as it was.
void TestMainWindow::leftoversCleanedUpAfterStart()
{
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"one", "two"});
    f.notes(QStringLiteral("Work"), {"three"});
    QVERIFY(QFile::rename(f.dir.path(QStringLiteral("Notes/Default/2")), f.dir.path(QStringLiteral("Notes/Default/2.deleted"))));
    for (const char *name : {"Notes/Index.txt.~qb-abc123", "Notes/Default/Index.txt.~qb-xyz789", "Notes/Work/3.~qb-qwerty"})
        f.dir.write(QString::fromLatin1(name), "partly written");
    MainWindow &w = f.openShown();
    QSignalSpy done(&w, &MainWindow::leftoversCleanedUp);

    w.cleanUpLeftovers();
    QVERIFY(done.wait(10000));

    for (const char *name : {"Notes/Index.txt.~qb-abc123", "Notes/Default/Index.txt.~qb-xyz789", "Notes/Work/3.~qb-qwerty",
                             "Notes/Default/2.deleted"})
        QVERIFY2(!f.dir.exists(QString::fromLatin1(name)), name);
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/2")), QByteArray("\xEF\xBB\xBF" "body of two"));
    QCOMPARE(f.rows(), (QStringList{"2:two", "1:one"}));
    QVERIFY(f.prompter.shown.isEmpty());
    // Asked again, it does nothing more.
    w.cleanUpLeftovers();
    QVERIFY(!done.wait(300));
}

// The folders are listed only when the last run did not end cleanly: after
// a window's clean end a leftover planted meanwhile stays, while a move cut
// short is finished all the same; a run's mark left open (a kill) brings the
// clean-up back.
void TestMainWindow::leftoversOnlyAfterUncleanEnd()
{
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"one", "two"});
    auto openMarks = [&] {
        return QDir(f.dir.path(QStringLiteral("Notes")))
            .entryList({QStringLiteral(".quillbox-open-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    auto start = [&](bool needed, int marksLeft = 0) {
        MainWindow &w = f.open();
        QSignalSpy done(&w, &MainWindow::leftoversCleanedUp);
        QCOMPARE(openMarks().size(), marksLeft + 1); // marked as it opened the store
        w.cleanUpLeftovers();
        QCOMPARE(w.leftoverCleanUpNeeded(), needed);
        QVERIFY(done.wait(10000));
        QVERIFY(f.prompter.shown.isEmpty());
        f.window.reset(); // the clean end
        QCOMPARE(openMarks(), QStringList());
        QVERIFY(f.dir.exists(QStringLiteral("Notes/.quillbox-closed")));
    };
    // The first run over a store that no run of this version closed.
    start(true);

    f.dir.write(QStringLiteral("Notes/Default/Index.txt.~qb-abc123"), "partly written");
    Store(TempStore::defaultDir()).writeMoveRecord({QStringLiteral("Default"), QStringLiteral("Work"),
                                                    {{QStringLiteral("2"), QStringLiteral("1")}}});
    start(false);
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Moving.txt")));
    QVERIFY(f.dir.exists(QStringLiteral("Notes/Default/Index.txt.~qb-abc123")));

    {
        // Never closed, as a kill leaves it, by a process that has ended.
        RunMark killed;
        killed.open(TempStore::defaultDir());
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
        QVERIFY(process.waitForStarted());
        const QByteArray pid = QByteArray::number(process.processId());
        QVERIFY(process.waitForFinished());
        const QString path = nativePath(killed.path());
        f.dir.write(path, f.dir.read(path).replace(
                              "process: " + QByteArray::number(QCoreApplication::applicationPid()) + "\r\n",
                              "process: " + pid + "\r\n"));
    }
    start(true, 1);
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Default/Index.txt.~qb-abc123")));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/2")), QByteArray("\xEF\xBB\xBF" "body of two"));
}

// The run's mark is written before the store is watched: the window does
// not take its own mark for a change another program made (which would
// read the indexes again, and show again what their reading said).
void TestMainWindow::markingTheStoreIsNoChange()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"one"});
    MainWindow &w = f.open();
    auto *watcher = w.findChild<StoreWatcher *>();
    QVERIFY(watcher);
    QSignalSpy changes(watcher, &StoreWatcher::changed);
    QCOMPARE(QDir(f.dir.path(QStringLiteral("Notes")))
                 .entryList({QStringLiteral(".quillbox-open-*")}, QDir::Files | QDir::Hidden)
                 .size(),
             1);
    QTest::qWait(StoreWatcher::QuietMs * 3);
    QCOMPARE(changes.count(), 0);
    // Another program's file in the store root is seen.
    f.dir.write(QStringLiteral("Notes/other.txt"), "another program's");
    QVERIFY(changes.wait(StoreWatcher::QuietMs * 8));
}

// A window that closes while the folders are listed does not wait for a
// large folder, and cleans up nothing once it is gone.
void TestMainWindow::closingWhileLeftoversAreListed()
{
    MainWindowFixture f;
    f.groups({"Default"});
    for (int i = 1; i <= 20000; ++i)
        f.dir.write(QStringLiteral("Notes/Default/%1.~qb-abc123").arg(i), "partly written");
    f.open();
    QElapsedTimer closing;
    closing.start();
    f.window->cleanUpLeftovers();
    f.window.reset();
    QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));
    QCoreApplication::processEvents();
    QCOMPARE(QDir(f.dir.path(QStringLiteral("Notes/Default"))).entryList(QDir::Files).size(), 20000);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
