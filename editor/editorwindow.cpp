/*
 * Runs the note editor window: a title box, a plain-text body, a Save button, a context menu of
 * editing commands and a find dialog. The constructor builds the widgets and menu, then FormCreate
 * restores the remembered position and size from the settings file. The first showEvent applies
 * that geometry again, centres the window if asked, and lets FormShow paste clipboard text. Edits
 * set the shared AppState's Modified flag. A close runs FormCloseQuery, which may ask to save, and
 * then FormClose, which stores geometry and clears the flags. Save writes the note file before the
 * group's index, choosing among editing an existing note, adding a new one, or updating the one
 * this editor already added.
 */
#include "editorwindow.h"

#include "app/prompter.h"
#include "app/state.h"
#include "finddialog.h"
#include "noteshost.h"
#include "settings/inifile.h"
#include "textfind.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace qb {

namespace {

// Client size used when no remembered size exists; applyRememberedGeometry also falls back to it
// for either dimension that was not stored.
const QSize DesignedClientSize(884, 561);
const QString SaveCaption = QStringLiteral("Save");
// Caption shown while there are unsaved edits: set by textChange, put back to SaveCaption only
// after a Save whose writes all succeeded.
const QString ModifiedSaveCaption = QStringLiteral("*Save");

// The title box keeps the caret where it is when it gets the focus by Tab,
// instead of selecting its text.
class TitleEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *e) override
    {
        // Only the focus reason changes; the event type is kept, so the line edit still runs its
        // normal focus-in handling.
        QFocusEvent plain(e->type(), Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
    }
};

// Notes the program's end: QCoreApplication::quit() closes every window
// before the event loops stop.
class QuitWatcher : public QObject {
public:
    QuitWatcher(QObject *parent, bool &quitting) : QObject(parent), m_quitting(quitting)
    {
        // The filter sits on the application object, so it sees the Quit event. m_quitting refers
        // to a field of the form that owns this watcher.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == qApp && e->type() == QEvent::Quit) {
            m_quitting = true;
            // Forgotten again if some window kept the program running.
            QTimer::singleShot(0, this, [this] { m_quitting = false; });
        }
        // Never consumes the event, so the quit itself still proceeds.
        return false;
    }

private:
    bool &m_quitting;
};

// The text control marks line breaks with Unicode separators.
QString &withNewlines(QString &text)
{
    // Replaces characters in place and returns the same string. For example, "a" U+2029 "b"
    // becomes "a\nb" with its length unchanged, so positions still match the document.
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    }
    return text;
}

std::optional<int> readOptionalInteger(const IniFile &ini, QStringView key)
{
    // A missing key gives nullopt, so the caller keeps its own default.
    const std::optional<QString> text = ini.value(SectionEditor, key);
    if (!text)
        return std::nullopt;
    return parseIniInteger(*text);
}

QMargins frameMarginsOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    // Before the native window exists the margins are zero, so sizes computed then treat the outer
    // size as the client size.
    return handle && handle->handle() ? handle->frameMargins() : QMargins();
}

} // namespace

TForm2::TForm2(AppState &state, Prompter &prompter, NotesHost &host, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_state(state), m_prompter(prompter), m_host(host)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Edit - Quillbox"));
    // Widgets come before the menu because createMenu attaches its actions to RichEdit1.
    // FormCreate runs after move(0, 0), so (0, 0) is the fallback for a missing stored position.
    createWidgets();
    createMenu();
    resize(DesignedClientSize);
    move(0, 0);
    FormCreate();
    // At the program's end the editor closes without its close handling.
    new QuitWatcher(this, m_appQuitting);
}

TForm2::~TForm2()
{
    // Counterpart of FormShow setting this flag in the shared state.
    m_state.EditorShowing = false;
}

