// The note editor: its life from creation to close, saving, the context
// menu and its keys, and find.

#include "app/state.h"
#include "editor/editorwindow.h"
#include "editor/finddialog.h"
#include "editor/noteshost.h"
#include "settings/inifile.h"
#include "support/fakeprompter.h"
#include "support/tempstore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// The main window as far as the editor sees it: it reloads the active
// group's note index like the real list does.
struct FakeHost : NotesHost {
    AppState *state = nullptr;
    QList<bool> fills; // IgnoreSearchActive of every call

    void FillTListView(bool IgnoreSearchActive) override
    {
        fills.append(IgnoreSearchActive);
        state->GroupNotes = state->store().ReadNoteIndex(state->activeGroupName());
        if (IgnoreSearchActive || !state->SearchActive) {
            state->SearchActive = false;
            state->ShownNotes = ShownList{};
        }
    }
};

// A store with the group "Default" in a private folder, the shared state
// and the seams.
struct Fixture {
    TempStore temp;
    AppState state;
    FakePrompter prompter;
    FakeHost host;

    Fixture()
    {
        state.settingsPath = temp.settingsPath();
        state.prefs.DefaultDir = TempStore::defaultDir();
        state.prefs.EditorFontSize = 11;
        state.prefs.WordWrap = true;
        const Store store = state.store();
        store.CheckDefault();
        state.Groups = store.ReadGroupIndex();
        store.EnsureGroupFolders(state.Groups);
        store.WriteNoteIndex(group(), NArray());
        state.GroupNotes = store.ReadNoteIndex(group());
        host.state = &state;
    }

    static QString group() { return QStringLiteral("Default"); }
    QByteArray index() const { return temp.read(QStringLiteral("Notes/Default/Index.txt")); }
    QByteArray noteFile(const QString &id) const { return temp.read(QStringLiteral("Notes/Default/") + id); }

    // Notes as the index and note files hold them; GroupNotes follows.
    void addNotes(const QList<std::pair<QString, QString>> &notes)
    {
        NArray list;
        for (const auto &[id, title] : notes) {
            list.append(id, title);
            state.store().WriteNoteFile(state.store().notePath(group(), id), QStringLiteral("body of ") + id);
        }
        state.store().WriteNoteIndex(group(), list);
        state.GroupNotes = state.store().ReadNoteIndex(group());
    }

    std::unique_ptr<TForm2> create() { return std::make_unique<TForm2>(state, prompter, host); }

    // An editor for a new note, shown.
    std::unique_ptr<TForm2> openNew()
    {
        auto editor = create();
        editor->show();
        return editor;
    }

    // The editor for the row with the given display number, filled the way
    // the main window does it, then shown.
    std::unique_ptr<TForm2> openExisting(int displayNumber)
    {
        auto editor = create();
        state.EditingExisting = true;
        state.SelectedNumber = displayNumber;
        const qsizetype p = state.SearchActive ? state.ShownNotes.positionOf(displayNumber) : displayNumber - 1;
        editor->edt1->setText(state.GroupNotes.title(p).toString());
        editor->RichEdit1->setPlainText(
            state.store().ReadNoteFile(state.store().notePath(group(), state.GroupNotes.id(p))));
        editor->show();
        return editor;
    }
};

bool activate(QWidget *w)
{
    w->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(w->window()))
        return false;
    w->setFocus();
    return QApplication::focusWidget() == w;
}

void select(QPlainTextEdit *body, int from, int to)
{
    QTextCursor c = body->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    body->setTextCursor(c);
}

void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
}

} // namespace

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    // lifecycle
    void openingTracksNoChange();
    void titleAndBodyKeys();
    void changesMarkTheSaveButton_data();
    void changesMarkTheSaveButton();
    void fromClipboard_data();
    void fromClipboard();
    void closeQuestion_data();
    void closeQuestion();
    void unchangedEditorClosesWithoutAsking();
    void autoSaveOnClose_data();
    void autoSaveOnClose();
    void destroyingClearsShowingAndSavesNothing();
    void programEndClosesWithoutHandling();
    void windowFlags();
    void fontAndWrapping_data();
    void fontAndWrapping();
    void positionNotRemembered();
    void positionRemembered_data();
    void positionRemembered();
    void sizeRememberedWithoutCreep();
    void maximizedRemembered();
    void settingsRefusedCancelsTheClose();

    // saving
    void newNoteIds_data();
    void newNoteIds();
    void newNoteSavedTwiceIsOneNote();
    void existingNote();
    void existingNoteDuringSearch();
    void newNoteDuringSearchShowsTheWholeGroup();
    void emptyNoteAndSeparatorInTitle();
    void failingFirstSave_data();
    void failingFirstSave();
    void failingIndexWriteAddsNoEntry();
    void failingSaveFromClose_data();
    void failingSaveFromClose();
    void invalidLastId();
    void bodyKeepsEveryCharacter();

    // commands, keys and find
    void menuItems();
    void enablingRule();
    void disabledItemKeysDoNothing();
    void menuKeysOnlyInTheBody();
    void pasteAndClearAndDelete();
    void undoAndRedoKeys();
    void saveAndCloseKeys_data();
    void saveAndCloseKeys();
    void escapeInTheModalLoop();
    void enterPressesNoButton();
    void findPreset_data();
    void findPreset();
    void findNext_data();
    void findNext();
    void findLongSelection();
    void findOnlyFromTheBody();
};

// --- lifecycle ---------------------------------------------------------------------

