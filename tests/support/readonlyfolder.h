#pragma once

#include <QFile>
#include <QString>

namespace qb::test {

// Makes a folder read-only for the duration of a test. As root the mode does
// not stop writes: `effective` tells, and such tests are skipped.
struct ReadOnlyFolder {
    QString path;
    bool effective = false;

    explicit ReadOnlyFolder(const QString &folder) : path(folder)
    {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile probe(path + QStringLiteral("/probe"));
        effective = !probe.open(QIODevice::WriteOnly);
        if (!effective)
            probe.remove();
    }
    ~ReadOnlyFolder()
    {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

} // namespace qb::test