void TForm2::createWidgets()
{
    // Title row: fixed at 40 pixels, with the label, the title box taking the spare width, and the
    // find button.
    auto *pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setFixedHeight(40);
    auto *lbl1 = new QLabel(QStringLiteral("Title:"), pnl1);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    QFont labelFont(QStringLiteral("Segoe UI"));
    labelFont.setPixelSize(16);
    labelFont.setUnderline(true);
    lbl1->setFont(labelFont);
    edt1 = new TitleEdit(pnl1);
    edt1->setObjectName(QStringLiteral("edt1"));
    QFont titleFont(QStringLiteral("Segoe UI"));
    titleFont.setPixelSize(15);
    edt1->setFont(titleFont);
    btn2 = new QToolButton(pnl1);
    btn2->setObjectName(QStringLiteral("btn2"));
    btn2->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"),
                                   style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    btn2->setToolTip(QStringLiteral("Find"));
    // The button takes no focus, so clicking it leaves the caret where it was.
    btn2->setFocusPolicy(Qt::NoFocus);
    btn2->setAutoRaise(true);
    auto *top = new QHBoxLayout(pnl1);
    top->setContentsMargins(8, 4, 8, 4);
    top->addWidget(lbl1);
    top->addWidget(edt1, 1);
    top->addWidget(btn2);

    auto *pnl3 = new QWidget(this);
    pnl3->setObjectName(QStringLiteral("pnl3"));
    RichEdit1 = new QPlainTextEdit(pnl3);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setFont(QFont(QStringLiteral("Segoe UI")));
    // Tab is typed into the body instead of moving the focus.
    RichEdit1->setTabChangesFocus(false);
    auto *middle = new QVBoxLayout(pnl3);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(RichEdit1);

    auto *pnl2 = new QWidget(this);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    pnl2->setFixedHeight(40);
    btn1 = new QToolButton(pnl2);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setText(SaveCaption);
    btn1->setIcon(QIcon::fromTheme(QStringLiteral("document-save"),
                                   style()->standardIcon(QStyle::SP_DialogSaveButton)));
    btn1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btn1->setFocusPolicy(Qt::NoFocus);
    auto *bottom = new QHBoxLayout(pnl2);
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->addWidget(btn1);
    bottom->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnl1);
    layout->addWidget(pnl3, 1);
    layout->addWidget(pnl2);

    dlgFind1 = new FindDialog(this);

    // Changes to either the title or the body mark the note modified.
    connect(edt1, &QLineEdit::textChanged, this, &TForm2::textChange);
    connect(RichEdit1, &QPlainTextEdit::textChanged, this, &TForm2::textChange);
    connect(btn1, &QToolButton::clicked, this, &TForm2::btn1Click);
    connect(btn2, &QToolButton::clicked, this, &TForm2::Find1Click);
    connect(dlgFind1, &FindDialog::findNext, this, &TForm2::dlgFind1Find);

    edt1->installEventFilter(this);
    RichEdit1->installEventFilter(this);
    // Context-menu events arrive at the viewport, so it is filtered as well as the body itself.
    RichEdit1->viewport()->installEventFilter(this);
}

