// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window: the note list with its search box, the Groups menu, the
// toolbar, the tray icon and the window's own settings. It shows the
// notebook and forwards the user's choices to it.

#include "drafts.h"
#include "locations.h"
#include "notebook.h"
#include "runmark.h"
#include "settings.h"
#include "undodelete.h"
#include "windowframe.h"

#include <QIcon>
#include <QMainWindow>

#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QThread;

namespace qb {

class Prompter;
class NoteListModel;
class NoteTable;
class ListSelection;
class SearchBox;
class TextSearchControl;
class TrayIcon;
class NoteEditor;
class StoreWatcher;
struct CommandResult;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The settings file and the store where the locations say.
    MainWindow(Locations locations, Prompter &prompter, QWidget *parent = nullptr);
    // A portable copy's window: this settings file, the store where its path says.
    MainWindow(QString settingsPath, Prompter &prompter, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window as the settings say: maximized or normal, centred
    // unless its position is remembered.
    void showAtStart();

    const Notebook &notebook() const { return m_notebook; }
    const Preferences &preferences() const { return m_prefs; }
    const QString &settingsPath() const { return m_locations.settingsPath; }
    const Locations &locations() const { return m_locations; }
    NoteListModel *model() const { return m_model; }
    // The open note editor, if any.
    NoteEditor *editor() const { return m_editor; }

    // Reads the active group's notes and shows them; resetSearch empties the
    // search box and shows the whole group.
    void reloadNoteList(bool resetSearch);
    // Reads the group index and rebuilds the Groups menu and the status line.
    void reloadGroupMenu();

    // The commands. Each shows its own questions, refusals and errors.
    void addNote();
    void viewNote();
    void deleteSelectedNotes();
    // Brings back the notes of the last delete, at their old ids where those
    // are still free, at the end otherwise; until the program ends.
    void undoDelete();
    bool canUndoDelete() const { return !m_lastDelete.isEmpty(); }
    void moveSelectedNotes(int targetGroup);
    void addGroup();
    void removeGroup();
    void selectGroup(int position);
    // To the next (1) or the previous (-1) group that can be used, round the list.
    void stepGroup(int step);
    void readSettings();
    void writeSettings();

    // A second start handed over to this one.
    void handOver();
    // The window marks the store it opens with this run's mark (see
    // RunMark), and its end, the run's clean end, marks it closed.
    //
    // Cleans up what writes and deletes cut short (a crash, a kill) left in
    // the store: a move is finished or undone at once (see
    // Notebook::finishInterruptedMove), at every start. What else is left
    // is looked for only when an earlier run did not end cleanly (the
    // store's marks say so, or `lastHolderDied`: the single-instance lock
    // was left behind by a copy that did not release it, see RunMark): it
    // is found by Notebook::leftoverSearch, whose
    // folders are listed on a thread of their own that runs only while a
    // core is idle, so that neither a group of many notes nor a search
    // typed meanwhile waits for it; the files are removed here, between the
    // window's own writes. Only for the one copy of the program that writes
    // the store. Failures go to standard error: a leftover that stays is
    // harmless, and the next start looks again.
    void cleanUpLeftovers(bool lastHolderDied = false);
    // Whether cleanUpLeftovers() looks for leftovers.
    bool leftoverCleanUpNeeded() const { return m_runMark.cleanUpNeeded(); }
    // The tray icon's click, and its menu.
    void trayIconClicked();
    void showWindowFromTray();
    void addNoteFromTray();
    void addNoteFromClipboard();
    // The exit commands: store the settings and end the program. A failed
    // write is shown and the program ends all the same: the notes are on
    // disk already, only the window's and the preferences' changes are lost.
    void exitProgram();
    // SIGTERM, SIGHUP or the end of the desktop session: ends the program
    // as the exit commands do, with the open editor's text kept (saved
    // where saving on close is on, else in a draft). Asks and shows
    // nothing; what fails goes to standard error.
    void endNow();

    // Offers back the drafts an earlier run left, one choice at a time,
    // until none is left or the person keeps them for later. Only for the
    // one copy that holds the lock.
    void offerDrafts();
    const DraftFolder &drafts() const { return m_drafts; }

    bool isInTray() const { return m_inTray; }
    // Whether hiding in the tray is possible on this desktop.
    // The desktop's answer unless set here (the tests set it).
    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    bool trayAvailable() const;

signals:
    // The program is to end now: the exit commands, or a close that does not
    // go to the tray. The program's entry ends every event loop on it.
    void endProgram();
    // cleanUpLeftovers() is done, also when it had nothing to look for.
    void leftoversCleanedUp();

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void createActions();
    void createLayout();
    void createTray();
    // Reads the settings and the group index, and starts reading the
    // active group's notes.
    void openStore();
    // The window as the settings keep it: size, place, maximized.
    void applyStoredGeometry();
    // The groups and the notes in the window, once it is built.
    void showStore();
    void windowStateChanged();
    void searchTextChanged(const QString &text);
    void clearSearch();
    // Follows what another program changed in the store: the Groups menu
    // and the list, keeping the search and the selected notes.
    void followStore();
    void watchStore();
    // Shows the notebook's groups in the Groups menu and the status line.
    void rebuildGroupMenu();
    // Names the lines of the group index that cannot name a group, once.
    void tellUnusableGroups();
    static void markActiveGroup(QAction *item, bool active);
    void updateStatusLine();
    // A group's caption in the menus; a group that cannot be used says so.
    QString groupCaption(int position) const;
    void updateSearchIcon();
    void fitTitleColumn();
    void prepareListMenu();
    void showListMenu(const QPoint &at);
    // View note, from the keyboard: in the search box with no row selected,
    // the top row.
    void viewNoteOrTopHit();
    void restoreFromTray();
    void openEditor(NoteEditor &editor);
    // After an editor or a dialog opened over the window: the window is
    // back on the desktop, if it was there when the dialog opened, and active.
    void comeBackAfterDialog(bool wasOnDesktop);
    // Where a draft's text belongs now.
    struct DraftPlace {
        int group = -1;      // the draft's group, when it can be used
        bool stored = false; // its note is listed there and as the draft found it
        FileStamp file;      // then the note file now
    };
    DraftPlace placeOf(const Draft &draft) const;
    void restoreDraft(const Draft &draft);
    void saveDraftAsNew(const Draft &draft);
    void showAbout();
    void showPreferences();
    // Shows the list as the notebook holds it now.
    void refreshNoteList(bool resetSearch);
    // After a command: the look it left to the notebook (Notebook::confirmWritten).
    void confirmWritten();
    // Shows a command's refusal or failure.
    void report(const CommandResult &result);
    // The active group's name, or an empty name without one.
    QString shownGroupName() const;
    // Runs one command; a failure is shown and ends it.
    template <class F>
    bool run(F &&command);

    Locations m_locations;
    Prompter &m_prompter;
    Preferences m_prefs;
    StoredGeometry m_storedGeometry; // as the settings file had it at start
    Notebook m_notebook;
    DraftFolder m_drafts;
    WindowFrame m_frame;
    bool m_ending = false;
    NoteListModel *m_model = nullptr;
    NoteTable *m_noteTable = nullptr;
    ListSelection *m_selection = nullptr; // the list's, kept by id
    SearchBox *m_searchBox = nullptr;
    TextSearchControl *m_textSearch = nullptr;
    QLabel *m_statusLine = nullptr;
    QMenu *m_groupMenu = nullptr;    // the toolbar's
    QMenu *m_groupBarMenu = nullptr; // the menu bar's: the same items, and the steps
    QAction *m_groupStepsSeparator = nullptr;
    QMenu *m_listMenu = nullptr;
    QMenu *m_moveMenu = nullptr;
    TrayIcon *m_trayIcon = nullptr;
    NoteEditor *m_editor = nullptr;
    StoreWatcher *m_storeWatcher = nullptr;
    QThread *m_leftoverSearch = nullptr;
    RunMark m_runMark;
    // A look after a command's write is waiting for its turn (refreshNoteList()).
    bool m_lookPending = false;
    bool m_cleanUpStarted = false;
    QAction *m_searchButton = nullptr;
    QIcon m_searchIcon; // the box is empty
    QIcon m_clearIcon;  // the box holds text
    QAction *m_viewAction = nullptr; // list menu "View"
    QAction *m_undoDeleteAction = nullptr;     // main menu, with Ctrl+Z in the list
    QAction *m_listUndoDeleteAction = nullptr; // list menu
    DeletedNotes m_lastDelete;
    bool m_startMaximized = false;
    bool m_centre = false;
    bool m_inTray = false;
    std::optional<bool> m_trayAvailable; // set: the desktop is not asked
    bool m_wasMaximized = false;
    QString m_toldUnusableGroups; // the message about unusable groups last shown
    // Where the toolbar's icons came from, for the About box.
    bool m_themeIconsShown = false;
    bool m_standardIconsShown = false;
};

} // namespace qb
