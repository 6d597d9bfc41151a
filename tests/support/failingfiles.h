// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Makes chosen file operations of the program fail while it lives, through
// the file-access seam: on any machine and for any user, root included.

#include "fileaccess.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace qb::test {

class FailingFiles {
public:
    FailingFiles()
    {
        FileFaults::setRule([this](FileOperation operation, const QString &path) { return decide(operation, path); });
    }
    ~FailingFiles() { FileFaults::clearRule(); }
    FailingFiles(const FailingFiles &) = delete;
    FailingFiles &operator=(const FailingFiles &) = delete;

    // Makes the operation fail on every path that ends with pathEnd ("/"
    // separators), after letting the first `skip` such operations through.
    FailingFiles &fail(FileOperation operation, const QString &pathEnd, int skip = 0)
    {
        m_rules.append({operation, pathEnd, skip});
        return *this;
    }
    void clear() { m_rules.clear(); }

    // The paths whose operations were made to fail, in order.
    const QStringList &failed() const { return m_failed; }

    static QString reason() { return QStringLiteral("Simulated failure"); }

private:
    struct Rule {
        FileOperation operation;
        QString pathEnd;
        int skip;
    };

    std::optional<QString> decide(FileOperation operation, const QString &path)
    {
        // The program's readers may ask from several threads at once.
        const std::lock_guard lock(m_mutex);
        QString normal = path;
        normal.replace(u'\\', u'/');
        for (Rule &rule : m_rules) {
            if (rule.operation != operation || !normal.endsWith(rule.pathEnd))
                continue;
            if (rule.skip > 0) {
                --rule.skip;
                continue;
            }
            m_failed << normal;
            return reason();
        }
        return std::nullopt;
    }

    std::mutex m_mutex;
    QList<Rule> m_rules;
    QStringList m_failed;
};

} // namespace qb::test