void TestEditor::openingTracksNoChange()
{
    Fixture f;
    f.addNotes({{"1", "first"}});
    auto editor = f.openExisting(1);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit - Quillbox"));
    QCOMPARE(editor->edt1->text(), QStringLiteral("first"));
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("body of 1"));
    QCOMPARE(editor->btn1->text(), QStringLiteral("Save"));
    QVERIFY(!f.state.Modified);
    QVERIFY(f.state.EditorShowing);
    QCOMPARE(editor->focusWidget(), editor->RichEdit1);
}

// The title keeps its caret when tabbed into; Tab types a tab in the body.
void TestEditor::titleAndBodyKeys()
{
    Fixture f;
    auto editor = f.openNew();
    editor->edt1->setText(QStringLiteral("abc"));
    editor->edt1->setCursorPosition(1);
    QVERIFY(activate(editor->RichEdit1));
    editor->edt1->setFocus(Qt::TabFocusReason);
    QVERIFY(!editor->edt1->hasSelectedText());
    QCOMPARE(editor->edt1->cursorPosition(), 1);
    QVERIFY(activate(editor->RichEdit1));
    QTest::keyClick(editor->RichEdit1, Qt::Key_Tab);
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("\t"));
    QCOMPARE(QApplication::focusWidget(), editor->RichEdit1);
}

void TestEditor::changesMarkTheSaveButton_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::addColumn<bool>("inTitle");
    QTest::addColumn<QString>("caption");
    QTest::newRow("title changed") << false << true << "*Save";
    QTest::newRow("body changed") << false << false << "*Save";
    QTest::newRow("title changed, automatic save") << true << true << "Save";
    QTest::newRow("body changed, automatic save") << true << false << "Save";
}

void TestEditor::changesMarkTheSaveButton()
{
    QFETCH(bool, autoSave);
    QFETCH(bool, inTitle);
    QFETCH(QString, caption);
    Fixture f;
    f.state.prefs.AutoSave = autoSave;
    auto editor = f.openNew();
    type(inTitle ? static_cast<QWidget *>(editor->edt1) : editor->RichEdit1, QStringLiteral("x"));
    QCOMPARE(editor->btn1->text(), caption);
    QCOMPARE(f.state.Modified, !autoSave);
}

void TestEditor::fromClipboard_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("caption");
    QTest::newRow("text") << "one\r\ntwo\rthree\nfour" << "one\ntwo\nthree\nfour" << "*Save";
    QTest::newRow("empty clipboard") << "" << "" << "Save";
}

void TestEditor::fromClipboard()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, body);
    QFETCH(QString, caption);
    Fixture f;
    f.state.FromClipboard = true;
    f.prompter.clipboard = clipboard;
    auto editor = f.openNew();
    QCOMPARE(editor->RichEdit1->toPlainText(), body);
    QCOMPARE(editor->btn1->text(), caption);
    QVERIFY(!f.state.FromClipboard);
    // One edit: a single undo takes it back.
    editor->RichEdit1->undo();
    QCOMPARE(editor->RichEdit1->toPlainText(), QString());
}

void TestEditor::closeQuestion_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("index");
    QTest::newRow("Yes saves and closes") << QMessageBox::Yes << true << QByteArray("1:title\r\n");
    QTest::newRow("No closes without saving") << QMessageBox::No << true << QByteArray();
    QTest::newRow("Cancel keeps the editor") << QMessageBox::Cancel << false << QByteArray();
}

void TestEditor::closeQuestion()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, closed);
    QFETCH(QByteArray, index);
    Fixture f;
    auto editor = f.openNew();
    type(editor->edt1, QStringLiteral("title"));
    f.prompter.answers = {answer};
    editor->close();
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].kind, QStringLiteral("question"));
    QCOMPARE(f.prompter.shown[0].text, QStringLiteral("Save note before exit?"));
    QCOMPARE(f.prompter.shown[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(f.prompter.shown[0].defaultButton, QMessageBox::Yes);
    QCOMPARE(editor->isVisible(), !closed);
    QCOMPARE(f.index(), index);
    if (closed) {
        QVERIFY(!f.state.Modified);
        QVERIFY(!f.state.NewNoteSaved);
    } else {
        QCOMPARE(editor->btn1->text(), QStringLiteral("*Save"));
        QVERIFY(f.state.Modified);
        QCOMPARE(editor->edt1->text(), QStringLiteral("title"));
    }
}

void TestEditor::unchangedEditorClosesWithoutAsking()
{
    Fixture f;
    f.addNotes({{"1", "first"}});
    auto editor = f.openExisting(1);
    QVERIFY(editor->close());
    QVERIFY(f.prompter.shown.isEmpty());

    // After a save, closing asks nothing until the next change.
    auto second = f.openNew();
    type(second->RichEdit1, QStringLiteral("x"));
    second->btn1->click();
    QCOMPARE(second->btn1->text(), QStringLiteral("Save"));
    QVERIFY(second->close());
    QVERIFY(f.prompter.shown.isEmpty());
}

void TestEditor::autoSaveOnClose_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("file"); // of note 1
    QTest::newRow("new, empty: no note") << false << "" << "" << QByteArray() << QByteArray("<missing>");
    QTest::newRow("new, title only") << false << "t" << "" << QByteArray("1:t\r\n") << Bom;
    QTest::newRow("new, body only") << false << "" << "b" << QByteArray("1:\r\n") << Bom + "b";
    QTest::newRow("existing, unchanged: written again")
        << true << "first" << "body of 1" << QByteArray("1:first\r\n") << Bom + "body of 1";
    QTest::newRow("existing, emptied: stored note kept")
        << true << "" << "" << QByteArray("1:first\r\n") << QByteArray("changed on disk");
}

