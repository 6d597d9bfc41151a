// SPDX-License-Identifier: GPL-3.0-or-later
// The note list, the search box, groups and the note commands.

#include "mainwindowfixture.h"

#include "failingfiles.h"
#include "titlesearch.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>

using namespace qb;
using namespace qb::test;

namespace {

// Every folder and file of the store with its bytes, sorted.
QStringList storeContents(const TempStore &dir)
{
    // Walks only the Notes tree, hidden entries included, so the "outside" folder that one test
    // adds next to Notes is not part of the snapshot; refusedWrites compares two snapshots to show
    // that a refused command changed nothing under Notes.
    QStringList out;
    const QDir root(dir.path());
    QDirIterator it(dir.path(QStringLiteral("Notes")), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = root.relativeFilePath(entry.filePath());
        // Names are relative to the store root, not to Notes, so dir.read can take them as they
        // stand; a note file becomes e.g. "Notes/Default/1=" plus its text, and a folder becomes
        // "Notes/Default/".
        out << (entry.isDir() ? name + u'/' : name + u'=' + QString::fromUtf8(dir.read(name)));
    }
    // QDirIterator gives entries in whatever order the file system lists them, so the list is
    // sorted to make two snapshots comparable.
    out.sort();
    return out;
}

// Clicks the row that shows this display number, with these keys held.
void clickNumber(const MainWindowFixture &f, int number, Qt::KeyboardModifiers keys = {})
{
    // Display numbers run from the bottom up, so the row comes from the model: with notes 3, 2, 1
    // shown top to bottom, number 3 maps to row 0.
    NoteListModel *m = f.window->model();
    const QModelIndex cell = m->index(m->rowOfDisplayNumber(number), 1);
    // Column 1 is the title cell; the click goes to the centre of its visual rectangle in viewport
    // coordinates, which is where a real user would press.
    QTest::mouseClick(f.table()->viewport(), Qt::LeftButton, keys, f.table()->visualRect(cell).center());
}

// The selected rows' titles, top to bottom.
QStringList selectedTitles(const MainWindowFixture &f)
{
    QStringList out;
    // selectedRows(1) gives one index per fully selected row, in selection order; sorting by row
    // then yields the titles top to bottom whatever order the clicks came in.
    QModelIndexList rows = f.table()->selectionModel()->selectedRows(1);
    std::sort(rows.begin(), rows.end());
    for (const QModelIndex &i : rows)
        out << i.data().toString();
    return out;
}

// The current row's title, or "" without a current row.
QString currentTitle(const MainWindowFixture &f)
{
    const QModelIndex current = f.table()->currentIndex();
    // The current index may sit on either column, so its column 1 sibling is read to get the
    // title.
    return current.isValid() ? current.siblingAtColumn(1).data().toString() : QString();
}

// Records the focus frames the list asks its style to draw.
class FocusFrameRecorder : public QProxyStyle {
public:
    // Rectangles in the order they were drawn; the test clears this list before each repaint.
    QList<QRect> frames;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // drawPrimitive is const in QStyle, so recording needs a const_cast; all other primitives
        // pass through without being recorded.
        if (element == PE_FrameFocusRect)
            const_cast<FocusFrameRecorder *>(this)->frames << option->rect;
        // Drawing is still forwarded so that the view paints as it would under its normal style.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

// Each slot builds its own MainWindowFixture store and window, so no state carries from one test
// to the next; each *_data slot feeds rows to the slot of the same name.
class TestNoteList : public QObject {
    Q_OBJECT
private slots:
    // Search, numbering and model checks.
    void listFollowsAnotherProgram();
    void displayNumbers();
    void modelIsConsistent();
    void titleColumnLeavesRoomForScrollBar();
    void search_data();
    void search();
    void searchUpperCase_data();
    void searchUpperCase();
    void rightButtonEmptiesBox();
    void groupSwitchEndsSearch();

    // Group commands on the store's group index and folders.
    void addGroup_data();
    void addGroup();
    void addGroupDuringSearch();
    void removeGroup_data();
    void removeGroup();
    void removeGroupWithMissingFolderKeepsIt();
    void removeGroupNeverLeavesStore();

    // Note commands: delete, move and the error paths of both.
    void deleteNotes_data();
    void deleteNotes();
    void deleteNotesDeclined();
    void deleteHitsDuringSearch();
    void moveNotes_data();
    void moveNotes();
    void moveRefusedForBadTargetId();
    void moveNeverOverwritesIndexedFile();
    void refusedWrites_data();
    void refusedWrites();
    void unusableIdRowStays_data();
    void unusableIdRowStays();
    void listMenu();

    // Keyboard, focus, selection and editor interplay.
    void keysInSearchBox();
    void typedKeysSearchOnce();
    void keysInList();
    void firstKeySelects_data();
    void firstKeySelects();
    void focusFrameGoesRoundRow();
    void refreshKeepsSelection_data();
    void refreshKeepsSelection();
    void viewedNoteStaysSelected();
    void viewOpensSelectedNote();
    void viewMissingFileShowsError();
    void doubleClickViews();
    void editorSaveRefreshesList_data();
    void editorSaveRefreshesList();
    void listFollowsFailedSave();
};

// Another program changes the store while the window is open: the list
// and the Groups menu follow on their own, keeping the search and the
// selected notes.
void TestNoteList::listFollowsAnotherProgram()
{
    // Three notes in one group; the search "ap" matches apple and apricot, and hits are numbered
    // from the bottom in index order, so apricot shows as 2 and apple as 1.
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes("Default", {"apple", "banana", "apricot"});
    f.open();
    f.searchBox()->setText(QStringLiteral("ap"));
    QCOMPARE(f.rows(), (QStringList{"2:apricot", "1:apple"}));
    f.selectNumbers({1}); // apple

    // Another program puts a note above apple and adds one that matches.
    f.dir.write("Notes/Default/Index.txt", "0:first apex\r\n1:apple\r\n2:banana\r\n3:apricot\r\n4:grape\r\n");
    // Adding "Work" to the group index is expected to give the Groups menu a second entry even
    // though no Work folder was created.
    f.dir.write("Notes/Index.txt", "Default\r\nWork\r\n");
    // The window picks up the outside change on its own rather than at once, so the check retries
    // for up to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(f.rows(), (QStringList{"4:grape", "3:apricot", "2:apple", "1:first apex"}), 5000);
    // The selection follows the note rather than its number: apple moves from 1 to 2 and stays
    // selected.
    QCOMPARE(f.selectedNumbers(), QList<int>{2}); // still apple
    QTRY_COMPARE_WITH_TIMEOUT(f.groupMenuCaptions().size(), 2, 5000);
    // The status line shows the active group upper-cased, then its position and the group count:
    // Default is group 1 of 2.
    QCOMPARE(f.statusLine(), QStringLiteral("  DEFAULT [1/2]"));
}

void TestNoteList::displayNumbers()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"one", "two", "three"});
    f.open();
    // The first index entry is number 1 at the bottom; later notes stack above it.
    QCOMPARE(f.rows(), (QStringList{"3:three", "2:two", "1:one"}));
}

