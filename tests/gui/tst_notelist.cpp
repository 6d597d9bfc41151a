// The note list, the search box, groups and the note commands.

#include "mainwindowfixture.h"

#include "app/search.h"
#include "editor/editorwindow.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

using namespace qb;
using namespace qb::test;

class TestNoteList : public QObject {
    Q_OBJECT
private slots:
    void displayNumbers();
    void modelIsConsistent();
    void titleColumnLeavesRoomForScrollBar();
    void search_data();
    void search();
    void searchUpperCase_data();
    void searchUpperCase();
    void rightButtonEmptiesBox();
    void groupSwitchEndsSearch();

    void addGroup_data();
    void addGroup();
    void addGroupDuringSearch();
    void removeGroup_data();
    void removeGroup();
    void removeGroupWithMissingFolderKeepsIt();
    void removeGroupNeverLeavesStore();

    void deleteNotes_data();
    void deleteNotes();
    void deleteNotesDeclined();
    void deleteHitsDuringSearch();
    void moveNotes_data();
    void moveNotes();
    void moveRefusedForBadTargetId();
    void moveNeverOverwritesIndexedFile();
    void listMenu();

    void keysInSearchBox();
    void keysInList();
    void viewOpensSelectedNote();
    void viewMissingFileShowsError();
    void doubleClickViews();
};

void TestNoteList::displayNumbers()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"one", "two", "three"});
    f.open();
    QCOMPARE(f.rows(), (QStringList{"3:three", "2:two", "1:one"}));
}

void TestNoteList::modelIsConsistent()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"Abc", "Notes", "xAB"});
    TQuillboxMF &w = f.open();
    QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    w.btn12->setText(QStringLiteral("ab"));
    w.btn12->setText(QStringLiteral("abz"));
    w.btn12->setText(QString());
    w.FillTListView(false);
}

void TestNoteList::titleColumnLeavesRoomForScrollBar()
{
    MainWindowFixture f;
    f.groups({"Default"});
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("note %1").arg(i);
    f.notes(QStringLiteral("Default"), many);
    TQuillboxMF &w = f.openShown();
    const int full = w.lv1->width() - w.lv1->columnWidth(0) - 4;
    QTRY_VERIFY(w.lv1->verticalScrollBar()->isVisible());
    const int bar = w.lv1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w.lv1);
    QTRY_COMPARE(w.lv1->columnWidth(1), full - bar);
    w.btn12->setText(QStringLiteral("note 199")); // one row: no scroll bar
    QTRY_VERIFY(!w.lv1->verticalScrollBar()->isVisible());
    QTRY_COMPARE(w.lv1->columnWidth(1), full);
}

// Steps: text to put into the box, or "fill" / "fill!" for FillTListView(false/true).
void TestNoteList::search_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("searchActive");
    QTest::addColumn<QString>("box");
    const QStringList all{"3:xAB", "2:Notes ", "1:Abc"};
    QTest::newRow("hits, numbered by hit") << QStringList{"ab"} << QStringList{"2:xAB", "1:Abc"} << true << "ab";
    QTest::newRow("one space") << QStringList{" "} << QStringList{"1:Notes "} << true << " ";
    QTest::newRow("miss after hits") << QStringList{"ab", "abz"} << QStringList{} << true << "abz";
    QTest::newRow("miss after hits, fill keeps empty") << QStringList{"ab", "abz", "fill"} << QStringList{} << true << "abz";
    QTest::newRow("miss") << QStringList{"zz"} << QStringList{} << false << "zz";
    QTest::newRow("miss, fill shows the group") << QStringList{"zz", "fill"} << all << false << "zz";
    QTest::newRow("hits, fill keeps hits") << QStringList{"not", "fill"} << QStringList{"1:Notes "} << true << "not";
    QTest::newRow("emptied") << QStringList{"ab", ""} << all << false << "";
    QTest::newRow("fill! ends search") << QStringList{"ab", "fill!"} << all << false << "";
    QTest::newRow("fill! from miss") << QStringList{"zz", "fill!"} << all << false << "";
}

void TestNoteList::search()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, rows);
    QFETCH(bool, searchActive);
    QFETCH(QString, box);
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"Abc", "Notes ", "xAB"});
    TQuillboxMF &w = f.open();
    for (const QString &s : steps) {
        if (s == u"fill")
            w.FillTListView(false);
        else if (s == u"fill!")
            w.FillTListView(true);
        else
            w.btn12->setText(s);
    }
    QStringList shown = f.rows();
    QCOMPARE(shown, rows);
    QCOMPARE(f.state.SearchActive, searchActive);
    QCOMPARE(w.btn12->text(), box);
}

