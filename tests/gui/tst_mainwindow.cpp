// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's frame, settings and start-up.

#include "mainwindowfixture.h"

#include "accesskeys.h"
#include "failingfiles.h"
#include "preferencesdialog.h"
#include "prompter.h"
#include "runmark.h"
#include "store.h"
#include "storewatcher.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <thread>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace qb;
using namespace qb::test;

namespace {

// From a few seconds on, opens the pipe for writing and closes it again
// until stopped: a read that waits for a writer goes on, and stop() tells
// that one waited.
class PipeWatchdog {
public:
    explicit PipeWatchdog([[maybe_unused]] const QString &pipe)
    {
#if defined(Q_OS_UNIX)
        if (pipe.isEmpty())
            return;
        m_thread = std::thread([this, path = QFile::encodeName(pipe)] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!m_stop) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    // Only opens when a reader has the pipe open.
                    if (const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                        m_waited = true;
                        ::close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
#endif
    }
    ~PipeWatchdog() { stop(); }
    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_waited;
    }

private:
    std::atomic<bool> m_stop{false}, m_waited{false};
    std::thread m_thread;
};

} // namespace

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
    void unreadableSettingsStartWithDefaults_data();
    void unreadableSettingsStartWithDefaults();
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

    // the keyboard
    void groupsMenuInMenuBar();
    void groupStepKeys_data();
    void groupStepKeys();
    void listMenuFromKeyboard_data();
    void listMenuFromKeyboard();
    void listMenuKeyWithNothingToDo();
    void searchBoxKeys();
    void enterInSearchBoxOpensTopRow_data();
    void enterInSearchBoxOpensTopRow();
    void shortcutsAreUnique();
    void mainWindowActiveAfterDialogs_data();
    void mainWindowActiveAfterDialogs();
    void promptsGiveActivationBack_data();
    void promptsGiveActivationBack();
};

namespace {

// The window on screen and active, with the list's focus, ready for keys.
MainWindow &openActive(MainWindowFixture &f)
{
    MainWindow &w = f.openShown();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("the main window did not become active");
    return w;
}

QString activeGroupName(const MainWindow &w)
{
    return w.notebook().hasActiveGroup() ? w.notebook().activeGroupName() : QString();
}

} // namespace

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

void TestMainWindow::unreadableSettingsStartWithDefaults_data()
{
    QTest::addColumn<bool>("pipe");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("atExit"); // why the exit writes nothing

    QTest::newRow("folder") << false << "It is a folder, not a file."
                            << "Filename refers to a directory";
#if defined(Q_OS_UNIX)
    const QString pipe = QStringLiteral("It is a named pipe (FIFO), not a file; it was not read.");
    QTest::newRow("pipe") << true << pipe << pipe + QStringLiteral(" The settings are not written over it.");
#endif
}