void TestNoteList::modelIsConsistent()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"Abc", "Notes", "xAB"});
    MainWindow &w = f.open();
    // The tester watches every signal and the structure of the model while the steps below run:
    // hits, a miss, an emptied box and a reload. The test passes if it reports nothing.
    QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.searchBox()->setText(QStringLiteral("ab"));
    f.searchBox()->setText(QStringLiteral("abz"));
    f.searchBox()->setText(QString());
    w.reloadNoteList(false);
}

void TestNoteList::titleColumnLeavesRoomForScrollBar()
{
    MainWindowFixture f;
    f.groups({"Default"});
    QStringList many;
    // Two hundred rows are enough to overflow the table and force the vertical scroll bar to
    // appear.
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("note %1").arg(i);
    f.notes(QStringLiteral("Default"), many);
    MainWindow &w = f.openShown();
    // The width the title column may fill when no bar is shown: the table width minus the number
    // column and 4.
    const int full = f.table()->width() - f.table()->columnWidth(0) - 4;
    QTRY_VERIFY(f.table()->verticalScrollBar()->isVisible());
    // The width a vertical scroll bar takes in this style. For example, with full = 336 and bar =
    // 16, the title column must be 320 while the bar shows and 336 once it goes.
    const int bar = f.table()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, f.table());
    QTRY_COMPARE(f.table()->columnWidth(1), full - bar);
    // "note 199" matches only one title, so the bar has to hide and the title column has to widen
    // again.
    f.searchBox()->setText(QStringLiteral("note 199")); // one row: no scroll bar
    QTRY_VERIFY(!f.table()->verticalScrollBar()->isVisible());
    QTRY_COMPARE(f.table()->columnWidth(1), full);
}

// Steps: text to put into the box, or "fill" / "fill!" for reloadNoteList(false/true).
void TestNoteList::search_data()
{
    // searchActive is the notebook's flag after all steps; box is the text left in the search box.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("searchActive");
    QTest::addColumn<QString>("box");
    const QStringList all{"3:xAB", "2:Notes ", "1:Abc"};
    // Matching ignores case, so "ab" finds Abc and xAB; the hits are numbered 1 and 2 by hit
    // order, so xAB (id 3) shows as 2.
    QTest::newRow("hits, numbered by hit") << QStringList{"ab"} << QStringList{"2:xAB", "1:Abc"} << true << "ab";
    // A single space is searched as typed, not trimmed away, so only "Notes " with its trailing
    // space matches.
    QTest::newRow("one space") << QStringList{" "} << QStringList{"1:Notes "} << true << " ";
    QTest::newRow("miss after hits") << QStringList{"ab", "abz"} << QStringList{} << true << "abz";
    // A miss that follows hits leaves search active with an empty list, and a plain reload keeps
    // it empty.
    QTest::newRow("miss after hits, fill keeps empty") << QStringList{"ab", "abz", "fill"} << QStringList{} << true << "abz";
    QTest::newRow("miss") << QStringList{"zz"} << QStringList{} << false << "zz";
    // A miss typed from the full list leaves search inactive, so a plain reload shows the whole
    // group while the box still holds "zz".
    QTest::newRow("miss, fill shows the group") << QStringList{"zz", "fill"} << all << false << "zz";
    QTest::newRow("hits, fill keeps hits") << QStringList{"not", "fill"} << QStringList{"1:Notes "} << true << "not";
    QTest::newRow("emptied") << QStringList{"ab", ""} << all << false << "";
    // reloadNoteList(true) ends the search: the box is emptied and the whole group is shown.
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
    MainWindow &w = f.open();
    // Steps run in order, each one checked right after with no wait, so these rows expect setText
    // to update the list at once.
    for (const QString &s : steps) {
        if (s == u"fill")
            w.reloadNoteList(false);
        else if (s == u"fill!")
            w.reloadNoteList(true);
        else
            f.searchBox()->setText(s);
    }
    // Shown rows, the notebook's search flag and the box text are all compared, because the
    // table's rows differ in exactly these.
    QStringList shown = f.rows();
    QCOMPARE(shown, rows);
    QCOMPARE(f.window->notebook().searchActive(), searchActive);
    QCOMPARE(f.searchBox()->text(), box);
}

void TestNoteList::searchUpperCase_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hit");
    // Each row is matched against the title ignoring case, character by character.
    QTest::newRow("ascii") << "Shopping List" << "LIST" << true;
    QTest::newRow("german umlaut") << "Ärger im Büro" << "büRO" << true;
    QTest::newRow("greek") << "Σημειώσεις" << "σημ" << true;
    QTest::newRow("cyrillic") << "Заметки" << "ЗАМ" << true;
    // "ß" is not expanded to "SS", so "STRASSE" does not match "straße".
    QTest::newRow("sharp s stays one unit") << "straße" << "STRASSE" << false;
    // The dotless "ı" matches "I" ignoring case, so "IŞ" matches "ışık".
    QTest::newRow("dotless i") << "ışık" << "IŞ" << true;
    // Only case is ignored, so "É" does not match "e".
    QTest::newRow("accent must match") << "cafe" << "CAFÉ" << false;
}

void TestNoteList::searchUpperCase()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, hit);
    NoteIndex notes;
    // A one-entry index with id "1" is enough; searchTitles is called directly, without a window.
    notes.append(u"1", title);
    // A hit is any non-empty result from searchTitles.
    QCOMPARE(!searchTitles(notes, text).empty(), hit);
}

void TestNoteList::rightButtonEmptiesBox()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"Abc", "Notes"});
    MainWindow &w = f.open();
    // The action is looked up by its object name; QVERIFY stops the test if the window has none.
    auto *button = w.findChild<QAction *>(QStringLiteral("btn12RightButton"));
    QVERIFY(button);
    const QIcon glass = button->icon();
    f.searchBox()->setText(QStringLiteral("ab"));
    // Icons are compared by cache key: once the box has text, the button's icon must be a
    // different one from its starting icon.
    QVERIFY(button->icon().cacheKey() != glass.cacheKey());
    // Triggering the button with text in the box empties the box, shows the whole group again and
    // turns the search off.
    button->trigger();
    QCOMPARE(f.searchBox()->text(), QString());
    QCOMPARE(f.rows(), (QStringList{"2:Notes", "1:Abc"}));
    QVERIFY(!f.window->notebook().searchActive());
    // On an empty box a second trigger leaves the list as it is.
    button->trigger(); // empty box: nothing changes
    QCOMPARE(f.rows(), (QStringList{"2:Notes", "1:Abc"}));
}

void TestNoteList::groupSwitchEndsSearch()
{
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"Abc"});
    f.notes(QStringLiteral("Work"), {"w1", "w2"});
    MainWindow &w = f.open();
    f.searchBox()->setText(QStringLiteral("ab"));
    // The second action of pm1 is the Work group; choosing it during a search is expected to clear
    // the box before Work's notes are shown.
    f.menu("pm1")->actions()[1]->trigger();
    QCOMPARE(f.searchBox()->text(), QString());
    QCOMPARE(f.rows(), (QStringList{"2:w2", "1:w1"}));
    // Only the chosen group's action is checked, and the status line and activeGroup switch to
    // Work, index 1.
    QVERIFY(f.menu("pm1")->actions()[1]->isChecked());
    QVERIFY(!f.menu("pm1")->actions()[0]->isChecked());
    QCOMPARE(f.statusLine(), QStringLiteral("  WORK [2/2]"));
    QCOMPARE(f.window->notebook().activeGroup(), 1);
}