void TestEditor::autoSaveOnClose()
{
    QFETCH(bool, existing);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, file);
    Fixture f;
    f.state.prefs.AutoSave = true;
    std::unique_ptr<TForm2> editor;
    if (existing) {
        f.addNotes({{"1", "first"}});
        editor = f.openExisting(1);
        // Shows whether the close wrote the file again.
        f.temp.write(QStringLiteral("Notes/Default/1"), "changed on disk");
    } else {
        editor = f.openNew();
    }
    editor->edt1->setText(title);
    editor->RichEdit1->setPlainText(body);
    QCOMPARE(editor->btn1->text(), QStringLiteral("Save"));
    QVERIFY(editor->close());
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(f.index(), index);
    QCOMPARE(f.noteFile(QStringLiteral("1")), file);
}

void TestEditor::destroyingClearsShowingAndSavesNothing()
{
    Fixture f;
    f.state.prefs.AutoSave = true;
    f.state.prefs.RememberEWP = true;
    {
        auto editor = f.openNew();
        type(editor->edt1, QStringLiteral("unsaved"));
        QVERIFY(f.state.EditorShowing);
    }
    QVERIFY(!f.state.EditorShowing);
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(f.index(), QByteArray());
    QVERIFY(!f.temp.exists(QStringLiteral("Quillbox.ini")));
}

// The tray's Exit ends the program while the editor's modal loop runs: the
// editor closes without asking or saving.
void TestEditor::programEndClosesWithoutHandling()
{
    Fixture f;
    f.state.prefs.RememberEWP = true;
    auto editor = f.create();
    bool loopEnded = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            type(editor->edt1, QStringLiteral("unsaved"));
            QCoreApplication::quit();
        });
        editor->exec();
        loopEnded = true;
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); }); // never hang
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(loopEnded);
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(f.index(), QByteArray());
    QVERIFY(!f.temp.exists(QStringLiteral("Quillbox.ini")));
    QVERIFY(f.state.Modified);
}

void TestEditor::windowFlags()
{
    Fixture f;
    auto editor = f.openNew();
    const Qt::WindowFlags flags = editor->windowFlags();
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    editor->setWindowState(Qt::WindowMinimized);
    QVERIFY(!(editor->windowState() & Qt::WindowMinimized));
}

void TestEditor::fontAndWrapping_data()
{
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<bool>("wordWrap");
    QTest::newRow("wrapping, 11 points") << 11 << true;
    QTest::newRow("no wrapping, 14 points") << 14 << false;
}

