#include "prompter.h"

#include "appicon.h"
#include "draftsdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>

namespace qb {

QMessageBox::StandardButton DialogPrompter::question(QWidget *parent, const QString &text, const QString &caption,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void DialogPrompter::information(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void DialogPrompter::about(QWidget *parent, const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.setIconPixmap(applicationIcon().pixmap(QSize(64, 64), box.devicePixelRatioF()));
    box.exec();
}

void DialogPrompter::error(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

QString DialogPrompter::inputBox(QWidget *parent, const QString &caption, const QString &prompt, const QString &def)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, def, &ok);
    return ok ? text : def;
}

QString DialogPrompter::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

DraftChoice DialogPrompter::chooseDraft(QWidget *parent, const QList<DraftRow> &rows)
{
    DraftsDialog dialog(rows, parent);
    dialog.exec();
    return dialog.choice();
}

void DialogPrompter::beep()
{
    QApplication::beep();
}

} // namespace qb