void TestNoteList::addGroup_data()
{
    QTest::addColumn<QString>("input");
    // When both message and created are empty, the prompt was cancelled or left blank, and nothing
    // else is shown.
    QTest::addColumn<QString>("message");  // empty: the group is added
    QTest::addColumn<QString>("created");  // the name stored
    const QString same = QStringLiteral("Group with same name already exists.");
    // Leading and trailing spaces and tabs are trimmed before the name is stored.
    QTest::newRow("trimmed") << " Work \t" << "" << "Work";
    QTest::newRow("ampersand") << "R&D" << "" << "R&D";
    // Duplicates are found ignoring case, so "DEFAULT" clashes with "Default".
    QTest::newRow("duplicate other case") << "DEFAULT" << same << "";
    QTest::newRow("non-ascii case differs") << "Äpfel" << "" << "Äpfel";
    QTest::newRow("cancel / blank") << "   " << "" << "";
    QTest::newRow("slash") << "a/b" << "A group name cannot contain \"/\" or \"\\\"." << "";
    // Besides being refused, this input must not create "x" beside Notes, since "..\x" taken from
    // inside Notes names the store root.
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
    MainWindow &w = f.open();
    // Entries of the Notes folder before the command, for the failure branch to compare against.
    const QStringList before = QDir(f.dir.path(QStringLiteral("Notes"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The prompter returns queued inputs in order; this one answers the "Enter group name."
    // prompt.
    f.prompter.inputs << input;
    f.action("btn9")->trigger();
    QCOMPARE(f.prompter.shown.first().caption, QStringLiteral("Group+"));
    QCOMPARE(f.prompter.shown.first().text, QStringLiteral("Enter group name."));
    if (created.isEmpty()) {
        // A refused name adds one Info message after the prompt; a blank input adds none.
        QCOMPARE(f.prompter.shown.size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty()) {
            QCOMPARE(f.prompter.shown[1].text, message);
            QCOMPARE(f.prompter.shown[1].caption, QStringLiteral("Info"));
        }
        // On refusal the group index, the Notes folder and the store root must all be left as they
        // were.
        QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\n"));
        QCOMPARE(QDir(f.dir.path(QStringLiteral("Notes"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(f.dir.exists(QStringLiteral("x")), false);
        return;
    }
    QCOMPARE(f.prompter.shown.size(), 1);
    // A new group is appended to the index with CRLF, gets its own folder under Notes and becomes
    // the active group at index 1.
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\n") + created.toUtf8() + "\r\n");
    QVERIFY(QFileInfo(f.dir.path(QStringLiteral("Notes/") + created)).isDir());
    QCOMPARE(f.window->notebook().activeGroup(), 1);
    // Menu captions double "&" so it is not read as a mnemonic; undoing that gives the stored
    // name, e.g. "R&&D" becomes "R&D".
    QCOMPARE(f.menu("pm1")->actions().last()->text().replace(QStringLiteral("&&"), QStringLiteral("&")), created);
    QVERIFY(f.menu("pm1")->actions().last()->isChecked());
    // The status line upper-cases with the system locale, and the new group is number 2 of 2.
    QCOMPARE(f.statusLine(), QStringLiteral("  %1 [2/2]").arg(QLocale::system().toUpper(created)));
}

void TestNoteList::addGroupDuringSearch()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"Abc"});
    MainWindow &w = f.open();
    f.searchBox()->setText(QStringLiteral("ab"));
    f.prompter.inputs << QStringLiteral("Work");
    // Adding a group during a search is expected to end the search and show the new group's empty
    // list.
    f.action("Addanewgroup1")->trigger();
    QCOMPARE(f.searchBox()->text(), QString());
    QCOMPARE(f.rows(), QStringList());
    QVERIFY(!f.window->notebook().searchActive());
}

void TestNoteList::removeGroup_data()
{
    // active and activeAfter are group indexes; input is the name typed at the prompt, and answer
    // replies to the confirmation.
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("groupsAfter");
    QTest::addColumn<int>("activeAfter");
    const QStringList all{"Default", "A", "B", "C"};
    // The typed name is matched ignoring case. Removing A, which sits above active B, shifts B
    // from index 2 to 1, yet activeAfter is 2, so C becomes active.
    QTest::newRow("B active, remove A") << 2 << "a" << QMessageBox::Yes << QStringList{"Default", "B", "C"} << 2;
    // Removing a group above the active one moves the active index down by one: C goes from 3 to
    // 2.
    QTest::newRow("C active, remove A") << 3 << "A" << QMessageBox::Yes << QStringList{"Default", "B", "C"} << 2;
    // Spaces around the typed name are trimmed. Removing the active B makes the next group, C,
    // active at the same index 2.
    QTest::newRow("B active, remove B") << 2 << " b " << QMessageBox::Yes << QStringList{"Default", "A", "C"} << 2;
    // Removing the last group while it is active falls back to the one before it, B at index 2.
    QTest::newRow("C active, remove C") << 3 << "C" << QMessageBox::Yes << QStringList{"Default", "A", "B"} << 2;
    QTest::newRow("A active, remove C") << 1 << "C" << QMessageBox::Yes << QStringList{"Default", "A", "B"} << 1;
    QTest::newRow("answer No") << 1 << "C" << QMessageBox::No << all << 1;
    // Default cannot be removed, whatever its case or spacing.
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
    // Each of A, B and C gets one note named after it, so the rows show which group ended up
    // active.
    for (const QString g : {"A", "B", "C"})
        f.notes(g, {g + QStringLiteral("-note")});
    // The settings file sets the group that is active when the window opens.
    f.settings(QByteArray("[General]\r\nActiveGroup=") + QByteArray::number(active) + "\r\n");
    f.open();
    f.prompter.inputs << input;
    f.prompter.answers << answer;
    f.action("btn11")->trigger();
    QCOMPARE(f.window->notebook().groups(), groupsAfter);
    QCOMPARE(f.window->notebook().activeGroup(), activeAfter);
    // The group index is rewritten to list exactly the remaining groups, each ended by CRLF.
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), (groupsAfter.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    for (const QString g : {"A", "B", "C"})
        QCOMPARE(QFileInfo(f.dir.path(QStringLiteral("Notes/") + g)).isDir(), groupsAfter.contains(g));
    const QString activeName = groupsAfter[activeAfter];
    // Default has no notes, so rows are only checked for the other groups.
    if (activeName != u"Default")
        QCOMPARE(f.rows(), QStringList{QStringLiteral("1:") + activeName + QStringLiteral("-note")});
    // Not every row reaches the confirmation, so only the questions actually shown are checked:
    // their text, caption and No as the default button.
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
    // The folder is removed behind the window's back, so removing the group must fail with one
    // error and keep both the group list and the index.
    QDir(f.dir.path(QStringLiteral("Notes/Work"))).removeRecursively();
    f.prompter.inputs << QStringLiteral("work");
    f.prompter.answers << QMessageBox::Yes;
    f.action("Removegroup1")->trigger();
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.window->notebook().groups(), (QStringList{"Default", "Work"}));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\nWork\r\n"));
}

void TestNoteList::removeGroupNeverLeavesStore()
{
    MainWindowFixture f;
    // A hand-edited group index that names a folder outside the store.
    f.groups({"Default"});
    // A file outside Notes that the group index names through "..".
    QDir().mkpath(f.dir.path(QStringLiteral("outside")));
    f.dir.write(QStringLiteral("outside/precious.txt"), "keep");
    f.dir.write(QStringLiteral("Notes/Index.txt"), "Default\r\n../outside\r\n");
    f.open();
    f.prompter.inputs << QStringLiteral("../outside");
    f.prompter.answers << QMessageBox::Yes;
    f.action("btn11")->trigger();
    // Removing "../outside" must leave the outside file as it was, report one error and keep both
    // groups listed.
    QCOMPARE(f.dir.read(QStringLiteral("outside/precious.txt")), QByteArray("keep"));
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.window->notebook().groups().size(), 2);
}

// Five notes "n1".."n5" with ids 1..5; rows are selected by display number.
void TestNoteList::deleteNotes_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("select");
    // missingFiles are deleted from disk before the window opens, so the index still lists them.
    QTest::addColumn<QList<int>>("missingFiles"); // ids whose file is gone
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("stillSelected");
    // With no search, display numbers equal ids, so ids 5 and 3 go and the rest renumber to 3, 2,
    // 1.
    QTest::newRow("whole group, rows 5 and 3") << "" << QList<int>{5, 3} << QList<int>{}
                                               << QByteArray("1:n1\r\n2:n2\r\n4:n4\r\n")
                                               << QStringList{"3:n4", "2:n2", "1:n1"} << QList<int>{};
    QTest::newRow("all rows") << "" << QList<int>{5, 4, 3, 2, 1} << QList<int>{} << QByteArray("")
                              << QStringList{} << QList<int>{};
    // Every title matches "n", so hits 1 and 2 are ids 1 and 2, and n3 to n5 renumber as hits 1 to
    // 3.
    QTest::newRow("during a search") << "n" << QList<int>{1, 2} << QList<int>{}
                                     << QByteArray("3:n3\r\n4:n4\r\n5:n5\r\n")
                                     << QStringList{"3:n5", "2:n4", "1:n3"} << QList<int>{};
    // An entry whose file is gone already goes too: there is nothing to lose.
    QTest::newRow("a note whose file is missing") << "" << QList<int>{5, 4, 2} << QList<int>{4}
                                                  << QByteArray("1:n1\r\n3:n3\r\n")
                                                  << QStringList{"2:n3", "1:n1"} << QList<int>{};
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
    // Removes the note files whose ids are listed in missingFiles.
    for (int id : missingFiles)
        QFile::remove(f.dir.path(QStringLiteral("Notes/Default/%1").arg(id)));
    MainWindow &w = f.open();
    f.searchBox()->setText(search);
    f.selectNumbers(select);
    // The rows the delete left are shown before the look that follows the
    // rename of its index (the look reads the file, as it is this small).
    bool renamed = false;
    std::optional<QStringList> shownAtLook;
    // The rule fails nothing; it only watches the group index. After the first Replace of that
    // index, the first Read snapshots the rows, showing that the list had already changed when the
    // index was read back.
    FileFaults::setRule([&](FileOperation operation, const QString &path) -> std::optional<QString> {
        if (!QDir::fromNativeSeparators(path).endsWith(QStringLiteral("Default/Index.txt")))
            return std::nullopt;
        if (operation == FileOperation::Replace)
            renamed = true;
        else if (operation == FileOperation::Read && renamed && !shownAtLook)
            shownAtLook = f.rows();
        return std::nullopt;
    });
    // Clears the rule even when a QCOMPARE returns early, so later tests run without it.
    auto noRule = qScopeGuard([] { FileFaults::clearRule(); });
    f.prompter.answers << QMessageBox::Yes;
    f.action("Deletenote1")->trigger();
    // The delete's write may be confirmed later, so the test waits until no write is left
    // unconfirmed.
    QTRY_VERIFY(!w.notebook().hasUnconfirmedWrite());
    QCOMPARE(shownAtLook, std::optional<QStringList>(rows));
    QCOMPARE(f.prompter.shown.first().text, QStringLiteral("Do you Really want to \n delete selected note(s)?"));
    QCOMPARE(f.prompter.shown.first().caption, QStringLiteral("Confirm"));
    QCOMPARE(f.prompter.shown.first().defaultButton, QMessageBox::No);
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), index);
    QCOMPARE(f.rows(), rows);
    QCOMPARE(f.selectedNumbers(), stillSelected);
    // A file must exist exactly when its id is still listed and was there to begin with; in the
    // missing-file row id 4 is neither listed nor on disk.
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
    // The No answer leaves the row and its file in place.
    f.prompter.answers << QMessageBox::No;
    f.action("btn3")->trigger();
    QCOMPARE(f.rows(), (QStringList{"2:n2", "1:n1"}));
    QVERIFY(f.dir.exists(QStringLiteral("Notes/Default/2")));
    // Nothing selected: nothing asked.
    f.table()->clearSelection();
    // With nothing selected the command asks nothing, so the count of shown dialogs stays at 1.
    f.action("btn3")->trigger();
    QCOMPARE(f.prompter.shown.size(), 1);
}

