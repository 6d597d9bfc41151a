// SPDX-License-Identifier: GPL-3.0-or-later
// The note editor: its life from creation to close, saving, the context
// menu and its keys, and find.

#include "accesskeys.h"
#include "bodyedit.h"
#include "fakeprompter.h"
#include "failingfiles.h"
#include "finddialog.h"
#include "inifile.h"
#include "notebook.h"
#include "noteeditor.h"
#include "settings.h"
#include "storeformats.h"
#include "tempstore.h"
#include "textdirection.h"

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
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

// Drives the note editor end to end against a real store in a private folder. Each test builds a
// Fixture, which creates the Default group, the notebook and the preferences, and hands questions,
// errors, beeps and the menu's clipboard text to a FakePrompter. The test then opens an editor,
// finds its widgets by object name through EditorUi, and works them with simulated keys and
// clicks. Results are read back from the bytes of the index and note files and from the list that
// the editor's noteSaved signal fills. Bom is the three-byte mark that saved note files start
// with, so expected file contents are written as Bom plus the text.
const QByteArray Bom("\xEF\xBB\xBF");

// A store with the group "Default" in a private folder, the notebook over
// it, the preferences the editor reads and the seams.
struct Fixture {
    // Owns the private folder. Its read, write, exists and path helpers take paths relative to it,
    // as the Notes/Default/... arguments and the settings file name show.
    TempStore temp;
    // Tests queue the answers for its questions before acting, then check what it recorded: shown,
    // errors() and beeps.
    FakePrompter prompter;
    // Every editor the fixture creates reads these. Tests change fields before opening an editor,
    // and settingsRefusedCancelsTheClose changes one between two editors.
    Preferences prefs;
    Notebook notebook;
    // Filled in the order of emission, so {true, false} reads as a note added by the first save
    // and updated by the second.
    QList<bool> saves; // newNote of every noteSaved, from every editor

    // Runs the notebook's calls in the order used here: root, store, groups, then group folders.
    // The empty index is written before loadNotes, so each test starts with no notes and a first
    // new note takes id 1.
    Fixture()
    {
        prefs.storeRoot = TempStore::defaultDir();
        // Size 11 with wrapping is the first row of fontAndWrapping; tests that need other values
        // set them before opening.
        prefs.editorFontSize = 11;
        prefs.wordWrap = true;
        notebook.setStoreRoot(prefs.storeRoot);
        notebook.createStoreIfMissing();
        notebook.loadGroups();
        notebook.ensureGroupFolders();
        notebook.store().writeNoteIndex(group(), NoteIndex());
        notebook.loadNotes();
    }

    static QString group() { return QStringLiteral("Default"); }
    QString settingsPath() const { return temp.settingsPath(); }
    // The raw bytes of the index, one "id:title" entry per line, each ended by CR LF, as the
    // expected values in the saving tests show.
    QByteArray index() const { return temp.read(QStringLiteral("Notes/Default/Index.txt")); }
    // Raw bytes, mark included. autoSaveOnClose's first row shows that a note file that was never
    // written reads as "<missing>".
    QByteArray noteFile(const QString &id) const { return temp.read(QStringLiteral("Notes/Default/") + id); }
    // The note index as stored, read again.
    NoteIndex storedIndex() const { return notebook.store().readNoteIndex(group()); }

    // Notes as the index and note files hold them; the notebook reads them.
    void addNotes(const QList<std::pair<QString, QString>> &notes)
    {
        // Builds a new index and writes it in one go, replacing the earlier one. Each note's body
        // is "body of " and its id, which the tests compare against.
        NoteIndex list;
        for (const auto &[id, title] : notes) {
            list.append(id, title);
            notebook.store().writeNote(group(), id, QStringLiteral("body of ") + id);
        }
        notebook.store().writeNoteIndex(group(), list);
        // Reloading is what brings the notes just written into the notebook's list.
        notebook.loadNotes();
    }

    // Builds an editor but does not show it, so tests that run exec() themselves use it directly.
    // The default request is empty, which is how a new note is asked for.
    std::unique_ptr<NoteEditor> create(const EditorRequest &request = {})
    {
        auto editor = std::make_unique<NoteEditor>(request, notebook, prefs, settingsPath(), prompter);
        // The editor is the connection's context object, so the connection goes away with the
        // editor. Each test declares the fixture, whose saves list the lambda fills, before its
        // editors.
        QObject::connect(editor.get(), &NoteEditor::noteSaved, editor.get(),
                         [this](bool newNote) { saves.append(newNote); });
        return editor;
    }

    // An editor for a new note, shown.
    std::unique_ptr<NoteEditor> openNew(bool pasteClipboard = false)
    {
        // pasteClipboard makes the shown editor start with the prompter's clipboard text in the
        // body; fromClipboard checks that it happens only once.
        EditorRequest request;
        request.pasteClipboard = pasteClipboard;
        auto editor = create(request);
        editor->show();
        return editor;
    }

    // The editor for the row with the given display number, asked for the
    // way the main window does it (with the file's bytes), or with the text
    // (as a draft is taken up again), then shown.
    std::unique_ptr<NoteEditor> openExisting(int displayNumber, bool fromFile = true)
    {
        // The display number goes through positionOf first: during a search the shown rows differ
        // from the stored order. existingNoteDuringSearch opens display number 2 this way and gets
        // the third stored note.
        EditorRequest request;
        request.position = notebook.positionOf(displayNumber);
        request.noteId = notebook.notes().id(request.position);
        request.title = notebook.notes().title(request.position);
        // fileBytes hands the editor the raw file to decode itself, while body hands it text
        // already decoded. Either call also fills request.file through its out parameter.
        if (fromFile)
            request.fileBytes = notebook.readNoteFile(request.position, &request.file);
        else
            request.body = notebook.readNoteBody(request.position, &request.file);
        auto editor = create(request);
        editor->show();
        return editor;
    }
};

// An editor's widgets and menu items, found by their names.
struct EditorUi {
    // Every widget is looked up once, here. A missing name ends the run in lookup instead of
    // leaving a null pointer for a later step to dereference.
    explicit EditorUi(const NoteEditor &editor)
        : window(editor),
          title(lookup<QLineEdit>("edt1")),
          body(lookup<QPlainTextEdit>("RichEdit1")),
          saveButton(lookup<QToolButton>("btn1")),
          findButton(lookup<QToolButton>("btn2")),
          menu(lookup<QMenu>("pm1")),
          findDialog(lookup<FindDialog>("dlgFind1"))
    {
    }
    // Menu items are found by the same object names that menuItems checks, in order.
    QAction *action(const char *name) const { return lookup<QAction>(name); }
    // A widget of the find dialog.
    template <class T>
    T *findChild(const char *name) const
    {
        // Searches all of the editor's children, so it also reaches the widgets inside the find
        // dialog, which is itself the editor's child dlgFind1.
        return lookup<T>(name);
    }

    // A reference: an EditorUi must not outlive the editor it was built from.
    const NoteEditor &window;
    QLineEdit *title;
    QPlainTextEdit *body;
    QToolButton *saveButton; // "Save"
    QToolButton *findButton;
    QMenu *menu;
    FindDialog *findDialog;

private:
    // qFatal ends the whole test program, not just the current test function. Because
    // T::staticMetaObject is used, T must be a QObject type.
    template <class T>
    T *lookup(const char *name) const
    {
        T *found = window.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("the editor has no %s named \"%s\"", T::staticMetaObject.className(), name);
        return found;
    }
};

// Focus moves only within the active window, so the window is activated and waited for first. The
// function returns false if activation times out or the widget does not take focus, and callers
// wrap it in QVERIFY.
bool activate(QWidget *w)
{
    w->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(w->window()))
        return false;
    w->setFocus();
    return QApplication::focusWidget() == w;
}

// Setting the position twice, the second time with KeepAnchor, leaves the anchor at from and the
// caret at to. With from equal to to there is no selection and the caret stands at that position,
// which findNext's rows with equal ends rely on.
void select(QPlainTextEdit *body, int from, int to)
{
    QTextCursor c = body->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    body->setTextCursor(c);
}

// keyClicks sends one key event per character straight to w, so the text goes into w even when
// focus is elsewhere.
void type(QWidget *w, const QString &text)
{
    QTest::keyClicks(w, text);
}

// About 600 KB of numbered lines, long enough to load in parts; only its
// last line says "the end".
QString longBody()
{
    // With lines of about 40 characters, 15000 of them reach the size given above. Each line
    // carries its own number, so the lines differ from one another.
    QString body;
    for (int i = 0; i < 15000; ++i)
        body += QStringLiteral("line %1 of a long note, with some words\n").arg(i);
    // No break follows the last line, so the text ends in "the end" itself. commandsDuringTheLoad
    // expects a find for it to end exactly at body.size().
    return body + QStringLiteral("the end");
}

// Note 1 with the given body, opened in an editor that is shown.
std::unique_ptr<NoteEditor> openLong(Fixture &f, const QString &body, bool fromFile = true)
{
    // addNotes first writes "body of 1"; the next write replaces it with the long body before the
    // editor reads the file.
    f.addNotes({{"1", "long"}});
    f.notebook.store().writeNote(Fixture::group(), u"1", body);
    return f.openExisting(1, fromFile);
}

// Every block of the body holds lines of one kind only.
bool blocksOfOneKind(const QPlainTextEdit *body)
{
    // Inside a block, short lines are separated by U+2028. Every line must have the same lineKind
    // as the block's first line; kinds are only compared for equality. An empty document still has
    // one block, which passes.
    for (QTextBlock b = body->document()->begin(); b.isValid(); b = b.next()) {
        const QStringList lines = b.text().split(QChar::LineSeparator);
        for (const QString &line : lines)
            if (lineKind(line) != lineKind(lines.first()))
                return false;
    }
    return true;
}

// Lines in Hebrew and Arabic among English ones, lines without letters,
// empty ones and tabs: `count` lines in all.
QString mixedLines(int count)
{
    // Six templates: English, Hebrew, digits and punctuation only, empty, tab-indented, and Arabic
    // followed by Latin letters. arg(i) puts the line number into each; the empty template has no
    // place for it and stays empty.
    const QStringList kinds = {QStringLiteral("line %1 in English, with words"),
                               QStringLiteral("\u05E9\u05D5\u05E8\u05D4 %1 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA."),
                               QStringLiteral("%1 - 42 (7)"), QString(), QStringLiteral("\tindented %1"),
                               QStringLiteral("\u0633\u0637\u0631 %1 abc")};
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << kinds[(i * 7 / 5 + i / 11) % kinds.size()].arg(i);
    // Joined with single line feeds and none at the end, so count lines have count - 1 breaks.
    return lines.join(u'\n');
}

bool loading(const QPlainTextEdit *body, const QString &text)
{
    // characterCount also counts the document's final paragraph separator, so once all of the text
    // is in, the count is above text.size(). True means part of the text is still to come.
    return body->document()->characterCount() <= text.size();
}

