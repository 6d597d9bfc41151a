#include "editorwindow.h"

#include "app/prompter.h"
#include "app/state.h"
#include "noteshost.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

TForm2::TForm2(AppState &state, Prompter &prompter, NotesHost &host, QWidget *parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_host(host)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Edit - Quillbox"));
    auto *layout = new QVBoxLayout(this);
    edt1 = new QLineEdit(this);
    RichEdit1 = new QPlainTextEdit(this);
    btn1 = new QToolButton(this);
    btn1->setText(QStringLiteral("Save"));
    layout->addWidget(edt1);
    layout->addWidget(RichEdit1);
    layout->addWidget(btn1);
}

TForm2::~TForm2() = default;

void TForm2::Save() {}

} // namespace qb
