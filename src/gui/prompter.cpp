// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompter.h"

#include "appicon.h"
#include "draftsdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QScopeGuard>

namespace qb {

namespace {

// Once a dialog has closed, the window it was shown over takes the keys
// again: the window manager need not give the activation back, and the
// keys would go nowhere.
auto activationBackTo(QWidget *parent)
{
    // The guard runs its lambda when the caller's local is destroyed, on return or on an
    // exception, after the dialog has closed.
    return qScopeGuard([parent] {
        // Without a parent there is no window to give the keys back to.
        QWidget *window = parent ? parent->window() : nullptr;
        // Not past another dialog that still blocks it.
        const QWidget *modal = QApplication::activeModalWidget();
        // A hidden or minimized window is not brought up.
        if (window && window->isVisible() && !window->isMinimized() && (!modal || modal == window)) {
            window->raise();
            window->activateWindow();
        }
    });
}

} // namespace

QMessageBox::StandardButton DialogPrompter::question(QWidget *parent, const QString &text, const QString &caption,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    // Declared before the box, so it is destroyed after it: locals go in reverse order, and the
    // box is gone before the window is reactivated.
    const auto back = activationBackTo(parent);
    QMessageBox box(QMessageBox::Question, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // For standard buttons exec returns the chosen button's value, hence the cast.
    return QMessageBox::StandardButton(box.exec());
}

void DialogPrompter::information(QWidget *parent, const QString &text, const QString &caption)
{
    const auto back = activationBackTo(parent);
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void DialogPrompter::about(QWidget *parent, const QString &text, const QString &caption)
{
    const auto back = activationBackTo(parent);
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    // The icon is drawn at 64 by 64 at the box's device pixel ratio, so it stays sharp on a
    // high-density screen.
    box.setIconPixmap(applicationIcon().pixmap(QSize(64, 64), box.devicePixelRatioF()));
    box.exec();
}

void DialogPrompter::error(QWidget *parent, const QString &text)
{
    const auto back = activationBackTo(parent);
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

QString DialogPrompter::inputBox(QWidget *parent, const QString &caption, const QString &prompt, const QString &def)
{
    const auto back = activationBackTo(parent);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, def, &ok);
    // Cancel gives back the default text, not an empty one.
    return ok ? text : def;
}

QString DialogPrompter::clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

DraftChoice DialogPrompter::chooseDraft(QWidget *parent, const QList<DraftRow> &rows)
{
    const auto back = activationBackTo(parent);
    DraftsDialog dialog(rows, parent);
    dialog.exec();
    // The dialog still exists here, so its choice can be read after exec returns.
    return dialog.choice();
}

void DialogPrompter::beep()
{
    QApplication::beep();
}

} // namespace qb
