// SPDX-License-Identifier: GPL-3.0-or-later
// The tray and the window's state. The tray is available or not as the test
// says; the offscreen platform has none of its own.

#include "mainwindowfixture.h"

#include "inifile.h"

#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace qb;
using namespace qb::test;

// Qt Test suite that drives a MainWindow through a MainWindowFixture and checks how minimizing,
// closing and exiting move the window to and from the tray, what the settings file records of its
// state and geometry, and how the note editor and dialogs behave while the window is hidden. Each
// test builds its own fixture and opens the window with the tray available or not, as the argument
// to open says. It calls waitState after each state change so the change has taken effect. Tests
// that open a modal editor or dialog first queue a zero-delay timer, because the triggering action
// blocks in that dialog's loop. The timer's lambda inspects the dialog, records flags and closes
// it, and the test checks those flags once the trigger returns.
class TestTray : public QObject {
    Q_OBJECT
private slots:
    void minimizeGoesToTray_data();
    void minimizeGoesToTray();
    void closeWithTrayPreference();
    void closeWithoutTrayPreferenceEnds();
    void closeWithUnwritableSettingsStillGoesToTray();
    void withoutTrayWindowStaysReachable();
    void closeWithoutTray_data();
    void closeWithoutTray();
    void exitFromTrayStoresWasMaximized();
    void awayStoresNormalOuterGeometry_data();
    void awayStoresNormalOuterGeometry();
    void minimizedEditorLeavesNoWindowInTray_data();
    void minimizedEditorLeavesNoWindowInTray();
    void trayMenu();
    void trayWaysBackWhileEditorOpen();
    void addFromClipboardStaysInTray();
    void exitWhileEditorOpen();
    void dialogsBlockOnlyMainWindow_data();
    void dialogsBlockOnlyMainWindow();
};

// Pending events are processed before and after a short 20 ms wait, so window-state changes queued
// by show, maximize or minimize calls, and the handlers they set off, have all run before the test
// reads any state.
static void waitState()
{
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QCoreApplication::processEvents();
}

// Rows cover the three ways back from the tray: an icon click, the Show Window action, and
// handOver, which the row labels a second start. Each starts from the normal or the maximized
// state.
void TestTray::minimizeGoesToTray_data()
{
    QTest::addColumn<bool>("maximizeFirst");
    QTest::addColumn<QString>("wayBack");
    QTest::newRow("normal, icon click") << false << "click";
    QTest::newRow("maximized, icon click") << true << "click";
    QTest::newRow("maximized, Show Window") << true << "show";
    QTest::newRow("normal, second start") << false << "wmapp";
}

void TestTray::minimizeGoesToTray()
{
    QFETCH(bool, maximizeFirst);
    QFETCH(QString, wayBack);
    MainWindowFixture f;
    MainWindow &w = f.open(true);
    w.show();
    if (maximizeFirst)
        w.showMaximized();
    waitState();
    w.showMinimized();
    waitState();
    QVERIFY(w.isInTray());
    QVERIFY(!w.isVisible());
    QVERIFY(f.trayIcon()->isVisible());
    // In the tray the window keeps its state from before: the settings
    // store it, and the way back restores it.
    w.writeSettings();
    // The default passed to readBool is the opposite of the expected value, so a missing key fails
    // the comparison instead of passing by chance.
    QCOMPARE(IniFile(f.dir.settingsPath()).readBool(u"General", u"WindowState", !maximizeFirst), maximizeFirst);
    if (wayBack == u"click")
        w.trayIconClicked();
    else if (wayBack == u"show")
        f.action("ShowWindow1")->trigger();
    else
        w.handOver();
    waitState();
    QVERIFY(w.isVisible());
    QVERIFY(!f.trayIcon()->isVisible());
    // The way back must restore the state from before the tray, maximized or not.
    QCOMPARE(w.isMaximized(), maximizeFirst);
    QVERIFY(!w.isInTray());
}