// The body shows a line longer than twice a part's length in parts.
bool inParts(const QString &text, bool wordWrap)
{
    // A line counts as long only above twice the part length for the wrap mode, the same bound on
    // block length that longLineInParts checks.
    const qsizetype longLine = 2 * (wordWrap ? BodyEdit::PartLength : BodyEdit::UnwrappedPartLength);
    qsizetype from = 0;
    // Walks the line feeds: from is a line's start and end is its break, so end - from is the
    // line's length without the break.
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; from = end + 1, end = text.indexOf(u'\n', from))
        if (end - from > longLine)
            return true;
    // The last line has no break after it and is measured to the end of the text.
    return text.size() - from > longLine;
}

} // namespace

// QTest runs each private slot as a test function, in the order declared. A slot ending in _data
// fills the rows of the slot with the same name, which then runs once per row, and every run
// builds its own Fixture.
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
    void destroyingSavesNothing();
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

    // a long note, loaded in parts
    void longNoteLoadsWhole_data();
    void longNoteLoadsWhole();
    void longLineInParts_data();
    void longLineInParts();
    void commandsDuringTheLoad_data();
    void commandsDuringTheLoad();
    void longNoteFileDecodedByParts_data();
    void longNoteFileDecodedByParts();
    void groupedLinesLookAsAlone_data();
    void groupedLinesLookAsAlone();
    void editsKeepLinesOfAKindApart();

    // saving
    void newNoteIds_data();
    void newNoteIds();
    void newNoteSavedTwiceIsOneNote();
    void existingNote();
    void existingNoteDuringSearch();
    void noteChangedByAnotherProgram_data();
    void noteChangedByAnotherProgram();
    void autoSaveKeepsAnotherProgramsText();
    void newNoteDuringSearchAsksForTheWholeGroup();
    void emptyNoteAndSeparatorInTitle();
    void failingFirstSave_data();
    void failingFirstSave();
    void failingIndexWriteAddsNoEntry();
    void failingSaveFromClose_data();
    void failingSaveFromClose();
    void invalidLastId();
    void bodyKeepsEveryCharacter();
    void titleStaysOnOneLine_data();
    void titleStaysOnOneLine();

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
    void findAgainKeys_data();
    void findAgainKeys();
    void findAgainWithoutFindTextOpensFind();
    void enterInFindDialogFindsAgain();
    void findDialogAccessKeys_data();
    void findDialogAccessKeys();
};

// --- lifecycle ---------------------------------------------------------------------

void TestEditor::openingTracksNoChange()
{
    // Opening an existing note must not count as a change: title and body come from the request,
    // yet nothing is marked modified and the caret starts in the body.
    Fixture f;
    f.addNotes({{"1", "first"}});
    auto editor = f.openExisting(1);
    const EditorUi ui(*editor);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Edit - Quillbox"));
    QCOMPARE(ui.title->text(), QStringLiteral("first"));
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("body of 1"));
    QCOMPARE(ui.saveButton->text(), QStringLiteral("Save"));
    QVERIFY(!editor->isModified());
    QCOMPARE(editor->noteId(), QStringLiteral("1"));
    QVERIFY(!editor->isNewNoteSaved());
    // focusWidget is the editor's own focus child, so this holds even while the window is not
    // active.
    QCOMPARE(editor->focusWidget(), ui.body);
}

// The title keeps its caret when tabbed into; Tab types a tab in the body.
void TestEditor::titleAndBodyKeys()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    ui.title->setText(QStringLiteral("abc"));
    ui.title->setCursorPosition(1);
    QVERIFY(activate(ui.body));
    // A tab-reason focus change normally makes a QLineEdit select all of its text. This editor
    // keeps the caret at 1 with nothing selected.
    ui.title->setFocus(Qt::TabFocusReason);
    QVERIFY(!ui.title->hasSelectedText());
    QCOMPARE(ui.title->cursorPosition(), 1);
    QVERIFY(activate(ui.body));
    // The body takes Tab as a character instead of moving focus, so the body becomes one tab and
    // keeps the focus.
    QTest::keyClick(ui.body, Qt::Key_Tab);
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("\t"));
    QCOMPARE(QApplication::focusWidget(), ui.body);
}

void TestEditor::changesMarkTheSaveButton_data()
{
    // An edit in either box puts a star before Save unless automatic save is on. With automatic
    // save the editor counts no change at all, as the last comparison shows.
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
    f.prefs.autoSave = autoSave;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    // The cast gives both branches of the conditional the same type, QWidget *.
    type(inTitle ? static_cast<QWidget *>(ui.title) : ui.body, QStringLiteral("x"));
    QCOMPARE(ui.saveButton->text(), caption);
    QCOMPARE(editor->isModified(), !autoSave);
}

void TestEditor::fromClipboard_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("caption");
    // CR LF, a lone CR and LF each become one line feed in the body, and the paste counts as a
    // change.
    QTest::newRow("text") << "one\r\ntwo\rthree\nfour" << "one\ntwo\nthree\nfour" << "*Save";
    // An empty clipboard pastes nothing, so there is no change and no star.
    QTest::newRow("empty clipboard") << "" << "" << "Save";
}

void TestEditor::fromClipboard()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, body);
    QFETCH(QString, caption);
    Fixture f;
    // The editor takes the prompter's clipboard text, not the system clipboard, so the test sets
    // it without touching the desktop.
    f.prompter.clipboard = clipboard;
    auto editor = f.openNew(true);
    const EditorUi ui(*editor);
    QCOMPARE(ui.body->toPlainText(), body);
    QCOMPARE(ui.saveButton->text(), caption);
    // Pasted once: showing the editor again adds nothing.
    editor->hide();
    editor->show();
    QCOMPARE(ui.body->toPlainText(), body);
    // One edit: a single undo takes it back.
    ui.body->undo();
    // For both rows, one undo leaves the body empty; in the empty row there was nothing to undo.
    QCOMPARE(ui.body->toPlainText(), QString());
}

void TestEditor::closeQuestion_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QByteArray>("index");
    // Yes stores the typed title as note 1 with an empty body. With No or Cancel no entry is
    // written, and the index file reads as empty bytes.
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
    const EditorUi ui(*editor);
    type(ui.title, QStringLiteral("title"));
    // Queued before the close, so the prompter has an answer ready for the one question that close
    // asks.
    f.prompter.answers = {answer};
    editor->close();
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].kind, QStringLiteral("question"));
    QCOMPARE(f.prompter.shown[0].text, QStringLiteral("Save note before exit?"));
    QCOMPARE(f.prompter.shown[0].caption, QStringLiteral("Confirm"));
    QCOMPARE(f.prompter.shown[0].defaultButton, QMessageBox::Yes);
    // The outcome is read through visibility instead of close()'s return value.
    QCOMPARE(editor->isVisible(), !closed);
    QCOMPARE(f.index(), index);
    // Once the editor has closed, both flags read false, whether Yes saved the note or No dropped
    // it. After Cancel the change and the typed title are kept.
    if (closed) {
        QVERIFY(!editor->isModified());
        QVERIFY(!editor->isNewNoteSaved());
    } else {
        QCOMPARE(ui.saveButton->text(), QStringLiteral("*Save"));
        QVERIFY(editor->isModified());
        QCOMPARE(ui.title->text(), QStringLiteral("title"));
    }
}

void TestEditor::unchangedEditorClosesWithoutAsking()
{
    Fixture f;
    f.addNotes({{"1", "first"}});
    auto editor = f.openExisting(1);
    // close() returns true when the editor closed. An existing note opened and left as it was
    // needs no question.
    QVERIFY(editor->close());
    QVERIFY(f.prompter.shown.isEmpty());

    // After a save, closing asks nothing until the next change.
    auto second = f.openNew();
    const EditorUi ui2(*second);
    type(ui2.body, QStringLiteral("x"));
    // Clicking Save clears the change marker, so the close that follows has nothing to ask.
    ui2.saveButton->click();
    QCOMPARE(ui2.saveButton->text(), QStringLiteral("Save"));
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
    QTest::addColumn<QList<bool>>("saves");
    // With automatic save, close stores a new note only if its title or body holds something. An
    // empty new note leaves no index entry, no file and no signal.
    QTest::newRow("new, empty: no note") << false << "" << "" << QByteArray() << QByteArray("<missing>")
                                         << QList<bool>{};
    // A title alone still writes a note file, holding only the mark.
    QTest::newRow("new, title only") << false << "t" << "" << QByteArray("1:t\r\n") << Bom << QList<bool>{true};
    QTest::newRow("new, body only") << false << "" << "b" << QByteArray("1:\r\n") << Bom + "b" << QList<bool>{true};
    // An existing note is written again on close even when unchanged. The signal's false says it
    // was updated, not added.
    QTest::newRow("existing, unchanged: written again")
        << true << "first" << "body of 1" << QByteArray("1:first\r\n") << Bom + "body of 1" << QList<bool>{false};
    // Emptying an existing note's title and body neither deletes nor overwrites it. Nothing is
    // stored and noteSaved is not emitted.
    QTest::newRow("existing, emptied: stored note kept")
        << true << "" << "" << QByteArray("1:first\r\n") << Bom + "body of 1" << QList<bool>{};
}

void TestEditor::autoSaveOnClose()
{
    QFETCH(bool, existing);
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, file);
    QFETCH(QList<bool>, saves);
    Fixture f;
    f.prefs.autoSave = true;
    std::unique_ptr<NoteEditor> editor;
    if (existing) {
        f.addNotes({{"1", "first"}});
        editor = f.openExisting(1);
    } else {
        editor = f.openNew();
    }
    const EditorUi ui(*editor);
    // setText and setPlainText leave the empty rows truly empty, which typing could not do. With
    // automatic save the button shows no star in any row.
    ui.title->setText(title);
    ui.body->setPlainText(body);
    QCOMPARE(ui.saveButton->text(), QStringLiteral("Save"));
    QVERIFY(editor->close());
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(f.index(), index);
    QCOMPARE(f.noteFile(QStringLiteral("1")), file);
    QCOMPARE(f.saves, saves); // whether the close stored the note
}

// An editor destroyed without a close (its command ended) asks, saves and
// stores nothing, also with automatic save on.
void TestEditor::destroyingSavesNothing()
{
    Fixture f;
    f.prefs.autoSave = true;
    f.prefs.rememberEditorPosition = true;
    {
        // The scope ends before the checks. The unique_ptr destroys the editor without a close
        // event, so no save runs and no settings file is created, although position remembering is
        // on.
        auto editor = f.openNew();
        const EditorUi ui(*editor);
        type(ui.title, QStringLiteral("unsaved"));
    }
    QVERIFY(f.saves.isEmpty());
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(f.index(), QByteArray());
    QVERIFY(!f.temp.exists(QStringLiteral("Quillbox.ini")));
}

// The tray's Exit ends the program while the editor's modal loop runs: the
// editor closes without asking or saving.
void TestEditor::programEndClosesWithoutHandling()
{
    Fixture f;
    f.prefs.rememberEditorPosition = true;
    // create() leaves the editor hidden; exec() below shows it as a modal dialog.
    auto editor = f.create();
    const EditorUi ui(*editor);
    bool loopEnded = false;
    // Nested single shots. The outer one starts the editor's modal loop from inside the
    // application's loop. The inner one runs within that modal loop, types a change and asks the
    // application to quit.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            type(ui.title, QStringLiteral("unsaved"));
            // The test expects quit to end the modal loop as well, so that exec returns and the
            // outer lambda records it.
            QCoreApplication::quit();
        });
        editor->exec();
        loopEnded = true;
    });
    QTimer::singleShot(10000, editor.get(), [] { QCoreApplication::exit(1); }); // never hang, ends with the test
    // Exit code 0 shows that the program ended through quit, not through the guard's exit(1).
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(loopEnded);
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(f.index(), QByteArray());
    QVERIFY(!f.temp.exists(QStringLiteral("Quillbox.ini")));
    // The change is still counted: it was neither saved nor asked about.
    QVERIFY(editor->isModified());
}