// A folder or a pipe in the settings file's place: the start does not wait
// for a pipe's writer, says why the settings could not be read and goes on
// with the defaults; the exit writes nothing over it.
void TestMainWindow::unreadableSettingsStartWithDefaults()
{
    QFETCH(bool, pipe);
    QFETCH(QString, reason);
    QFETCH(QString, atExit);
    MainWindowFixture f;
    f.groups({QStringLiteral("Default")});
    f.notes(QStringLiteral("Default"), {QStringLiteral("kept")});
#if defined(Q_OS_UNIX)
    if (pipe)
        QCOMPARE(::mkfifo(QFile::encodeName(f.dir.settingsPath()).constData(), 0600), 0);
#endif
    if (!pipe)
        QVERIFY(QDir().mkpath(f.dir.settingsPath()));
    PipeWatchdog watchdog(pipe ? f.dir.settingsPath() : QString());
    MainWindow &w = f.open();
    QVERIFY2(!watchdog.stop(), "the start waited for a writer of the pipe");
    const QString shown = QDir::toNativeSeparators(f.dir.settingsPath());
    QCOMPARE(f.prompter.errors(),
             QStringList{QStringLiteral("Unable to read %1. %2 The program uses its default settings and does not "
                                        "write over it.")
                             .arg(shown, reason)});
    QCOMPARE(w.preferences().storeRoot, QStringLiteral("Notes\\"));
    QCOMPARE(w.model()->rowCount(), 1);
    f.action("Exit1")->trigger();
    QCOMPARE(f.prompter.errors().size(), 2);
    QCOMPARE(f.prompter.errors().last(), QStringLiteral("Unable to write to %1. %2").arg(shown, atExit));
    QCOMPARE(QFileInfo(f.dir.settingsPath()).isDir(), !pipe);
    QVERIFY(!QFileInfo(f.dir.settingsPath()).isFile());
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

// --- the keyboard ----------------------------------------------------------------------------

// The menu bar's Groups menu holds the toolbar menu's items themselves, so
// the mark and the captions stay in step, and the steps to the next and the
// previous group.
void TestMainWindow::groupsMenuInMenuBar()
{
    MainWindowFixture f;
    f.groups({"Default", "Work", "CON"});
    f.settings("[General]\r\nActiveGroup=1\r\n");
    MainWindow &w = f.open();
    QMenu *bar = f.menu("Groups1");
    QCOMPARE(bar->menuAction()->text(), QStringLiteral("&Groups"));
    QCOMPARE(w.menuBar()->actions().indexOf(bar->menuAction()), 1); // after File
    auto captions = [&] {
        QStringList out;
        for (QAction *a : bar->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + u'|' + a->shortcut().toString());
        return out;
    };
    QCOMPARE(captions(), (QStringList{"Default|", "Work|", "CON  (cannot be used)|", "-", "&Next Group|Ctrl+PgDown",
                                      "&Previous Group|Ctrl+PgUp"}));
    QCOMPARE(bar->actions().mid(0, 3), f.menu("pm1")->actions());
    QVERIFY(bar->actions()[1]->isChecked());
    QVERIFY(!bar->actions()[2]->isEnabled());

    // Chosen from the menu bar: the toolbar's menu shows the same mark.
    bar->actions()[0]->trigger();
    QCOMPARE(activeGroupName(w), QStringLiteral("Default"));
    QVERIFY(f.menu("pm1")->actions()[0]->isChecked());
    QVERIFY(!f.menu("pm1")->actions()[1]->isChecked());

    // A new group shows in both, once.
    f.prompter.inputs << QStringLiteral("Home");
    f.action("Addanewgroup1")->trigger();
    QCOMPARE(captions(), (QStringList{"Default|", "Work|", "CON  (cannot be used)|", "Home|", "-",
                                      "&Next Group|Ctrl+PgDown", "&Previous Group|Ctrl+PgUp"}));
    QCOMPARE(bar->actions().mid(0, 4), f.menu("pm1")->actions());
    // One mark, on the active group (the new one).
    QStringList marked;
    for (QAction *a : bar->actions())
        if (a->isChecked())
            marked << a->text();
    QCOMPARE(marked, QStringList{activeGroupName(w)});
}

// Ctrl+Page Down and Ctrl+Page Up go round the groups that can be used,
// from the list and from the search box.
void TestMainWindow::groupStepKeys_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("inSearchBox");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    const QStringList three{"Default", "Work", "Home"};
    QTest::newRow("next") << three << 0 << false << int(Qt::Key_PageDown) << "Work";
    QTest::newRow("next, from the search box") << three << 0 << true << int(Qt::Key_PageDown) << "Work";
    QTest::newRow("next after the last: the first") << three << 2 << false << int(Qt::Key_PageDown) << "Default";
    QTest::newRow("previous") << three << 2 << true << int(Qt::Key_PageUp) << "Work";
    QTest::newRow("previous before the first: the last") << three << 0 << false << int(Qt::Key_PageUp) << "Home";
    QTest::newRow("a group that cannot be used is passed")
        << QStringList{"Default", "CON", "Work"} << 0 << false << int(Qt::Key_PageDown) << "Work";
    QTest::newRow("one group stays") << QStringList{"Default"} << 0 << false << int(Qt::Key_PageDown) << "Default";
}

void TestMainWindow::groupStepKeys()
{
    QFETCH(QStringList, groups);
    QFETCH(int, active);
    QFETCH(bool, inSearchBox);
    QFETCH(int, key);
    QFETCH(QString, expected);
    MainWindowFixture f;
    f.groups(groups);
    for (const QString &g : groups) {
        if (g != u"CON") // a device's name, no folder on Windows
            f.notes(g, {"a note of " + g});
    }
    f.settings(QStringLiteral("[General]\r\nActiveGroup=%1\r\n").arg(active).toUtf8());
    MainWindow &w = openActive(f);
    QWidget *target = inSearchBox ? static_cast<QWidget *>(f.searchBox()) : f.table();
    target->setFocus();
    if (inSearchBox)
        QTest::keyClicks(f.searchBox(), QStringLiteral("x"));
    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(activeGroupName(w), expected);
    QCOMPARE(f.rows(), QStringList{"1:a note of " + expected}); // the search ends with the switch
    QCOMPARE(f.searchBox()->text(), QString());
    for (QAction *a : f.menu("pm1")->actions())
        QCOMPARE(a->isChecked(), a->text() == expected);
}

// The Menu key and Shift+F10 open the list's menu at the current row, and
// Move to Group is reached in it with the arrow keys.
void TestMainWindow::listMenuFromKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
}