void TestNoteList::searchUpperCase_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hit");
    QTest::newRow("ascii") << "Shopping List" << "LIST" << true;
    QTest::newRow("german umlaut") << "Ärger im Büro" << "büRO" << true;
    QTest::newRow("greek") << "Σημειώσεις" << "σημ" << true;
    QTest::newRow("cyrillic") << "Заметки" << "ЗАМ" << true;
    QTest::newRow("sharp s stays one unit") << "straße" << "STRASSE" << false;
    QTest::newRow("dotless i") << "ışık" << "IŞ" << true;
    QTest::newRow("accent must match") << "cafe" << "CAFÉ" << false;
}

void TestNoteList::searchUpperCase()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, hit);
    NArray notes;
    notes.append(u"1", title);
    QCOMPARE(!searchTitles(notes, text).empty(), hit);
}

void TestNoteList::rightButtonEmptiesBox()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"Abc", "Notes"});
    TQuillboxMF &w = f.open();
    auto *button = w.findChild<QAction *>(QStringLiteral("btn12RightButton"));
    QVERIFY(button);
    const QIcon glass = button->icon();
    w.btn12->setText(QStringLiteral("ab"));
    QVERIFY(button->icon().cacheKey() != glass.cacheKey());
    button->trigger();
    QCOMPARE(w.btn12->text(), QString());
    QCOMPARE(f.rows(), (QStringList{"2:Notes", "1:Abc"}));
    QVERIFY(!f.state.SearchActive);
    button->trigger(); // empty box: nothing changes
    QCOMPARE(f.rows(), (QStringList{"2:Notes", "1:Abc"}));
}

void TestNoteList::groupSwitchEndsSearch()
{
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"Abc"});
    f.notes(QStringLiteral("Work"), {"w1", "w2"});
    TQuillboxMF &w = f.open();
    w.btn12->setText(QStringLiteral("ab"));
    w.pm1->actions()[1]->trigger();
    QCOMPARE(w.btn12->text(), QString());
    QCOMPARE(f.rows(), (QStringList{"2:w2", "1:w1"}));
    QVERIFY(w.pm1->actions()[1]->isChecked());
    QVERIFY(!w.pm1->actions()[0]->isChecked());
    QCOMPARE(f.statusLine(), QStringLiteral("  WORK [2/2]"));
    QCOMPARE(f.state.prefs.ActiveGroup, 1);
}

void TestNoteList::addGroup_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");  // empty: the group is added
    QTest::addColumn<QString>("created");  // the name stored
    const QString same = QStringLiteral("Group with same name already exists.");
    QTest::newRow("trimmed") << " Work \t" << "" << "Work";
    QTest::newRow("ampersand") << "R&D" << "" << "R&D";
    QTest::newRow("duplicate other case") << "DEFAULT" << same << "";
    QTest::newRow("non-ascii case differs") << "Äpfel" << "" << "Äpfel";
    QTest::newRow("cancel / blank") << "   " << "" << "";
    QTest::newRow("slash") << "a/b" << "A group name cannot contain \"/\" or \"\\\"." << "";
    QTest::newRow("backslash") << "..\\x" << "A group name cannot contain \"/\" or \"\\\"." << "";
    QTest::newRow("dot dot") << ".." << "\"..\" cannot be a group name." << "";
    QTest::newRow("colon") << "C:x" << "A group name cannot contain any of the characters < > : \" | ? * or control characters." << "";
    QTest::newRow("question mark") << "why?" << "A group name cannot contain any of the characters < > : \" | ? * or control characters." << "";
    QTest::newRow("device") << "con.txt" << "\"con.txt\" is reserved for a device by Windows and cannot be a group name." << "";
    QTest::newRow("trailing dot") << "notes." << "A group name cannot end with a dot or a space." << "";
}

