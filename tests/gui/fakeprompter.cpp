// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeprompter.h"

namespace qb::test {

QMessageBox::StandardButton FakePrompter::question(QWidget *, const QString &text, const QString &caption,
                                                   QMessageBox::StandardButtons, QMessageBox::StandardButton def)
{
    shown.append({QStringLiteral("question"), text, caption, def});
    // Scripted answers are used in order; once the script is used up, each further question gets
    // Cancel.
    return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
}

void FakePrompter::information(QWidget *, const QString &text, const QString &caption)
{
    shown.append({QStringLiteral("information"), text, caption});
}

void FakePrompter::error(QWidget *, const QString &text)
{
    shown.append({QStringLiteral("error"), text, QString()});
}

QString FakePrompter::inputBox(QWidget *, const QString &caption, const QString &prompt, const QString &def)
{
    // Records the prompt as the text and the caption as the caption, although the caption comes
    // first in the call.
    shown.append({QStringLiteral("input"), prompt, caption});
    // Scripted inputs are used in order; with none left, the box returns its default as if
    // accepted unchanged.
    return inputs.isEmpty() ? def : inputs.takeFirst();
}

// Returns only the texts of error prompts, in the order shown, skipping questions, information and
// input boxes.
QStringList FakePrompter::errors() const
{
    QStringList out;
    for (const Shown &s : shown)
        if (s.kind == QStringLiteral("error"))
            out.append(s.text);
    return out;
}

} // namespace qb::test
