// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The modal note editor: a title above a plain-text body, the Save button,
// the body's context menu and the find dialog.

#include "drafts.h"
#include "fileaccess.h"
#include "textfind.h"
#include "windowframe.h"

#include <QDateTime>
#include <QDialog>
#include <QStringDecoder>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QThreadPool;
class QTimer;
class QToolButton;

namespace qb {

class BodyEdit;
class Notebook;
enum class ChangedNote;
class Prompter;
class FindDialog;
struct Preferences;

// Which note an editor opens: an empty id for a new note.
struct EditorRequest {
    QString noteId;
    qsizetype position = -1; // where the note stands in its group's list
    QString title;
    QString body;
    // Or the note file's bytes, which the editor decodes as they go into
    // the body: a long note's text is never held whole twice.
    QByteArray fileBytes;
    FileStamp file;              // the note file as it was read
    bool pasteClipboard = false; // a new note starts with the clipboard's text
    // Text taken up again from a draft: the editor starts with it unsaved,
    // as if typed again, and keeps it in that draft's file.
    QString draftFile;
    bool unsaved = false;
};

class NoteEditor : public QDialog {
    Q_OBJECT
public:
    // Creation applies the remembered geometry, the font size and wrapping.
    // The request is taken: a long note's text is not kept twice.
    NoteEditor(EditorRequest request, Notebook &notebook, const Preferences &prefs, QString settingsPath,
               Prompter &prompter, QWidget *parent = nullptr);
    ~NoteEditor() override;

    // Stores the note through the notebook; a failure is shown. When another
    // program changed the note since it was read, the user chooses first:
    // overwrite it, keep both, or go on editing. True when stored.
    bool save();

    // The body's text as it is stored: one '\n' per line break, every
    // other character as typed. Positions match the body's cursor positions
    // but where the body shows a long line in parts (BodyEdit). A note
    // still loading is loaded whole first.
    QString bodyText();
    QString titleText() const;

    bool isModified() const { return m_modified; }
    // Changed since the last save, whether or not saving on close is on.
    bool hasUnsavedChanges() const { return m_unsaved; }

    // Keeps the unsaved text in a draft in this folder, for the note of this
    // group: at most DraftIntervalMs after a change, and at once by
    // writeDraftNow(). A save or a discard removes it. Before the editor shows.
    void keepDrafts(const DraftFolder &folder, const QString &group);
    static constexpr int DraftIntervalMs = 2000;
    // The draft's file name, once it has one.
    const QString &draftFileName() const { return m_draftFile; }
    // Writes the draft now when there are unsaved changes; true when the
    // text is in a draft (or there is nothing to keep).
    bool writeDraftNow();
    // The program ends without the editor's close (a signal, the end of the
    // session): unsaved text is saved where saving on close is on, without
    // a question, else (or when that fails) kept as a draft. Shows nothing.
    void keepTextAtEnd();
    // Whether the new note this editor opened is stored (and is updated from now on).
    bool isNewNoteSaved() const { return m_newNoteSaved; }
    // The id of the note, once it has one.
    const QString &noteId() const { return m_noteId; }

    // Find Next of the find dialog.
    void findNext();

signals:
    // The note was stored; newNote when it was added to the group.
    void noteSaved(bool newNote);
    // A save failed; the notebook holds what the files say now.
    void saveFailed();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void createWidgets();
    void createMenu();
    void applyPreferences();
    void firstShow();
    bool mayClose();
    void finishClose();
    void textChanged();
    void bodyChanged();
    void titleChanged();
    void prepareMenu();
    void paste();
    void deleteSelection();
    void clearText();
    void openFind();
    // F3 (down) and Shift+F3 (up).
    void findAgainFromKey(bool down);
    void findWith(const FindOptions &options);
    void requestClose();
    // The remembered outer size, applied once the window frame is known.
    void applyRememberedGeometry();
    void replaceSelection(const QString &text);
    // showErrors false: a failure goes to standard error only.
    bool store(ChangedNote ifChanged, bool showErrors = true);
    // A draft due: the text is read a few blocks at a time from the event
    // loop (readDraftPart), then a worker writes it, so that typing goes on
    // meanwhile. writeDraftNow() and removeDraft() wait for that worker.
    void draftDue();
    void readDraftPart();
    void stopDraftInBackground();
    // The draft as it stands but its body; the base when known.
    Draft draftHeader();
    // The base a worker worked out, for this state of the note file.
    void draftWritten(const DraftBase &base, const FileStamp &baseOf);
    void showDraftProblem(const QString &error);
    void removeDraft();

    // A long note goes into the body in parts: before the editor shows, the
    // lines that fill its first page; the rest from the event loop once that
    // page is painted. Until the whole text is in, the body takes no input
    // of its own, has no undo history and counts no change, and whatever
    // reads or writes the body (save, close with automatic save, find, the
    // menu's commands, keys and clicks in the body) loads the rest first.
    void setBody(const QString &text);
    void setBodyFromFile(const QByteArray &bytes);
    bool isLoading() const { return !m_loadingText.isEmpty() || !m_loadingBytes.isEmpty(); }
    // The next part of the text still to go in, of about `length`.
    QString takeLoadingPart(qsizetype length);
    void startLoading();
    void loadNextPart();
    void loadWholeBody();
    void appendLoadedPart(qsizetype length);

    Notebook &m_notebook;
    const Preferences &m_prefs;
    QString m_settingsPath;
    Prompter &m_prompter;

    QLineEdit *m_title = nullptr;
    BodyEdit *m_body = nullptr;
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_findButton = nullptr;
    QMenu *m_menu = nullptr;
    FindDialog *m_findDialog = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_cut = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_selectAll = nullptr;
    QAction *m_clear = nullptr;
    QAction *m_find = nullptr;

    QLabel *m_draftProblem = nullptr; // says that the text is not kept in a draft
    QTimer *m_draftTimer = nullptr;
    QTimer *m_draftReadTimer = nullptr;
    QByteArray m_draftRead;          // the body read so far, UTF-8
    qsizetype m_draftReadAt = -1;    // the body's position to go on from
    int m_draftReadRestarts = 0;
    QThreadPool *m_draftWriter = nullptr;
    QTimer *m_loadTimer = nullptr;
    QString m_loadingText;   // the whole text of a note still loading
    QByteArray m_loadingBytes; // or its file's bytes
    QStringDecoder m_decoder{QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom};
    qsizetype m_loadedTo = 0; // how much of it the body holds
    bool m_insertingPart = false;
    Qt::TextInteractionFlags m_bodyInteraction; // the body's own, given back once loaded

    QString m_noteId;
    qsizetype m_position = -1;
    FileStamp m_file; // the note file as this editor last read or wrote it
    bool m_existing = false;     // opened on a stored note
    bool m_pasteClipboard = false;
    bool m_showing = false;      // shown, so that changes count
    bool m_modified = false;
    bool m_newNoteSaved = false;
    bool m_unsaved = false;

    DraftFolder m_drafts; // not set: no drafts
    QString m_group;
    QString m_draftFile;
    QDateTime m_lastChange;
    DraftBase m_draftBase;       // the base of the text, for m_draftBaseOf
    FileStamp m_draftBaseOf;
    bool m_draftBaseKnown = false; // m_draftBase is worked out for m_draftBaseOf

    WindowFrame m_frame;
    std::optional<int> m_outerWidth;
    std::optional<int> m_outerHeight;
    QSize m_appliedSize;
    bool m_centre = false;
    bool m_shown = false;
    bool m_activated = false;
    bool m_appQuitting = false;
};

} // namespace qb
