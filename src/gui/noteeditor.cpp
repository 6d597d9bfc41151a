// SPDX-License-Identifier: GPL-3.0-or-later
#include "noteeditor.h"

#include "bodyedit.h"
#include "finddialog.h"
#include "inifile.h"
#include "largepages.h"
#include "notebook.h"
#include "prompter.h"
#include "settings.h"
#include "storeformats.h"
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
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <limits>
#include <utility>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

namespace qb {

namespace {

const QSize DesignedClientSize(884, 561);
QString saveCaption() { return NoteEditor::tr("Save"); }
QString modifiedSaveCaption() { return NoteEditor::tr("*Save", "the Save button while the note has unsaved changes"); }

// A long note's first part fills a page of the largest window; the rest
// goes in by parts short enough to keep the window responsive.
constexpr qsizetype FirstPartLength = 64 * 1024;
constexpr qsizetype PartLength = 1024 * 1024;

// Where a part of at least length characters from from ends: after the
// line break that ends the line it reaches, or at the text's end. So no
// line is laid out again for each part, and no CR LF is split. A line that
// goes on for long is shown in parts of its own (BodyEdit): the part ends
// where it reached, never inside a surrogate pair.
qsizetype partEnd(const QString &text, qsizetype from, qsizetype length)
{
    if (text.size() - from <= length)
        return text.size();
    const qsizetype reach = from + length;
    const qsizetype lineBreak =
        QStringView(text).sliced(reach - 1, std::min(text.size() - reach + 1, BodyEdit::PartLength)).indexOf(u'\n');
    if (lineBreak >= 0)
        return reach + lineBreak;
    return text[reach - 1].isHighSurrogate() ? reach + 1 : reach;
}

// The font this many times as large, in its own unit.
QFont scaledFont(QFont font, qreal factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qRound(font.pixelSize() * factor));
    return font;
}

// The title box keeps the caret where it is when it gets the focus by Tab,
// instead of selecting its text.
class TitleEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *e) override
    {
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
        return false;
    }

private:
    bool &m_quitting;
};

} // namespace

NoteEditor::NoteEditor(EditorRequest request, Notebook &notebook, const Preferences &prefs,
                       QString settingsPath, Prompter &prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_notebook(notebook), m_prefs(prefs), m_settingsPath(std::move(settingsPath)), m_prompter(prompter),
      m_noteId(request.noteId), m_position(request.position), m_file(request.file),
      m_existing(!request.noteId.isEmpty()),
      m_pasteClipboard(request.pasteClipboard), m_unsaved(request.unsaved), m_draftFile(request.draftFile),
      m_frame(this)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Edit - Quillbox"));
    createWidgets();
    createMenu();
    resize(DesignedClientSize);
    move(0, 0);
    applyPreferences();
    // Set before the editor is shown: not a change.
    m_title->setText(titleOnOneLine(request.title));
    if (!request.fileBytes.isEmpty())
        setBodyFromFile(std::exchange(request.fileBytes, QByteArray()));
    else
        setBody(std::exchange(request.body, QString()));
    // At the program's end the editor closes without its close handling.
    new QuitWatcher(this, m_appQuitting);
}

NoteEditor::~NoteEditor()
{
    m_draftWriter->waitForDone();
}

