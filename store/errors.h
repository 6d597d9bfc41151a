#pragma once

#include <QString>

#include <exception>

namespace qb {

// Every failure of a file operation is raised as this exception. Its text is
// what the user sees: the path and the system's reason. Commands do not catch
// it themselves; one guard per command entry shows it and returns to the
// event loop, so the steps after the failing one do not run.
class FsError : public std::exception {
public:
    explicit FsError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace qb