void TestNoteList::deleteHitsDuringSearch()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"a1", "b2", "a3", "b4", "a5"});
    MainWindow &w = f.open();
    f.searchBox()->setText(QStringLiteral("a"));
    // Only a1, a3 and a5 match "a", as hits 1 to 3.
    QCOMPARE(f.rows(), (QStringList{"3:a5", "2:a3", "1:a1"}));
    // Hits 1 and 2 are ids 1 and 3; the two Yes answers are for this delete and the one that
    // follows.
    f.selectNumbers({1, 2});
    f.prompter.answers << QMessageBox::Yes << QMessageBox::Yes;
    f.action("Deletenote1")->trigger();
    // The search stays on, and a5 is renumbered as hit 1.
    QCOMPARE(f.rows(), QStringList{"1:a5"});
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("2:b2\r\n4:b4\r\n5:a5\r\n"));
    // The remaining hit still names its own note.
    f.selectNumbers({1});
    // Hit 1 must now delete id 5, the note it shows, and leave ids 2 and 4 alone.
    f.action("Deletenote1")->trigger();
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("2:b2\r\n4:b4\r\n"));
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Default/5")));
    QVERIFY(f.dir.exists(QStringLiteral("Notes/Default/4")));
    QCOMPARE(f.searchBox()->text(), QStringLiteral("a"));
}