void TestEditor::fontAndWrapping()
{
    QFETCH(int, fontSize);
    QFETCH(bool, wordWrap);
    Fixture f;
    f.state.prefs.EditorFontSize = fontSize;
    f.state.prefs.WordWrap = wordWrap;
    auto editor = f.openNew();
    QCOMPARE(editor->RichEdit1->font().pointSize(), fontSize);
    QCOMPARE(editor->RichEdit1->lineWrapMode(), wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QCOMPARE(editor->RichEdit1->horizontalScrollBarPolicy(),
             wordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    QCOMPARE(editor->RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

void TestEditor::positionNotRemembered()
{
    Fixture f;
    f.state.prefs.RememberEWS = true;
    f.temp.write(QStringLiteral("Quillbox.ini"), "[Editor]\r\nETop=50\r\nELeft=70\r\n");
    auto editor = f.openNew();
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(editor->frameGeometry().center(), desktop.center());
    QVERIFY(editor->close());
    IniFile ini(f.state.settingsPath);
    QCOMPARE(ini.readInteger(u"Editor", u"ETop", 0), 50);
    QCOMPARE(ini.readInteger(u"Editor", u"ELeft", 0), 70);
}

void TestEditor::positionRemembered_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QPoint>("topLeft");
    QTest::newRow("no keys: the top left corner") << QByteArray() << QPoint(0, 0);
    QTest::newRow("stored keys") << QByteArray("[Editor]\r\nETop=50\r\nELeft=70\r\n") << QPoint(70, 50);
}

void TestEditor::positionRemembered()
{
    QFETCH(QByteArray, settings);
    QFETCH(QPoint, topLeft);
    Fixture f;
    f.state.prefs.RememberEWP = true;
    if (!settings.isEmpty())
        f.temp.write(QStringLiteral("Quillbox.ini"), settings);
    auto editor = f.openNew();
    QCOMPARE(editor->frameGeometry().topLeft(), topLeft);
    editor->move(30, 40);
    QVERIFY(editor->close());
    IniFile ini(f.state.settingsPath);
    QCOMPARE(ini.readInteger(u"Editor", u"ETop", -1), 40);
    QCOMPARE(ini.readInteger(u"Editor", u"ELeft", -1), 30);
    QVERIFY(!ini.value(u"Editor", u"EWidth"));
}

void TestEditor::sizeRememberedWithoutCreep()
{
    Fixture f;
    f.state.prefs.RememberEWS = true;
    QSize outer;
    {
        auto editor = f.openNew();
        QCOMPARE(editor->size(), QSize(884, 561));
        QVERIFY(!editor->isMaximized());
        QVERIFY(editor->close());
        outer = editor->frameGeometry().size();
    }
    IniFile ini(f.state.settingsPath);
    QCOMPARE(ini.readInteger(u"Editor", u"EWidth", -1), outer.width());
    QCOMPARE(ini.readInteger(u"Editor", u"EHeight", -1), outer.height());
    QCOMPARE(ini.readBool(u"Editor", u"WindowState", true), false);
    QVERIFY(!ini.value(u"Editor", u"ETop"));
    for (int round = 0; round < 3; ++round) {
        auto editor = f.openNew();
        QCOMPARE(editor->size(), QSize(884, 561));
        QVERIFY(editor->close());
    }
    IniFile after(f.state.settingsPath);
    QCOMPARE(after.readInteger(u"Editor", u"EWidth", -1), outer.width());
    QCOMPARE(after.readInteger(u"Editor", u"EHeight", -1), outer.height());
}

void TestEditor::maximizedRemembered()
{
    Fixture f;
    f.state.prefs.RememberEWS = true;
    f.state.prefs.RememberEWP = true;
    QRect maximized;
    {
        auto editor = f.openNew();
        editor->showMaximized();
        QTRY_VERIFY(editor->isMaximized());
        maximized = editor->frameGeometry();
        QVERIFY(editor->close());
    }
    IniFile ini(f.state.settingsPath);
    QCOMPARE(ini.readBool(u"Editor", u"WindowState", false), true);
    QCOMPARE(ini.readInteger(u"Editor", u"EWidth", -1), maximized.width());
    QCOMPARE(ini.readInteger(u"Editor", u"EHeight", -1), maximized.height());
    QCOMPARE(ini.readInteger(u"Editor", u"ETop", -1), maximized.top());
    QCOMPARE(ini.readInteger(u"Editor", u"ELeft", -1), maximized.left());
    auto editor = f.openNew();
    QTRY_VERIFY(editor->isMaximized());
}

void TestEditor::settingsRefusedCancelsTheClose()
{
    Fixture f;
    f.state.prefs.AutoSave = true;
    f.state.prefs.RememberEWP = true;
    f.state.settingsPath = f.temp.path(QStringLiteral("missing/Quillbox.ini"));
    auto editor = f.openNew();
    type(editor->edt1, QStringLiteral("kept"));
    QVERIFY(!editor->close());
    QVERIFY(editor->isVisible());
    QCOMPARE(f.prompter.errors().size(), 1);
    QVERIFY(f.prompter.errors()[0].startsWith(QStringLiteral("Unable to write to ")));
    // The note was stored by the close's save, and the editor knows it.
    QCOMPARE(f.index(), QByteArray("1:kept\r\n"));
    QVERIFY(f.state.NewNoteSaved);

    f.state.settingsPath = f.temp.settingsPath();
    QVERIFY(editor->close());
    QCOMPARE(f.index(), QByteArray("1:kept\r\n"));
    QVERIFY(!f.state.NewNoteSaved);

    // Without automatic save, a refused close keeps the changes guarded.
    f.state.prefs.AutoSave = false;
    f.state.settingsPath = f.temp.path(QStringLiteral("missing/Quillbox.ini"));
    auto second = f.openNew();
    type(second->RichEdit1, QStringLiteral("x"));
    f.prompter.answers = {QMessageBox::No, QMessageBox::Cancel};
    QVERIFY(!second->close());
    QVERIFY(f.state.Modified);
    QCOMPARE(second->btn1->text(), QStringLiteral("*Save"));
    QVERIFY(!second->close());
    QCOMPARE(f.prompter.shown.last().kind, QStringLiteral("question"));
}

// --- saving ------------------------------------------------------------------------

void TestEditor::newNoteIds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("id");
    QTest::newRow("empty group") << QByteArray() << QByteArray("1:new\r\n") << "1";
    QTest::newRow("last id 7") << QByteArray("12:a\r\n7:b\r\n") << QByteArray("12:a\r\n7:b\r\n8:new\r\n") << "8";
}

void TestEditor::newNoteIds()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, id);
    Fixture f;
    if (!before.isEmpty()) {
        f.temp.write(QStringLiteral("Notes/Default/Index.txt"), before);
        f.state.GroupNotes = f.state.store().ReadNoteIndex(Fixture::group());
    }
    auto editor = f.openNew();
    type(editor->edt1, QStringLiteral("new"));
    type(editor->RichEdit1, QStringLiteral("line"));
    QTest::keyClick(editor->RichEdit1, Qt::Key_Return);
    type(editor->RichEdit1, QStringLiteral("next"));
    editor->btn1->click();
    QVERIFY(f.prompter.errors().isEmpty());
    QCOMPARE(f.index(), after);
    QCOMPARE(f.noteFile(id), Bom + "line\r\nnext");
    QCOMPARE(f.host.fills, QList<bool>{true});
    QCOMPARE(editor->btn1->text(), QStringLiteral("Save"));
    QVERIFY(!f.state.Modified);
    QVERIFY(f.state.NewNoteSaved);
}

void TestEditor::newNoteSavedTwiceIsOneNote()
{
    Fixture f;
    auto editor = f.openNew();
    type(editor->edt1, QStringLiteral("first"));
    editor->btn1->click();
    type(editor->edt1, QStringLiteral(" title"));
    type(editor->RichEdit1, QStringLiteral("body"));
    editor->btn1->click();
    QCOMPARE(f.index(), QByteArray("1:first title\r\n"));
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom + "body");
    QVERIFY(!f.temp.exists(QStringLiteral("Notes/Default/2")));
    QCOMPARE(f.host.fills, (QList<bool>{true, true}));
}