void TestEditor::windowFlags()
{
    Fixture f;
    auto editor = f.openNew();
    const Qt::WindowFlags flags = editor->windowFlags();
    // The editor has maximize and close buttons but no minimize button, and a request to minimize
    // leaves the state without WindowMinimized.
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
    f.prefs.editorFontSize = fontSize;
    f.prefs.wordWrap = wordWrap;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    QCOMPARE(ui.body->font().pointSize(), fontSize);
    // Text wrapped to the widget's width needs no horizontal scroll bar, so that bar is off.
    // Without wrapping, long lines scroll sideways when needed.
    QCOMPARE(ui.body->lineWrapMode(), wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QCOMPARE(ui.body->horizontalScrollBarPolicy(),
             wordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    QCOMPARE(ui.body->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

void TestEditor::positionNotRemembered()
{
    // Only the size is remembered here. The stored ETop and ELeft are ignored, the editor opens
    // centred on the primary screen, and closing leaves those keys as they were.
    Fixture f;
    f.prefs.rememberEditorSize = true;
    // The settings file holds an [Editor] section, with CR LF line ends.
    f.temp.write(QStringLiteral("Quillbox.ini"), "[Editor]\r\nETop=50\r\nELeft=70\r\n");
    auto editor = f.openNew();
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(editor->frameGeometry().center(), desktop.center());
    QVERIFY(editor->close());
    IniFile ini(f.settingsPath());
    QCOMPARE(ini.readInteger(u"Editor", u"ETop", 0), 50);
    QCOMPARE(ini.readInteger(u"Editor", u"ELeft", 0), 70);
}

void TestEditor::positionRemembered_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QPoint>("topLeft");
    // With remembering on but no stored keys, the editor opens at the screen's top left corner.
    QTest::newRow("no keys: the top left corner") << QByteArray() << QPoint(0, 0);
    // ETop is the y and ELeft the x coordinate, so the stored 50 and 70 give the point (70, 50).
    QTest::newRow("stored keys") << QByteArray("[Editor]\r\nETop=50\r\nELeft=70\r\n") << QPoint(70, 50);
}

void TestEditor::positionRemembered()
{
    QFETCH(QByteArray, settings);
    QFETCH(QPoint, topLeft);
    Fixture f;
    f.prefs.rememberEditorPosition = true;
    if (!settings.isEmpty())
        f.temp.write(QStringLiteral("Quillbox.ini"), settings);
    auto editor = f.openNew();
    // The stored values are compared with the corner of the frame, window border included.
    QCOMPARE(editor->frameGeometry().topLeft(), topLeft);
    // After move(30, 40), close writes ELeft 30 and ETop 40. No width key appears because only the
    // position is remembered.
    editor->move(30, 40);
    QVERIFY(editor->close());
    IniFile ini(f.settingsPath());
    QCOMPARE(ini.readInteger(u"Editor", u"ETop", -1), 40);
    QCOMPARE(ini.readInteger(u"Editor", u"ELeft", -1), 30);
    QVERIFY(!ini.value(u"Editor", u"EWidth"));
}

void TestEditor::sizeRememberedWithoutCreep()
{
    Fixture f;
    f.prefs.rememberEditorSize = true;
    QSize outer;
    {
        auto editor = f.openNew();
        // 884 by 561 is the inner size a new editor starts with, both before a size is stored and
        // after.
        QCOMPARE(editor->size(), QSize(884, 561));
        QVERIFY(!editor->isMaximized());
        QVERIFY(editor->close());
        // Close stores the outer size, frame included. It is read right after the close, while the
        // editor still exists.
        outer = editor->frameGeometry().size();
    }
    IniFile ini(f.settingsPath());
    QCOMPARE(ini.readInteger(u"Editor", u"EWidth", -1), outer.width());
    QCOMPARE(ini.readInteger(u"Editor", u"EHeight", -1), outer.height());
    // The default is true, so the check also fails if the key is absent.
    QCOMPARE(ini.readBool(u"Editor", u"WindowState", true), false);
    QVERIFY(!ini.value(u"Editor", u"ETop"));
    // Three more rounds, each opening at the same inner size. The stored outer size stays the
    // same, so restoring it never adds a frame's width to the window.
    for (int round = 0; round < 3; ++round) {
        auto editor = f.openNew();
        QCOMPARE(editor->size(), QSize(884, 561));
        QVERIFY(editor->close());
    }
    IniFile after(f.settingsPath());
    QCOMPARE(after.readInteger(u"Editor", u"EWidth", -1), outer.width());
    QCOMPARE(after.readInteger(u"Editor", u"EHeight", -1), outer.height());
}

void TestEditor::maximizedRemembered()
{
    Fixture f;
    f.prefs.rememberEditorSize = true;
    f.prefs.rememberEditorPosition = true;
    QRect maximized;
    {
        auto editor = f.openNew();
        // Maximizing goes through the window system, so the state is polled with QTRY_VERIFY.
        editor->showMaximized();
        QTRY_VERIFY(editor->isMaximized());
        maximized = editor->frameGeometry();
        QVERIFY(editor->close());
    }
    IniFile ini(f.settingsPath());
    // Both the maximized flag and the maximized frame geometry are stored, the position too
    // because both remember options are on.
    QCOMPARE(ini.readBool(u"Editor", u"WindowState", false), true);
    QCOMPARE(ini.readInteger(u"Editor", u"EWidth", -1), maximized.width());
    QCOMPARE(ini.readInteger(u"Editor", u"EHeight", -1), maximized.height());
    QCOMPARE(ini.readInteger(u"Editor", u"ETop", -1), maximized.top());
    QCOMPARE(ini.readInteger(u"Editor", u"ELeft", -1), maximized.left());
    // A new editor opens maximized again from the stored flag.
    auto editor = f.openNew();
    QTRY_VERIFY(editor->isMaximized());
}

void TestEditor::settingsRefusedCancelsTheClose()
{
    Fixture f;
    f.prefs.autoSave = true;
    f.prefs.rememberEditorPosition = true;
    FailingFiles faults;
    // From here on, writes to the settings file fail. The note files can still be written.
    faults.fail(FileOperation::Write, QStringLiteral("/Quillbox.ini"));
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    type(ui.title, QStringLiteral("kept"));
    // The failed settings write makes close return false and keeps the editor open, with one error
    // shown.
    QVERIFY(!editor->close());
    QVERIFY(editor->isVisible());
    QCOMPARE(f.prompter.errors().size(), 1);
    QVERIFY(f.prompter.errors()[0].startsWith(QStringLiteral("Unable to write to ")));
    // The note was stored by the close's save, and the editor knows it.
    QCOMPARE(f.index(), QByteArray("1:kept\r\n"));
    QVERIFY(editor->isNewNoteSaved());
    QCOMPARE(editor->noteId(), QStringLiteral("1"));

    // With writes allowed again, the second close succeeds. It updates the note that the first
    // attempt stored instead of adding another.
    faults.clear();
    QVERIFY(editor->close());
    QCOMPARE(f.index(), QByteArray("1:kept\r\n"));
    QVERIFY(!editor->isNewNoteSaved());
    QCOMPARE(f.saves, (QList<bool>{true, false})); // added once, then updated

    // Without automatic save, a refused close keeps the changes guarded.
    f.prefs.autoSave = false;
    faults.fail(FileOperation::Write, QStringLiteral("/Quillbox.ini"));
    auto second = f.openNew();
    const EditorUi ui2(*second);
    type(ui2.body, QStringLiteral("x"));
    // Without automatic save each close asks first. No skips the save, but the settings write
    // still fails and the close is refused, with the change kept. The second close asks again, and
    // Cancel keeps the editor open.
    f.prompter.answers = {QMessageBox::No, QMessageBox::Cancel};
    QVERIFY(!second->close());
    QVERIFY(second->isModified());
    QCOMPARE(ui2.saveButton->text(), QStringLiteral("*Save"));
    QVERIFY(!second->close());
    QCOMPARE(f.prompter.shown.last().kind, QStringLiteral("question"));
}

// --- a long note, loaded in parts -------------------------------------------------

// Once all in, the body is as if the text had gone in at once: the same
// lines, no undo history, no change counted, the cursor and view at the start.
void TestEditor::longNoteLoadsWhole_data()
{
    QTest::addColumn<bool>("wordWrap");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("fromFile");
    const QString lines = longBody();
    // A draft gives the text already decoded; every other row gives the file's bytes.
    QTest::newRow("given as text, as a draft") << true << lines << false;
    QTest::newRow("short lines") << true << lines << true;
    QTest::newRow("short lines, no wrap") << false << lines << true;
    QTest::newRow("ending with a line break") << true << lines + u'\n' << true;
    // Rows with 100000 and 300000 characters in one line. Whether such a line is split into parts
    // depends on BodyEdit's part lengths, which inParts works out for the test.
    QTest::newRow("a first line longer than the first part") << true << QString(100000, u'a') + u'\n' + lines << true;
    QTest::newRow("a line longer than a part in the middle")
        << true << lines + QString(300000, u'b') + u'\n' + lines << true;
    QTest::newRow("tabs and blank lines") << true << lines + QStringLiteral("\tx\n\n\n") + lines << true;
}

void TestEditor::longNoteLoadsWhole()
{
    QFETCH(bool, wordWrap);
    QFETCH(QString, body);
    QFETCH(bool, fromFile);
    Fixture f;
    f.prefs.wordWrap = wordWrap;
    auto editor = openLong(f, body, fromFile);
    const EditorUi ui(*editor);
    // Right after opening, the load must still be running, so what is checked really is a load in
    // parts. QTRY_VERIFY then lets the event loop run until the load ends.
    QVERIFY(loading(ui.body, body));
    QTRY_VERIFY(!loading(ui.body, body));

    // As setPlainText() leaves it, but that the short lines of a note of
    // so many lines share blocks; a long line in parts.
    QPlainTextEdit atOnce;
    // A plain text control filled in one call is the reference.
    atOnce.setPlainText(body);
    const bool parts = inParts(body, wordWrap);
    // With part breaks, the control's text holds extra breaks, so only bodyText is compared in
    // that case.
    if (!parts)
        QCOMPARE(ui.body->toPlainText(), atOnce.toPlainText());
    // Short lines are grouped: the body must use fewer than one block for every 16 in the
    // reference.
    QVERIFY(ui.body->blockCount() < atOnce.blockCount() / 16);
    // The scroll bar goes by lines: a block not laid out counts all its
    // own, also after a new width cleared the layout.
    QVERIFY(ui.body->document()->lineCount() >= atOnce.blockCount());
    // Narrowing the window by 50 pixels clears the layout. processEvents lets the resize take
    // effect before the count is read again.
    editor->resize(editor->width() - 50, editor->height());
    QCoreApplication::processEvents();
    QVERIFY(ui.body->document()->lineCount() >= atOnce.blockCount());
    QVERIFY(!ui.body->document()->isUndoAvailable());
    QVERIFY(!ui.body->document()->isModified());
    QVERIFY(!editor->isModified());
    QCOMPARE(ui.saveButton->text(), QStringLiteral("Save"));
    QCOMPARE(ui.body->textCursor().position(), 0);
    QVERIFY(!ui.body->textCursor().hasSelection());
    QCOMPARE(ui.body->verticalScrollBar()->value(), 0);
    // bodyText is the note's own text, with no part breaks or grouping, and equals what was
    // loaded.
    QCOMPARE(editor->bodyText(), body);

    // Editing as usual; undo goes back to the whole note and no further.
    // With a long line in parts there is no undo.
    type(ui.body, QStringLiteral("x"));
    QCOMPARE(ui.saveButton->text(), QStringLiteral("*Save"));
    // Two undos: the first takes back the x, and the second finds nothing earlier, showing that
    // the load left no undo steps. With part breaks undo is off, so the x stays.
    ui.action("Undo1")->trigger();
    ui.action("Undo1")->trigger();
    QCOMPARE(editor->bodyText(), parts ? u'x' + body : body);
}

// A line too long to lay out at once (the text control lays out a block
// whole) is shown in parts, blocks of at most twice a part's length; the
// text stays the note's own: loaded, saved, found, copied and edited as
// one line. A part break is no character.
void TestEditor::longLineInParts_data()
{
    QTest::addColumn<bool>("wordWrap");
    QTest::newRow("word wrap") << true;
    QTest::newRow("no wrap") << false;
}

void TestEditor::longLineInParts()
{
    QFETCH(bool, wordWrap);
    Fixture f;
    f.prefs.wordWrap = wordWrap;
    // Words, letters beyond U+FFFF (a surrogate pair each) and a stretch
    // with no space to break at; then a short line.
    QString line;
    // Builds a line of just over 300000 characters. Most tokens are a word and a number; every
    // seventh is two characters beyond U+FFFF and a space; token 3000 is a run of 40000 x's with
    // no space in it.
    for (int i = 0; line.size() < 300000; ++i)
        line += i == 3000 ? QString(40000, u'x') : i % 7 == 0 ? QStringLiteral("\U0001F600\U0001F600 ")
                                                               : QStringLiteral("word%1 ").arg(i);
    const QString body = line + QStringLiteral("\nshort line");
    auto editor = openLong(f, body);
    const EditorUi ui(*editor);
    // dynamic_cast confirms that the body widget is a BodyEdit; the calls that know about parts
    // need it.
    const auto *shown = dynamic_cast<const BodyEdit *>(ui.body);
    QVERIFY(shown);
    QCOMPARE(editor->bodyText(), body);
    const QTextDocument *doc = ui.body->document();
    const qsizetype most = 2 * (wordWrap ? BodyEdit::PartLength : BodyEdit::UnwrappedPartLength);
    // The line cannot fit in fewer blocks than its length divided by the largest block size.
    QVERIFY(doc->blockCount() > int(line.size() / most));
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QVERIFY2(b.length() - 1 <= most, qPrintable(QString::number(b.length())));
        // No block ends on the first half of a surrogate pair, so a part break never splits a
        // character.
        QVERIFY(b.text().isEmpty() || !b.text().back().isHighSurrogate());
    }
    // Undo is off while part breaks exist.
    QVERIFY(!doc->isUndoRedoEnabled());
    QVERIFY(shown->hasPartBreaks());
    QVERIFY(!editor->isModified());

    // Saved as it stands.
    QVERIFY(editor->save());
    QCOMPARE(f.noteFile(QStringLiteral("1")), noteFileBytes(body));

    // Found across a part break, and copied without it.
    const qsizetype firstBreak = doc->begin().length() - 1; // where it stands in the text
    // Ten characters centred on the first part break. The indexOf check makes sure this is their
    // first occurrence, so Find Next must land here.
    const QString what = body.mid(firstBreak - 5, 10);
    QCOMPARE(body.indexOf(what), firstBreak - 5);
    ui.findDialog->showBeside(editor.get());
    ui.findDialog->setFindText(what);
    ui.findChild<QPushButton>("btnFindNext")->click();
    QCOMPARE(f.prompter.beeps, 0);
    // textPosition turns a position in the control, which counts part breaks, into one in the note
    // text. The match spans 5 characters on each side of the break.
    QCOMPARE(shown->textPosition(ui.body->textCursor().selectionStart()), firstBreak - 5);
    QCOMPARE(shown->textPosition(ui.body->textCursor().selectionEnd()), firstBreak + 5);
    // selectedStoredText gives the selection without the break, and Copy puts the same text on the
    // clipboard.
    QCOMPARE(shown->selectedStoredText(), what);
    ui.action("Copy1")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), what);
    ui.findDialog->close();

    // Backspace just after a part break takes the character before it. A
    // line break typed is text.
    QString expected = body;
    QTextCursor at = ui.body->textCursor();
    // In the control the break itself takes one position, so firstBreak + 1 is the second part's
    // first character.
    at.setPosition(int(firstBreak + 1)); // the start of the second part
    ui.body->setTextCursor(at);
    QTest::keyClick(ui.body, Qt::Key_Backspace);
    // The character removed is the one before the break, at firstBreak - 1 in the text.
    expected.remove(firstBreak - 1, 1);
    QCOMPARE(editor->bodyText(), expected);
    at.setPosition(100);
    ui.body->setTextCursor(at);
    QTest::keyClick(ui.body, Qt::Key_Return);
    // Position 100 lies in the first part, where positions in the control and in the text agree.
    expected.insert(100, u'\n');
    QCOMPARE(editor->bodyText(), expected);
    QVERIFY(editor->isModified());

    // A long line pasted goes in parts too, and whatever is selected and
    // cut goes out without its part breaks.
    const int blocks = doc->blockCount();
    // 100000 characters, pasted at the end of the control's text.
    f.prompter.clipboard = QString(100000, u'p');
    // characterCount - 1 is the document's last position, after its last character.
    at.setPosition(int(doc->characterCount() - 1));
    ui.body->setTextCursor(at);
    ui.action("Paste1")->trigger();
    expected += f.prompter.clipboard;
    QCOMPARE(editor->bodyText(), expected);
    // The paste is split as well: at least one new block per part.
    QVERIFY(doc->blockCount() >= blocks + int(100000 / most));
    // Repeat1 selects all and Cut1 takes everything. The clipboard gets the text without part
    // breaks, and the empty body has none left.
    ui.action("Repeat1")->trigger();
    ui.action("Cut1")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QCOMPARE(editor->bodyText(), QString());
    QVERIFY(!shown->hasPartBreaks());
}

