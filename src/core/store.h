// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The note store on disk: a root folder with a group index ("Index.txt",
// one group name per line), one folder per group with its note index
// ("Index.txt", "id:title" lines) and one file per note, named by its id.
// The root is a text prefix ending in a backslash ("Notes\" by default).

#include "fileaccess.h"
#include "noteids.h"
#include "noteindex.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace qb {

struct FoundLeftovers;

class Store {
public:
    explicit Store(QString root = {}) : m_root(std::move(root)) {}
    const QString &root() const { return m_root; }

    QString groupIndexPath() const { return m_root + QStringLiteral("Index.txt"); }
    QString groupFolder(const QString &group) const { return m_root + group; }
    QString noteIndexPath(const QString &group) const { return m_root + group + QStringLiteral("\\Index.txt"); }
    // The note file of one id; raises FsError for an id that is not a note
    // id, so that text from an index never reaches a path unchecked.
    QString notePath(const QString &group, QStringView id) const;

    // Raise FsError. A missing note index reads as an empty group; a missing
    // group index is an error.
    // With a stamp, also tell what the file was when it was read.
    NoteIndex readNoteIndex(const QString &group, FileStamp *stamp = nullptr) const;
    QStringList readGroupIndex(FileStamp *stamp = nullptr) const;
    // Each write returns the stamp of the file it leaves. A line of the group
    // index that is not well-formed UTF-8 reads as its name with U+FFFD for
    // each broken sequence; every write of the group index that keeps the
    // name keeps the line's bytes as the file holds them.
    FileStamp writeGroupIndex(const QStringList &groups) const;
    FileStamp writeNoteIndex(const QString &group, const NoteIndex &notes) const;

    // A command's change to an index, applied to a list as it is on disk;
    // false when the list holds the change already (nothing to write).
    using NoteIndexChange = std::function<bool(NoteIndex &)>;
    using GroupIndexChange = std::function<bool(QStringList &)>;
    // Replaces an index with a command's change, never over another
    // program's: `list` is the index as the command read it (`stamp` says
    // what the file was then) with the change applied. Once the new file is
    // written and flushed, right before it replaces the old one, the file is
    // compared with the stamp again; when another program changed it
    // meanwhile, it is read again, the change applied to what it holds, and
    // the write starts over. After the rename the file is read back: when
    // another program replaced it in the meantime and the change is missing
    // from what it holds, the change is applied again on top of it.
    // On return `list` and `stamp` are the file as it now is; the result
    // tells whether anything but the command's own change is in it. On a
    // failure they are as they were.
    // The entries of `list` at `leaveOut` (ascending, no duplicates) are
    // ones the change removes: they are left out of what is written, and
    // removed from `list` once it is (a large list is not copied first).
    // With LookAfter::Later the look after the rename is left to
    // confirmNoteIndex(): on return `list` and `stamp` are the file as this
    // command wrote it, and a window may show it before the look.
    enum class LookAfter { Now, Later };
    bool replaceNoteIndex(const QString &group, NoteIndex &list, FileStamp &stamp, const NoteIndexChange &change,
                          const std::vector<qsizetype> &leaveOut = {}, LookAfter lookAfter = LookAfter::Now) const;
    // The look after the rename that replaceNoteIndex() left for later,
    // which must come before anything else reads or writes the index: when
    // another program replaced the file since and what it left lacks the
    // change, the change is applied to it and written (as replaceNoteIndex()
    // does); then `list` and `stamp` are the file as it now is, and the
    // result is true. Else `stamp` is the file's, settled where it can be.
    bool confirmNoteIndex(const QString &group, NoteIndex &list, FileStamp &stamp,
                          const NoteIndexChange &change) const;
    bool replaceGroupIndex(QStringList &list, FileStamp &stamp, const GroupIndexChange &change) const;

    QString readNote(const QString &group, QStringView id, FileStamp *stamp = nullptr) const;
    // The note file's bytes as they are (noteTextFromBytes() gives the text).
    QByteArray readNoteFile(const QString &group, QStringView id, FileStamp *stamp = nullptr) const;
    FileStamp writeNote(const QString &group, QStringView id, QStringView body) const;
    // Creates the file of a new note under the first id of `ids` whose file
    // is not taken (noteFileTaken), never replacing anything, and returns
    // the id; with a stamp, also the file as written. The file is created
    // set aside (setAsidePath) and takes its name once the index lists the
    // note: until then the clean-up after a crash removes it, after that it
    // puts it in place, as for a delete cut short.
    QString createNote(const QString &group, NoteIdSequence &ids, QStringView body, FileStamp *stamp = nullptr) const;
    // Raises FsError when the group's folder is a link (or, on Windows, a
    // junction): nothing is written through it.
    void checkGroupFolder(const QString &group) const;