void TestEditor::existingNote()
{
    Fixture f;
    f.addNotes({{"1", "a"}, {"2", "b"}});
    auto editor = f.openExisting(1); // the oldest note, shown at the bottom
    editor->edt1->setText(QStringLiteral("renamed"));
    editor->RichEdit1->setPlainText(QStringLiteral("new body"));
    editor->btn1->click();
    QCOMPARE(f.index(), QByteArray("1:renamed\r\n2:b\r\n"));
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom + "new body");
    QCOMPARE(f.noteFile(QStringLiteral("2")), Bom + "body of 2");
    QCOMPARE(f.host.fills, QList<bool>{false});
    QCOMPARE(f.state.GroupNotes.title(0), u"renamed");
}

void TestEditor::existingNoteDuringSearch()
{
    Fixture f;
    f.addNotes({{"1", "apple"}, {"2", "banana"}, {"3", "apricot"}});
    f.state.SearchActive = true;
    f.state.ShownNotes.whole = false;
    f.state.ShownNotes.hits = {0, 2}; // "ap": display number 2 is "apricot"
    auto editor = f.openExisting(2);
    QCOMPARE(editor->edt1->text(), QStringLiteral("apricot"));
    editor->edt1->setText(QStringLiteral("cherry"));
    editor->btn1->click();
    QCOMPARE(f.index(), QByteArray("1:apple\r\n2:banana\r\n3:cherry\r\n"));
    QCOMPARE(f.host.fills, QList<bool>{false});
    // The hits stay as they were, the saved one with its new title.
    QVERIFY(f.state.SearchActive);
    QCOMPARE(f.state.ShownNotes.hits, (std::vector<quint32>{0, 2}));
    QCOMPARE(f.state.GroupNotes.title(f.state.ShownNotes.positionOf(2)), u"cherry");
    // A second save from the same editor finds the same note.
    editor->RichEdit1->setPlainText(QStringLiteral("again"));
    editor->btn1->click();
    QCOMPARE(f.noteFile(QStringLiteral("3")), Bom + "again");
}

void TestEditor::newNoteDuringSearchShowsTheWholeGroup()
{
    Fixture f;
    f.addNotes({{"1", "apple"}, {"2", "banana"}});
    f.state.SearchActive = true;
    f.state.ShownNotes.whole = false;
    f.state.ShownNotes.hits = {1};
    auto editor = f.openNew();
    type(editor->edt1, QStringLiteral("cherry"));
    editor->btn1->click();
    QCOMPARE(f.host.fills, QList<bool>{true});
    QVERIFY(!f.state.SearchActive);
    QCOMPARE(f.index(), QByteArray("1:apple\r\n2:banana\r\n3:cherry\r\n"));
}

void TestEditor::emptyNoteAndSeparatorInTitle()
{
    Fixture f;
    auto editor = f.openNew();
    editor->btn1->click();
    QCOMPARE(f.index(), QByteArray("1:\r\n"));
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom);

    auto second = f.openNew();
    f.state.NewNoteSaved = false; // as the first editor's close would leave it
    type(second->edt1, QStringLiteral("time: 10:30"));
    second->btn1->click();
    QCOMPARE(f.state.store().ReadNoteIndex(Fixture::group()).title(1), u"time: 10:30");
}

void TestEditor::failingFirstSave_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing group folder") << "missing";
    QTest::newRow("read-only group folder") << "read-only";
}

// Nothing reaches the store, the list keeps its entries, the editor keeps
// its text and its marker; the next save after the cause is gone stores the
// note once.
void TestEditor::failingFirstSave()
{
    QFETCH(QString, cause);
    Fixture f;
    f.addNotes({{"1", "old"}});
    const QString folder = f.temp.path(QStringLiteral("Notes/Default"));
    if (cause == u"missing") {
        QVERIFY(QDir(folder).removeRecursively());
    } else {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
        if (QFileInfo(folder + QStringLiteral("/probe")).isWritable() || QFile(folder + "/probe").open(QIODevice::WriteOnly)) {
            QFile::remove(folder + "/probe");
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("This user writes into read-only folders.");
        }
    }
    auto editor = f.openNew();
    type(editor->edt1, QStringLiteral("new"));
    type(editor->RichEdit1, QStringLiteral("typed"));
    editor->btn1->click();
    QCOMPARE(f.prompter.errors().size(), 1);
    QVERIFY(f.prompter.errors()[0].contains(QStringLiteral("Notes")));
    QCOMPARE(f.state.GroupNotes.size(), 1);
    QVERIFY(!f.state.NewNoteSaved);
    QVERIFY(f.state.Modified);
    QCOMPARE(editor->btn1->text(), QStringLiteral("*Save"));
    QVERIFY(f.host.fills.isEmpty());
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("typed"));
    QVERIFY(!f.temp.exists(QStringLiteral("Notes/Default/2")));

    // A second failure adds nothing either.
    editor->btn1->click();
    QCOMPARE(f.state.GroupNotes.size(), 1);

    if (cause == u"missing") {
        QVERIFY(QDir().mkpath(folder));
        f.state.store().WriteNoteIndex(Fixture::group(), f.state.GroupNotes);
    } else {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(f.index(), QByteArray("1:old\r\n"));
    }
    editor->btn1->click();
    QCOMPARE(f.index(), QByteArray("1:old\r\n2:new\r\n"));
    QCOMPARE(f.noteFile(QStringLiteral("2")), Bom + "typed");
}

