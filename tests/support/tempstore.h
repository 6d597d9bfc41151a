// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A private folder for one test: the store root and the settings file live
// in it, and the process's working folder moves there while it exists.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace qb::test {

class TempStore {
public:
    TempStore() : m_old(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    ~TempStore() { QDir::setCurrent(m_old); }

    QString path(const QString &relative = {}) const { return m_dir.filePath(relative); }
    QString settingsPath() const { return path(QStringLiteral("Quillbox.ini")); }
    // The store root as the settings hold it: relative, ending in a backslash.
    static QString defaultDir() { return QStringLiteral("Notes\\"); }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &relative) const
    {
        QFile f(path(relative));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

} // namespace qb::test