// Whatever reads or writes the body while the rest is still to come works
// on the whole note: nothing partial is stored, found or copied, and an
// unchanged note closes without being written.
void TestEditor::commandsDuringTheLoad_data()
{
    QTest::addColumn<QString>("command");
    // Each row is one action taken right after opening, before the load has finished.
    for (const char *command : {"save button", "Ctrl+S", "close, automatic save", "close, unchanged",
                                "destroyed", "find the last line", "select all and cut", "paste", "undo",
                                "a key typed", "Ctrl+End, then a key"})
        QTest::newRow(command) << QString::fromLatin1(command);
}

void TestEditor::commandsDuringTheLoad()
{
    QFETCH(QString, command);
    Fixture f;
    // Automatic save is on only for the row that needs it, so the other close row closes an
    // unchanged note.
    f.prefs.autoSave = command == u"close, automatic save";
    const QString body = longBody();
    auto editor = openLong(f, body);
    const EditorUi ui(*editor);
    // The file's bytes before any action, for checking the rows that must not rewrite it.
    const QByteArray stored = f.noteFile(QStringLiteral("1"));
    const QString lastLine = QStringLiteral("the end");
    // Makes sure the action below happens in the middle of the load.
    QVERIFY(loading(ui.body, body));

    QString expected = body; // the body's text afterwards
    bool written = false;    // the note file written again
    if (command == u"save button") {
        ui.saveButton->click();
        written = true;
    } else if (command == u"Ctrl+S") {
        QTest::keyClick(ui.body, Qt::Key_S, Qt::ControlModifier);
        written = true;
    } else if (command == u"close, automatic save") {
        QVERIFY(editor->close());
        written = true;
    } else if (command == u"close, unchanged") {
        QVERIFY(editor->close());
    } else if (command == u"destroyed") {
        // Destroying the editor during the load must store nothing. The checks at the end skip the
        // editor, which is gone.
        editor.reset();
    } else if (command == u"find the last line") {
        ui.findDialog->showBeside(editor.get());
        ui.findDialog->setFindText(lastLine);
        ui.findChild<QPushButton>("btnFindNext")->click();
        QCOMPARE(f.prompter.beeps, 0);
        // The last line has not loaded yet, but the find still reaches it: the match is the whole
        // of "the end" at the very end of the text.
        QCOMPARE(ui.body->textCursor().selectedText(), lastLine);
        QCOMPARE(ui.body->textCursor().selectionEnd(), body.size());
    } else if (command == u"select all and cut") {
        ui.action("Repeat1")->trigger();
        ui.action("Cut1")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), body);
        expected.clear();
    } else if (command == u"paste") {
        f.prompter.clipboard = QStringLiteral("pasted ");
        ui.action("Paste1")->trigger();
        expected.prepend(f.prompter.clipboard);
    } else if (command == u"undo") {
        // Undo right after opening has nothing to take back, so the text stays the same.
        ui.action("Undo1")->trigger();
    } else if (command == u"a key typed") {
        type(ui.body, QStringLiteral("x"));
        // The caret stands at the start, so the typed x goes there.
        expected.prepend(u'x');
    } else if (command == u"Ctrl+End, then a key") {
        // Ctrl+End must move to the real end of the note, not the end of what has loaded so far.
        QTest::keyClick(ui.body, Qt::Key_End, Qt::ControlModifier);
        type(ui.body, QStringLiteral("x"));
        expected.append(u'x');
    }

    QVERIFY(f.prompter.shown.isEmpty());
    // Exactly one noteSaved for the rows that write, none for the others.
    QCOMPARE(f.saves.size(), written ? 1 : 0);
    // In every row the stored text is still the original: no row saves a change.
    QCOMPARE(f.notebook.store().readNote(Fixture::group(), u"1"), body);
    if (!written)
        QCOMPARE(f.noteFile(QStringLiteral("1")), stored);
    if (editor) {
        QCOMPARE(editor->bodyText(), expected);
        // A row counts as modified exactly when its text differs from the text that was loaded.
        QCOMPARE(editor->isModified(), expected != body);
    }
}

