#pragma once

// The modal note editor: a title above a plain-text body, the Save button,
// the body's context menu and the find dialog.

#include <QDialog>

#include <optional>

class QAction;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace qb {

struct AppState;
class Prompter;
class NotesHost;
class FindDialog;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Creation applies the remembered geometry, the font size and wrapping.
    TForm2(AppState &state, Prompter &prompter, NotesHost &host, QWidget *parent = nullptr);
    // Clears EditorShowing; saves and asks nothing.
    ~TForm2() override;

    // Stores the note: the body to its file, the title to the note index.
    // Raises FsError on failure.
    void Save();

    QLineEdit *edt1 = nullptr;           // title
    QPlainTextEdit *RichEdit1 = nullptr; // body
    QToolButton *btn1 = nullptr;         // Save
    QToolButton *btn2 = nullptr;         // Find
    QMenu *pm1 = nullptr;                // the body's context menu
    FindDialog *dlgFind1 = nullptr;

    QAction *Undo1 = nullptr;
    QAction *Redo1 = nullptr;
    QAction *Cut1 = nullptr;
    QAction *Copy1 = nullptr;
    QAction *Paste1 = nullptr;
    QAction *Delete1 = nullptr;
    QAction *Repeat1 = nullptr; // select all
    QAction *Clear1 = nullptr;
    QAction *Find1 = nullptr;

    // The body's text as it is stored: one '\n' per line break, every
    // other character as typed. Positions match the body's cursor positions.
    QString bodyText() const;

    // Find Next of the find dialog.
    void dlgFind1Find();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void createWidgets();
    void createMenu();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void textChange();
    void btn1Click();
    void pm1Popup();
    void Paste1Click();
    void Delete1Click();
    void Clear1Click();
    void Find1Click();
    void requestClose();
    // The remembered outer size, applied once the window frame is known.
    void applyRememberedGeometry();
    void replaceSelection(const QString &text);

    AppState &m_state;
    Prompter &m_prompter;
    NotesHost &m_host;
    std::optional<int> m_outerWidth;
    std::optional<int> m_outerHeight;
    QSize m_appliedSize;
    bool m_centre = false;
    bool m_shown = false;
    bool m_activated = false;
    bool m_appQuitting = false;
};

} // namespace qb
