// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything that asks the person at the screen, or reaches the desktop's
// clipboard and speaker, goes through this seam. The program uses the Qt
// dialogs; tests answer from a script and record what was shown.

#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QString>

#include <optional>

class QWidget;

namespace qb {

// A draft left by an earlier run, as it is offered back.
struct DraftRow {
    QString title;
    QString group;
    QDateTime typed;
    QString kind; // what it is: changes to a stored note, or a new note
};

enum class DraftAnswer {
    Restore,   // into the editor, unsaved
    SaveAsNew, // stored as a new note of its group
    ThrowAway,
    Later,     // kept for the next start
};

struct DraftChoice {
    DraftAnswer answer = DraftAnswer::Later;
    int row = -1;
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // A question with the given buttons; returns the button chosen.
    virtual QMessageBox::StandardButton question(QWidget *parent, const QString &text, const QString &caption,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
    // A message with an information icon and one OK button.
    virtual void information(QWidget *parent, const QString &text, const QString &caption) = 0;
    // The About box: a message with the program's icon. Unless a prompter
    // shows it in its own way, it is an information.
    virtual void about(QWidget *parent, const QString &text, const QString &caption)
    {
        information(parent, text, caption);
    }
    // The text of a failed operation.
    virtual void error(QWidget *parent, const QString &text) = 0;
    // The input box: the edited text on OK, the default text on Cancel.
    virtual QString inputBox(QWidget *parent, const QString &caption, const QString &prompt, const QString &def) = 0;
    virtual QString clipboardText() = 0;
    virtual void beep() = 0;
    // Offers the drafts an earlier run left; the answer names one of them.
    // Unless a prompter asks, they are kept for later.
    virtual DraftChoice chooseDraft(QWidget *parent, const QList<DraftRow> &rows)
    {
        Q_UNUSED(parent);
        Q_UNUSED(rows);
        return {};
    }
};

// The real dialogs, clipboard and beep.
class DialogPrompter : public Prompter {
public:
    QMessageBox::StandardButton question(QWidget *parent, const QString &text, const QString &caption,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
    void information(QWidget *parent, const QString &text, const QString &caption) override;
    void about(QWidget *parent, const QString &text, const QString &caption) override;
    void error(QWidget *parent, const QString &text) override;
    QString inputBox(QWidget *parent, const QString &caption, const QString &prompt, const QString &def) override;
    QString clipboardText() override;
    void beep() override;
    DraftChoice chooseDraft(QWidget *parent, const QList<DraftRow> &rows) override;
};

// Runs one command. A failure of a file operation stops the command at that
// step; its text is shown and control returns to the event loop. Returns
// true when the command ran to its end.
template <class F>
bool guarded(Prompter &prompter, QWidget *parent, F &&command);

} // namespace qb

#include "fserror.h"

namespace qb {

template <class F>
bool guarded(Prompter &prompter, QWidget *parent, F &&command)
{
    try {
        command();
        return true;
    } catch (const FsError &e) {
        prompter.error(parent, e.text());
    } catch (const std::exception &e) {
        prompter.error(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace qb