void TestNoteList::moveNotes_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<int>>("select");
    // A non-zero value puts one note "t<id>" with that id into Work before the window opens.
    QTest::addColumn<int>("targetLastId"); // 0: empty target
    QTest::addColumn<QByteArray>("targetIndex");
    QTest::addColumn<QByteArray>("sourceIndex");
    // Moved notes get ids after the target's largest, 8 and 9, in top-to-bottom order: display 5
    // (n5) first, then 3 (n3).
    QTest::newRow("rows 5 and 3 after id 7") << "" << QList<int>{5, 3} << 7
                                             << QByteArray("7:t7\r\n8:n5\r\n9:n3\r\n")
                                             << QByteArray("1:n1\r\n2:n2\r\n4:n4\r\n");
    // An empty target numbers from 1.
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
    MainWindow &w = f.open();
    f.searchBox()->setText(search);
    f.selectNumbers(select);
    // One target action per group, in group order; the active group's own action is disabled.
    const QList<QAction *> targets = f.moveTargets();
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
    // An id that is not a number in the target index stops the move before anything is written.
    f.dir.write(QStringLiteral("Notes/Work/Index.txt"), "1:a\r\nxyz:b\r\n");
    MainWindow &w = f.open();
    f.selectNumbers({2, 1});
    f.moveTargets()[1]->trigger();
    // The error quotes the bad id and ends with the line saying no note was moved; the source
    // index and its files stay as they were.
    QCOMPARE(f.prompter.errors(), QStringList{"'xyz' is not a valid integer value\nNo note was moved."});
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
    MainWindow &w = f.open();
    f.selectNumbers({1});
    f.moveTargets()[1]->trigger();
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/3")), QByteArray("keep"));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/Index.txt")), QByteArray("3:c\r\n2:b\r\n4:n1\r\n"));
}

// A command whose index write the system refuses: its error is shown, the
// store keeps every file as it was, and the window shows what it showed,
// the search and the rows of a note command still selected included.
void TestNoteList::refusedWrites_data()
{
    QTest::addColumn<QString>("command");
    // A path suffix: the write that FailingFiles refuses is the one ending this way.
    QTest::addColumn<QString>("refused"); // the end of the path whose write fails
    QTest::addColumn<QString>("lastLine"); // of the error
    QTest::newRow("add group") << "add group" << "Notes/Index.txt" << "The group \"Work2\" was not added.";
    QTest::newRow("remove group") << "remove group" << "Notes/Index.txt" << "The group \"Work\" was not removed.";
    QTest::newRow("delete") << "delete" << "Notes/Default/Index.txt" << "No note was deleted.";
    QTest::newRow("move, target index") << "move" << "Notes/Work/Index.txt" << "No note was moved.";
    // Even when the source index is the write that is refused, the store must end up unchanged.
    QTest::newRow("move, source index") << "move" << "Notes/Default/Index.txt" << "No note was moved.";
}

void TestNoteList::refusedWrites()
{
    QFETCH(QString, command);
    QFETCH(QString, refused);
    QFETCH(QString, lastLine);
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"ab1", "x", "ab2"});
    f.notes(QStringLiteral("Work"), {"w"});
    MainWindow &w = f.open();
    // "ab" matches ab1 and ab2 as hits 1 and 2; both are selected, for the note commands.
    f.searchBox()->setText(QStringLiteral("ab"));
    f.selectNumbers({2, 1});
    // A snapshot of everything under Notes, compared after the refused command.
    const QStringList before = storeContents(f.dir);
    FailingFiles faults;
    // Refuses writes to paths ending in refused; faults is a local, so its rule ends with this
    // test.
    faults.fail(FileOperation::Write, refused);
    if (command == u"add group") {
        f.prompter.inputs << QStringLiteral("Work2");
        f.action("btn9")->trigger();
    } else if (command == u"remove group") {
        f.prompter.inputs << QStringLiteral("Work");
        f.prompter.answers << QMessageBox::Yes;
        f.action("btn11")->trigger();
    } else if (command == u"delete") {
        f.prompter.answers << QMessageBox::Yes;
        f.action("btn3")->trigger();
    } else {
        // Move goes to Work, the second target.
        f.moveTargets()[1]->trigger();
    }
    // Exactly one write is refused, so the command stops at its first refused write.
    QCOMPARE(faults.failed().size(), 1);
    QCOMPARE(f.prompter.errors().size(), 1);
    // The error's last line names the command that did not happen; on failure the full error is
    // printed.
    QVERIFY2(f.prompter.errors()[0].endsWith(lastLine), qPrintable(f.prompter.errors()[0]));
    // The store, the group list, the menu, the status line, the search and the rows must all look
    // as they did before the command.
    QCOMPARE(storeContents(f.dir), before);
    QCOMPARE(w.notebook().groups(), (QStringList{"Default", "Work"}));
    QCOMPARE(w.notebook().activeGroup(), 0);
    QCOMPARE(f.groupMenuCaptions(), (QStringList{"Default", "Work"}));
    QCOMPARE(f.statusLine(), QStringLiteral("  DEFAULT [1/2]"));
    QCOMPARE(f.searchBox()->text(), QStringLiteral("ab"));
    QCOMPARE(f.rows(), (QStringList{"2:ab2", "1:ab1"}));
    // Only delete and move act on the selection, so only they are checked for keeping it.
    if (command == u"delete" || command == u"move")
        QCOMPARE(f.selectedNumbers(), (QList<int>{2, 1}));
}

// A row whose id names no note file (a hand-edited index) stays where it is,
// selected, and the error names its id; the other rows are done.
void TestNoteList::unusableIdRowStays_data()
{
    QTest::addColumn<bool>("move"); // else: delete
    QTest::addColumn<QByteArray>("workIndex");
    // Delete does not touch Work, so its index must read as the fixture left it.
    QTest::newRow("delete") << false << QByteArray("<missing>");
    // c and a move in top-to-bottom order and get ids 1 and 2 in the empty Work group.
    QTest::newRow("move") << true << QByteArray("1:c\r\n2:a\r\n");
}

void TestNoteList::unusableIdRowStays()
{
    QFETCH(bool, move);
    QFETCH(QByteArray, workIndex);
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"a", "b", "c"});
    // The index is rewritten so that note b's id is "abc", which names no file.
    f.dir.write(QStringLiteral("Notes/Default/Index.txt"), "1:a\r\nabc:b\r\n3:c\r\n");
    f.open();
    f.selectNumbers({3, 2, 1});
    if (move) {
        f.moveTargets()[1]->trigger();
    } else {
        f.prompter.answers << QMessageBox::Yes;
        f.action("Deletenote1")->trigger();
    }
    // One error, quoting "abc"; a and c are handled, and their files leave Default.
    QCOMPARE(f.prompter.errors().size(), 1);
    QVERIFY2(f.prompter.errors()[0].contains(QStringLiteral("\"abc\"")), qPrintable(f.prompter.errors()[0]));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("abc:b\r\n"));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Work/Index.txt")), workIndex);
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Default/1")));
    QVERIFY(!f.dir.exists(QStringLiteral("Notes/Default/3")));
    // b stays in the list, renumbered 1, and stays selected.
    QCOMPARE(f.rows(), QStringList{"1:b"});
    QCOMPARE(f.selectedNumbers(), QList<int>{1});
}