void TestTray::closeWithTrayPreference()
{
    MainWindowFixture f;
    // MinimizeST=1 turns a close into a move to the tray.
    f.settings("[General]\r\nMinimizeST=1\r\n");
    MainWindow &w = f.open(true);
    w.show();
    w.showMaximized();
    waitState();
    // QWidget::close returns false when the close is refused, which here means the window went to
    // the tray instead.
    QVERIFY(!w.close());
    QVERIFY(w.isInTray());
    QVERIFY(f.trayIcon()->isVisible());
    // The raw file is searched for the CRLF-delimited line, so the close itself must have written
    // the settings without an explicit writeSettings call.
    QVERIFY(f.dir.read(QStringLiteral("Quillbox.ini")).contains("\r\nWindowState=1\r\n"));
    f.action("ShowWindow1")->trigger();
    waitState();
    QVERIFY(w.isMaximized());
}

void TestTray::closeWithoutTrayPreferenceEnds()
{
    MainWindowFixture f;
    MainWindow &w = f.open(true);
    w.show();
    QSignalSpy ended(&w, &MainWindow::endProgram);
    // Without the preference the close is accepted, endProgram fires exactly once, and the
    // settings file is still written.
    QVERIFY(w.close());
    QCOMPARE(ended.count(), 1);
    QVERIFY(f.dir.exists(QStringLiteral("Quillbox.ini")));
    QVERIFY(!f.trayIcon()->isVisible());
}

// A settings file that cannot be written is reported; the close goes ahead.
void TestTray::closeWithUnwritableSettingsStillGoesToTray()
{
    MainWindowFixture f;
    f.settings("[General]\r\nMinimizeST=1\r\n");
    MainWindow &w = f.open(true);
    w.show();
    // Replacing the settings file with a directory of the same path makes every attempt to write
    // it fail.
    QFile::remove(f.dir.settingsPath());
    QDir().mkpath(f.dir.settingsPath());
    QSignalSpy ended(&w, &MainWindow::endProgram);
    QVERIFY(!w.close());
    QVERIFY(!w.isVisible());
    QVERIFY(w.isInTray());
    // Exactly one error reaches the prompter, and the program does not end.
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(ended.count(), 0);
}

void TestTray::withoutTrayWindowStaysReachable()
{
    MainWindowFixture f;
    f.settings("[General]\r\nMinimizeST=1\r\n");
    MainWindow &w = f.open(false);
    w.show();
    waitState();
    w.showMinimized();
    waitState();
    // With no tray, a minimize leaves the window minimized but still visible, not hidden in a tray
    // that does not exist.
    QVERIFY(!w.isInTray());
    QVERIFY(!f.trayIcon()->isVisible());
    QVERIFY(w.isVisible());
}

// Without a tray a close never ends the program by surprise: with the
// tray preference on, the window is minimized, where the desktop shows it;
// with it off the program ends, as chosen. The settings are stored either way.
void TestTray::closeWithoutTray_data()
{
    QTest::addColumn<bool>("minimizeToTray");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("preference on") << true << false;
    QTest::newRow("preference on, maximized") << true << true;
    QTest::newRow("preference off") << false << false;
}

void TestTray::closeWithoutTray()
{
    QFETCH(bool, minimizeToTray);
    QFETCH(bool, maximized);
    MainWindowFixture f;
    f.settings(minimizeToTray ? "[General]\r\nMinimizeST=1\r\n" : "[General]\r\nMinimizeST=0\r\n");
    MainWindow &w = f.open(false);
    w.show();
    if (maximized)
        w.showMaximized();
    waitState();
    QSignalSpy ended(&w, &MainWindow::endProgram);
    // The close is accepted only when the preference is off, and then the program ends.
    QCOMPARE(w.close(), !minimizeToTray);
    waitState();
    QCOMPARE(ended.count(), minimizeToTray ? 0 : 1);
    // The state must be stored as it was before the close, even when the window is then only
    // minimized.
    QVERIFY(f.dir.read(QStringLiteral("Quillbox.ini")).contains(maximized ? "\r\nWindowState=1\r\n"
                                                                           : "\r\nWindowState=0\r\n"));
    QVERIFY(!w.isInTray());
    QVERIFY(!f.trayIcon()->isVisible());
    if (!minimizeToTray)
        return;
    QVERIFY(w.isVisible());
    QVERIFY(w.isMinimized());
    // Brought back as it was.
    w.handOver();
    waitState();
    QVERIFY(!w.isMinimized());
    QCOMPARE(w.isMaximized(), maximized);
}