void TestMainWindow::listMenuFromKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"n1", "n2", "n3"});
    f.notes(QStringLiteral("Work"), {});
    openActive(f);
    NoteTable *list = f.table();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down); // the row of n2
    QCOMPARE(f.selectedNumbers(), QList<int>{2});
    QMenu *menu = f.menu("pm3");
    QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(menu->isVisible());
    // Beside the current row, not wherever the mouse is.
    const QRect row = list->currentRowRect();
    const QPoint rowTop = list->viewport()->mapToGlobal(row.topLeft());
    QVERIFY2(menu->y() >= rowTop.y() && menu->y() <= rowTop.y() + row.height(), qPrintable(QString::number(menu->y())));
    // A second request while it is open (X11 sends its own after the
    // Menu key) leaves it as it is.
    QContextMenuEvent again(QContextMenuEvent::Keyboard, QPoint(1, 1), list->viewport()->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(list, &again);
    QCOMPARE(QApplication::activePopupWidget(), menu);

    // Down to View, Delete, Move to Group; Right opens it on its first
    // group that can be taken (the active one cannot); Enter moves the note.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(menu->activeAction(), f.menu("MovetoGroup1")->menuAction());
    QTest::keyClick(menu, Qt::Key_Right);
    QMenu *groups = f.menu("MovetoGroup1");
    QTRY_VERIFY(groups->isVisible());
    QTRY_VERIFY(groups->activeAction());
    QCOMPARE(groups->activeAction()->text(), QStringLiteral("Work"));
    QTest::keyClick(groups, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(f.rows(), (QStringList{"2:n3", "1:n1"}));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/Index.txt")), QByteArray("1:n2\r\n"));
}

// Without a selected row and with no delete to undo, the menu has nothing
// to offer and does not open, as for a right click.
void TestMainWindow::listMenuKeyWithNothingToDo()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1"});
    openActive(f);
    f.table()->setFocus();
    QTest::keyClick(f.table(), Qt::Key_Menu);
    QTest::keyClick(f.table(), Qt::Key_F10, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QVERIFY(!f.menu("pm3")->isVisible());
}

// Escape empties the search box; Ctrl+F and Ctrl+L bring the focus to it
// with its text selected, from wherever the focus is in the window.
void TestMainWindow::searchBoxKeys()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"apple", "pear"});
    openActive(f);
    SearchBox *box = f.searchBox();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("pe"));
    QTRY_COMPARE(f.rows(), QStringList{"1:pear"});
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QCOMPARE(f.rows(), (QStringList{"2:pear", "1:apple"})); // at once
    QVERIFY(box->hasFocus());
    // An empty box leaves Escape alone.
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(f.rows(), (QStringList{"2:pear", "1:apple"}));

    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_F, Qt::CTRL | Qt::Key_L}) {
        box->setText(QStringLiteral("ap"));
        f.table()->setFocus();
        QVERIFY(f.table()->hasFocus());
        QTest::keyClick(f.table(), key.key(), key.keyboardModifiers());
        QVERIFY(box->hasFocus());
        QCOMPARE(box->selectedText(), QStringLiteral("ap"));
        QCOMPARE(f.rows(), QStringList{"1:apple"}); // the search stays
    }
}

// Enter in the search box opens the top row when no row is selected, the
// selected row otherwise; in the list it opens only a selected row.
void TestMainWindow::enterInSearchBoxOpensTopRow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("selected"); // display number, 0: none
    QTest::addColumn<bool>("inList");
    QTest::addColumn<QString>("opened"); // empty: no editor
    QTest::newRow("search, none selected: the top hit") << "o" << 0 << false << "four";
    QTest::newRow("empty box, none selected: the top row") << "" << 0 << false << "five";
    QTest::newRow("search, a row selected: that row") << "o" << 1 << false << "one";
    QTest::newRow("no hit: nothing") << "zz" << 0 << false << "";
    QTest::newRow("in the list, none selected: nothing") << "" << 0 << true << "";
}

void TestMainWindow::enterInSearchBoxOpensTopRow()
{
    QFETCH(QString, typed);
    QFETCH(int, selected);
    QFETCH(bool, inList);
    QFETCH(QString, opened);
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"one", "two", "three", "four", "five"});
    MainWindow &w = openActive(f);
    QWidget *target = inList ? static_cast<QWidget *>(f.table()) : f.searchBox();
    f.searchBox()->setFocus();
    QTest::keyClicks(f.searchBox(), typed);
    if (selected)
        f.selectNumbers({selected});
    target->setFocus();
    QString title;
    // Cancelled with the window where no editor opens to run it.
    QTimer::singleShot(0, &w, [&] {
        if (w.editor()) {
            title = f.editorTitle()->text();
            w.editor()->close();
        }
    });
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(title, opened);
    QVERIFY(!w.editor());
    if (!opened.isEmpty())
        QCOMPARE(f.selectedNumbers().size(), 1); // the opened row stays selected
}

