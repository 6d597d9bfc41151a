// SPDX-License-Identifier: GPL-3.0-or-later
#include "storewatcher.h"

#include "fileaccess.h"

#include <QFileInfo>

namespace qb {

StoreWatcher::StoreWatcher(QObject *parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_quiet, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_quiet, qOverload<>(&QTimer::start));
    // Each fileChanged or directoryChanged restarts this single-shot timer, so a burst of events
    // gives one changed() QuietMs after its last event. Rearming before the emit watches again any
    // file the burst replaced.
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        rearm();
        emit changed();
    });
}

void StoreWatcher::watch(const QStringList &storePaths)
{
    QStringList files, folders;
    for (const QString &path : storePaths) {
        const QFileInfo fi(nativePath(path));
        files << fi.absoluteFilePath();
        // Several store files can share a folder, so only the folder list is deduplicated.
        folders << fi.absolutePath();
    }
    folders.removeDuplicates();
    // The same lists only need missing paths added again; new lists drop every watched path first.
    if (files == m_files && folders == m_folders) {
        rearm();
        return;
    }
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_files = files;
    m_folders = folders;
    rearm();
}

void StoreWatcher::retryLater()
{
    // Restarting the timer gives one more changed() after QuietMs, later if new events keep
    // restarting it.
    m_quiet.start();
}

void StoreWatcher::rearm()
{
    // A watched file that was replaced or removed drops out of the watch.
    const QStringList watchedFiles = m_watcher.files();
    // Only existing paths are added; a file created later gets added at the rearm after its folder
    // reports the change.
    for (const QString &file : m_files)
        if (!watchedFiles.contains(file) && QFileInfo::exists(file))
            m_watcher.addPath(file);
    const QStringList watchedFolders = m_watcher.directories();
    for (const QString &folder : m_folders)
        if (!watchedFolders.contains(folder) && QFileInfo(folder).isDir())
            m_watcher.addPath(folder);
}

} // namespace qb