void TestTray::exitFromTrayStoresWasMaximized()
{
    MainWindowFixture f;
    MainWindow &w = f.open(true);
    w.show();
    w.showMaximized();
    waitState();
    w.showMinimized();
    waitState();
    QVERIFY(w.isInTray());
    QSignalSpy ended(&w, &MainWindow::endProgram);
    // Exit2 is used while the window is still in the tray, so the stored state must come from
    // before the minimize.
    f.action("Exit2")->trigger();
    QCOMPARE(ended.count(), 1);
    QVERIFY(f.dir.read(QStringLiteral("Quillbox.ini")).contains("\r\nWindowState=1\r\n"));
}

// Away from the desktop the window stores the outer rectangle it has in the
// normal state (its frame included, which a hidden window no longer
// reports), whichever state it left from, and WindowState says maximized.
void TestTray::awayStoresNormalOuterGeometry_data()
{
    QTest::addColumn<QString>("away");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("maximized, minimized to the tray") << "tray" << true;
    QTest::newRow("normal, minimized to the tray") << "tray" << false;
    QTest::newRow("maximized, closed to the tray") << "close" << true;
    QTest::newRow("maximized, minimized without a tray") << "minimized" << true;
}

void TestTray::awayStoresNormalOuterGeometry()
{
    QFETCH(QString, away);
    QFETCH(bool, maximized);
    MainWindowFixture f;
    f.settings("[General]\r\nMinimizeST=1\r\n");
    // Only the "minimized" row opens without a tray, so its minimize keeps the window on the
    // desktop.
    MainWindow &w = f.open(away != u"minimized");
    w.show();
    waitState();
    w.setGeometry(100, 120, 760, 480);
    waitState();
    // The frame margins are read while the window is shown in the normal state, because a hidden
    // window no longer reports its frame.
    const QMargins frame = w.windowHandle()->frameMargins();
    QVERIFY2(!frame.isNull(), "the platform reports no frame: the outer size cannot be told from the inner one");
    if (maximized)
        w.showMaximized();
    waitState();
    if (away == u"close")
        QVERIFY(!w.close());
    else
        w.showMinimized();
    waitState();
    QCOMPARE(w.isInTray(), away != u"minimized");
    QSignalSpy ended(&w, &MainWindow::endProgram);
    f.action("Exit2")->trigger();
    QCOMPARE(ended.count(), 1);
    const IniFile ini(f.dir.settingsPath());
    // Worked example: with frame margins of 8 left, 31 top, 8 right and 8 bottom, the expected
    // outer rectangle is left 92, top 89, width 776 and height 519.
    const QRect outer = QRect(100, 120, 760, 480).marginsAdded(frame);
    QCOMPARE(ini.readInteger(u"General", u"MLeft", -1), outer.left());
    QCOMPARE(ini.readInteger(u"General", u"MTop", -1), outer.top());
    QCOMPARE(ini.readInteger(u"General", u"MWidth", -1), outer.width());
    QCOMPARE(ini.readInteger(u"General", u"MHeight", -1), outer.height());
    QCOMPARE(ini.readBool(u"General", u"WindowState", !maximized), maximized);
}

// A window manager minimizes the main window with the editor minimized from
// its title bar: once the editor closes, the main window is back, active.
// Opened from the tray, the editor leaves the window where it was.
void TestTray::minimizedEditorLeavesNoWindowInTray_data()
{
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("tray") << true << false;
    QTest::newRow("tray, maximized") << true << true;
    QTest::newRow("no tray") << false << false;
}