void TestNoteList::listMenu()
{
    MainWindowFixture f;
    // "default" differs from "Default" only in case, and "R&D" has a mnemonic character.
    f.groups({"Default", "R&D", "default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    MainWindow &w = f.open();
    QStringList captions;
    for (QAction *a : f.menu("pm3")->actions())
        captions << a->text();
    // Shortcuts follow a tab in each caption; the empty caption is the separator.
    QCOMPARE(captions, (QStringList{"View\tEnter", "Delete\tDel", "Move to Group", "", "Undo Delete\tCtrl+Z"}));
    f.selectNumbers({2, 1});
    const QList<QAction *> targets = f.moveTargets();
    // View needs a single selected row, so it is off with two rows selected, while Delete stays
    // on.
    QVERIFY(!f.action("View1")->isEnabled());
    QVERIFY(f.action("Delete1")->isEnabled());
    QCOMPARE(targets.size(), 3);
    QVERIFY(!targets[0]->isEnabled());
    // The ampersand is doubled so the menu shows "R&D" and not a mnemonic.
    QCOMPARE(targets[1]->text(), QStringLiteral("R&&D")); // shows "R&D"
    // "default" names the folder of "Default" where case is ignored: not used.
    QVERIFY(!targets[2]->isEnabled());
    f.selectNumbers({1});
    // Re-runs the menu's enabling for the single selected row, which turns View on.
    f.preparedListMenu();
    QVERIFY(f.action("View1")->isEnabled());
}

void TestNoteList::keysInSearchBox()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"abc", "abd"});
    MainWindow &w = f.openShown();
    w.activateWindow();
    f.searchBox()->setFocus();
    // Typing in the focused box searches; "ab" matches both notes.
    QTest::keyClicks(f.searchBox(), QStringLiteral("ab"));
    f.selectNumbers({1});
    // With the cursor at the start, Delete would erase "a" in a plain line edit; here it goes to
    // the list's Delete command instead.
    f.searchBox()->setCursorPosition(0);
    // The queued No declines the confirmation, so nothing is deleted.
    f.prompter.answers << QMessageBox::No;
    QTest::keyClick(f.searchBox(), Qt::Key_Delete);
    QCOMPARE(f.searchBox()->text(), QStringLiteral("ab")); // no character erased
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown.first().caption, QStringLiteral("Confirm"));
}

// Keys that arrive together are searched once, for the newest text; a
// command right after typing acts on the list of the text the box shows.
void TestNoteList::typedKeysSearchOnce()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"abc", "abd", "xyz"});
    MainWindow &w = f.openShown();
    w.activateWindow();
    f.searchBox()->setFocus();
    // Each search resets the model, so counting resets counts searches.
    QSignalSpy resets(w.model(), &QAbstractItemModel::modelReset);
    QTest::keyClicks(f.searchBox(), QStringLiteral("abc"));
    // The three keys are sent without the event loop running in between, and no search has run
    // yet.
    QCOMPARE(resets.count(), 0);
    // Once events are processed, one search runs for "abc".
    QTRY_COMPARE(f.rows(), QStringList{"1:abc"});
    QCOMPARE(resets.count(), 1);

    // Backspace leaves "ab" with its search still pending.
    QTest::keyClick(f.searchBox(), Qt::Key_Backspace);
    f.prompter.answers << QMessageBox::No;
    // Delete first runs the pending search, so it sees the rows for "ab"; that is the second
    // reset.
    QTest::keyClick(f.searchBox(), Qt::Key_Delete); // the list's Delete command
    QCOMPARE(f.rows(), (QStringList{"2:abd", "1:abc"}));
    QCOMPARE(resets.count(), 2);
    // Processing events afterwards must not bring a third reset, since the pending search has
    // already run.
    QCoreApplication::processEvents();
    QCOMPARE(resets.count(), 2); // and not searched again
}

void TestNoteList::keysInList()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2", "n3"});
    MainWindow &w = f.openShown();
    f.table()->setFocus();
    // Ctrl+A selects all three rows.
    QTest::keyClick(f.table(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.selectedNumbers(), (QList<int>{3, 2, 1}));
    // Tab and Shift+Tab leave the list as they leave any other control:
    // the current row and the selection stay as they are.
    for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
        f.table()->setFocus();
        QTRY_VERIFY(f.table()->hasFocus());
        const QModelIndex current = f.table()->currentIndex();
        QTest::keyClick(f.table(), Qt::Key_Tab, modifiers);
        QTRY_VERIFY(!f.table()->hasFocus());
        QCOMPARE(f.table()->currentIndex(), current);
        QCOMPARE(f.selectedNumbers(), (QList<int>{3, 2, 1}));
    }
    f.table()->setFocus();
    f.prompter.answers << QMessageBox::No;
    // Shift+Delete also triggers the delete command, which asks once; No declines it.
    QTest::keyClick(f.table(), Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(f.prompter.shown.size(), 1);
    // A right press with a selection opens the list menu.
    bool opened = false;
    // The timer fires once events run with the menu open, whether the menu blocks in its own loop
    // or not; it records that pm3 was visible and closes it so the test can continue.
    QTimer::singleShot(0, [&] {
        opened = f.menu("pm3")->isVisible();
        f.menu("pm3")->close();
    });
    QTest::mouseClick(f.table()->viewport(), Qt::RightButton, {},
                      f.table()->visualRect(w.model()->index(0, 1)).center());
    QTRY_VERIFY(opened);
}

// With no row selected, the first Home, End, arrow or Page key selects the
// row it lands on. At start Qt has put the current row on the top row without
// selecting it: the list counts as standing above its top row. Notes 3, 2, 1
// top to bottom; "clicked" is a row clicked first (Ctrl+clicked again when
// "deselect" is set, leaving that row current and nothing selected).
void TestNoteList::firstKeySelects_data()
{
    // clicked is a display number, 0 for no click; keys hold a key code combined with its
    // modifiers.
    QTest::addColumn<int>("clicked");
    QTest::addColumn<bool>("deselect");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("selected");
    using K = QList<int>;
    QTest::newRow("start, Home") << 0 << false << K{Qt::Key_Home} << K{3};
    QTest::newRow("start, End") << 0 << false << K{Qt::Key_End} << K{1};
    // At the start the list counts as standing above its top row, so Down selects the top row, 3.
    QTest::newRow("start, Down") << 0 << false << K{Qt::Key_Down} << K{3};
    QTest::newRow("start, Up") << 0 << false << K{Qt::Key_Up} << K{3};
    QTest::newRow("start, Right") << 0 << false << K{Qt::Key_Right} << K{3};
    QTest::newRow("start, Page Up") << 0 << false << K{Qt::Key_PageUp} << K{3};
    // Page Down and End land on the bottom row, 1.
    QTest::newRow("start, Page Down") << 0 << false << K{Qt::Key_PageDown} << K{1};
    QTest::newRow("start, Down, Down") << 0 << false << K{Qt::Key_Down, Qt::Key_Down} << K{2};
    // Shift is combined into the int so that a single list can hold both keys.
    QTest::newRow("start, Home, Shift+End") << 0 << false << K{Qt::Key_Home, (Qt::SHIFT | Qt::Key_End).toCombined()}
                                            << K{3, 2, 1};
    QTest::newRow("row 2 selected, Home") << 2 << false << K{Qt::Key_Home} << K{3};
    QTest::newRow("row 2 selected, End") << 2 << false << K{Qt::Key_End} << K{1};
    // With row 2 current but unselected, Down selects the row below it, 1.
    QTest::newRow("row 2 current, Down") << 2 << true << K{Qt::Key_Down} << K{1};
    QTest::newRow("row 3 current, Home") << 3 << true << K{Qt::Key_Home} << K{3};
    QTest::newRow("row 1 current, End") << 1 << true << K{Qt::Key_End} << K{1};
}