void TestNoteList::addGroup()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFETCH(QString, created);
    MainWindowFixture f;
    f.groups({"Default"});
    TQuillboxMF &w = f.open();
    const QStringList before = QDir(f.dir.path(QStringLiteral("Notes"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    f.prompter.inputs << input;
    f.action("btn9")->trigger();
    QCOMPARE(f.prompter.shown.first().caption, QStringLiteral("Group+"));
    QCOMPARE(f.prompter.shown.first().text, QStringLiteral("Enter group name."));
    if (created.isEmpty()) {
        QCOMPARE(f.prompter.shown.size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty()) {
            QCOMPARE(f.prompter.shown[1].text, message);
            QCOMPARE(f.prompter.shown[1].caption, QStringLiteral("Info"));
        }
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\n"));
        QCOMPARE(QDir(f.dir.path(QStringLiteral("Notes"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(f.dir.exists(QStringLiteral("x")), false);
        return;
    }
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\n") + created.toUtf8() + "\r\n");
    QVERIFY(QFileInfo(f.dir.path(QStringLiteral("Notes/") + created)).isDir());
    QCOMPARE(f.state.prefs.ActiveGroup, 1);
    QCOMPARE(w.pm1->actions().last()->text().replace(QStringLiteral("&&"), QStringLiteral("&")), created);
    QVERIFY(w.pm1->actions().last()->isChecked());
    QCOMPARE(f.statusLine(), QStringLiteral("  %1 [2/2]").arg(QLocale::system().toUpper(created)));
}

void TestNoteList::addGroupDuringSearch()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"Abc"});
    TQuillboxMF &w = f.open();
    w.btn12->setText(QStringLiteral("ab"));
    f.prompter.inputs << QStringLiteral("Work");
    f.action("Addanewgroup1")->trigger();
    QCOMPARE(w.btn12->text(), QString());
    QCOMPARE(f.rows(), QStringList());
    QVERIFY(!f.state.SearchActive);
}

void TestNoteList::removeGroup_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("groupsAfter");
    QTest::addColumn<int>("activeAfter");
    const QStringList all{"Default", "A", "B", "C"};
    QTest::newRow("B active, remove A") << 2 << "a" << QMessageBox::Yes << QStringList{"Default", "B", "C"} << 2;
    QTest::newRow("C active, remove A") << 3 << "A" << QMessageBox::Yes << QStringList{"Default", "B", "C"} << 2;
    QTest::newRow("B active, remove B") << 2 << " b " << QMessageBox::Yes << QStringList{"Default", "A", "C"} << 2;
    QTest::newRow("C active, remove C") << 3 << "C" << QMessageBox::Yes << QStringList{"Default", "A", "B"} << 2;
    QTest::newRow("A active, remove C") << 1 << "C" << QMessageBox::Yes << QStringList{"Default", "A", "B"} << 1;
    QTest::newRow("answer No") << 1 << "C" << QMessageBox::No << all << 1;
    QTest::newRow("DEFAULT never") << 0 << "DEFAULT" << QMessageBox::Yes << all << 0;
    QTest::newRow("spaced default never") << 0 << "  default  " << QMessageBox::Yes << all << 0;
    QTest::newRow("no such group") << 0 << "Z" << QMessageBox::Yes << all << 0;
}

void TestNoteList::removeGroup()
{
    QFETCH(int, active);
    QFETCH(QString, input);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, groupsAfter);
    QFETCH(int, activeAfter);
    MainWindowFixture f;
    f.groups({"Default", "A", "B", "C"});
    for (const QString g : {"A", "B", "C"})
        f.notes(g, {g + QStringLiteral("-note")});
    f.settings(QByteArray("[General]\r\nActiveGroup=") + QByteArray::number(active) + "\r\n");
    f.open();
    f.prompter.inputs << input;
    f.prompter.answers << answer;
    f.action("btn11")->trigger();
    QCOMPARE(f.state.Groups, groupsAfter);
    QCOMPARE(f.state.prefs.ActiveGroup, activeAfter);
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), (groupsAfter.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    for (const QString g : {"A", "B", "C"})
        QCOMPARE(QFileInfo(f.dir.path(QStringLiteral("Notes/") + g)).isDir(), groupsAfter.contains(g));
    const QString activeName = groupsAfter[activeAfter];
    if (activeName != u"Default")
        QCOMPARE(f.rows(), QStringList{QStringLiteral("1:") + activeName + QStringLiteral("-note")});
    for (const Shown &s : f.prompter.shown)
        if (s.kind == u"question") {
            QCOMPARE(s.text, QStringLiteral("Do you really want to \n delete entered group.?"));
            QCOMPARE(s.caption, QStringLiteral("Confirm"));
            QCOMPARE(s.defaultButton, QMessageBox::No);
        }
}

void TestNoteList::removeGroupWithMissingFolderKeepsIt()
{
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.open();
    QDir(f.dir.path(QStringLiteral("Notes/Work"))).removeRecursively();
    f.prompter.inputs << QStringLiteral("work");
    f.prompter.answers << QMessageBox::Yes;
    f.action("Removegroup1")->trigger();
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.state.Groups, (QStringList{"Default", "Work"}));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\nWork\r\n"));
}