void NoteEditor::createWidgets()
{
    auto *pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setFixedHeight(40);
    auto *lbl1 = new QLabel(tr("Title:"), pnl1);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    // A third and a quarter larger than the window's font: 16 and 15
    // pixels where it is 9 points on a screen of 96 dots per inch.
    QFont labelFont = scaledFont(lbl1->font(), 4.0 / 3);
    labelFont.setUnderline(true);
    lbl1->setFont(labelFont);
    m_title = new TitleEdit(pnl1);
    m_title->setObjectName(QStringLiteral("edt1"));
    m_title->setAccessibleName(tr("Title"));
    lbl1->setBuddy(m_title);
    QFont titleFont = scaledFont(m_title->font(), 5.0 / 4);
    m_title->setFont(titleFont);
    m_findButton = new QToolButton(pnl1);
    m_findButton->setObjectName(QStringLiteral("btn2"));
    m_findButton->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"),
                                   style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    m_findButton->setToolTip(tr("Find"));
    m_findButton->setAccessibleName(tr("Find"));
    m_findButton->setAccessibleDescription(tr("Finds a text in the note"));
    m_findButton->setFocusPolicy(Qt::NoFocus);
    m_findButton->setAutoRaise(true);
    auto *top = new QHBoxLayout(pnl1);
    top->setContentsMargins(8, 4, 8, 4);
    top->addWidget(lbl1);
    top->addWidget(m_title, 1);
    top->addWidget(m_findButton);
    pnl1->setFixedHeight(std::max(40, top->sizeHint().height())); // a larger font needs more

    auto *pnl3 = new QWidget(this);
    pnl3->setObjectName(QStringLiteral("pnl3"));
    m_body = new BodyEdit(pnl3);
    m_body->setObjectName(QStringLiteral("RichEdit1"));
    m_body->setAccessibleName(tr("Note text"));
    m_body->setTabChangesFocus(false);
    auto *middle = new QVBoxLayout(pnl3);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->addWidget(m_body);

    auto *pnl2 = new QWidget(this);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    pnl2->setFixedHeight(40);
    m_saveButton = new QToolButton(pnl2);
    m_saveButton->setObjectName(QStringLiteral("btn1"));
    m_saveButton->setAccessibleDescription(tr("Saves the note"));
    m_saveButton->setText(saveCaption());
    m_saveButton->setIcon(QIcon::fromTheme(QStringLiteral("document-save"),
                                   style()->standardIcon(QStyle::SP_DialogSaveButton)));
    m_saveButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_saveButton->setFocusPolicy(Qt::NoFocus);
    m_draftProblem = new QLabel(pnl2);
    m_draftProblem->setObjectName(QStringLiteral("draftProblem"));
    m_draftProblem->setTextFormat(Qt::PlainText);
    m_draftProblem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long reason is cut
    m_draftProblem->hide();
    auto *bottom = new QHBoxLayout(pnl2);
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->addWidget(m_saveButton);
    bottom->addSpacing(12);
    bottom->addWidget(m_draftProblem, 1);
    bottom->addStretch(0); // the button stays at the left while the line is hidden
    pnl2->setFixedHeight(std::max(40, bottom->sizeHint().height())); // a larger font needs more

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnl1);
    layout->addWidget(pnl3, 1);
    layout->addWidget(pnl2);

    m_findDialog = new FindDialog(this);

    // Started by a change and not again by the changes after it: the text
    // is in a draft at most one interval after any change, also while the
    // typing goes on without a pause.
    m_draftTimer = new QTimer(this);
    m_draftTimer->setObjectName(QStringLiteral("draftTimer"));
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(DraftIntervalMs);
    connect(m_draftTimer, &QTimer::timeout, this, &NoteEditor::draftDue);
    // A few milliseconds of reading in every ten: keys and paints come
    // between, and a long note is read within a fraction of a second.
    m_draftReadTimer = new QTimer(this);
    m_draftReadTimer->setObjectName(QStringLiteral("draftReadTimer"));
    m_draftReadTimer->setInterval(10);
    connect(m_draftReadTimer, &QTimer::timeout, this, &NoteEditor::readDraftPart);
    m_draftWriter = new QThreadPool(this);
    m_draftWriter->setMaxThreadCount(1);
    // What is read already must be read again when it changes.
    connect(m_body->document(), &QTextDocument::contentsChange, this, [this](int position) {
        if (m_draftReadTimer->isActive() && position < m_draftReadAt) {
            m_draftRead.truncate(0);
            m_draftReadAt = 0;
            ++m_draftReadRestarts;
        }
    });

    connect(m_title, &QLineEdit::textChanged, this, &NoteEditor::titleChanged);
    connect(m_body, &QPlainTextEdit::textChanged, this, &NoteEditor::bodyChanged);
    connect(m_saveButton, &QToolButton::clicked, this, [this] { save(); });
    connect(m_findButton, &QToolButton::clicked, this, &NoteEditor::openFind);
    connect(m_findDialog, &FindDialog::findNext, this, &NoteEditor::findNext);

    // F3 and Shift+F3 find the find text again, down and up, from the
    // editor and from the find dialog; without a find text they open find.
    auto findAgain = [this](const char *name, const QKeySequence &key, bool down) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        m_findDialog->addAction(a);
        connect(a, &QAction::triggered, this, [this, down] { findAgainFromKey(down); });
    };
    findAgain("FindNextKey1", QKeySequence(Qt::Key_F3), true);
    findAgain("FindPreviousKey1", QKeySequence(Qt::SHIFT | Qt::Key_F3), false);

    m_title->installEventFilter(this);
    m_body->installEventFilter(this);
    m_body->viewport()->installEventFilter(this);
}

