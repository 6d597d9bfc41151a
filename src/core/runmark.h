// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the runs of the program over a store ended, told by small files in the
// store root, so that the clean-up after a crash (Store::findLeftovers,
// Notebook::finishInterruptedMove) need not list every group's folder at
// every start.
//
// Each run puts a file of its own into the store root when it starts,
// ".quillbox-open-" and eight letters or digits, that names the machine, its
// boot and the process. When the run ends cleanly it renames that file to
// ".quillbox-closed" (replacing the one an earlier run left). So a start
// finds the store tidy only when some run of this version ended cleanly
// there and no run's file is still open: a run that was killed, that crashed
// or that lost its power leaves its file open, and so does a run on another
// machine that shares the store (a network folder, a sync tool) for as long
// as it runs. A store that no run of this version has closed, an earlier
// version's for example, is cleaned up once.
//
// Whatever cannot be told for sure counts as not tidy: the clean-up runs, as
// it ran at every start before.

#include <QString>
#include <QStringList>

namespace qb {

// Whether a file name in the store root is a run's open mark, as RunMark
// names them (".quillbox-open-" and eight lower case letters or digits).
bool isRunMarkName(QStringView name);

class RunMark {
public:
    static constexpr QStringView OpenPrefix = u".quillbox-open-";
    static constexpr QStringView ClosedName = u".quillbox-closed";

    RunMark() = default;
    // Nothing: a run that does not call close() has not ended cleanly.
    ~RunMark() = default;
    RunMark(const RunMark &) = delete;
    RunMark &operator=(const RunMark &) = delete;

    // Looks at what earlier runs left in the store root, then puts this
    // run's mark there, written and flushed before anything else of this run
    // is written. `lastHolderDied`: the program's single-instance lock was
    // left behind by a process that did not release it, which counts as a
    // run that did not end cleanly too. A store root that cannot be read or
    // written gets no mark; the clean-up is then needed, and error() says
    // why there is no mark.
    void open(const QString &storeRoot, bool lastHolderDied = false);
    bool isOpen() const { return !m_ownName.isEmpty(); }
    const QString &error() const { return m_error; }

    // Whether a run before this one may have left something to clean up.
    bool cleanUpNeeded() const { return m_needed; }
    // The same as open()'s lastHolderDied, told later.
    void setLastHolderDied() { m_needed = true; }

    // The clean-up ran to its end with nothing left over: the marks of
    // earlier runs that it found open are removed, each only where their
    // run has surely ended (a process of this machine that is gone, or one
    // from an earlier boot of it); a mark of a run on another machine, or
    // of a process that still runs, stays.
    void cleanedUp();

    // A clean end: this run's mark becomes the closed one. When a clean-up
    // was needed and did not run to its end (the program ended while it
    // ran, or this copy does not clean up), the mark stays open, so that the
    // next start cleans up.
    void close();

    // The mark's path (a store path), or an empty text.
    QString path() const { return isOpen() ? m_root + m_ownName : QString(); }

private:
    QString m_root;
    QString m_ownName;
    QStringList m_seen; // open marks of earlier runs found at open()
    QString m_error;
    bool m_needed = true;
    bool m_cleanedUp = false;
};

} // namespace qb