void TestNoteList::firstKeySelects()
{
    QFETCH(int, clicked);
    QFETCH(bool, deselect);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, selected);
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2", "n3"});
    MainWindow &w = f.openShown();
    w.activateWindow();
    // Waits until the window is active, so keys go to the focused list.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The start as the user finds it: the list has the focus, the top row is
    // current and nothing is selected.
    QTRY_VERIFY(f.table()->hasFocus());
    // Checks the starting state the rows assume: the top row is current and nothing is selected.
    QCOMPARE(f.table()->currentIndex().row(), 0);
    QCOMPARE(f.selectedNumbers(), QList<int>{});
    if (clicked) {
        clickNumber(f, clicked);
        // A Ctrl-click on the same row deselects it and leaves it current.
        if (deselect)
            clickNumber(f, clicked, Qt::ControlModifier);
        QCOMPARE(f.selectedNumbers(), deselect ? QList<int>{} : QList<int>{clicked});
    }
    // Splits each entry back into a key and its modifiers for keyClick.
    for (const int key : keys)
        QTest::keyClick(f.table(), Qt::Key(key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    QCOMPARE(f.selectedNumbers(), selected);
    // The current row is the one the last key landed on.
    const int last = keys.last() & ~Qt::KeyboardModifierMask;
    // End leaves the current row at the bottom of the selection, and the other keys at its top.
    // For Home then Shift+End, 1 is expected current; for Home alone, 3.
    const int expectedCurrent = last == Qt::Key_End ? selected.last() : selected.first();
    QCOMPARE(w.model()->displayNumber(f.table()->currentIndex().row()), expectedCurrent);
}

// The focus frame goes round the current row, not round one of its cells.
void TestNoteList::focusFrameGoesRoundRow()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2", "n3"});
    MainWindow &w = f.openShown();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(f.table()->hasFocus());
    FocusFrameRecorder recorder;
    // Sends the table's painting through the recorder.
    f.table()->setStyle(&recorder);
    NoteListModel *m = w.model();
    // 0 means no key, so the first check covers the starting row.
    for (const int key : {0, int(Qt::Key_Down), int(Qt::Key_Down)}) {
        if (key)
            QTest::keyClick(f.table(), Qt::Key(key));
        const int row = f.table()->currentIndex().row();
        // The union of both cells' rectangles is the whole row.
        const QRect whole = f.table()->visualRect(m->index(row, 0)) | f.table()->visualRect(m->index(row, 1));
        recorder.frames.clear();
        // grab() paints the viewport, and with it any focus frame.
        f.table()->viewport()->grab();
        // Exactly one frame, the size of the row.
        QCOMPARE(recorder.frames, QList<QRect>{whole});
    }
    // Without the focus the list draws no frame.
    f.searchBox()->setFocus();
    recorder.frames.clear();
    f.table()->viewport()->grab();
    QCOMPARE(recorder.frames, QList<QRect>{});
    // Gives the table back its normal style before the local recorder is destroyed, so the table
    // keeps no pointer to it.
    f.table()->setStyle(nullptr);
}

// Every refresh of the list keeps the selected notes selected, by id,
// wherever they are still shown, and the current row on its note. The
// notes: apple 1, banana 2, apricot 3, cherry 4 in "Default", w1 1 and w2 2
// in "Work"; apple and apricot are selected, apricot last (current).
void TestNoteList::refreshKeepsSelection_data()
{
    QTest::addColumn<QString>("refresh");
    QTest::addColumn<QStringList>("selected"); // top to bottom
    QTest::addColumn<QString>("current");
    QTest::newRow("a search that shows both") << "search ap" << QStringList{"apricot", "apple"} << "apricot";
    // "search" alone gives an empty string from mid(7) and ends the search: apple, kept by "app",
    // stays selected; apricot, hidden for a moment, does not, and no row is current.
    QTest::newRow("a search hiding the current note, then none")
        << "search app, search" << QStringList{"apple"} << "";
    QTest::newRow("a new note saved") << "add note" << QStringList{"apricot", "apple"} << "apricot";
    QTest::newRow("another group removed") << "remove Work" << QStringList{"apricot", "apple"} << "apricot";
    // Leaving the group drops the selection, and coming back does not restore it.
    QTest::newRow("another group and back") << "group 1, group 0" << QStringList{} << "";
    QTest::newRow("another group") << "group 1" << QStringList{} << "";
}

void TestNoteList::refreshKeepsSelection()
{
    QFETCH(QString, refresh);
    QFETCH(QStringList, selected);
    QFETCH(QString, current);
    MainWindowFixture f;
    f.groups({"Default", "Work"});
    f.notes(QStringLiteral("Default"), {"apple", "banana", "apricot", "cherry"});
    f.notes(QStringLiteral("Work"), {"w1", "w2"});
    MainWindow &w = f.openShown();
    // Clicking number 1 (apple) and Ctrl-clicking number 3 (apricot) selects both and leaves
    // apricot current.
    clickNumber(f, 1);
    clickNumber(f, 3, Qt::ControlModifier);
    QCOMPARE(selectedTitles(f), (QStringList{"apricot", "apple"}));
    QCOMPARE(currentTitle(f), QStringLiteral("apricot"));

    // Steps are split on ", "; "search ap" gives "ap" from mid(7), and "group 1" gives 1 from
    // mid(6).
    for (const QString &step : refresh.split(QStringLiteral(", "))) {
        if (step.startsWith(QStringLiteral("search"))) {
            f.searchBox()->setText(step.mid(7));
        } else if (step == u"add note") {
            // The timer fires once events run with the editor open; it names the new note, saves
            // it and closes the editor.
            QTimer::singleShot(0, [&] {
                f.editorTitle()->setText(QStringLiteral("new"));
                QVERIFY(w.editor()->save());
                w.editor()->close();
            });
            w.addNote();
        } else if (step == u"remove Work") {
            f.prompter.inputs << QStringLiteral("Work");
            f.prompter.answers << QMessageBox::Yes;
            w.removeGroup();
        } else if (step.startsWith(QStringLiteral("group"))) {
            w.selectGroup(step.mid(6).toInt());
        }
    }
    QCOMPARE(selectedTitles(f), selected);
    QCOMPARE(currentTitle(f), current);
    QVERIFY(f.prompter.errors().isEmpty());
}