// A note opened from its file goes in decoded part by part: the text is
// what reading the file whole gives, whatever stands where a part ends (a
// character of several bytes, a CR LF), and saved again it is the same file.
void TestEditor::longNoteFileDecodedByParts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("sameBytes"); // saved unchanged, byte for byte
    QByteArray crlf, lf, cr, wide;
    // 20000 lines, each holding characters of 2, 3 and 4 bytes, built with three kinds of line
    // break and as one long line.
    for (int i = 0; i < 20000; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + " \xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80 words";
        crlf += line + "\r\n";
        lf += line + '\n';
        cr += line + '\r';
        wide += line + ' '; // one line of some 500 KB
    }
    // Only a file with the mark and CR LF breaks saves back byte for byte. LF or CR breaks are
    // written back as CR LF, and a missing mark is added.
    QTest::newRow("CR LF, as saved") << Bom + crlf + "end" << true;
    QTest::newRow("LF, no mark") << lf << false;
    QTest::newRow("CR") << Bom + cr << false;
    // A second mark after the first is a character of the text, and it is written back.
    QTest::newRow("a mark, then U+FEFF as text") << Bom + "\xEF\xBB\xBF" + crlf << true;
    QTest::newRow("one long line of characters of 2 to 4 bytes") << Bom + wide << true;
    // A byte that is not valid UTF-8 does not come back as itself, so the saved file differs.
    QTest::newRow("a byte that is no UTF-8") << Bom + crlf + "\xFF" + crlf << false;
    // Every byte a multi-byte character: a part ends inside one.
    QByteArray euros = Bom;
    for (int i = 0; i < 100000; ++i)
        euros += i % 50 == 49 ? QByteArray("\r\n") : QByteArray("\xE2\x82\xAC");
    QTest::newRow("characters of 3 bytes") << euros << true;
}

void TestEditor::longNoteFileDecodedByParts()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, sameBytes);
    Fixture f;
    f.addNotes({{"1", "long"}});
    f.temp.write(QStringLiteral("Notes/Default/1"), file);
    auto editor = f.openExisting(1);
    const EditorUi ui(*editor);
    // noteTextFromBytes decodes the whole file at once; the load in parts must give the same text.
    const QString text = noteTextFromBytes(file);
    QVERIFY(loading(ui.body, text));
    QTRY_VERIFY(!loading(ui.body, text));
    QCOMPARE(editor->bodyText(), text);
    QVERIFY(!editor->isModified());
    QVERIFY(editor->save());
    // Compared with the original only as far as the row expects. The next line checks the file
    // against encoding the text in one go.
    QCOMPARE(f.noteFile(QStringLiteral("1")) == file, sameBytes);
    QCOMPARE(f.noteFile(QStringLiteral("1")), noteFileBytes(text));
}

// Short lines that share a block (line separators between them) look as
// each does in a block of its own: aligned by its own direction, its
// characters in their order. Drawn beside a body of one block per line.
void TestEditor::groupedLinesLookAsAlone_data()
{
    QTest::addColumn<bool>("wordWrap");
    QTest::newRow("word wrap") << true;
    QTest::newRow("no wrap") << false;
}

void TestEditor::groupedLinesLookAsAlone()
{
    QFETCH(bool, wordWrap);
    const QString text = mixedLines(60);
    // Builds and shows a BodyEdit of 500 by 1400 pixels with grouping on or off. Both use the same
    // size and wrap mode so their pixels can be compared.
    auto shown = [&](bool grouping) {
        auto body = std::make_unique<BodyEdit>();
        body->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        body->resize(500, 1400);
        body->setLineGrouping(grouping);
        body->setStoredText(text);
        body->show();
        return body;
    };
    auto grouped = shown(true);
    auto alone = shown(false);
    // Both must be painted before their viewports are grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(grouped.get()));
    QVERIFY(QTest::qWaitForWindowExposed(alone.get()));
    // Without grouping, each of the 60 lines is its own block.
    QCOMPARE(alone->blockCount(), 60);
    QVERIFY2(grouped->blockCount() < 60, qPrintable(QString::number(grouped->blockCount())));
    QVERIFY(blocksOfOneKind(grouped.get()));
    QCOMPARE(grouped->storedText(), text);
    // The two viewports' pictures must be equal pixel for pixel.
    QCOMPARE(grouped->viewport()->grab().toImage(), alone->viewport()->grab().toImage());
}

// An edit that makes a line unlike the others of its block (a word of
// another script typed at its start, two blocks joined) puts it apart, in
// the same step of the undo history; the text is the user's alone.
void TestEditor::editsKeepLinesOfAKindApart()
{
    Fixture f;
    // 6000 mixed lines: enough for a load in parts and for grouping.
    QString body = mixedLines(6000);
    auto editor = openLong(f, body);
    const EditorUi ui(*editor);
    auto *shown = dynamic_cast<BodyEdit *>(ui.body);
    QVERIFY(shown);
    QTRY_VERIFY(!loading(ui.body, body));
    QVERIFY(blocksOfOneKind(ui.body));
    // The lines are short, so there are no part breaks and undo stays on.
    QVERIFY(ui.body->document()->isUndoRedoEnabled());
    const int blocks = ui.body->blockCount();

    // Hebrew typed at the start of an English line inside a block of them.
    QTextBlock block = ui.body->document()->begin();
    // Stops at the first block with two or more separators, so at least three lines, whose
    // lineKind is 0. The search depends on such a block being there.
    while (!(block.text().count(QChar::LineSeparator) >= 2 && lineKind(block.text()) == 0))
        block = block.next();
    // The start of the block's second line, just after its first separator.
    const int lineStart = block.position() + int(block.text().indexOf(QChar::LineSeparator)) + 1;
    QTextCursor at = ui.body->textCursor();
    at.setPosition(lineStart);
    ui.body->setTextCursor(at);
    // keyClick cannot type this letter, so a Key_unknown event carries it as its text.
    QTest::sendKeyEvent(QTest::Click, ui.body, Qt::Key_unknown, QStringLiteral("\u05D0"), Qt::NoModifier);
    QString expected = body;
    expected.insert(lineStart, u'\u05D0');
    QCOMPARE(editor->bodyText(), expected);
    QVERIFY(blocksOfOneKind(ui.body));
    // Putting the changed line apart adds blocks.
    QVERIFY(ui.body->blockCount() > blocks);
    // One undo takes the letter and the split back.
    ui.action("Undo1")->trigger();
    QCOMPARE(editor->bodyText(), body);
    QVERIFY(blocksOfOneKind(ui.body));
    ui.action("Redo1")->trigger();
    QCOMPARE(editor->bodyText(), expected);
    QVERIFY(blocksOfOneKind(ui.body));

    // The text from the end of one block to the start of another, deleted:
    // the blocks join, and lines of two kinds are put apart again.
    block = ui.body->document()->findBlock(lineStart).next();
    // Walks on to the first block whose next block holds lines of another kind.
    while (lineKind(block.text()) == lineKind(block.next().text()))
        block = block.next();
    // Selects from two characters before the end of that block's text, across its end, to one
    // character into the next block, so the delete joins the two.
    select(ui.body, block.position() + block.length() - 3, block.next().position() + 1);
    // The selection's positions in the stored text, so the expected text loses exactly what was
    // selected.
    const qsizetype from = shown->textPosition(ui.body->textCursor().selectionStart());
    expected.remove(from, shown->textPosition(ui.body->textCursor().selectionEnd()) - from);
    QTest::keyClick(ui.body, Qt::Key_Delete);
    QCOMPARE(editor->bodyText(), expected);
    QVERIFY(blocksOfOneKind(ui.body));
    // Undo and then redo must come back to the same text with the same grouping.
    ui.action("Undo1")->trigger();
    ui.action("Redo1")->trigger();
    QCOMPARE(editor->bodyText(), expected);
    QVERIFY(blocksOfOneKind(ui.body));

    // Saved as it stands.
    QVERIFY(editor->save());
    QCOMPARE(f.noteFile(QStringLiteral("1")), noteFileBytes(expected));
}

// --- saving ------------------------------------------------------------------------

void TestEditor::newNoteIds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("id");
    // A new note takes the last entry's id plus one: with 12 and then 7 listed, the new one is 8,
    // not 13.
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
        f.notebook.loadNotes();
    }
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    type(ui.title, QStringLiteral("new"));
    type(ui.body, QStringLiteral("line"));
    // Return in the body becomes CR LF in the file, as the expected bytes show.
    QTest::keyClick(ui.body, Qt::Key_Return);
    type(ui.body, QStringLiteral("next"));
    ui.saveButton->click();
    QVERIFY(f.prompter.errors().isEmpty());
    QCOMPARE(f.index(), after);
    QCOMPARE(f.noteFile(id), Bom + "line\r\nnext");
    QCOMPARE(f.saves, QList<bool>{true});
    QCOMPARE(ui.saveButton->text(), QStringLiteral("Save"));
    QVERIFY(!editor->isModified());
    // isNewNoteSaved turns true once the new note is in the store, and noteId holds its id.
    QVERIFY(editor->isNewNoteSaved());
    QCOMPARE(editor->noteId(), id);
}

void TestEditor::newNoteSavedTwiceIsOneNote()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    type(ui.title, QStringLiteral("first"));
    ui.saveButton->click();
    // The typed text goes in at the caret, after "first", giving "first title".
    type(ui.title, QStringLiteral(" title"));
    type(ui.body, QStringLiteral("body"));
    ui.saveButton->click();
    QCOMPARE(f.index(), QByteArray("1:first title\r\n"));
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom + "body");
    // There is no note 2: the second save updated note 1 instead of adding one.
    QVERIFY(!f.temp.exists(QStringLiteral("Notes/Default/2")));
    // Added by the first save, updated by the second.
    QCOMPARE(f.saves, (QList<bool>{true, false}));
    QCOMPARE(editor->noteId(), QStringLiteral("1"));
}

void TestEditor::existingNote()
{
    Fixture f;
    f.addNotes({{"1", "a"}, {"2", "b"}});
    auto editor = f.openExisting(1); // the oldest note, shown at the bottom
    const EditorUi ui(*editor);
    ui.title->setText(QStringLiteral("renamed"));
    ui.body->setPlainText(QStringLiteral("new body"));
    ui.saveButton->click();
    // Only note 1's entry changes, and the entries keep their order.
    QCOMPARE(f.index(), QByteArray("1:renamed\r\n2:b\r\n"));
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom + "new body");
    QCOMPARE(f.noteFile(QStringLiteral("2")), Bom + "body of 2");
    QCOMPARE(f.saves, QList<bool>{false});
    // The notebook in memory has the new title too, at position 0, where note 1 stands.
    QCOMPARE(f.notebook.notes().title(0), u"renamed");
}

void TestEditor::noteChangedByAnotherProgram_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("file1");
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<bool>("stored");

    // The other program's content, mark included.
    const QByteArray theirs = "\xEF\xBB\xBF" "their text";
    // Yes overwrites note 1 with this editor's title and text.
    QTest::newRow("yes: overwrite") << int(QMessageBox::Yes) << QByteArray("\xEF\xBB\xBF" "my text")
                                    << QByteArray("1:mine\r\n2:b\r\n") << true;
    // No keeps the other program's file and stores this editor's note as a new note 3.
    QTest::newRow("no: save as a new note") << int(QMessageBox::No) << theirs
                                            << QByteArray("1:a\r\n2:b\r\n3:mine\r\n") << true;
    // Cancel stores nothing and leaves the editor modified.
    QTest::newRow("cancel: go on editing") << int(QMessageBox::Cancel) << theirs << QByteArray("1:a\r\n2:b\r\n")
                                           << false;
}