// Every key of the main window does one thing: no two commands share one.
void TestMainWindow::shortcutsAreUnique()
{
    MainWindowFixture f;
    MainWindow &w = f.open();
    QMap<QString, QString> owner;
    for (QAction *a : w.findChildren<QAction *>()) {
        for (const QKeySequence &key : a->shortcuts()) {
            const QString name = key.toString();
            QVERIFY2(!owner.contains(name), qPrintable(name + " is used by " + owner.value(name) + " and "
                                                       + a->objectName()));
            owner.insert(name, a->objectName());
        }
    }
    QCOMPARE(owner.value(QStringLiteral("Ctrl+F")), QStringLiteral("FocusSearch1"));
    QCOMPARE(owner.value(QStringLiteral("Ctrl+L")), QStringLiteral("FocusSearch1"));
    // The keys the window had before stay theirs.
    QCOMPARE(owner.value(QStringLiteral("Ctrl+N")), QStringLiteral("Addnote1"));
    QCOMPARE(owner.value(QStringLiteral("Return")), QStringLiteral("Viewnote1"));
    QCOMPARE(owner.value(QStringLiteral("Del")), QStringLiteral("Deletenote1"));
    QCOMPARE(owner.value(QStringLiteral("Ctrl+Z")), QStringLiteral("UndoDelete1"));
}

// The main window is active again when the editor or a dialog over it
// closes, however it closes: the window manager need not give it back.
void TestMainWindow::mainWindowActiveAfterDialogs_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("editor, Save before exit answered No") << "editor, No";
    QTest::newRow("editor, unchanged, Escape") << "editor, Escape";
    QTest::newRow("preferences, Cancel") << "preferences";
}

void TestMainWindow::mainWindowActiveAfterDialogs()
{
    QFETCH(QString, how);
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1"});
    MainWindow &w = openActive(f);
    bool dialogActive = false;
    QTimer::singleShot(0, &w, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        dialog->activateWindow();
        dialogActive = QTest::qWaitForWindowActive(dialog);
        if (how == u"preferences") {
            dialog->findChild<QPushButton *>(QStringLiteral("btn2"))->click();
        } else if (how == u"editor, No") {
            QTest::keyClicks(f.editorBody(), QStringLiteral("typed"));
            f.prompter.answers << QMessageBox::No;
            QTest::keyClick(f.editorBody(), Qt::Key_Escape);
        } else {
            QTest::keyClick(f.editorBody(), Qt::Key_Escape);
        }
    });
    if (how == u"preferences") {
        f.action("Preferences1")->trigger();
    } else {
        f.selectNumbers({1});
        f.table()->setFocus();
        QTest::keyClick(f.table(), Qt::Key_Return);
    }
    QVERIFY(dialogActive);
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(QApplication::activeWindow(), &w);
    if (how == u"editor, No")
        QCOMPARE(f.prompter.shown.size(), 1);
    // The keys reach the window again: Ctrl+N opens an editor.
    bool opened = false;
    QTimer::singleShot(0, &w, [&] {
        opened = w.editor() != nullptr;
        if (w.editor())
            w.editor()->close();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(opened);
}

// The real message boxes and input box give the activation back to the
// window they were shown over once they close: the main window, or the
// editor (a dialog itself) for the editor's questions.
void TestMainWindow::promptsGiveActivationBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("overDialog");
    for (const char *kind : {"question", "information", "error", "input"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, over a dialog").arg(QLatin1String(kind))))
            << QString::fromLatin1(kind) << true;
    }
}

void TestMainWindow::promptsGiveActivationBack()
{
    QFETCH(QString, kind);
    QFETCH(bool, overDialog);
    QWidget window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::WindowModal);
    QWidget *parent = &window;
    if (overDialog) {
        dialog.show();
        dialog.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &dialog);
        parent = &dialog;
    }
    bool boxActive = false;
    QTimer::singleShot(0, &window, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || box == &dialog)
            return;
        box->activateWindow();
        boxActive = QTest::qWaitForWindowActive(box);
        QTRY_COMPARE(QApplication::activeWindow(), box);
        if (auto *d = qobject_cast<QDialog *>(box))
            d->reject();
    });
    DialogPrompter prompter;
    if (kind == u"question")
        prompter.question(parent, QStringLiteral("?"), QStringLiteral("Confirm"), QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No);
    else if (kind == u"information")
        prompter.information(parent, QStringLiteral("i"), QStringLiteral("Info"));
    else if (kind == u"error")
        prompter.error(parent, QStringLiteral("e"));
    else
        prompter.inputBox(parent, QStringLiteral("Group+"), QStringLiteral("Enter group name."), QString());
    QVERIFY(boxActive);
    QTRY_COMPARE(QApplication::activeWindow(), parent);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