// Enter views the selected note; once it is saved and closed, Enter and Del
// still act on it.
void TestNoteList::viewedNoteStaysSelected()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2", "n3"});
    MainWindow &w = f.openShown();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_VERIFY(f.table()->hasFocus());
    // The first Down selects the top row, n3; the second lands on n2.
    QTest::keyClick(f.table(), Qt::Key_Down);
    QTest::keyClick(f.table(), Qt::Key_Down); // n2
    QStringList viewed;
    // Runs with the editor open: records its title, renames the note, saves and closes.
    QTimer::singleShot(0, [&] {
        viewed << f.editorTitle()->text();
        f.editorTitle()->setText(QStringLiteral("n2 changed"));
        QVERIFY(w.editor()->save());
        w.editor()->close();
    });
    QTest::keyClick(f.table(), Qt::Key_Return);
    // The list shows the new title right after Return, and n2 stays selected.
    QCOMPARE(f.rows(), (QStringList{"3:n3", "2:n2 changed", "1:n1"}));
    QCOMPARE(f.selectedNumbers(), QList<int>{2});
    QTimer::singleShot(0, [&] {
        viewed << f.editorTitle()->text();
        w.editor()->close();
    });
    QTest::keyClick(f.table(), Qt::Key_Return);
    // The second Return opened the same note, now carrying its saved title.
    QCOMPARE(viewed, (QStringList{"n2", "n2 changed"}));
    f.prompter.answers << QMessageBox::No;
    // Delete still acts on the viewed note, and its confirmation is declined.
    QTest::keyClick(f.table(), Qt::Key_Delete);
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown.first().caption, QStringLiteral("Confirm"));
}

void TestNoteList::viewOpensSelectedNote()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    MainWindow &w = f.openShown();
    f.selectNumbers({1});
    QString title, body, id;
    // Records what the editor shows and closes it; the guard skips this if no editor opened.
    QTimer::singleShot(0, [&] {
        if (NoteEditor *editor = w.editor()) {
            title = f.editorTitle()->text();
            body = f.editorBody()->toPlainText();
            id = editor->noteId();
            editor->close();
        }
    });
    f.searchBox()->setFocus();
    QTest::keyClick(f.searchBox(), Qt::Key_Return); // Enter in the search box views
    QCOMPARE(title, QStringLiteral("n1"));
    QCOMPARE(body, QStringLiteral("body of n1"));
    // An id of "1" shows the stored note was opened and not a new one.
    QCOMPARE(id, QStringLiteral("1")); // the stored note, not a new one
    QVERIFY(w.editor() == nullptr);
    // Closed without changes: nothing asked, nothing written.
    QVERIFY(f.prompter.shown.isEmpty());
    // Closing without changes must leave the index and the note file byte for byte as they were,
    // BOM included.
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/Index.txt")), QByteArray("1:n1\r\n2:n2\r\n"));
    QCOMPARE(f.dir.read(QStringLiteral("Notes/Default/1")), QByteArray("\xEF\xBB\xBF" "body of n1"));
}

void TestNoteList::viewMissingFileShowsError()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1"});
    // The note file is removed before opening, so viewing it fails.
    QFile::remove(f.dir.path(QStringLiteral("Notes/Default/1")));
    MainWindow &w = f.open();
    f.selectNumbers({1});
    f.action("btn7")->trigger();
    QCOMPARE(f.prompter.errors().size(), 1);
    // One error starting "Cannot open file", and no editor left open.
    QVERIFY(f.prompter.errors().first().startsWith(QStringLiteral("Cannot open file")));
    QVERIFY(w.editor() == nullptr);
}

void TestNoteList::doubleClickViews()
{
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    MainWindow &w = f.openShown();
    QString title;
    QTimer::singleShot(0, [&] {
        if (w.editor()) {
            title = f.editorTitle()->text();
            w.editor()->close();
        }
    });
    // On a row: that row is selected and opened.
    QTest::mouseDClick(f.table()->viewport(), Qt::LeftButton, {},
                       f.table()->visualRect(w.model()->index(1, 1)).center());
    QCOMPARE(title, QStringLiteral("n1"));
}

// The list while the editor is still open after a save: a new note ends a
// search and shows the whole group; a changed note keeps the hits, its row
// showing the new title.
void TestNoteList::editorSaveRefreshesList_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("box");
    // A new note "cherry" gets id 4 and ends the search, so the whole group is shown.
    QTest::newRow("new note") << false << QStringList{"4:cherry", "3:apricot", "2:banana", "1:apple"} << "";
    // Hit 2 is apricot, renamed cherry; it stays in the hits with its new title even though
    // "cherry" does not match "ap".
    QTest::newRow("viewed note") << true << QStringList{"2:cherry", "1:apple"} << "ap";
}

void TestNoteList::editorSaveRefreshesList()
{
    QFETCH(bool, existing);
    QFETCH(QStringList, rows);
    QFETCH(QString, box);
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"apple", "banana", "apricot"});
    MainWindow &w = f.open();
    f.searchBox()->setText(QStringLiteral("ap"));
    QCOMPARE(f.rows(), (QStringList{"2:apricot", "1:apple"}));
    QStringList whileOpen;
    // Renames the open note to cherry, saves, and records the rows while the editor is still open.
    QTimer::singleShot(0, [&] {
        if (!w.editor())
            return;
        f.editorTitle()->setText(QStringLiteral("cherry"));
        QVERIFY(w.editor()->save());
        whileOpen = f.rows();
        w.editor()->close();
    });
    if (existing) {
        f.selectNumbers({2});
        // btn7 views the selected note, while btn1 starts a new one.
        f.action("btn7")->trigger();
    } else {
        f.action("btn1")->trigger();
    }
    QVERIFY(w.editor() == nullptr);
    QCOMPARE(whileOpen, rows);
    QCOMPARE(f.rows(), rows);
    QCOMPARE(f.searchBox()->text(), box);
    // The search is active exactly when the box still holds text.
    QCOMPARE(w.notebook().searchActive(), !box.isEmpty());
    QVERIFY(f.prompter.shown.isEmpty());
}

// A save that fails leaves the notes as the files hold them: the list shows
// those, not rows the group no longer has.
void TestNoteList::listFollowsFailedSave()
{
#if defined(Q_OS_WIN)
    // On Windows another program cannot remove a folder this program watches, so the setup cannot
    // be made there.
    QSKIP("Windows removes no folder that a program watches: another program cannot take the folder away");
#endif
    MainWindowFixture f;
    f.groups({"Default"});
    f.notes(QStringLiteral("Default"), {"n1", "n2"});
    MainWindow &w = f.open();
    f.selectNumbers({1});
    QStringList whileOpen;
    QTimer::singleShot(0, [&] {
        if (!w.editor())
            return;
        // The group's folder goes away while the note is open.
        QDir(f.dir.path(QStringLiteral("Notes/Default"))).removeRecursively();
        f.editorBody()->setPlainText(QStringLiteral("changed"));
        QVERIFY(!w.editor()->save());
        whileOpen = f.rows();
        // Answers the question that closing the unsaved editor asks.
        f.prompter.answers << QMessageBox::No;
        w.editor()->close();
    });
    f.action("btn7")->trigger();
    QCOMPARE(f.prompter.errors().size(), 1);
    // The notebook reads no notes from the files, and the list is empty both while the editor is
    // open and after.
    QCOMPARE(w.notebook().notes().size(), 0); // the files list no note
    QCOMPARE(whileOpen, QStringList());
    QCOMPARE(f.rows(), QStringList());
}

// Builds the application, runs every slot, and includes the moc output that the Q_OBJECT class in
// this source needs.
QTEST_MAIN(TestNoteList)
#include "tst_notelist.moc"