void NoteEditor::createMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pm1"));
    auto item = [this](QAction *&action, const char *name, const QString &caption, const QKeySequence &key,
                       auto handler) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // Menu keys act only while the body has the focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, [this, handler] {
            loadWholeBody();
            handler();
        });
        m_menu->addAction(action);
        m_body->addAction(action);
    };
    auto separator = [this](const char *name) { m_menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    item(m_undo, "Undo1", tr("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { m_body->undoStep(); });
    item(m_redo, "Redo1", tr("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
         [this] { m_body->redoStep(); });
    separator("N1");
    item(m_cut, "Cut1", tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), [this] { m_body->change([this] { m_body->cut(); }); });
    item(m_copy, "Copy1", tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [this] { m_body->copy(); });
    item(m_paste, "Paste1", tr("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [this] { paste(); });
    item(m_delete, "Delete1", tr("Delete"), QKeySequence(Qt::Key_Delete), [this] { deleteSelection(); });
    separator("N4");
    item(m_selectAll, "Repeat1", tr("SelectAll   "), QKeySequence(Qt::CTRL | Qt::Key_A),
         [this] { m_body->selectAll(); });
    item(m_clear, "Clear1", tr("Clear"), QKeySequence(), [this] { clearText(); });
    item(m_find, "Find1", tr("Find..."), QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFind(); });

    connect(m_menu, &QMenu::aboutToShow, this, &NoteEditor::prepareMenu);
}

// --- lifecycle -----------------------------------------------------------------

void NoteEditor::applyPreferences()
{
    const StoredGeometry stored = readGeometry(IniFile(m_settingsPath), EditorGeometry);
    if (m_prefs.rememberEditorPosition) {
        const QPoint designed = pos();
        move(stored.left.value_or(designed.x()), stored.top.value_or(designed.y()));
    } else {
        m_centre = true;
    }
    if (m_prefs.rememberEditorSize) {
        m_outerHeight = stored.height;
        m_outerWidth = stored.width;
        applyRememberedGeometry();
        if (stored.maximized)
            setWindowState(Qt::WindowMaximized);
    }
    QFont bodyFont = m_body->font();
    bodyFont.setPointSize(m_prefs.editorFontSize);
    m_body->setFont(bodyFont);
    m_body->setLineWrapMode(m_prefs.wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_body->setHorizontalScrollBarPolicy(m_prefs.wordWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void NoteEditor::applyRememberedGeometry()
{
    if (!m_outerWidth && !m_outerHeight)
        return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // The stored size is the outer one; the frame's share of it is taken
    // off with the margins known now, so that the size stays the same from
    // one editor to the next.
    const QMargins m = m_frame.margins();
    const int width = m_outerWidth ? *m_outerWidth - m.left() - m.right() : DesignedClientSize.width();
    const int height = m_outerHeight ? *m_outerHeight - m.top() - m.bottom() : DesignedClientSize.height();
    resize(width, height);
    m_appliedSize = size();
}

void NoteEditor::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    applyRememberedGeometry();
    if (m_centre)
        m_frame.centreIn(QGuiApplication::primaryScreen()->geometry());
    firstShow();
}

void NoteEditor::firstShow()
{
    m_showing = true;
    // Text taken up again from a draft is unsaved, as if typed again.
    if (m_unsaved && !m_prefs.autoSave) {
        m_saveButton->setText(modifiedSaveCaption());
        m_modified = true;
    }
    if (m_pasteClipboard) {
        loadWholeBody();
        const QString text = withLfLineBreaks(m_prompter.clipboardText());
        if (!text.isEmpty() || m_body->textCursor().hasSelection())
            replaceSelection(text);
        m_pasteClipboard = false;
    }
    m_body->setFocus();
}

void NoteEditor::textChanged()
{
    if (!m_showing)
        return;
    m_unsaved = true;
    m_lastChange = QDateTime::currentDateTimeUtc();
    if (m_drafts.isSet() && !m_draftTimer->isActive())
        m_draftTimer->start();
    if (m_prefs.autoSave)
        return;
    m_saveButton->setText(modifiedSaveCaption());
    m_modified = true;
}

void NoteEditor::bodyChanged()
{
    if (!isLoading() && !m_insertingPart)
        textChanged();
}

// A title is one line: a line break pasted into it becomes a space.
void NoteEditor::titleChanged()
{
    const QString text = m_title->text();
    if (hasLineBreak(text)) {
        // The caret stays after what stood before it: a CR LF became one space.
        const int cursor = int(titleOnOneLine(text.left(m_title->cursorPosition())).size());
        m_title->setText(titleOnOneLine(text));
        m_title->setCursorPosition(cursor);
        return; // setText() comes back here with the text on one line
    }
    textChanged();
}

void NoteEditor::closeEvent(QCloseEvent *e)
{
    if (m_appQuitting) {
        // The program ends without the close's questions: the text stays in a draft.
        writeDraftNow();
        e->accept();
        return;
    }
    e->ignore();
    if (!mayClose())
        return;
    // With automatic save on, a note with a title or a text is saved; a
    // failed save keeps the editor open.
    if (m_prefs.autoSave && (!m_title->text().isEmpty() || !m_body->document()->isEmpty())
        && !store(ChangedNote::SaveAsNew))
        return;
    if (!guarded(m_prompter, this, [this] { finishClose(); }))
        return;
    // Saved, or left unsaved on purpose: no draft stays.
    removeDraft();
    setResult(QDialog::Rejected);
    e->accept();
}

bool NoteEditor::mayClose()
{
    if (m_prefs.autoSave || !m_modified)
        return true;
    const QMessageBox::StandardButton answer =
        m_prompter.question(this, tr("Save note before exit?"), tr("Confirm"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    switch (answer) {
    case QMessageBox::Yes:
        return save(); // a failed save keeps the editor open
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void NoteEditor::finishClose()
{
    if (m_prefs.rememberEditorPosition || m_prefs.rememberEditorSize) {
        IniFile ini(m_settingsPath);
        const QRect outer = frameGeometry();
        if (m_prefs.rememberEditorPosition)
            writePosition(ini, EditorGeometry, outer.topLeft());
        if (m_prefs.rememberEditorSize)
            writeSize(ini, EditorGeometry, outer.size(), isMaximized());
        ini.save();
    }
    // Cleared only once the close cannot fail any more: an editor that
    // stays open keeps knowing that its new note is stored.
    m_newNoteSaved = false;
    m_modified = false;
}

void NoteEditor::requestClose()
{
    close();
}

void NoteEditor::keyPressEvent(QKeyEvent *e)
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

void NoteEditor::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !m_activated) {
        // Some window managers tell the frame's size only once the window
        // is on screen; a size the user chose meanwhile stays.
        m_activated = true;
        if (size() == m_appliedSize)
            applyRememberedGeometry();
    }
}

bool NoteEditor::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_body || watched == m_body->viewport()) {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
            loadWholeBody(); // then the body takes it as usual
            break;
        case QEvent::Paint:
            // The rest goes in once the first page is on screen.
            if (isLoading() && !m_loadTimer->isActive())
                m_loadTimer->start();
            break;
        default:
            break;
        }
        if (e->type() == QEvent::ContextMenu) {
            m_menu->popup(static_cast<QContextMenuEvent *>(e)->globalPos());
            return true;
        }
    }
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
        return false;
    if (watched != m_title && watched != m_body)
        return false;
    auto *key = static_cast<QKeyEvent *>(e);

    if (watched == m_body) {
        // The menu's keys belong to the menu: the body does not claim them,
        // and a key whose item is disabled does nothing.
        const QKeySequence pressed(
            QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
        for (const QAction *action : m_menu->actions()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                e->ignore();
                return true;
            }
        }
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    if (key->key() == Qt::Key_S && (key->modifiers() & Qt::ControlModifier)) {
        save();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        requestClose();
        return true;
    }
    return false;
}

// --- saving ----------------------------------------------------------------------

bool NoteEditor::save()
{
    return store(ChangedNote::Ask);
}

bool NoteEditor::store(ChangedNote ifChanged, bool showErrors)
{
    NoteDraft draft;
    draft.id = m_noteId;
    draft.position = m_position;
    draft.title = m_title->text();
    draft.body = bodyText();
    draft.file = m_file;
    draft.ifChanged = ifChanged;
    SaveResult result = m_notebook.saveNote(draft, Notebook::Finish::Later);
    if (result.changedOnDisk) {
        switch (m_prompter.question(this,
                                    tr("This note was changed by another program since you opened it. "
                                                   "Overwrite it?\n\nYes replaces the other program's text; No keeps "
                                                   "it and saves this text as a new note."),
                                    tr("Confirm"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                    QMessageBox::No)) {
        case QMessageBox::Yes:
            return store(ChangedNote::Overwrite);
        case QMessageBox::No:
            return store(ChangedNote::SaveAsNew);
        default:
            return false; // go on editing
        }
    }
    // A new note is listed now: the window shows it while the index is
    // looked at once more and the note's file takes its name.
    bool shown = false;
    if (result.addedNew && result.succeeded()) {
        emit noteSaved(true);
        shown = !m_notebook.finishSave(result);
    }
    if (result.file.exists)
        m_file = result.file;
    if (!result.id.isEmpty()) {
        // Stored: from now on this note is updated, never added again.
        m_noteId = result.id;
        // A new note comes last; a note saved again stays about where it was.
        m_position = m_notebook.notes().positionOfId(
            result.id, result.addedNew ? m_notebook.notes().size() - 1 : m_position);
        if (!m_existing)
            m_newNoteSaved = true;
        if (!shown)
            emit noteSaved(result.addedNew);
    }
    if (!result.error.isEmpty()) {
        if (result.id.isEmpty())
            emit saveFailed();
        if (showErrors)
            m_prompter.error(this, result.error);
        else
            qWarning("%s", qPrintable(result.error));
        return false;
    }
    m_saveButton->setText(saveCaption());
    m_modified = false;
    m_unsaved = false;
    removeDraft();
    return true;
}

// --- drafts ----------------------------------------------------------------------

void NoteEditor::keepDrafts(const DraftFolder &folder, const QString &group)
{
    m_drafts = folder;
    m_group = group;
}

void NoteEditor::draftDue()
{
    if (!m_unsaved || !m_drafts.isSet())
        return;
    m_draftRead.clear();
    // Room for the whole text at once: no copy as it grows.
    const qsizetype length = m_body->document()->characterCount();
    m_draftRead.reserve(length + length / 8);
    m_draftReadAt = 0;
    m_draftReadRestarts = 0;
    readDraftPart();
    if (m_draftReadAt >= 0)
        m_draftReadTimer->start();
}

void NoteEditor::readDraftPart()
{
    // A few milliseconds at a time; when changes before the position keep
    // asking for a new start, the rest at once.
    const QDeadlineTimer until(m_draftReadRestarts < 3 ? 3 : QDeadlineTimer::Forever);
    m_draftReadAt = m_body->appendStoredUtf8(m_draftRead, m_draftReadAt, until);
    if (m_draftReadAt >= 0)
        return;
    m_draftReadTimer->stop();
    Draft draft = draftHeader();
    const bool baseKnown = m_noteId.isEmpty() || (m_draftBaseKnown && m_draftBaseOf == m_file);
    // The worker has copies: the folder, the store, the note file's stamp.
    m_draftWriter->start([this, draft, body = std::exchange(m_draftRead, QByteArray()), folder = m_drafts,
                          store = m_notebook.store(), file = m_file, baseKnown]() mutable {
#if defined(Q_OS_LINUX)
        // Below the window's thread, which the person is typing into (on
        // Linux the nice value is the thread's own).
        setpriority(PRIO_PROCESS, 0, 10);
#endif
        if (!baseKnown)
            draft.base = draftBaseOf(store, draft.group, draft.noteId, file);
        QString error;
        try {
            folder.write(draft, body);
        } catch (const FsError &e) {
            error = e.text();
        }
        body.clear();
        releaseFreeMemory();
        QMetaObject::invokeMethod(
            this, [this, error, base = draft.base, file, baseKnown] {
                if (!baseKnown)
                    draftWritten(base, file);
                showDraftProblem(error);
            },
            Qt::QueuedConnection);
    });
}

void NoteEditor::stopDraftInBackground()
{
    m_draftReadTimer->stop();
    m_draftRead.clear();
    m_draftReadAt = -1;
    m_draftWriter->waitForDone();
}

void NoteEditor::draftWritten(const DraftBase &base, const FileStamp &baseOf)
{
    m_draftBase = base;
    m_draftBaseOf = baseOf;
    m_draftBaseKnown = true;
}

Draft NoteEditor::draftHeader()
{
    Draft draft;
    if (m_draftFile.isEmpty())
        m_draftFile = m_drafts.newFileName();
    draft.fileName = m_draftFile;
    draft.group = m_group;
    draft.noteId = m_noteId;
    // Worked out once for each state of the note file: a read and a hash.
    if (!m_noteId.isEmpty() && m_draftBaseKnown && m_draftBaseOf == m_file)
        draft.base = m_draftBase;
    draft.typed = m_lastChange.isValid() ? m_lastChange : QDateTime::currentDateTimeUtc();
    draft.title = m_title->text();
    return draft;
}

bool NoteEditor::writeDraftNow()
{
    m_draftTimer->stop();
    // After a write still under way, never before it.
    stopDraftInBackground();
    if (!m_unsaved || !m_drafts.isSet())
        return true;
    Draft draft = draftHeader();
    if (!m_noteId.isEmpty() && !(m_draftBaseKnown && m_draftBaseOf == m_file)) {
        m_draftBase = draftBaseOf(m_notebook.store(), m_group, m_noteId, m_file);
        m_draftBaseOf = m_file;
        m_draftBaseKnown = true;
        draft.base = m_draftBase;
    }
    draft.body = bodyText();
    QString error;
    try {
        m_drafts.write(draft);
    } catch (const FsError &e) {
        error = e.text();
    }
    showDraftProblem(error);
    return error.isEmpty();
}

void NoteEditor::showDraftProblem(const QString &error)
{
    if (error.isEmpty()) {
        m_draftProblem->hide();
        return;
    }
    // Said beside the Save button, not in a box: typing goes on.
    m_draftProblem->setText(tr("Unsaved text is not kept in a draft: %1").arg(error));
    m_draftProblem->setToolTip(error);
    m_draftProblem->show();
    qWarning("%s", qPrintable(error));
}

void NoteEditor::removeDraft()
{
    m_draftTimer->stop();
    // A write under way would bring it back.
    stopDraftInBackground();
    if (m_draftFile.isEmpty() || !m_drafts.isSet())
        return;
    QString reason;
    if (!m_drafts.remove(m_draftFile, &reason))
        qWarning("%s: %s", qPrintable(m_draftFile), qPrintable(reason));
}

void NoteEditor::keepTextAtEnd()
{
    if (!m_unsaved)
        return;
    if (m_prefs.autoSave) {
        // As the close saves: a note with a title or a text; an emptied one
        // is left as it is stored.
        if (m_title->text().isEmpty() && bodyText().isEmpty()) {
            removeDraft();
            return;
        }
        if (store(ChangedNote::SaveAsNew, false))
            return;
    }
    writeDraftNow();
}

QString NoteEditor::titleText() const
{
    return m_title->text();
}

QString NoteEditor::bodyText()
{
    loadWholeBody();
    return m_body->storedText();
}

// --- loading a long note ------------------------------------------------------

void NoteEditor::setBody(const QString &text)
{
    m_body->setLineGrouping(text.count(u'\n') >= BodyEdit::GroupFromLines);
    if (text.size() <= FirstPartLength) {
        m_body->setStoredText(text);
        return;
    }
    m_loadingText = text;
    m_loadedTo = 0;
    m_body->beginAppending();
    m_body->setStoredText(takeLoadingPart(FirstPartLength));
    startLoading();
}

void NoteEditor::setBodyFromFile(const QByteArray &bytes)
{
    // As noteTextFromBytes() reads it: the one byte-order mark dropped, the
    // rest decoded part by part by one decoder, which carries a character
    // cut between two parts over, and line breaks made '\n'.
    m_loadingBytes = bytes;
    m_loadedTo = QByteArrayView(bytes).startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype lines = std::max(bytes.count('\n'), bytes.count('\r'));
    m_body->setLineGrouping(lines >= BodyEdit::GroupFromLines);
    m_body->beginAppending();
    m_body->setStoredText(takeLoadingPart(FirstPartLength));
    startLoading();
}

QString NoteEditor::takeLoadingPart(qsizetype length)
{
    QString part;
    if (!m_loadingBytes.isEmpty()) {
        const QByteArrayView bytes(m_loadingBytes);
        qsizetype end = bytes.size();
        if (end - m_loadedTo > length) {
            // After the line break that ends the line it reaches, as below;
            // never between the CR and the LF of one line break.
            const qsizetype reach = m_loadedTo + length;
            const qsizetype lineBreak =
                bytes.sliced(reach - 1, std::min(bytes.size() - reach + 1, BodyEdit::PartLength)).indexOf('\n');
            end = lineBreak >= 0 ? reach + lineBreak
                : bytes[reach - 1] == '\r' && bytes[reach] == '\n' ? reach + 1
                                                                    : reach;
        }
        part = withLfLineBreaks(m_decoder(bytes.sliced(m_loadedTo, end - m_loadedTo)));
        m_loadedTo = end;
        if (end == bytes.size())
            m_loadingBytes.clear();
        return part;
    }
    const qsizetype end = partEnd(m_loadingText, m_loadedTo, length);
    part = m_loadingText.sliced(m_loadedTo, end - m_loadedTo);
    m_loadedTo = end;
    if (end == m_loadingText.size())
        m_loadingText.clear();
    return part;
}

void NoteEditor::startLoading()
{
    if (!isLoading()) {
        m_body->endAppending();
        return;
    }
    m_bodyInteraction = m_body->textInteractionFlags();
    m_body->setTextInteractionFlags(Qt::NoTextInteraction);
    m_body->document()->setUndoRedoEnabled(false);
    m_loadTimer = new QTimer(this);
    m_loadTimer->setInterval(0);
    connect(m_loadTimer, &QTimer::timeout, this, &NoteEditor::loadNextPart);
}

void NoteEditor::loadNextPart()
{
    // A long line in parts goes in by larger parts: the body's marks of its
    // part breaks are moved along with every block put in after them.
    if (isLoading())
        appendLoadedPart(m_body->hasPartBreaks() ? 4 * PartLength : PartLength);
}

void NoteEditor::loadWholeBody()
{
    if (isLoading())
        appendLoadedPart(std::numeric_limits<qsizetype>::max() / 2);
}

void NoteEditor::appendLoadedPart(qsizetype length)
{
    QTextCursor atEnd(m_body->document());
    atEnd.movePosition(QTextCursor::End);
    m_insertingPart = true; // the last part too is no change
    m_body->insertStoredText(atEnd, takeLoadingPart(length));
    if (!isLoading())
        m_body->endAppending();
    m_insertingPart = false;
    if (isLoading())
        return;
    // All in: the body is as setPlainText() leaves it, cursor and view
    // still at the start.
    m_loadTimer->stop();
    m_loadedTo = 0;
    m_body->document()->setUndoRedoEnabled(!m_body->hasPartBreaks());
    m_body->document()->setModified(false);
    m_body->setTextInteractionFlags(m_bodyInteraction);
    // The note's text as read, and the parts made of it, are let go.
    releaseFreeMemory();
}

// --- editing commands -----------------------------------------------------------

void NoteEditor::prepareMenu()
{
    const bool selected = m_body->textCursor().hasSelection();
    m_cut->setEnabled(selected);
    m_copy->setEnabled(selected);
    m_delete->setEnabled(selected);
}

void NoteEditor::replaceSelection(const QString &text)
{
    QTextCursor cursor = m_body->textCursor();
    cursor.beginEditBlock();
    m_body->insertStoredText(cursor, text);
    cursor.endEditBlock();
    m_body->setTextCursor(cursor);
}

void NoteEditor::paste()
{
    replaceSelection(withLfLineBreaks(m_prompter.clipboardText()));
}

void NoteEditor::deleteSelection()
{
    QTextCursor cursor = m_body->textCursor();
    if (cursor.hasSelection()) {
        m_body->change([&] { cursor.removeSelectedText(); });
        m_body->setTextCursor(cursor);
    }
}

void NoteEditor::clearText()
{
    // Removed as one edit, so that Undo brings the text back.
    QTextCursor cursor(m_body->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    m_body->setTextCursor(cursor);
}

// --- find --------------------------------------------------------------------------

void NoteEditor::openFind()
{
    m_findDialog->setFindText(m_body->selectedStoredText().left(MaxFindTextLength));
    m_findDialog->showBeside(this);
}

void NoteEditor::findNext()
{
    findWith(m_findDialog->options());
}

void NoteEditor::findAgainFromKey(bool down)
{
    if (m_findDialog->findText().isEmpty()) {
        openFind();
        return;
    }
    FindOptions options = m_findDialog->options();
    options.down = down;
    findWith(options);
}

void NoteEditor::findWith(const FindOptions &options)
{
    const QString what = m_findDialog->findText();
    const QString text = bodyText();
    const QTextCursor current = m_body->textCursor();
    // Positions of the text: the body may show a long line in parts.
    const qsizetype start = m_body->textPosition(current.selectionStart());
    const qsizetype match =
        findInText(text, what, start, m_body->textPosition(current.selectionEnd()) - start, options);
    if (match < 0) {
        m_prompter.beep();
        return;
    }
    // The body becomes the editor's focus, with the match selected; the
    // find dialog stays the active window while it is, so that the next
    // Enter finds again there instead of typing over the match.
    if (!m_findDialog->isActiveWindow())
        activateWindow();
    m_body->setFocus();
    QTextCursor found(m_body->document());
    found.setPosition(int(m_body->bodyPosition(match, true)));
    found.setPosition(int(m_body->bodyPosition(match + what.size(), false)), QTextCursor::KeepAnchor);
    m_body->setTextCursor(found);
}

} // namespace qb