void TestTray::minimizedEditorLeavesNoWindowInTray()
{
    QFETCH(bool, trayAvailable);
    QFETCH(bool, maximized);
    MainWindowFixture f;
    MainWindow &w = f.open(trayAvailable);
    w.show();
    if (maximized)
        w.showMaximized();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Results are carried out in a flag because a QVERIFY failing inside the lambda only returns
    // from the lambda.
    bool wentAway = false;
    QTimer::singleShot(0, &w, [&] {
        NoteEditor *editor = w.editor();
        QVERIFY(editor);
        editor->showMinimized();
        // The main window is minimized right after the editor, as a window manager would minimize
        // the editor's owner along with it.
        w.showMinimized(); // as the window manager does with the editor's owner
        waitState();
        // With a tray the window must have gone there; without one it must be minimized or hidden.
        wentAway = w.isInTray() == trayAvailable && (w.isMinimized() || !w.isVisible());
        editor->close();
    });
    // The trigger returns only after the lambda has closed the editor and its loop has ended.
    f.action("Addnote1")->trigger();
    QVERIFY(wentAway);
    waitState();
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    QVERIFY(!w.isInTray());
    QVERIFY(!f.trayIcon()->isVisible());
    QCOMPARE(w.isMaximized(), maximized);
    // Activation arrives asynchronously, so QTRY_COMPARE polls until the main window is active.
    QTRY_COMPARE(QApplication::activeWindow(), &w);
}

void TestTray::trayMenu()
{
    MainWindowFixture f;
    MainWindow &w = f.open(true);
    QStringList captions;
    // Separators are recorded as "-" so the whole menu layout can be compared in a single list.
    for (QAction *a : f.menu("pm2")->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions, (QStringList{"Show Window", "-", "Add Note", "Add from Clipboard", "-", "Exit"}));
    QVERIFY(f.action("ShowWindow1")->font().bold());
    QCOMPARE(f.trayIcon()->contextMenu(), f.menu("pm2"));
    // Merely opening the window does not show the tray icon; it appears only once the window is in
    // the tray.
    QVERIFY(!f.trayIcon()->isVisible());
}

void TestTray::trayWaysBackWhileEditorOpen()
{
    MainWindowFixture f;
    MainWindow &w = f.open(true);
    w.show();
    w.showMinimized();
    waitState();
    QVERIFY(w.isInTray());
    bool stillHidden = false, editorOnly = false;
    // This timer fires inside the editor loop started by the AddNote2 trigger further down.
    QTimer::singleShot(0, [&] {
        NoteEditor *editor = w.editor();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        w.trayIconClicked();           // brings the editor forward only
        f.action("ShowWindow1")->trigger(); // does nothing
        f.action("AddNote2")->trigger();    // does nothing: one editor at a time
        int editors = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            editors += qobject_cast<NoteEditor *>(top) != nullptr;
        editorOnly = editors == 1 && w.editor() == editor;
        stillHidden = !w.isVisible() && w.isInTray();
        editor->close();
    });
    f.action("AddNote2")->trigger();
    QVERIFY(stillHidden);
    QVERIFY(editorOnly);
    QVERIFY(w.isInTray());
    // After the editor closes, the main window is enabled again even though it stays in the tray.
    QVERIFY(w.isEnabled());
    QVERIFY(w.editor() == nullptr);
}