void TestNoteList::removeGroupNeverLeavesStore()
{
    MainWindowFixture f;
    // A hand-edited group index that names a folder outside the store.
    f.groups({"Default"});
    QDir().mkpath(f.dir.path(QStringLiteral("outside")));
    f.dir.write(QStringLiteral("outside/precious.txt"), "keep");
    f.dir.write(QStringLiteral("Notes/Index.txt"), "Default\r\n../outside\r\n");
    f.open();
    f.prompter.inputs << QStringLiteral("../outside");
    f.prompter.answers << QMessageBox::Yes;
    f.action("btn11")->trigger();
    QCOMPARE(f.dir.read(QStringLiteral("outside/precious.txt")), QByteArray("keep"));
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.state.Groups.size(), 2);
}

// Five notes "n1".."n5" with ids 1..5; rows are selected by display number.
void TestNoteList::deleteNotes_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("select");
    QTest::addColumn<QList<int>>("missingFiles"); // ids whose file is gone
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("stillSelected");
    QTest::newRow("whole group, rows 5 and 3") << "" << QList<int>{5, 3} << QList<int>{}
                                               << QByteArray("1:n1\r\n2:n2\r\n4:n4\r\n")
                                               << QStringList{"3:n4", "2:n2", "1:n1"} << QList<int>{};
    QTest::newRow("all rows") << "" << QList<int>{5, 4, 3, 2, 1} << QList<int>{} << QByteArray("")
                              << QStringList{} << QList<int>{};
    QTest::newRow("during a search") << "n" << QList<int>{1, 2} << QList<int>{}
                                     << QByteArray("3:n3\r\n4:n4\r\n5:n5\r\n")
                                     << QStringList{"3:n5", "2:n4", "1:n3"} << QList<int>{};
    QTest::newRow("missing file stays selected") << "" << QList<int>{5, 4, 2} << QList<int>{4}
                                                 << QByteArray("1:n1\r\n3:n3\r\n4:n4\r\n")
                                                 << QStringList{"3:n4", "2:n3", "1:n1"} << QList<int>{3};
}

void TestNoteList::deleteNotes()
{
    QFETCH(QString, search);
    QFETCH(QList<int>, select);
    QFETCH(QList<int>, missingFiles);
    QFETCH(QByteArray, index);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, stillSelected);
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2", "n3", "n4", "n5"});
    for (int id : missingFiles)
        QFile::remove(f.dir.path(QStringLiteral("Notes/Default/%1").arg(id)));
    TQuillboxMF &w = f.open();
    w.btn12->setText(search);
    f.selectNumbers(select);
    f.prompter.answers << QMessageBox::Yes;
    f.action("Deletenote1")->trigger();
    QCOMPARE(f.prompter.shown.first().text, QStringLiteral("Do you Really want to \n delete selected note(s)?"));
    QCOMPARE(f.prompter.shown.first().caption, QStringLiteral("Confirm"));
    QCOMPARE(f.prompter.shown.first().defaultButton, QMessageBox::No);
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), index);
    QCOMPARE(f.rows(), rows);
    QCOMPARE(f.selectedNumbers(), stillSelected);
    for (int id = 1; id <= 5; ++id) {
        const bool listed = index.contains(QByteArray::number(id) + ':');
        const bool kept = listed && !missingFiles.contains(id);
        QCOMPARE(f.dir.exists(QStringLiteral("Notes/Default/%1").arg(id)), kept);
    }
}

void TestNoteList::deleteNotesDeclined()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    f.open();
    f.selectNumbers({2});
    f.prompter.answers << QMessageBox::No;
    f.action("btn3")->trigger();
    QCOMPARE(f.rows(), (QStringList{"2:n2", "1:n1"}));
    QVERIFY(f.dir.exists(QStringLiteral("Notes/Default/2")));
    // Nothing selected: nothing asked.
    f.window->lv1->clearSelection();
    f.action("btn3")->trigger();
    QCOMPARE(f.prompter.shown.size(), 1);
}