// Another program rewrote the open note's file: saving asks first, and
// never overwrites it silently.
void TestEditor::noteChangedByAnotherProgram()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, file1);
    QFETCH(QByteArray, index);
    QFETCH(bool, stored);

    Fixture f;
    f.addNotes({{"1", "a"}, {"2", "b"}});
    auto editor = f.openExisting(1);
    const EditorUi ui(*editor);
    ui.title->setText(QStringLiteral("mine"));
    ui.body->setPlainText(QStringLiteral("my text"));
    // Rewrites note 1 after the editor opened it, so the file no longer matches what the editor
    // read.
    f.temp.write(QStringLiteral("Notes/Default/1"), "\xEF\xBB\xBF" "their text");
    // The answer column is an int; it is turned back into a button here.
    f.prompter.answers = {QMessageBox::StandardButton(answer)};

    QCOMPARE(editor->save(), stored);

    QCOMPARE(f.prompter.shown.size(), 1);
    QVERIFY(f.prompter.shown[0].text.startsWith(
        QStringLiteral("This note was changed by another program since you opened it. Overwrite it?")));
    // No, the answer that keeps the other program's text, is the default.
    QCOMPARE(f.prompter.shown[0].defaultButton, QMessageBox::No);
    QCOMPARE(f.noteFile(QStringLiteral("1")), file1);
    QCOMPARE(f.index(), index);
    QCOMPARE(editor->isModified(), !stored);
    if (answer == QMessageBox::No)
        QCOMPARE(f.noteFile(QStringLiteral("3")), QByteArray("\xEF\xBB\xBF" "my text"));

    // The next save asks nothing: it updates what this editor wrote.
    if (stored) {
        // After a stored save the editor treats the file as its own, so the question count stays
        // at one.
        ui.body->setPlainText(QStringLiteral("more"));
        QVERIFY(editor->save());
        QCOMPARE(f.prompter.shown.size(), 1);
    }
}

// Saving on close with automatic save on asks nothing and keeps both texts.
void TestEditor::autoSaveKeepsAnotherProgramsText()
{
    Fixture f;
    f.prefs.autoSave = true;
    f.addNotes({{"1", "a"}});
    auto editor = f.openExisting(1);
    const EditorUi ui(*editor);
    ui.body->setPlainText(QStringLiteral("my text"));
    f.temp.write(QStringLiteral("Notes/Default/1"), "\xEF\xBB\xBF" "their text");
    // With automatic save nobody is asked. Close keeps the file as the other program left it and
    // stores this editor's text as a new note 2 with the same title.
    editor->close();
    QVERIFY(!editor->isVisible());
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(f.noteFile(QStringLiteral("1")), QByteArray("\xEF\xBB\xBF" "their text"));
    QCOMPARE(f.noteFile(QStringLiteral("2")), QByteArray("\xEF\xBB\xBF" "my text"));
    QCOMPARE(f.index(), QByteArray("1:a\r\n2:a\r\n"));
}

void TestEditor::existingNoteDuringSearch()
{
    Fixture f;
    f.addNotes({{"1", "apple"}, {"2", "banana"}, {"3", "apricot"}});
    f.notebook.search(u"ap"); // display number 2 is "apricot"
    // hits holds the stored positions of the matches: 0 for apple and 2 for apricot.
    QCOMPARE(f.notebook.shown().hits, (std::vector<quint32>{0, 2}));
    // openExisting turns display number 2 into stored position 2 through positionOf.
    auto editor = f.openExisting(2);
    const EditorUi ui(*editor);
    QCOMPARE(ui.title->text(), QStringLiteral("apricot"));
    ui.title->setText(QStringLiteral("cherry"));
    ui.saveButton->click();
    QCOMPARE(f.index(), QByteArray("1:apple\r\n2:banana\r\n3:cherry\r\n"));
    QCOMPARE(f.saves, QList<bool>{false});
    // The hits stay as they were, the saved one with its new title.
    QVERIFY(f.notebook.searchActive());
    // The search is not run again: the hits keep their positions although cherry no longer
    // contains "ap".
    QCOMPARE(f.notebook.shown().hits, (std::vector<quint32>{0, 2}));
    QCOMPARE(f.notebook.notes().title(f.notebook.positionOf(2)), u"cherry");
    // A second save from the same editor finds the same note.
    ui.body->setPlainText(QStringLiteral("again"));
    ui.saveButton->click();
    QCOMPARE(f.noteFile(QStringLiteral("3")), Bom + "again");
}

// The editor tells that a note was added, so that the list shows the whole
// group again (the main window's part: tst_notelist).
void TestEditor::newNoteDuringSearchAsksForTheWholeGroup()
{
    Fixture f;
    f.addNotes({{"1", "apple"}, {"2", "banana"}});
    f.notebook.search(u"ban");
    QVERIFY(f.notebook.searchActive());
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    type(ui.title, QStringLiteral("cherry"));
    ui.saveButton->click();
    // true tells listeners that a note was added.
    QCOMPARE(f.saves, QList<bool>{true});
    QCOMPARE(f.index(), QByteArray("1:apple\r\n2:banana\r\n3:cherry\r\n"));
    // The notebook holds all three notes, not just the hits.
    QCOMPARE(f.notebook.notes().size(), 3);
}

void TestEditor::emptyNoteAndSeparatorInTitle()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    // Saving an empty new note on request stores it: id 1, an empty title and a file holding only
    // the mark.
    ui.saveButton->click();
    QCOMPARE(f.index(), QByteArray("1:\r\n"));
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom);

    auto second = f.openNew();
    const EditorUi ui2(*second);
    // Colons in a title are written as they are, and the title comes back whole when the index is
    // read again.
    type(ui2.title, QStringLiteral("time: 10:30"));
    ui2.saveButton->click();
    QCOMPARE(f.index(), QByteArray("1:\r\n2:time: 10:30\r\n"));
    QCOMPARE(f.storedIndex().title(1), u"time: 10:30");
}

void TestEditor::failingFirstSave_data()
{
    QTest::addColumn<bool>("folderMissing"); // else: the note file cannot be written
    QTest::addColumn<int>("notesAfterFailure");
    QTest::addColumn<QByteArray>("indexAfter");
    QTest::addColumn<QString>("newId");
    // Without its folder the group reads as empty: the note is its first.
    QTest::newRow("missing group folder") << true << 0 << QByteArray("1:new\r\n") << "1";
    // With note 1 present the new note takes id 2, and the refused write is to that file.
    QTest::newRow("note file write refused") << false << 1 << QByteArray("1:old\r\n2:new\r\n") << "2";
}

// Nothing reaches the store, the notes in memory are what the files say, the
// editor keeps its text and its marker; the next save after the cause is
// gone stores the note once.
void TestEditor::failingFirstSave()
{
    QFETCH(bool, folderMissing);
    QFETCH(int, notesAfterFailure);
    QFETCH(QByteArray, indexAfter);
    QFETCH(QString, newId);
    Fixture f;
    f.addNotes({{"1", "old"}});
    // The group folder's path under the private folder.
    const QString folder = f.temp.path(QStringLiteral("Notes/Default"));
    FailingFiles faults;
    if (folderMissing)
        QVERIFY(QDir(folder).removeRecursively());
    else
        faults.fail(FileOperation::Write, QStringLiteral("Notes/Default/2"));
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    type(ui.title, QStringLiteral("new"));
    type(ui.body, QStringLiteral("typed"));
    ui.saveButton->click();
    QCOMPARE(f.prompter.errors().size(), 1);
    // The error message contains the path, and so the Notes folder.
    QVERIFY(f.prompter.errors()[0].contains(QStringLiteral("Notes")));
    QCOMPARE(f.notebook.notes().size(), notesAfterFailure);
    // The notes in memory equal the index read back from disk: the failed save added no entry.
    QVERIFY(f.notebook.notes() == f.storedIndex());
    QVERIFY(!editor->isNewNoteSaved());
    QVERIFY(editor->noteId().isEmpty());
    QVERIFY(editor->isModified());
    QCOMPARE(ui.saveButton->text(), QStringLiteral("*Save"));
    QVERIFY(f.saves.isEmpty());
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("typed"));
    QVERIFY(!f.temp.exists(QStringLiteral("Notes/Default/2")));

    // A second failure adds nothing either.
    ui.saveButton->click();
    QCOMPARE(f.prompter.errors().size(), 2);
    QCOMPARE(f.notebook.notes().size(), notesAfterFailure);
    // Only when the folder is still in place is there an index file to compare.
    if (!folderMissing)
        QCOMPARE(f.index(), QByteArray("1:old\r\n"));

    // Removes the cause: an empty folder again, or writes allowed again.
    if (folderMissing)
        QVERIFY(QDir().mkpath(folder));
    else
        faults.clear();
    ui.saveButton->click();
    // No new error, so the third click succeeded.
    QCOMPARE(f.prompter.errors().size(), 2);
    QCOMPARE(f.index(), indexAfter);
    QCOMPARE(f.noteFile(newId), Bom + "typed");
    QVERIFY(editor->isNewNoteSaved());
    QCOMPARE(f.saves, QList<bool>{true});
    // A fourth click updates the same note, and the index does not grow.
    ui.saveButton->click();
    QCOMPARE(f.index(), indexAfter);
}

void TestEditor::failingIndexWriteAddsNoEntry()
{
    Fixture f;
    f.addNotes({{"1", "old"}});
    // The note files can be written, the index cannot be replaced.
    FailingFiles faults;
    // Note files can still be written, but writes to the index file fail.
    faults.fail(FileOperation::Write, QStringLiteral("Notes/Default/Index.txt"));
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    type(ui.title, QStringLiteral("new"));
    ui.saveButton->click();
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.notebook.notes().size(), 1);
    QVERIFY(!editor->isNewNoteSaved());
    QCOMPARE(ui.saveButton->text(), QStringLiteral("*Save"));
    QCOMPARE(f.index(), QByteArray("1:old\r\n"));
    // The note file written first is listed nowhere: it is not kept.
    QVERIFY(!f.temp.exists(QStringLiteral("Notes/Default/2")));
    QVERIFY(f.saves.isEmpty());

    faults.clear();
    // With writes allowed, the save adds note 2, and the save after it updates that note.
    ui.saveButton->click();
    QCOMPARE(f.index(), QByteArray("1:old\r\n2:new\r\n"));
    ui.saveButton->click();
    QCOMPARE(f.index(), QByteArray("1:old\r\n2:new\r\n"));
    QCOMPARE(f.saves, (QList<bool>{true, false}));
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
    f.prefs.autoSave = autoSave;
    f.addNotes({{"1", "old"}});
    auto editor = f.openExisting(1);
    const EditorUi ui(*editor);
    type(ui.body, QStringLiteral(" typed"));
    // With the group folder gone, the save made by the close fails.
    QVERIFY(QDir(f.temp.path(QStringLiteral("Notes/Default"))).removeRecursively());
    // The answer to the close question. In the automatic-save row no question is asked and the
    // queued answer goes unused.
    f.prompter.answers = {QMessageBox::Yes};
    QVERIFY(!editor->close());
    QVERIFY(editor->isVisible());
    QCOMPARE(f.prompter.errors().size(), 1);
    // Opening put the caret at the start of the body, so the typed text stands before the old
    // body.
    QCOMPARE(ui.body->toPlainText(), QStringLiteral(" typedbody of 1"));
    // Without automatic save the change still counts. With it, the editor counts no change, as in
    // changesMarkTheSaveButton.
    QCOMPARE(editor->isModified(), !autoSave);
}