void TestTray::addFromClipboardStaysInTray()
{
    MainWindowFixture f;
    // The prompter supplies the clipboard text that Add from Clipboard reads.
    f.prompter.clipboard = QStringLiteral("from the clipboard");
    MainWindow &w = f.open(true);
    w.show();
    w.showMinimized();
    waitState();
    QString body;
    QTimer::singleShot(0, [&] {
        body = f.editorBody()->toPlainText();
        // This queues the No answer for the save question that closing the edited note raises.
        f.prompter.answers << QMessageBox::No; // do not save
        w.editor()->close();
    });
    f.action("AddfromClipboardd1")->trigger();
    QCOMPARE(body, QStringLiteral("from the clipboard"));
    QVERIFY(w.isInTray());
    QVERIFY(!w.isVisible());
    // The index file still reads as "<missing>", so declining the save stored no note.
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("<missing>"));
    // The next note added from the tray starts empty.
    body = QStringLiteral("not read");
    QTimer::singleShot(0, [&] {
        body = f.editorBody()->toPlainText();
        w.editor()->close();
    });
    f.action("AddNote2")->trigger();
    QCOMPARE(body, QString());
    QVERIFY(w.editor() == nullptr);
}

void TestTray::exitWhileEditorOpen()
{
    MainWindowFixture f;
    MainWindow &w = f.open(true);
    w.show();
    QSignalSpy ended(&w, &MainWindow::endProgram);
    QTimer::singleShot(0, [&] {
        f.editorBody()->setPlainText(QStringLiteral("typed"));
        f.action("Exit2")->trigger(); // ends the editor's loop without asking
    });
    f.action("AddNote2")->trigger();
    QCOMPARE(ended.count(), 1);
    // The typed text caused no save prompt, and the index check below shows it was not stored
    // either.
    QVERIFY(f.prompter.shown.isEmpty());
    QVERIFY(f.dir.exists(QStringLiteral("Quillbox.ini")));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("<missing>"));
    QVERIFY(w.editor() == nullptr);
}

// The editor and the preferences dialog are modal to the main window alone,
// so that the tray's icon and menu (a window of its own) still take input;
// opened from the tray, over the hidden main window, the editor takes typing.
void TestTray::dialogsBlockOnlyMainWindow_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("Add") << "btn1";
    QTest::newRow("tray, Add Note") << "AddNote2";
    QTest::newRow("tray, Add from Clipboard") << "AddfromClipboardd1";
    QTest::newRow("Preferences") << "Preferences1";
}

void TestTray::dialogsBlockOnlyMainWindow()
{
    QFETCH(QString, opener);
    MainWindowFixture f;
    MainWindow &w = f.open(true);
    w.show();
    // The tray rows first send the window to the tray; btn1 and Preferences1 are triggered from
    // the shown window.
    if (opener != u"btn1" && opener != u"Preferences1") {
        w.showMinimized();
        waitState();
        QVERIFY(w.isInTray());
    }
    QPointer<QWidget> dialog;
    bool shown = false, enabled = false, typed = false;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *parent = nullptr;
    QTimer::singleShot(0, [&] {
        // If no modal widget is active the lambda returns early, every flag stays false, and the
        // checks below fail.
        dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        shown = dialog->isVisible();
        enabled = dialog->isEnabled();
        // Only the editor has a body to type into; the preferences dialog counts as typed.
        if (QPlainTextEdit *body = f.editorBody()) {
            QTest::keyClicks(body, QStringLiteral("typed"));
            typed = body->toPlainText().endsWith(QStringLiteral("typed"));
            // This queues the No answer for the save question that closing the edited note raises.
            f.prompter.answers << QMessageBox::No;
        } else {
            typed = true;
        }
        modality = dialog->windowModality();
        parent = dialog->parentWidget();
        dialog->close();
    });
    f.action(qPrintable(opener))->trigger();
    QVERIFY(shown);
    // Window modality with the main window as parent blocks only that window.
    QCOMPARE(modality, Qt::WindowModal);
    QCOMPARE(parent, &w);
    QVERIFY(enabled);
    QVERIFY(typed);
    // The tray menu has no parent widget, so a dialog modal to the main window leaves it taking
    // input.
    QVERIFY(f.menu("pm2")->parentWidget() == nullptr);
    QCOMPARE(w.isInTray(), opener != u"btn1" && opener != u"Preferences1");
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