void TestNoteList::deleteHitsDuringSearch()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"a1", "b2", "a3", "b4", "a5"});
    TQuillboxMF &w = f.open();
    w.btn12->setText(QStringLiteral("a"));
    QCOMPARE(f.rows(), (QStringList{"3:a5", "2:a3", "1:a1"}));
    f.selectNumbers({1, 2});
    f.prompter.answers << QMessageBox::Yes << QMessageBox::Yes;
    f.action("Deletenote1")->trigger();
    QCOMPARE(f.rows(), QStringList{"1:a5"});
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("2:b2\r\n4:b4\r\n5:a5\r\n"));
    // The remaining hit still names its own note.
    f.selectNumbers({1});
    f.action("Deletenote1")->trigger();
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("2:b2\r\n4:b4\r\n"));
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Default/5")));
    QVERIFY(f.dir.exists(QStringLiteral("Notes/Default/4")));
    QCOMPARE(w.btn12->text(), QStringLiteral("a"));
}

void TestNoteList::moveNotes_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("select");
    QTest::addColumn<int>("targetLastId"); // 0: empty target
    QTest::addColumn<QByteArray>("targetIndex");
    QTest::addColumn<QByteArray>("sourceIndex");
    QTest::newRow("rows 5 and 3 after id 7") << "" << QList<int>{5, 3} << 7
                                             << QByteArray("7:t7\r\n8:n5\r\n9:n3\r\n")
                                             << QByteArray("1:n1\r\n2:n2\r\n4:n4\r\n");
    QTest::newRow("into an empty group") << "" << QList<int>{2, 1} << 0 << QByteArray("1:n2\r\n2:n1\r\n")
                                         << QByteArray("3:n3\r\n4:n4\r\n5:n5\r\n");
    QTest::newRow("during a search") << "n" << QList<int>{4} << 0 << QByteArray("1:n4\r\n")
                                     << QByteArray("1:n1\r\n2:n2\r\n3:n3\r\n5:n5\r\n");
}

void TestNoteList::moveNotes()
{
    QFETCH(QString, search);
    QFETCH(QList<int>, select);
    QFETCH(int, targetLastId);
    QFETCH(QByteArray, targetIndex);
    QFETCH(QByteArray, sourceIndex);
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"n1", "n2", "n3", "n4", "n5"});
    if (targetLastId)
        f.notes(QStringLiteral("Work"), {QStringLiteral("t%1").arg(targetLastId)}, targetLastId);
    TQuillboxMF &w = f.open();
    w.btn12->setText(search);
    f.selectNumbers(select);
    w.pm3Popup();
    const QList<QAction *> targets = w.MovetoGroup1->actions();
    QCOMPARE(targets.size(), 2);
    QVERIFY(!targets[0]->isEnabled());
    targets[1]->trigger();
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/Index.txt")), targetIndex);
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), sourceIndex);
    // Each moved note's file travelled with it.
    for (const QByteArray &line : targetIndex.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(':');
        if (parts.size() < 2 || parts[1].startsWith('t'))
            continue;
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/") + QString::fromUtf8(parts[0])), QByteArray("\xEF\xBB\xBF" "body of ") + parts[1]);
    }
    QVERIFY(f.prompter.errors().isEmpty());
}

void TestNoteList::moveRefusedForBadTargetId()
{
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    f.dir.write(QStringLiteral("Notes/Work/Index.txt"), "1:a\r\nxyz:b\r\n");
    TQuillboxMF &w = f.open();
    f.selectNumbers({2, 1});
    w.pm3Popup();
    w.MovetoGroup1->actions()[1]->trigger();
    QCOMPARE(f.prompter.errors(), QStringList{"'xyz' is not a valid integer value"});
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:n1\r\n2:n2\r\n"));
    QVERIFY(f.dir.exists(QStringLiteral("Notes/Default/1")));
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Work/1")));
}

void TestNoteList::moveNeverOverwritesIndexedFile()
{
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"n1"});
    // A hand-edited target index whose largest id is not on the last line.
    f.dir.write(QStringLiteral("Notes/Work/Index.txt"), "3:c\r\n2:b\r\n");
    f.dir.write(QStringLiteral("Notes/Work/3"), "keep");
    TQuillboxMF &w = f.open();
    f.selectNumbers({1});
    w.pm3Popup();
    w.MovetoGroup1->actions()[1]->trigger();
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/3")), QByteArray("keep"));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/Index.txt")), QByteArray("3:c\r\n2:b\r\n4:n1\r\n"));
}

