// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace qb {

// Every failure of a file operation is raised as this exception. Its text is
// what the user sees: the path and the system's reason. The windows catch it
// at one place per command entry, show it and return to the event loop.
class FsError : public std::exception {
public:
    explicit FsError(QString text, QString reason = {})
        : m_text(std::move(text)), m_reason(std::move(reason)), m_utf8(m_text.toUtf8())
    {
    }
    const QString &text() const noexcept { return m_text; }
    // The system's reason alone, where the text names a file and a reason;
    // else the whole text.
    const QString &reason() const noexcept { return m_reason.isEmpty() ? m_text : m_reason; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QString m_reason;
    QByteArray m_utf8;
};

} // namespace qb