void TestEditor::invalidLastId()
{
    Fixture f;
    // The last entry's id is not a number, so no next id follows from it. The save reports one
    // error and changes nothing.
    f.temp.write(QStringLiteral("Notes/Default/Index.txt"), "abc:odd\r\n");
    f.notebook.loadNotes();
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    type(ui.title, QStringLiteral("new"));
    ui.saveButton->click();
    QCOMPARE(f.prompter.errors().size(), 1);
    QCOMPARE(f.notebook.notes().size(), 1);
    QCOMPARE(f.index(), QByteArray("abc:odd\r\n"));
    QVERIFY(!editor->isNewNoteSaved());
    QVERIFY(f.saves.isEmpty());
}

// What the text control shows is what the file gets: no character is
// exchanged for another on the way.
void TestEditor::bodyKeepsEveryCharacter()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    // A no-break space and a tab are kept as they are, and two line feeds give two CR LF pairs.
    ui.body->setPlainText(QStringLiteral("a\u00A0b\tc\n\nd"));
    QTextCursor c = ui.body->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\u2028e")); // what Shift+Enter types
    ui.saveButton->click();
    // U+2028 is written as CR LF, the same as a line feed.
    QCOMPARE(f.noteFile(QStringLiteral("1")), Bom + QStringLiteral("a\u00A0b\tc\r\n\r\nd\r\ne").toUtf8());
}

// A title is one line: a line break put into the title box, by a paste or
// otherwise, becomes a space where it stands, and the index gets one line.
void TestEditor::titleStaysOnOneLine_data()
{
    QTest::addColumn<bool>("byPaste");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("title");
    // Inserted between a and b: CR LF gives one space, not two.
    QTest::newRow("pasted CR LF") << true << "one\r\ntwo" << "aone twob";
    // LF and a lone CR each give one space.
    QTest::newRow("pasted LF and CR") << true << "x\ny\rz" << "ax y zb";
    QTest::newRow("set with a line break") << false << "p\nq" << "ap qb";
}

void TestEditor::titleStaysOnOneLine()
{
    QFETCH(bool, byPaste);
    QFETCH(QString, inserted);
    QFETCH(QString, title);
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    ui.title->setText(QStringLiteral("ab"));
    ui.title->setCursorPosition(1);
    if (byPaste) {
        // The paste goes through Ctrl+V in the focused title, from the system clipboard.
        QApplication::clipboard()->setText(inserted);
        QVERIFY(activate(ui.title));
        QTest::keyClick(ui.title, Qt::Key_V, Qt::ControlModifier);
    } else {
        // insert() adds the text without a key press, and the same one-line rule applies.
        ui.title->insert(inserted);
    }
    QCOMPARE(ui.title->text(), title);
    // The caret stands after the inserted text, just before the b.
    QCOMPARE(ui.title->cursorPosition(), title.size() - 1); // after the insert
    QCOMPARE(ui.saveButton->text(), QStringLiteral("*Save"));
    ui.saveButton->click();
    QCOMPARE(f.index(), QByteArray("1:") + title.toUtf8() + "\r\n");
}

// --- commands, keys and find ------------------------------------------------------

void TestEditor::menuItems()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    const QList<QAction *> items = ui.menu->actions();
    // A null caption marks a separator, which has no text or key to compare.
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
    // The same number of items as expected, in this order; captions are compared exactly, trailing
    // spaces included.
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
    const EditorUi ui(*editor);
    ui.body->setPlainText(QStringLiteral("hello"));
    // Cut, Copy and Delete depend on a selection; the other items are expected to be enabled in
    // every round here.
    const QList<QAction *> selectionItems = {ui.action("Cut1"), ui.action("Copy1"), ui.action("Delete1")};
    for (QAction *a : selectionItems)
        QVERIFY(a->isEnabled()); // before the menu ever opened
    // The states are updated when the menu opens: no selection, then three characters selected,
    // then none again.
    for (bool selected : {false, true, false}) {
        select(ui.body, 0, selected ? 3 : 0);
        // popup updates the item states; the point is just somewhere inside the editor.
        ui.menu->popup(editor->mapToGlobal(QPoint(20, 60)));
        for (QAction *a : selectionItems)
            QCOMPARE(a->isEnabled(), selected);
        for (const char *name : {"Undo1", "Redo1", "Paste1", "Repeat1", "Clear1", "Find1"})
            QVERIFY2(ui.action(name)->isEnabled(), name);
        ui.menu->hide();
    }
    // The states stay until the menu opens again.
    select(ui.body, 0, 3);
    QVERIFY(!ui.action("Cut1")->isEnabled());
}

void TestEditor::disabledItemKeysDoNothing()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    QVERIFY(activate(ui.body));
    ui.body->setPlainText(QStringLiteral("hello"));
    ui.menu->popup(editor->mapToGlobal(QPoint(20, 60))); // nothing selected
    ui.menu->hide();
    QVERIFY(activate(ui.body));
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The selection made after the menu closed does not enable the items, so the keys for Cut,
    // Copy and Delete do nothing.
    select(ui.body, 0, 5);
    QTest::keyClick(ui.body, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(ui.body, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(ui.body, Qt::Key_Delete);
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("hello"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Opened again with a selection, the keys work.
    ui.menu->popup(editor->mapToGlobal(QPoint(20, 60)));
    ui.menu->hide();
    QVERIFY(activate(ui.body));
    select(ui.body, 0, 2);
    QTest::keyClick(ui.body, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("llo"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("he"));
    select(ui.body, 0, 1);
    QTest::keyClick(ui.body, Qt::Key_Delete);
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("lo"));
}

void TestEditor::menuKeysOnlyInTheBody()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    ui.body->setPlainText(QStringLiteral("body"));
    // Two clipboards: the menu's Paste uses the prompter's text, while the title's own Ctrl+V uses
    // the system clipboard.
    f.prompter.clipboard = QStringLiteral("menu paste");
    QApplication::clipboard()->setText(QStringLiteral("system"));
    QVERIFY(activate(ui.title));
    type(ui.title, QStringLiteral("title"));
    // In the title, Ctrl+A and Ctrl+V act on the title alone; the body's shortcuts do not fire.
    QTest::keyClick(ui.title, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ui.title->selectedText(), QStringLiteral("title"));
    QVERIFY(!ui.body->textCursor().hasSelection());
    QTest::keyClick(ui.title, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ui.title->text(), QStringLiteral("system"));
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("body"));

    QVERIFY(activate(ui.body));
    // In the body the menu's keys apply: select all, then Paste with the prompter's text.
    QTest::keyClick(ui.body, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ui.body->textCursor().selectedText(), QStringLiteral("body"));
    QTest::keyClick(ui.body, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("menu paste"));
}

void TestEditor::pasteAndClearAndDelete()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    QVERIFY(activate(ui.body));
    ui.body->setPlainText(QStringLiteral("abc"));

    // CR LF in the pasted text becomes one line feed, and the paste replaces the selected b.
    f.prompter.clipboard = QStringLiteral("X\r\nY");
    select(ui.body, 1, 2);
    ui.action("Paste1")->trigger();
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("aX\nYc"));
    ui.body->undo();
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("abc"));

    // An empty paste still replaces the selection, deleting it.
    f.prompter.clipboard.clear();
    select(ui.body, 1, 2);
    ui.action("Paste1")->trigger();
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("ac"));

    // With no selection, the Delete key does nothing, even with a character after the caret.
    select(ui.body, 0, 0);
    QTest::keyClick(ui.body, Qt::Key_Delete);
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("ac"));

    // Clear empties the body without asking, and it counts as a change.
    ui.action("Clear1")->trigger();
    QCOMPARE(ui.body->toPlainText(), QString());
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(ui.saveButton->text(), QStringLiteral("*Save"));
}

void TestEditor::undoAndRedoKeys()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    QVERIFY(activate(ui.body));
    type(ui.body, QStringLiteral("abc"));
    // Typing "abc" is undone in one step, and Ctrl+Shift+Z brings all of it back.
    QTest::keyClick(ui.body, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ui.body->toPlainText(), QString());
    QTest::keyClick(ui.body, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("abc"));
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
    const EditorUi ui(*editor);
    QWidget *box = inTitle ? static_cast<QWidget *>(ui.title) : ui.body;
    QVERIFY(activate(box));
    type(box, QStringLiteral("text"));
    // Ctrl+S saves from either box.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.index(), inTitle ? QByteArray("1:text\r\n") : QByteArray("1:\r\n"));
    QCOMPARE(ui.saveButton->text(), QStringLiteral("Save"));
    QCOMPARE(ui.title->text(), inTitle ? QStringLiteral("text") : QString());

    type(box, QStringLiteral("more"));
    f.prompter.answers = {QMessageBox::Cancel};
    // Escape with a change asks the close question, and Cancel keeps the editor.
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].text, QStringLiteral("Save note before exit?"));
    QVERIFY(editor->isVisible());

    f.prompter.answers = {QMessageBox::No};
    // This time No closes the editor without saving, after a second question.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!editor->isVisible());
    QCOMPARE(f.prompter.shown.size(), 2);
}