void TestEditor::failingIndexWriteAddsNoEntry()
{
    Fixture f;
    f.addNotes({{"1", "old"}});
    // The note files can be written, the index cannot be replaced.
    QFile::remove(f.temp.path(QStringLiteral("Notes/Default/Index.txt")));
    QVERIFY(QDir().mkpath(f.temp.path(QStringLiteral("Notes/Default/Index.txt/blocker"))));
    auto editor = f.openNew();
    type(editor->edt1, QStringLiteral("new"));
    editor->btn1->click();
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.state.GroupNotes.size(), 1);
    QVERIFY(!f.state.NewNoteSaved);
    QCOMPARE(editor->btn1->text(), QStringLiteral("*Save"));

    QVERIFY(QDir(f.temp.path(QStringLiteral("Notes/Default/Index.txt"))).removeRecursively());
    editor->btn1->click();
    QCOMPARE(f.index(), QByteArray("1:old\r\n2:new\r\n"));
    editor->btn1->click();
    QCOMPARE(f.index(), QByteArray("1:old\r\n2:new\r\n"));
}

void TestEditor::failingSaveFromClose_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("Yes in the question") << false;
    QTest::newRow("automatic save") << true;
}

void TestEditor::failingSaveFromClose()
{
    QFETCH(bool, autoSave);
    Fixture f;
    f.state.prefs.AutoSave = autoSave;
    f.addNotes({{"1", "old"}});
    auto editor = f.openExisting(1);
    type(editor->RichEdit1, QStringLiteral(" typed"));
    QVERIFY(QDir(f.temp.path(QStringLiteral("Notes/Default"))).removeRecursively());
    f.prompter.answers = {QMessageBox::Yes};
    QVERIFY(!editor->close());
    QVERIFY(editor->isVisible());
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral(" typedbody of 1"));
    QCOMPARE(f.state.Modified, !autoSave);
}

void TestEditor::invalidLastId()
{
    Fixture f;
    f.temp.write(QStringLiteral("Notes/Default/Index.txt"), "abc:odd\r\n");
    f.state.GroupNotes = f.state.store().ReadNoteIndex(Fixture::group());
    auto editor = f.openNew();
    type(editor->edt1, QStringLiteral("new"));
    editor->btn1->click();
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.state.GroupNotes.size(), 1);
    QCOMPARE(f.index(), QByteArray("abc:odd\r\n"));
    QVERIFY(!f.state.NewNoteSaved);
}

// What the text control shows is what the file gets: no character is
// exchanged for another on the way.
void TestEditor::bodyKeepsEveryCharacter()
{
    Fixture f;
    auto editor = f.openNew();
    editor->RichEdit1->setPlainText(QStringLiteral("a\u00A0b\tc\n\nd"));
    QTextCursor c = editor->RichEdit1->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\u2028e")); // what Shift+Enter types
    editor->btn1->click();
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom + QStringLiteral("a\u00A0b\tc\r\n\r\nd\r\ne").toUtf8());
}

// --- commands, keys and find ------------------------------------------------------