void TestNoteList::listMenu()
{
    MainWindowFixture f;
    f.groups({"Default", "R&D", "default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    TQuillboxMF &w = f.open();
    QStringList captions;
    for (QAction *a : w.pm3->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{"View\tEnter", "Delete\tDel", "Move to Group"}));
    f.selectNumbers({2, 1});
    w.pm3Popup();
    QVERIFY(!f.action("View1")->isEnabled());
    QVERIFY(f.action("Delete1")->isEnabled());
    const QList<QAction *> targets = w.MovetoGroup1->actions();
    QCOMPARE(targets.size(), 3);
    QVERIFY(!targets[0]->isEnabled());
    QCOMPARE(targets[1]->text(), QStringLiteral("R&&D")); // shows "R&D"
    QVERIFY(targets[2]->isEnabled()); // "default" differs from "Default" in case
    f.selectNumbers({1});
    w.pm3Popup();
    QVERIFY(f.action("View1")->isEnabled());
}

void TestNoteList::keysInSearchBox()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"abc", "abd"});
    TQuillboxMF &w = f.openShown();
    w.activateWindow();
    w.btn12->setFocus();
    QTest::keyClicks(w.btn12, QStringLiteral("ab"));
    f.selectNumbers({1});
    w.btn12->setCursorPosition(0);
    f.prompter.answers << QMessageBox::No;
    QTest::keyClick(w.btn12, Qt::Key_Delete);
    QCOMPARE(w.btn12->text(), QStringLiteral("ab")); // no character erased
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown.first().caption, QStringLiteral("Confirm"));
}

void TestNoteList::keysInList()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2", "n3"});
    TQuillboxMF &w = f.openShown();
    w.lv1->setFocus();
    QTest::keyClick(w.lv1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.selectedNumbers(), (QList<int>{3, 2, 1}));
    f.prompter.answers << QMessageBox::No;
    QTest::keyClick(w.lv1, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(f.prompter.shown.size(), 1);
    // A right press with a selection opens the list menu.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        opened = w.pm3->isVisible();
        w.pm3->close();
    });
    QTest::mouseClick(w.lv1->viewport(), Qt::RightButton, {}, w.lv1->visualRect(w.model()->index(0, 1)).center());
    QTRY_VERIFY(opened);
}

void TestNoteList::viewOpensSelectedNote()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    TQuillboxMF &w = f.openShown();
    f.selectNumbers({1});
    QString title, body;
    bool existing = false;
    QTimer::singleShot(0, [&] {
        if (auto *editor = w.Form2) {
            title = editor->edt1->text();
            body = editor->RichEdit1->toPlainText();
            existing = f.state.EditingExisting;
            editor->close();
        }
    });
    w.btn12->setFocus();
    QTest::keyClick(w.btn12, Qt::Key_Return); // Enter in the search box views
    QCOMPARE(title, QStringLiteral("n1"));
    QCOMPARE(body, QStringLiteral("body of n1"));
    QVERIFY(existing);
    QVERIFY(!f.state.EditingExisting);
    QCOMPARE(f.state.SelectedNumber, 1);
    QVERIFY(w.Form2 == nullptr);
}

void TestNoteList::viewMissingFileShowsError()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1"});
    QFile::remove(f.dir.path(QStringLiteral("Notes/Default/1")));
    TQuillboxMF &w = f.open();
    f.selectNumbers({1});
    f.action("btn7")->trigger();
    QCOMPARE(f.prompter.errors().size(), 1);
    QVERIFY(f.prompter.errors().first().startsWith(QStringLiteral("Cannot open file")));
    QVERIFY(!f.state.EditingExisting);
    QVERIFY(w.Form2 == nullptr);
}

void TestNoteList::doubleClickViews()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    TQuillboxMF &w = f.openShown();
    QString title;
    QTimer::singleShot(0, [&] {
        if (w.Form2) {
            title = w.Form2->edt1->text();
            w.Form2->close();
        }
    });
    // On a row: that row is selected and opened.
    QTest::mouseDClick(w.lv1->viewport(), Qt::LeftButton, {}, w.lv1->visualRect(w.model()->index(1, 1)).center());
    QCOMPARE(title, QStringLiteral("n1"));
}

QTEST_MAIN(TestNoteList)
#include "tst_notelist.moc"
