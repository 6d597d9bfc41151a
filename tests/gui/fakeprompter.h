// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A prompter that answers from a script and records what was shown.

#include "prompter.h"

#include <QList>
#include <QStringList>

namespace qb::test {

struct Shown {
    QString kind; // "question", "information", "error", "input"
    QString text;
    QString caption;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class FakePrompter : public Prompter {
public:
    QList<QMessageBox::StandardButton> answers; // questions, in order
    QStringList inputs;                          // input boxes, in order
    QString clipboard;
    QList<DraftChoice> draftChoices;     // offers of drafts, in order; then Later
    QList<QList<DraftRow>> draftOffers;  // what each offer listed
    QList<Shown> shown;
    int beeps = 0;

    QMessageBox::StandardButton question(QWidget *, const QString &text, const QString &caption,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton def) override;
    void information(QWidget *, const QString &text, const QString &caption) override;
    void error(QWidget *, const QString &text) override;
    QString inputBox(QWidget *, const QString &caption, const QString &prompt, const QString &def) override;
    QString clipboardText() override { return clipboard; }
    void beep() override { ++beeps; }
    DraftChoice chooseDraft(QWidget *, const QList<DraftRow> &rows) override
    {
        draftOffers.append(rows);
        return draftChoices.isEmpty() ? DraftChoice{} : draftChoices.takeFirst();
    }

    QStringList errors() const;
};

} // namespace qb::test