void TestEditor::menuItems()
{
    Fixture f;
    auto editor = f.openNew();
    const QList<QAction *> items = editor->pm1->actions();
    struct Item { const char *name; const char *caption; QKeySequence key; };
    const Item expected[] = {
        {"Undo1", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Redo1", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"N1", nullptr, {}},
        {"Cut1", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"Copy1", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Paste1", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Delete1", "Delete", QKeySequence(Qt::Key_Delete)},
        {"N4", nullptr, {}},
        {"Repeat1", "SelectAll   ", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"Clear1", "Clear", {}},
        {"Find1", "Find...", QKeySequence(Qt::CTRL | Qt::Key_F)},
    };
    QCOMPARE(items.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item &e = expected[i];
        QCOMPARE(items[i]->objectName(), QString::fromLatin1(e.name));
        QCOMPARE(items[i]->isSeparator(), e.caption == nullptr);
        if (e.caption) {
            QCOMPARE(items[i]->text(), QString::fromLatin1(e.caption));
            QCOMPARE(items[i]->shortcut(), e.key);
        }
    }
}

void TestEditor::enablingRule()
{
    Fixture f;
    auto editor = f.openNew();
    editor->RichEdit1->setPlainText(QStringLiteral("hello"));
    const QList<QAction *> selectionItems = {editor->Cut1, editor->Copy1, editor->Delete1};
    for (QAction *a : selectionItems)
        QVERIFY(a->isEnabled()); // before the menu ever opened
    for (bool selected : {false, true, false}) {
        select(editor->RichEdit1, 0, selected ? 3 : 0);
        editor->pm1->popup(editor->mapToGlobal(QPoint(20, 60)));
        for (QAction *a : selectionItems)
            QCOMPARE(a->isEnabled(), selected);
        for (QAction *a : {editor->Undo1, editor->Redo1, editor->Paste1, editor->Repeat1, editor->Clear1, editor->Find1})
            QVERIFY(a->isEnabled());
        editor->pm1->hide();
    }
    // The states stay until the menu opens again.
    select(editor->RichEdit1, 0, 3);
    QVERIFY(!editor->Cut1->isEnabled());
}

void TestEditor::disabledItemKeysDoNothing()
{
    Fixture f;
    auto editor = f.openNew();
    QVERIFY(activate(editor->RichEdit1));
    editor->RichEdit1->setPlainText(QStringLiteral("hello"));
    editor->pm1->popup(editor->mapToGlobal(QPoint(20, 60))); // nothing selected
    editor->pm1->hide();
    QVERIFY(activate(editor->RichEdit1));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    select(editor->RichEdit1, 0, 5);
    QTest::keyClick(editor->RichEdit1, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(editor->RichEdit1, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(editor->RichEdit1, Qt::Key_Delete);
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("hello"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Opened again with a selection, the keys work.
    editor->pm1->popup(editor->mapToGlobal(QPoint(20, 60)));
    editor->pm1->hide();
    QVERIFY(activate(editor->RichEdit1));
    select(editor->RichEdit1, 0, 2);
    QTest::keyClick(editor->RichEdit1, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("llo"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("he"));
    select(editor->RichEdit1, 0, 1);
    QTest::keyClick(editor->RichEdit1, Qt::Key_Delete);
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("lo"));
}

void TestEditor::menuKeysOnlyInTheBody()
{
    Fixture f;
    auto editor = f.openNew();
    editor->RichEdit1->setPlainText(QStringLiteral("body"));
    f.prompter.clipboard = QStringLiteral("menu paste");
    QApplication::clipboard()->setText(QStringLiteral("system"));
    QVERIFY(activate(editor->edt1));
    type(editor->edt1, QStringLiteral("title"));
    QTest::keyClick(editor->edt1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(editor->edt1->selectedText(), QStringLiteral("title"));
    QVERIFY(!editor->RichEdit1->textCursor().hasSelection());
    QTest::keyClick(editor->edt1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->edt1->text(), QStringLiteral("system"));
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("body"));

    QVERIFY(activate(editor->RichEdit1));
    QTest::keyClick(editor->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(editor->RichEdit1->textCursor().selectedText(), QStringLiteral("body"));
    QTest::keyClick(editor->RichEdit1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("menu paste"));
}

void TestEditor::pasteAndClearAndDelete()
{
    Fixture f;
    auto editor = f.openNew();
    QVERIFY(activate(editor->RichEdit1));
    editor->RichEdit1->setPlainText(QStringLiteral("abc"));

    f.prompter.clipboard = QStringLiteral("X\r\nY");
    select(editor->RichEdit1, 1, 2);
    editor->Paste1->trigger();
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("aX\nYc"));
    editor->RichEdit1->undo();
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("abc"));

    f.prompter.clipboard.clear();
    select(editor->RichEdit1, 1, 2);
    editor->Paste1->trigger();
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("ac"));

    select(editor->RichEdit1, 0, 0);
    QTest::keyClick(editor->RichEdit1, Qt::Key_Delete);
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("ac"));

    editor->Clear1->trigger();
    QCOMPARE(editor->RichEdit1->toPlainText(), QString());
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(editor->btn1->text(), QStringLiteral("*Save"));
}

void TestEditor::undoAndRedoKeys()
{
    Fixture f;
    auto editor = f.openNew();
    QVERIFY(activate(editor->RichEdit1));
    type(editor->RichEdit1, QStringLiteral("abc"));
    QTest::keyClick(editor->RichEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->RichEdit1->toPlainText(), QString());
    QTest::keyClick(editor->RichEdit1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->RichEdit1->toPlainText(), QStringLiteral("abc"));
}

void TestEditor::saveAndCloseKeys_data()
{
    QTest::addColumn<bool>("inTitle");
    QTest::newRow("title") << true;
    QTest::newRow("body") << false;
}

void TestEditor::saveAndCloseKeys()
{
    QFETCH(bool, inTitle);
    Fixture f;
    auto editor = f.openNew();
    QWidget *box = inTitle ? static_cast<QWidget *>(editor->edt1) : editor->RichEdit1;
    QVERIFY(activate(box));
    type(box, QStringLiteral("text"));
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.index(), inTitle ? QByteArray("1:text\r\n") : QByteArray("1:\r\n"));
    QCOMPARE(editor->btn1->text(), QStringLiteral("Save"));
    QCOMPARE(editor->edt1->text(), inTitle ? QStringLiteral("text") : QString());

    type(box, QStringLiteral("more"));
    f.prompter.answers = {QMessageBox::Cancel};
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].text, QStringLiteral("Save note before exit?"));
    QVERIFY(editor->isVisible());

    f.prompter.answers = {QMessageBox::No};
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QCOMPARE(f.prompter.shown.size(), 2);
}

// Escape ends the modal loop only through the close question.
void TestEditor::escapeInTheModalLoop()
{
    Fixture f;
    auto editor = f.create();
    f.prompter.answers = {QMessageBox::Cancel, QMessageBox::Yes};
    QTimer::singleShot(0, [&] {
        type(editor->RichEdit1, QStringLiteral("typed"));
        QTest::keyClick(editor->RichEdit1, Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        QTest::keyClick(editor->edt1, Qt::Key_Escape);
    });
    QTimer::singleShot(10000, editor.get(), [&] { editor->done(2); }); // never hang
    QCOMPARE(editor->exec(), int(QDialog::Rejected));
    QCOMPARE(f.prompter.shown.size(), 2);
    QCOMPARE(f.index(), QByteArray("1:\r\n"));
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom + "typed");
}

