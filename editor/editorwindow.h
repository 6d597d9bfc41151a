#pragma once

// The modal note editor: a title above a plain-text body.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace qb {

struct AppState;
class Prompter;
class NotesHost;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    // Creation applies the remembered geometry, the font size and wrapping.
    TForm2(AppState &state, Prompter &prompter, NotesHost &host, QWidget *parent = nullptr);
    ~TForm2() override;

    // Stores the note: the body to its file, the title to the note index.
    // Raises FsError on failure.
    void Save();

    QLineEdit *edt1 = nullptr;        // title
    QPlainTextEdit *RichEdit1 = nullptr; // body
    QToolButton *btn1 = nullptr;      // Save

private:
    AppState &m_state;
    Prompter &m_prompter;
    NotesHost &m_host;
};

} // namespace qb