// Escape ends the modal loop only through the close question.
void TestEditor::escapeInTheModalLoop()
{
    Fixture f;
    auto editor = f.create();
    const EditorUi ui(*editor);
    // The first Escape, from the body, is answered Cancel and the editor stays. The second, from
    // the title, gets Yes, which saves and ends exec.
    f.prompter.answers = {QMessageBox::Cancel, QMessageBox::Yes};
    QTimer::singleShot(0, [&] {
        type(ui.body, QStringLiteral("typed"));
        QTest::keyClick(ui.body, Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        QTest::keyClick(ui.title, Qt::Key_Escape);
    });
    // done(2) ends the loop with a result other than Rejected, so a hang fails the comparison
    // below.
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
    const EditorUi ui(*editor);
    // The find dialog is shown with find text, so an Enter that pressed some default button could
    // save, close or beep.
    ui.findDialog->showBeside(editor.get());
    ui.findDialog->setFindText(QStringLiteral("x"));
    QVERIFY(activate(ui.title));
    // Both the main Return key and the keypad Enter.
    QTest::keyClick(ui.title, Qt::Key_Return);
    QTest::keyClick(ui.title, Qt::Key_Enter);
    QVERIFY(editor->isVisible());
    QVERIFY(f.saves.isEmpty());
    QCOMPARE(f.prompter.beeps, 0);
}

void TestEditor::findPreset_data()
{
    QTest::addColumn<bool>("fromButton");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("findText");
    // A selection in the body becomes the find text.
    QTest::newRow("button, selection") << true << 5 << "hello";
    // Without a selection, the earlier find text is replaced by an empty one.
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
    const EditorUi ui(*editor);
    ui.body->setPlainText(QStringLiteral("hello world"));
    // Set beforehand, to show that it gets replaced.
    ui.findDialog->setFindText(QStringLiteral("earlier"));
    QVERIFY(activate(ui.body));
    select(ui.body, 0, selEnd);
    if (fromButton)
        ui.findButton->click();
    else
        QTest::keyClick(ui.body, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(ui.findDialog->isVisible());
    QCOMPARE(ui.findDialog->findText(), findText);
    // Modeless: the editor goes on taking input.
    QVERIFY(!ui.findDialog->isModal());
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
    // Whole word skips "words" at 5 and finds 11.
    QTest::newRow("down, whole word") << true << false << true << 0 << 4 << 11;
    QTest::newRow("down, past the last match") << true << false << false << 11 << 15 << -1;
    QTest::newRow("up from the end") << false << false << false << 15 << 15 << 11;
    QTest::newRow("up, match case, whole word") << false << true << true << 15 << 15 << 11;
    // Up from the selection at 11, whole word skips "words" and finds "Word" at 0, case ignored.
    QTest::newRow("up, before the selection, whole word") << false << false << true << 11 << 15 << 0;
    // Up without a selection starts at the caret; from 0 there is nothing before it, so a beep.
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
    const EditorUi ui(*editor);
    ui.body->setPlainText(QStringLiteral("Word words word"));
    ui.findDialog->showBeside(editor.get());
    ui.findDialog->setFindText(QStringLiteral("word"));
    ui.findChild<QCheckBox>("chkMatchCase")->setChecked(matchCase);
    ui.findChild<QCheckBox>("chkWholeWord")->setChecked(wholeWord);
    ui.findChild<QRadioButton>(down ? "rbDown" : "rbUp")->setChecked(true);
    select(ui.body, selStart, selEnd);
    ui.findChild<QPushButton>("btnFindNext")->click();
    const QTextCursor c = ui.body->textCursor();
    // On a beep the selection stays as it was.
    if (expected < 0) {
        QCOMPARE(f.prompter.beeps, 1);
        QCOMPARE(c.selectionStart(), selStart);
        QCOMPARE(c.selectionEnd(), selEnd);
    } else {
        QCOMPARE(f.prompter.beeps, 0);
        QCOMPARE(c.selectionStart(), expected);
        QCOMPARE(c.selectionEnd(), expected + 4);
        // After a match, the editor's focus child is the body.
        QCOMPARE(editor->focusWidget(), ui.body);
    }
}

void TestEditor::findLongSelection()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    // Selecting 300 characters presets only the first 255 of them.
    const QString run(300, u'a');
    ui.body->setPlainText(run + u' ' + run);
    select(ui.body, 0, 300);
    ui.action("Find1")->trigger();
    QCOMPARE(ui.findDialog->findText(), QString(255, u'a'));
    // The search goes on from the selection's end at 300 and finds 255 a's in the second run,
    // which starts at 301.
    ui.findChild<QPushButton>("btnFindNext")->click();
    const QTextCursor c = ui.body->textCursor();
    QCOMPARE(c.selectionStart(), 301);
    QCOMPARE(c.selectionEnd(), 301 + 255);
    // A selection over a line break finds its copy.
    ui.body->setPlainText(QStringLiteral("one\ntwo\none\ntwo"));
    // 0 to 7 covers "one\ntwo". The line break is kept in the find text, and the copy is found at
    // 8.
    select(ui.body, 0, 7);
    ui.action("Find1")->trigger();
    QCOMPARE(ui.findDialog->findText(), QStringLiteral("one\ntwo"));
    ui.findChild<QPushButton>("btnFindNext")->click();
    QCOMPARE(ui.body->textCursor().selectionStart(), 8);
    QCOMPARE(ui.body->textCursor().selectionEnd(), 15);
    // The find text itself holds no more.
    ui.findChild<QLineEdit>("edtFind")->setText(QString(400, u'b'));
    QCOMPARE(ui.findDialog->findText().size(), 255);
}

void TestEditor::findOnlyFromTheBody()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    QVERIFY(activate(ui.title));
    // Ctrl+F in the title opens nothing.
    QTest::keyClick(ui.title, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(!ui.findDialog->isVisible());
    QVERIFY(activate(ui.body));
    QTest::keyClick(ui.body, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(ui.findDialog->isVisible());
}

// F3 finds down and Shift+F3 up, from the title, the body and the find
// dialog, with the dialog's options; the dialog's direction stays.
void TestEditor::findAgainKeys_data()
{
    QTest::addColumn<QString>("from"); // the widget the keys go to
    QTest::newRow("body") << "body";
    QTest::newRow("title") << "title";
    QTest::newRow("find dialog") << "dialog";
}

void TestEditor::findAgainKeys()
{
    QFETCH(QString, from);
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    // "Word words word": matches at 0, 5, 11; whole words at 0 and 11.
    ui.body->setPlainText(QStringLiteral("Word words word"));
    ui.findDialog->showBeside(editor.get());
    ui.findDialog->setFindText(QStringLiteral("word"));
    ui.findChild<QCheckBox>("chkWholeWord")->setChecked(true);
    ui.findChild<QRadioButton>("rbUp")->setChecked(true);
    // Caret at 0 with no selection, so the first F3 down finds 0.
    select(ui.body, 0, 0);
    QWidget *target = from == u"body" ? static_cast<QWidget *>(ui.body)
                      : from == u"title" ? static_cast<QWidget *>(ui.title)
                                         : ui.findChild<QLineEdit>("edtFind");
    QVERIFY(activate(target));
    // Sends F3 to whatever has focus, which moves to the body after a match when the keys start in
    // the editor, and returns the selection as "start-end".
    auto press = [&](Qt::KeyboardModifiers mods) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3, mods);
        const QTextCursor c = ui.body->textCursor();
        return QStringLiteral("%1-%2").arg(c.selectionStart()).arg(c.selectionEnd());
    };
    // Down with whole word: 0, then 11, then a beep at the last match.
    QCOMPARE(press(Qt::NoModifier), QStringLiteral("0-4"));
    QCOMPARE(press(Qt::NoModifier), QStringLiteral("11-15"));
    QCOMPARE(press(Qt::NoModifier), QStringLiteral("11-15")); // the last one: a beep
    QCOMPARE(f.prompter.beeps, 1);
    // Shift+F3 goes up to 0 and then beeps. The dialog's Up choice is not used for F3 and is not
    // changed by it.
    QCOMPARE(press(Qt::ShiftModifier), QStringLiteral("0-4"));
    QCOMPARE(press(Qt::ShiftModifier), QStringLiteral("0-4"));
    QCOMPARE(f.prompter.beeps, 2);
    QVERIFY(ui.findChild<QRadioButton>("rbUp")->isChecked());
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("Word words word"));
    // In the editor the body has the focus with the match, as after Find
    // Next; in the find dialog the keys go on being taken there.
    QCOMPARE(QApplication::focusWidget(), from == u"dialog" ? target : ui.body);
}

// With no find text yet, F3 opens find, as Ctrl+F does.
void TestEditor::findAgainWithoutFindTextOpensFind()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    ui.body->setPlainText(QStringLiteral("some text"));
    QVERIFY(activate(ui.body));
    select(ui.body, 0, 4);
    // The selection presets the find text, as with Ctrl+F.
    QTest::keyClick(ui.body, Qt::Key_F3);
    QVERIFY(ui.findDialog->isVisible());
    QCOMPARE(ui.findDialog->findText(), QStringLiteral("some"));
    QCOMPARE(f.prompter.beeps, 0);
}

// Find Next leaves the find dialog active, with the match selected in the
// body behind it: the next Enter finds again instead of typing over the
// match. Once the user goes back to the editor, the body has the focus.
void TestEditor::enterInFindDialogFindsAgain()
{
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    ui.body->setPlainText(QStringLiteral("one two one two one"));
    QVERIFY(activate(ui.body));
    select(ui.body, 0, 3);
    QTest::keyClick(ui.body, Qt::Key_F, Qt::ControlModifier);
    // Ctrl+F makes the find dialog the active window, with focus in its find text.
    QTRY_COMPARE(QApplication::activeWindow(), ui.findDialog);
    auto *findText = ui.findChild<QLineEdit>("edtFind");
    QCOMPARE(QApplication::focusWidget(), findText);
    // Lets queued activation and focus changes happen before they are checked.
    auto settled = [] {
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QCoreApplication::processEvents();
    };
    // Return in the find text finds the next "one" after the selection 0-3, at 8.
    QTest::keyClick(findText, Qt::Key_Return);
    QCOMPARE(ui.body->textCursor().selectionStart(), 8);
    settled();
    QCOMPARE(QApplication::activeWindow(), ui.findDialog);
    // The second Return goes to whichever widget of the dialog has focus; it finds 16 and leaves
    // the text unchanged.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(ui.body->textCursor().selectionStart(), 16);
    settled();
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("one two one two one"));
    // The same with the button pressed from the keyboard.
    auto *next = ui.findChild<QPushButton>("btnFindNext");
    next->setFocus();
    select(ui.body, 0, 0);
    // Space presses the focused button. From caret 0 with no selection, the first "one" is found
    // at 0.
    QTest::keyClick(next, Qt::Key_Space);
    QCOMPARE(ui.body->textCursor().selectionStart(), 0);
    settled();
    QCOMPARE(QApplication::activeWindow(), ui.findDialog);
    // The editor's own focus child is the body, while the dialog stays the active window.
    QCOMPARE(editor->focusWidget(), ui.body);
    QCOMPARE(ui.body->toPlainText(), QStringLiteral("one two one two one"));
}

// Alt and a letter reach every control of the find dialog; no two share a
// letter.
void TestEditor::findDialogAccessKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("control");
    QTest::newRow("Alt+N: find what") << int(Qt::Key_N) << "edtFind";
    QTest::newRow("Alt+W: whole word") << int(Qt::Key_W) << "chkWholeWord";
    QTest::newRow("Alt+M: match case") << int(Qt::Key_M) << "chkMatchCase";
    QTest::newRow("Alt+U: up") << int(Qt::Key_U) << "rbUp";
    QTest::newRow("Alt+D: down") << int(Qt::Key_D) << "rbDown";
}

void TestEditor::findDialogAccessKeys()
{
    QFETCH(int, key);
    QFETCH(QString, control);
    Fixture f;
    auto editor = f.openNew();
    const EditorUi ui(*editor);
    // accessKeysOf lists the dialog's Alt letters; a set as large as the list means no letter
    // repeats.
    const QStringList keys = accessKeysOf(ui.findDialog);
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    QCOMPARE(keys.size(), 6); // the label, two boxes, two directions and Find Next

    ui.findDialog->showBeside(editor.get());
    QVERIFY(QTest::qWaitForWindowActive(ui.findDialog));
    ui.findDialog->setFindText(QStringLiteral("x"));
    // With Up checked, Down starts unchecked, so Alt+D visibly checks it.
    if (control == u"rbDown")
        ui.findChild<QRadioButton>("rbUp")->setChecked(true);
    // Focus moves off the find text first, so Alt+N is seen to bring it back.
    if (control == u"edtFind")
        ui.findChild<QPushButton>("btnFindNext")->setFocus();
    auto *target = ui.findDialog->findChild<QWidget *>(control);
    QVERIFY(target);
    auto *button = qobject_cast<QAbstractButton *>(target);
    // The button's state before the key, to see Alt change it.
    const bool checkedBefore = button && button->isChecked();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
    // A target that is not a button only has to take the focus.
    if (!button) {
        QCOMPARE(QApplication::focusWidget(), target);
        return;
    }
    // A check box flips, and the unchecked radio button becomes checked; either way the target
    // also takes the focus.
    QTRY_COMPARE(button->isChecked(), !checkedBefore);
    QCOMPARE(QApplication::focusWidget(), target);
}

// Creates the QApplication that widget tests need and runs every test slot.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
