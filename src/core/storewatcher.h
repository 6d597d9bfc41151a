// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tells when files of the store change on disk, so that the windows can
// follow what another program wrote. Changes come in bursts (a synced
// folder, a script writing line by line): they are reported once the burst
// is over.

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace qb {

class StoreWatcher : public QObject {
    Q_OBJECT
public:
    explicit StoreWatcher(QObject *parent = nullptr);

    // Watches these store paths (files) and the folders that hold them: a
    // file replaced by a rename, as every write of the store does it, or
    // created later, is seen too.
    void watch(const QStringList &storePaths);
    // Reports again after the quiet time (when the change cannot be taken now).
    void retryLater();

    static constexpr int QuietMs = 250;

signals:
    void changed();

private:
    void rearm();

    QFileSystemWatcher m_watcher;
    QTimer m_quiet;
    QStringList m_files;
    QStringList m_folders;
};

} // namespace qb
