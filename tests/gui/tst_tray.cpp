// The tray and the window's state. The tray is available or not as the test
// says; the offscreen platform has none of its own.

#include "mainwindowfixture.h"

#include "editor/editorwindow.h"

#include <QMenu>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace qb;
using namespace qb::test;

class TestTray : public QObject {
    Q_OBJECT
private slots:
    void minimizeGoesToTray_data();
    void minimizeGoesToTray();
    void closeWithTrayPreference();
    void closeWithoutTrayPreferenceEnds();
    void closeWithUnwritableSettingsStays();
    void withoutTrayWindowStaysReachable();
    void exitFromTrayStoresWasMaximized();
    void trayMenu();
    void trayWaysBackWhileEditorOpen();
    void addFromClipboardStaysInTray();
    void exitWhileEditorOpen();
};

static void waitState(TQuillboxMF &w)
{
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QCoreApplication::processEvents();
}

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
    TQuillboxMF &w = f.open(true);
    w.show();
    if (maximizeFirst)
        w.showMaximized();
    waitState(w);
    QCOMPARE(f.state.WasMaximized, maximizeFirst);
    w.showMinimized();
    waitState(w);
    QVERIFY(w.isInTray());
    QVERIFY(!w.isVisible());
    QVERIFY(w.trycn1->isVisible());
    QCOMPARE(f.state.WasMaximized, maximizeFirst);
    if (wayBack == u"click")
        w.trycn1Click();
    else if (wayBack == u"show")
        f.action("ShowWindow1")->trigger();
    else
        w.WMApp();
    waitState(w);
    QVERIFY(w.isVisible());
    QVERIFY(!w.trycn1->isVisible());
    QCOMPARE(w.isMaximized(), maximizeFirst);
    QVERIFY(!w.isInTray());
}

void TestTray::closeWithTrayPreference()
{
    MainWindowFixture f;
    f.settings("[General]\r\nMinimizeST=1\r\n");
    TQuillboxMF &w = f.open(true);
    w.show();
    w.showMaximized();
    waitState(w);
    QVERIFY(!w.close());
    QVERIFY(w.isInTray());
    QVERIFY(w.trycn1->isVisible());
    QVERIFY(f.dir.read(QStringLiteral("Quillbox.ini")).contains("\r\nWindowState=1\r\n"));
    f.action("ShowWindow1")->trigger();
    waitState(w);
    QVERIFY(w.isMaximized());
}

void TestTray::closeWithoutTrayPreferenceEnds()
{
    MainWindowFixture f;
    TQuillboxMF &w = f.open(true);
    w.show();
    QSignalSpy ended(&w, &TQuillboxMF::endProgram);
    QVERIFY(w.close());
    QCOMPARE(ended.count(), 1);
    QVERIFY(f.dir.exists(QStringLiteral("Quillbox.ini")));
    QVERIFY(!w.trycn1->isVisible());
}

void TestTray::closeWithUnwritableSettingsStays()
{
    MainWindowFixture f;
    f.settings("[General]\r\nMinimizeST=1\r\n");
    TQuillboxMF &w = f.open(true);
    w.show();
    QFile::remove(f.dir.settingsPath());
    QDir().mkpath(f.dir.settingsPath());
    QSignalSpy ended(&w, &TQuillboxMF::endProgram);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(!w.isInTray());
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(ended.count(), 0);
}

void TestTray::withoutTrayWindowStaysReachable()
{
    MainWindowFixture f;
    f.settings("[General]\r\nMinimizeST=1\r\n");
    TQuillboxMF &w = f.open(false);
    w.show();
    waitState(w);
    w.showMinimized();
    waitState(w);
    QVERIFY(!w.isInTray());
    QVERIFY(!w.trycn1->isVisible());
    w.showNormal();
    // Closing acts as if the tray preference were off: the program ends.
    QSignalSpy ended(&w, &TQuillboxMF::endProgram);
    QVERIFY(w.close());
    QCOMPARE(ended.count(), 1);
    QVERIFY(!w.isInTray());
}

void TestTray::exitFromTrayStoresWasMaximized()
{
    MainWindowFixture f;
    TQuillboxMF &w = f.open(true);
    w.show();
    w.showMaximized();
    waitState(w);
    w.showMinimized();
    waitState(w);
    QVERIFY(w.isInTray());
    QSignalSpy ended(&w, &TQuillboxMF::endProgram);
    f.action("Exit2")->trigger();
    QCOMPARE(ended.count(), 1);
    QVERIFY(f.dir.read(QStringLiteral("Quillbox.ini")).contains("\r\nWindowState=1\r\n"));
}

void TestTray::trayMenu()
{
    MainWindowFixture f;
    TQuillboxMF &w = f.open(true);
    QStringList captions;
    for (QAction *a : w.pm2->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions, (QStringList{"Show Window", "-", "Add Note", "Add from Clipboard", "-", "Exit"}));
    QVERIFY(f.action("ShowWindow1")->font().bold());
    QCOMPARE(w.trycn1->contextMenu(), w.pm2);
    QVERIFY(!w.trycn1->isVisible());
}

void TestTray::trayWaysBackWhileEditorOpen()
{
    MainWindowFixture f;
    TQuillboxMF &w = f.open(true);
    w.show();
    w.showMinimized();
    waitState(w);
    QVERIFY(w.isInTray());
    bool stillHidden = false, editorOnly = false;
    QTimer::singleShot(0, [&] {
        QVERIFY(w.Form2);
        QVERIFY(f.state.EditorShowing);
        w.trycn1Click();           // brings the editor forward only
        f.action("ShowWindow1")->trigger(); // does nothing
        f.action("AddNote2")->trigger();    // does nothing: one editor at a time
        editorOnly = QApplication::topLevelWidgets().count(w.Form2) == 1;
        stillHidden = !w.isVisible() && w.isInTray();
        w.Form2->close();
    });
    f.action("AddNote2")->trigger();
    QVERIFY(stillHidden);
    QVERIFY(editorOnly);
    QVERIFY(w.isInTray());
    QVERIFY(w.isEnabled());
    QVERIFY(!f.state.EditorShowing);
}

void TestTray::addFromClipboardStaysInTray()
{
    MainWindowFixture f;
    f.prompter.clipboard = QStringLiteral("from the clipboard");
    TQuillboxMF &w = f.open(true);
    w.show();
    w.showMinimized();
    waitState(w);
    QString body;
    QTimer::singleShot(0, [&] {
        body = w.Form2->RichEdit1->toPlainText();
        f.prompter.answers << QMessageBox::No; // do not save
        w.Form2->close();
    });
    f.action("AddfromClipboardd1")->trigger();
    QCOMPARE(body, QStringLiteral("from the clipboard"));
    QVERIFY(!f.state.FromClipboard);
    QVERIFY(w.isInTray());
    QVERIFY(!w.isVisible());
}

void TestTray::exitWhileEditorOpen()
{
    MainWindowFixture f;
    TQuillboxMF &w = f.open(true);
    w.show();
    QSignalSpy ended(&w, &TQuillboxMF::endProgram);
    QTimer::singleShot(0, [&] {
        w.Form2->RichEdit1->setPlainText(QStringLiteral("typed"));
        f.action("Exit2")->trigger(); // ends the editor's loop without asking
    });
    f.action("AddNote2")->trigger();
    QCOMPARE(ended.count(), 1);
    QVERIFY(f.prompter.shown.isEmpty());
    QVERIFY(f.dir.exists(QStringLiteral("Quillbox.ini")));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("<missing>"));
    QVERIFY(!f.state.EditorShowing);
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