    // A move of notes between two groups in progress: "Moving.txt" in the
    // store root, a text a person can read, written before the first note
    // file moves and removed once both indexes are written. Should the
    // program stop in between, its next start finishes or undoes the move
    // from it (Notebook::finishInterruptedMove).
    struct MoveRecord {
        QString from, to;
        std::vector<std::pair<QString, QString>> ids; // each note's id in `from`, and in `to`
    };
    QString moveRecordPath() const { return m_root + QStringLiteral("Moving.txt"); }
    void writeMoveRecord(const MoveRecord &record) const;
    // Nothing when there is no record; raises FsError when it cannot be read
    // or makes no sense.
    std::optional<MoveRecord> readMoveRecord() const;
    // Whether a note's file, or the file a delete set it aside as, is there:
    // a new note never takes such an id.
    bool noteFileTaken(const QString &group, QStringView id) const;

    // Creates the store with the group "Default" when the group index is
    // missing. Returns true when it did.
    bool createIfMissing() const;
    // Creates every group folder that is missing; failures show at the next
    // write into the folder.
    void ensureGroupFolders(const QStringList &groups) const;

    // True when the store path lies inside the store root (the group folder
    // of a name read from a hand-edited index may not).
    bool isInsideStore(const QString &storePath) const;

    // Lists what writes and deletes cut short (a crash, a kill) left in the
    // store root (an empty group) or in a group's folder. Only reads the
    // folder: it may run on another thread, on a copy of the store. A
    // thread asked to stop (QThread::requestInterruption) stops listing.
    FoundLeftovers findLeftovers(const QString &group = {}) const;

private:
    QString m_root;
};

// What a write or a delete cut short left in one folder of the store.
struct FoundLeftovers {
    QString storeRoot;
    QString group;           // empty for the store root itself
    QStringList temporary;   // names of temporary files of whole-file writes
    QStringList setAsideIds; // ids of note files a delete set aside
    QStringList removedGroups; // in the store root: folders a group removal set aside, by group name
};

// What a clean-up did, as store paths; failures name the file and the reason.
struct Leftovers {
    QStringList removed;
    QStringList restored; // the note files put back
    QStringList failures;
};

// Cleans up what was found, each file looked at again first (one that is
// gone by now is skipped): removes the temporary files; a note file a delete
// set aside ("<id>.deleted") is put back when the group's index still lists
// the id and the note file is missing, and removed when the index no longer
// lists it; a group folder a removal set aside likewise, by the group index. Only the one copy of the program that writes the store may do
// this, on the thread that writes it: another write's temporary file looks
// the same as a leftover.
void cleanUpLeftovers(const FoundLeftovers &found, Leftovers &done);

// Whether a file name is one of the temporary files of this program's
// whole-file writes: the name of a file it writes ("Index.txt"; in a group
// folder a note id; in the store root "Moving.txt" and a run's mark, see
// RunMark) followed by the marker ".~qb-" and six lower case
// letters or digits, as PendingWrite names them. A copy a person made
// ("Index.txt.backup", "1.keepMe") is never one.
bool isTemporaryFileName(QStringView name, bool inGroupFolder);

// The name under which a note file is set aside while its entry changes: by
// a delete until the index no longer lists the note, by an add until it does.
QString setAsidePath(const QString &notePath);
// The name under which a group's removal sets its folder aside until the
// group index no longer lists the group.
QString removedGroupPath(const QString &groupFolder);

// Moves a note file: a rename where it can, otherwise a copy and a delete of
// the source. Nothing that stands at the target is ever replaced. Within one
// file system the rename is the only look at the files: whatever stands at
// the source's name moves.
enum class NoteMove {
    Moved,         // the note is at the target and gone from the source
    TargetTaken,   // something stands at the target: nothing changed
    SourceMissing, // no note file at the source: nothing changed
    Failed,        // nothing changed; the reason says why
};
NoteMove moveNoteFile(const QString &source, const QString &target, QString *reason = nullptr);

} // namespace qb
