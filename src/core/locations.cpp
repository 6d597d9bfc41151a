// SPDX-License-Identifier: GPL-3.0-or-later
#include "locations.h"

#include "fileaccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qb {

namespace {

// The same folder, through links where the folders exist.
bool sameFolder(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    // Canonical paths see through links, but only for folders that exist; otherwise the cleaned
    // absolute paths are compared.
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

} // namespace

QString Locations::storeRoot(const QString &setting) const
{
    // An empty storeBase leaves every setting as it is, so a relative one then resolves against
    // the working folder. For example, storeBase "/home/u/data" with setting "notes" gives
    // "/home/u/data/notes", while "/srv/notes" stays unchanged.
    if (storeBase.isEmpty() || !QDir::isRelativePath(nativePath(setting)))
        return setting;
    return QDir::cleanPath(storeBase) + u'/' + setting;
}

Locations decideLocations(const QString &appDir, bool portable, const QString &configDir, const QString &dataDir)
{
    Locations l;
    l.installed = !portable;
    // A portable copy puts both the settings file and the store base in the executable's folder.
    if (portable) {
        l.settingsPath = QDir::toNativeSeparators(QDir(appDir).filePath(SettingsFileName.toString()));
        l.storeBase = QDir::toNativeSeparators(QDir::cleanPath(appDir));
    } else {
        l.settingsPath = QDir::toNativeSeparators(QDir(configDir).filePath(SettingsFileName.toString()));
        l.storeBase = QDir::toNativeSeparators(QDir::cleanPath(dataDir));
    }
    return l;
}

bool isPortableFolder(const QString &appDir, const QString &installedBinDir)
{
    const QFileInfo folder(appDir);
    // A missing or read-only folder always counts as installed.
    if (!folder.isDir() || !folder.isWritable())
        return false;
    // With no installed folder known, any writable folder is portable.
    return installedBinDir.isEmpty() || !sameFolder(appDir, installedBinDir);
}

Locations locationsForThisRun(const QString &installedBinDir)
{
    const QString appDir = QCoreApplication::applicationDirPath();
    return decideLocations(appDir, isPortableFolder(appDir, installedBinDir),
                           QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                           QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool createSettingsFolder(const Locations &locations)
{
    // mkpath also returns true when the folder already exists.
    return QDir().mkpath(QFileInfo(locations.settingsPath).absolutePath());
}

QString draftsFolder(const Locations &locations)
{
    // A portable copy's settings folder is appDir, so its drafts sit beside the executable.
    const QString base = locations.installed ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                             : QFileInfo(locations.settingsPath).absolutePath();
    return QDir::toNativeSeparators(QDir::cleanPath(base + QStringLiteral("/Drafts")));
}

} // namespace qb