void TForm2::createMenu()
{
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    // Each action goes into the menu and onto RichEdit1. With WidgetShortcut, the shortcut
    // therefore fires only while the body has the focus.
    auto item = [this](QAction *&action, const char *name, const QString &caption, const QKeySequence &key,
                       auto handler) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // Menu keys act only while the body has the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, handler);
        pm1->addAction(action);
        RichEdit1->addAction(action);
    };
    auto separator = [this](const char *name) { pm1->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    item(Undo1, "Undo1", QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { RichEdit1->undo(); });
    item(Redo1, "Redo1", QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
         [this] { RichEdit1->redo(); });
    separator("N1");
    item(Cut1, "Cut1", QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { RichEdit1->cut(); });
    item(Copy1, "Copy1", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { RichEdit1->copy(); });
    item(Paste1, "Paste1", QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { Paste1Click(); });
    item(Delete1, "Delete1", QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete), [this] { Delete1Click(); });
    separator("N4");
    item(Repeat1, "Repeat1", QStringLiteral("SelectAll   "), QKeySequence(Qt::CTRL | Qt::Key_A),
         [this] { RichEdit1->selectAll(); });
    // No shortcut. eventFilter skips empty shortcuts, so this item never claims a key.
    item(Clear1, "Clear1", QStringLiteral("Clear"), QKeySequence(), [this] { Clear1Click(); });
    item(Find1, "Find1", QStringLiteral("Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Find1Click(); });

    // Updates the enabled items each time the menu opens.
    connect(pm1, &QMenu::aboutToShow, this, &TForm2::pm1Popup);
}

// --- lifecycle -----------------------------------------------------------------

void TForm2::FormCreate()
{
    const IniFile ini(m_state.settingsPath);
    const Preferences &prefs = m_state.prefs;
    // A missing ETop or ELeft keeps that coordinate of the designed position. When positions are
    // not remembered, showEvent centres the window instead.
    if (prefs.RememberEWP) {
        const QPoint designed = pos();
        const int top = readOptionalInteger(ini, u"ETop").value_or(designed.y());
        const int left = readOptionalInteger(ini, u"ELeft").value_or(designed.x());
        move(left, top);
    } else {
        m_centre = true;
    }
    if (prefs.RememberEWS) {
        // Stored outer sizes are kept, because they are applied again at the first show and the
        // first activation, once frame margins are known.
        m_outerHeight = readOptionalInteger(ini, u"EHeight");
        m_outerWidth = readOptionalInteger(ini, u"EWidth");
        applyRememberedGeometry();
        // Maximized after the resize, so the remembered size is the one restored when the window
        // leaves the maximized state.
        if (ini.readBool(SectionEditor, u"WindowState", false))
            setWindowState(Qt::WindowMaximized);
    }
    QFont bodyFont = RichEdit1->font();
    bodyFont.setPointSize(prefs.EditorFontSize);
    RichEdit1->setFont(bodyFont);
    // With word wrap, lines wrap at the widget's width and no horizontal scroll bar is shown;
    // without it, lines never wrap and the bar appears when needed.
    RichEdit1->setLineWrapMode(prefs.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    RichEdit1->setHorizontalScrollBarPolicy(prefs.WordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TForm2::applyRememberedGeometry()
{
    if (!m_outerWidth && !m_outerHeight)
        return;
    // A maximized or full-screen window keeps its size.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // The stored size is the outer one; the frame's share of it is taken
    // off with the margins known now, so that the size stays the same from
    // one editor to the next.
    const QMargins m = frameMarginsOf(this);
    // Example: a stored outer 900 x 600 with margins of 1 on the left, right and bottom and 30 on
    // top gives a client size of 898 x 569.
    const int width = m_outerWidth ? *m_outerWidth - m.left() - m.right() : DesignedClientSize.width();
    const int height = m_outerHeight ? *m_outerHeight - m.top() - m.bottom() : DesignedClientSize.height();
    resize(width, height);
    // Recorded so changeEvent can tell whether the user resized the window since.
    m_appliedSize = size();
}

void TForm2::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Geometry and the clipboard paste happen only on the first show.
    if (m_shown)
        return;
    m_shown = true;
    applyRememberedGeometry();
    if (m_centre) {
        const QMargins m = frameMarginsOf(this);
        const QSize outer = size().grownBy(m);
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        // Centres the outer frame on the primary screen. Example: a 1920 x 1080 screen at 0,0 and
        // an outer size of 886 x 592 give move(517, 244).
        move(desktop.x() + (desktop.width() - outer.width()) / 2, desktop.y() + (desktop.height() - outer.height()) / 2);
    }
    FormShow();
}

void TForm2::FormShow()
{
    m_state.EditorShowing = true;
    if (m_state.FromClipboard) {
        const QString text = withLfLineBreaks(m_prompter.clipboardText());
        // Empty clipboard text still replaces a selection, deleting it. The flag is then cleared,
        // so the paste happens once.
        if (!text.isEmpty() || RichEdit1->textCursor().hasSelection())
            replaceSelection(text);
        m_state.FromClipboard = false;
    }
    RichEdit1->setFocus();
}

void TForm2::textChange()
{
    // Text set before FormShow does not count as a change, and with AutoSave the flag is never
    // raised.
    if (!m_state.EditorShowing || m_state.prefs.AutoSave)
        return;
    btn1->setText(ModifiedSaveCaption);
    m_state.Modified = true;
}

void TForm2::closeEvent(QCloseEvent *e)
{
    // During the program's quit the editor closes without asking and without saving.
    if (m_appQuitting) {
        e->accept();
        return;
    }
    // Ignored first, so every early return below leaves the editor open.
    e->ignore();
    if (!FormCloseQuery())
        return;
    // If FormClose fails, the close is abandoned.
    if (!guarded(m_prompter, this, [this] { FormClose(); }))
        return;
    setResult(QDialog::Rejected);
    e->accept();
}

bool TForm2::FormCloseQuery()
{
    // No question is needed: with AutoSave, FormClose saves by itself.
    if (m_state.prefs.AutoSave || !m_state.Modified)
        return true;
    const QMessageBox::StandardButton answer =
        m_prompter.question(this, QStringLiteral("Save note before exit?"), QStringLiteral("Confirm"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    switch (answer) {
    case QMessageBox::Yes:
        // A failed save keeps the editor open.
        return guarded(m_prompter, this, [this] { Save(); });
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TForm2::FormClose()
{
    const Preferences &prefs = m_state.prefs;
    // With both the title and the body empty, nothing is saved, so an untouched new editor adds no
    // note.
    if (prefs.AutoSave && (!edt1->text().isEmpty() || !RichEdit1->document()->isEmpty()))
        Save();

    if (prefs.RememberEWP || prefs.RememberEWS) {
        IniFile ini(m_state.settingsPath);
        // The outer frame is stored; applyRememberedGeometry takes the margins off again when
        // restoring.
        const QRect outer = frameGeometry();
        if (prefs.RememberEWP) {
            ini.writeInteger(SectionEditor, QStringLiteral("ETop"), outer.top());
            ini.writeInteger(SectionEditor, QStringLiteral("ELeft"), outer.left());
        }
        if (prefs.RememberEWS) {
            ini.writeInteger(SectionEditor, QStringLiteral("EHeight"), outer.height());
            ini.writeInteger(SectionEditor, QStringLiteral("EWidth"), outer.width());
            ini.writeBool(SectionEditor, QStringLiteral("WindowState"), isMaximized());
        }
        ini.save();
    }
    // Cleared only once the close cannot fail any more: an editor that
    // stays open keeps knowing that its new note is stored.
    m_state.NewNoteSaved = false;
    m_state.Modified = false;
}

void TForm2::requestClose()
{
    // Goes through close(), so closeEvent and its save question still apply.
    close();
}

void TForm2::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
        requestClose();
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // No button of the editor is pressed by Enter.
        e->ignore();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void TForm2::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Minimizing is undone at once, so the editor cannot be minimized.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !m_activated) {
        // Some window managers tell the frame's size only once the window
        // is on screen; a size the user chose meanwhile stays.
        m_activated = true;
        // Example: if the size is still the applied one, it is recomputed with the now-known
        // margins; if the user changed it in the meantime, it is kept.
        if (size() == m_appliedSize)
            applyRememberedGeometry();
    }
}

bool TForm2::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == RichEdit1 || watched == RichEdit1->viewport()) {
        if (e->type() == QEvent::ContextMenu) {
            // Returning true suppresses the text control's own context menu; pm1 opens at the
            // click's screen position.
            pm1->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
            return true;
        }
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
        return false;
    // Key handling applies only to the title box and the body.
    if (watched != edt1 && watched != RichEdit1)
        return false;
    auto *key = static_cast<QKeyEvent *>(e);

    if (watched == RichEdit1) {
        // The menu's keys belong to the menu: the body does not claim them,
        // and a key whose item is disabled does nothing.
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        for (const QAction *action : pm1->actions()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                // Ignoring a ShortcutOverride keeps the body from taking the key, so the action's
                // shortcut decides; an ignored key press is swallowed.
                e->ignore();
                return true;
            }
        }
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    // Ctrl+S saves from either box, and a failed save is reported rather than propagated.
    if (key->key() == Qt::Key_S && (key->modifiers() & Qt::ControlModifier)) {
        guarded(m_prompter, this, [this] { Save(); });
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        requestClose();
        return true;
    }
    return false;
}

// --- saving ----------------------------------------------------------------------

void TForm2::btn1Click()
{
    guarded(m_prompter, this, [this] { Save(); });
}

void TForm2::Save()
{
    AppState &s = m_state;
    const Store store = s.store();
    const QString group = s.activeGroupName();
    const QString title = edt1->text();
    const QString body = bodyText();
    NArray &notes = s.GroupNotes;

    if (s.EditingExisting) {
        // Outside a search, SelectedNumber is 1-based: 3 gives position 2 in GroupNotes. During a
        // search, the shown hit's number is mapped back to its position.
        const qsizetype p = s.SearchActive ? s.ShownNotes.positionOf(s.SelectedNumber) : s.SelectedNumber - 1;
        // During a search the shown hit takes its title from this entry.
        notes.setTitle(p, title);
        store.WriteNoteFile(store.notePath(group, notes.id(p)), body);
        store.WriteNoteIndex(group, notes);
        m_host.FillTListView(false);
    } else if (!s.NewNoteSaved) {
        // The note file first: the index never lists a note without its
        // file, and a failed save leaves the list as it was.
        const QString id = NextFreeNoteId(notes);
        store.WriteNoteFile(store.notePath(group, id), body);
        notes.append(id, title);
        try {
            store.WriteNoteIndex(group, notes);
        } catch (...) {
            // The appended entry is removed before the error passes on, so the in-memory list
            // matches the index on disk.
            notes.removePositions({notes.size() - 1});
            throw;
        }
        // Stored: from now on this note is updated, never added again.
        s.NewNoteSaved = true;
        m_host.FillTListView(true);
    } else {
        // The note this editor added is the last entry, because it was appended at its first save.
        const qsizetype last = notes.size() - 1;
        notes.setTitle(last, title);
        store.WriteNoteFile(store.notePath(group, notes.id(last)), body);
        store.WriteNoteIndex(group, notes);
        m_host.FillTListView(true);
    }
    // Reached only when every write succeeded; an exception skips this and leaves the note marked
    // modified.
    btn1->setText(SaveCaption);
    s.Modified = false;
}

QString TForm2::bodyText() const
{
    // The raw text keeps the document's separators; withNewlines turns them into "\n" one
    // character for one, so offsets stay valid.
    QString text = RichEdit1->document()->toRawText();
    return withNewlines(text);
}

// --- editing commands -----------------------------------------------------------

void TForm2::pm1Popup()
{
    const bool selected = RichEdit1->textCursor().hasSelection();
    // Items needing a selection are disabled without one, and through eventFilter their keys then
    // do nothing.
    Cut1->setEnabled(selected);
    Copy1->setEnabled(selected);
    Delete1->setEnabled(selected);
}

void TForm2::replaceSelection(const QString &text)
{
    QTextCursor cursor = RichEdit1->textCursor();
    // One edit block, so a single Undo reverses the whole insertion.
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    RichEdit1->setTextCursor(cursor);
}

void TForm2::Paste1Click()
{
    // Replaces the selection, or inserts at the caret when nothing is selected.
    replaceSelection(withLfLineBreaks(m_prompter.clipboardText()));
}

void TForm2::Delete1Click()
{
    QTextCursor cursor = RichEdit1->textCursor();
    if (cursor.hasSelection()) {
        cursor.removeSelectedText();
        RichEdit1->setTextCursor(cursor);
    }
}

void TForm2::Clear1Click()
{
    // Removed as one edit, so that Undo brings the text back.
    QTextCursor cursor(RichEdit1->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    RichEdit1->setTextCursor(cursor);
}

// --- find --------------------------------------------------------------------------

void TForm2::Find1Click()
{
    QString selected = RichEdit1->textCursor().selectedText();
    // selectedText marks line breaks with U+2029; they are converted before the text is cut to
    // MaxFindTextLength.
    dlgFind1->setFindText(withNewlines(selected).left(MaxFindTextLength));
    dlgFind1->showBeside(this);
}

void TForm2::dlgFind1Find()
{
    const QString what = dlgFind1->findText();
    const QTextCursor current = RichEdit1->textCursor();
    const qsizetype start = current.selectionStart();
    // The current selection's start and length are passed so the search can step past the text
    // already found.
    const qsizetype match =
        findInText(bodyText(), what, start, current.selectionEnd() - start, dlgFind1->options());
    if (match < 0) {
        // No match: only a beep, and the selection stays as it was.
        m_prompter.beep();
        return;
    }
    activateWindow();
    RichEdit1->setFocus();
    QTextCursor found(RichEdit1->document());
    found.setPosition(int(match));
    // Selects the match. Example: a match at 10 for a 4-character search selects positions 10 to
    // 14.
    found.setPosition(int(match + what.size()), QTextCursor::KeepAnchor);
    RichEdit1->setTextCursor(found);
}

} // namespace qb