void TestEditor::enterPressesNoButton()
{
    Fixture f;
    auto editor = f.openNew();
    editor->dlgFind1->showBeside(editor.get());
    editor->dlgFind1->setFindText(QStringLiteral("x"));
    QVERIFY(activate(editor->edt1));
    QTest::keyClick(editor->edt1, Qt::Key_Return);
    QTest::keyClick(editor->edt1, Qt::Key_Enter);
    QVERIFY(editor->isVisible());
    QVERIFY(f.host.fills.isEmpty());
    QCOMPARE(f.prompter.beeps, 0);
}

void TestEditor::findPreset_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("findText");
    QTest::newRow("button, selection") << true << 5 << "hello";
    QTest::newRow("button, no selection") << true << 0 << "";
    QTest::newRow("Ctrl+F, selection") << false << 5 << "hello";
    QTest::newRow("Ctrl+F, no selection") << false << 0 << "";
}

void TestEditor::findPreset()
{
    QFETCH(bool, fromButton);
    QFETCH(int, selEnd);
    QFETCH(QString, findText);
    Fixture f;
    auto editor = f.openNew();
    editor->RichEdit1->setPlainText(QStringLiteral("hello world"));
    editor->dlgFind1->setFindText(QStringLiteral("earlier"));
    QVERIFY(activate(editor->RichEdit1));
    select(editor->RichEdit1, 0, selEnd);
    if (fromButton)
        editor->btn2->click();
    else
        QTest::keyClick(editor->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(editor->dlgFind1->isVisible());
    QCOMPARE(editor->dlgFind1->findText(), findText);
    // Modeless: the editor goes on taking input.
    QVERIFY(!editor->dlgFind1->isModal());
}

void TestEditor::findNext_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<int>("expected"); // -1: beep

    // Body: "Word words word" (0, 5, 11)
    QTest::newRow("down, caret further: from the start") << true << false << false << 9 << 9 << 0;
    QTest::newRow("down, after the selection") << true << false << false << 0 << 4 << 5;
    QTest::newRow("down, match case") << true << true << false << 0 << 0 << 5;
    QTest::newRow("down, whole word") << true << false << true << 0 << 4 << 11;
    QTest::newRow("down, past the last match") << true << false << false << 11 << 15 << -1;
    QTest::newRow("up from the end") << false << false << false << 15 << 15 << 11;
    QTest::newRow("up, match case, whole word") << false << true << true << 15 << 15 << 11;
    QTest::newRow("up, before the selection, whole word") << false << false << true << 11 << 15 << 0;
    QTest::newRow("up at the beginning") << false << false << false << 0 << 0 << -1;
}

void TestEditor::findNext()
{
    QFETCH(bool, down);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWord);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(int, expected);
    Fixture f;
    auto editor = f.openNew();
    editor->RichEdit1->setPlainText(QStringLiteral("Word words word"));
    editor->dlgFind1->showBeside(editor.get());
    editor->dlgFind1->setFindText(QStringLiteral("word"));
    editor->dlgFind1->chkMatchCase->setChecked(matchCase);
    editor->dlgFind1->chkWholeWord->setChecked(wholeWord);
    (down ? editor->dlgFind1->rbDown : editor->dlgFind1->rbUp)->setChecked(true);
    select(editor->RichEdit1, selStart, selEnd);
    editor->dlgFind1->btnFindNext->click();
    const QTextCursor c = editor->RichEdit1->textCursor();
    if (expected < 0) {
        QCOMPARE(f.prompter.beeps, 1);
        QCOMPARE(c.selectionStart(), selStart);
        QCOMPARE(c.selectionEnd(), selEnd);
    } else {
        QCOMPARE(f.prompter.beeps, 0);
        QCOMPARE(c.selectionStart(), expected);
        QCOMPARE(c.selectionEnd(), expected + 4);
        QCOMPARE(editor->focusWidget(), editor->RichEdit1);
    }
}

void TestEditor::findLongSelection()
{
    Fixture f;
    auto editor = f.openNew();
    const QString run(300, u'a');
    editor->RichEdit1->setPlainText(run + u' ' + run);
    select(editor->RichEdit1, 0, 300);
    editor->Find1->trigger();
    QCOMPARE(editor->dlgFind1->findText(), QString(255, u'a'));
    editor->dlgFind1->btnFindNext->click();
    const QTextCursor c = editor->RichEdit1->textCursor();
    QCOMPARE(c.selectionStart(), 301);
    QCOMPARE(c.selectionEnd(), 301 + 255);
    // A selection over a line break finds its copy.
    editor->RichEdit1->setPlainText(QStringLiteral("one\ntwo\none\ntwo"));
    select(editor->RichEdit1, 0, 7);
    editor->Find1->trigger();
    QCOMPARE(editor->dlgFind1->findText(), QStringLiteral("one\ntwo"));
    editor->dlgFind1->btnFindNext->click();
    QCOMPARE(editor->RichEdit1->textCursor().selectionStart(), 8);
    QCOMPARE(editor->RichEdit1->textCursor().selectionEnd(), 15);
    // The find text itself holds no more.
    editor->dlgFind1->edtFind->setText(QString(400, u'b'));
    QCOMPARE(editor->dlgFind1->findText().size(), 255);
}

void TestEditor::findOnlyFromTheBody()
{
    Fixture f;
    auto editor = f.openNew();
    QVERIFY(activate(editor->edt1));
    QTest::keyClick(editor->edt1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!editor->dlgFind1->isVisible());
    QVERIFY(activate(editor->RichEdit1));
    QTest::keyClick(editor->RichEdit1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(editor->dlgFind1->isVisible());
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
