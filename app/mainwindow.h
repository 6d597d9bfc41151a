#pragma once

// The main window: the note list with its search box, the groups, the note
// commands, the tray, and the settings of the window itself.

#include "editor/noteshost.h"

#include <QIcon>
#include <QLineEdit>
#include <QMainWindow>
#include <QTableView>

#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;

namespace qb {

struct AppState;
class Prompter;
class NoteListModel;
class TForm2;

// The search box. The main menu's Enter and Del win over the box's own use
// of those keys.
class SearchBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *e) override;
};

// The note list: reports its keys and right clicks to the window.
class NoteTable : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

signals:
    void deletePressed();
    void viewPressed();
    void rightPressed(const QPoint &globalPos);
    void resized();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
};

class TQuillboxMF : public QMainWindow, public NotesHost {
    Q_OBJECT
public:
    TQuillboxMF(AppState &state, Prompter &prompter, QWidget *parent = nullptr);
    ~TQuillboxMF() override;

    // Shows the window as the settings say: maximized or normal, centred
    // unless its position is remembered.
    void showAtStart();

    void FillTListView(bool IgnoreSearchActive) override;
    void FillGroupMenu();
    void CheckDefault();
    void EnsureGroupFolders();
    void AddNotes();
    void ViewNote();
    void DeleteNote();
    void AddGroup();
    void RemoveGroup();
    void ReadSettings();
    void WriteSettings();
    void HandleComponentsWidth();

    void GroupItemClick(int position);
    void MoveToGroupItemClick(int target);
    void pm3Popup();

    // A second start handed over to this one.
    void WMApp();
    // The ways back from the tray, and its menu.
    void trycn1Click();
    void ShowWindow1Click();
    void AddNote2Click();
    void AddfromClipboardd1Click();
    // The exit commands: store the settings and end the program.
    void ExitProgram();

    bool isInTray() const { return m_inTray; }
    // Whether hiding in the tray is possible on this desktop.
    void setTrayAvailable(bool available) { m_trayAvailable = available; }
    bool trayAvailable() const { return m_trayAvailable; }

    NoteListModel *model() const { return m_model; }
    NoteTable *lv1 = nullptr;
    SearchBox *btn12 = nullptr;
    QLabel *pnl3 = nullptr;
    QMenu *pm1 = nullptr;  // Groups
    QMenu *pm2 = nullptr;  // tray
    QMenu *pm3 = nullptr;  // list
    QMenu *MovetoGroup1 = nullptr;
    QSystemTrayIcon *trycn1 = nullptr;
    TForm2 *Form2 = nullptr;

signals:
    // The program is to end now: the exit commands, or a close that does not
    // go to the tray. The program's entry ends every event loop on it.
    void endProgram();

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void createActions();
    void createLayout();
    void createTray();
    void FormCreate();
    void FormResize();
    void btn12Change(const QString &text);
    void btn12RightButtonClick();
    void updateStatusLine();
    void updateSearchIcon();
    void restoreFromTray();
    void openEditor(TForm2 &editor);
    void showAbout();
    std::vector<int> selectedRows() const;
    // A selected row and the note it stands for.
    struct RowNote {
        int number;         // display number
        qsizetype position; // in the group's list
        QString path;       // the note file
    };
    // The selected rows from the top down. Raises FsError, before anything
    // changes, when a note's id cannot name a file.
    std::vector<RowNote> selectedNotes(const QString &group) const;
    // After notes left the group: the remaining hits, the list, and the rows
    // that failed selected again.
    void showRemaining(const std::vector<qsizetype> &removedAscending, const std::vector<qsizetype> &failed);
    // Selects the rows of the given positions in the active group's list.
    void selectPositions(const std::vector<qsizetype> &positions);
    // Runs one command; a failure is shown and ends it.
    template <class F>
    bool run(F &&command);

    AppState &m_state;
    Prompter &m_prompter;
    NoteListModel *m_model = nullptr;
    QAction *m_searchButton = nullptr;
    QIcon m_searchIcon; // the box is empty
    QIcon m_clearIcon;  // the box holds text
    QAction *m_viewAction = nullptr; // list menu "View"
    QSize m_wantedOuterSize;         // remembered outer size, applied once the frame is known
    bool m_startMaximized = false;
    bool m_centre = false;
    bool m_inTray = false;
    bool m_trayAvailable = false;
};

} // namespace qb
