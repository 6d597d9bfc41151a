#pragma once

// The note store on disk: a root folder with a group index ("Index.txt",
// one group name per line), one folder per group with its note index
// ("Index.txt", "id:title" lines) and one file per note, named by its id.
// The root is a text prefix ending in a backslash ("Notes\" by default).

#include "fileaccess.h"
#include "noteindex.h"

#include <QString>
#include <QStringList>
#include <QStringView>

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
    // Each write returns the stamp of the file it leaves.
    FileStamp writeGroupIndex(const QStringList &groups) const;
    FileStamp writeNoteIndex(const QString &group, const NoteIndex &notes) const;

    QString readNote(const QString &group, QStringView id, FileStamp *stamp = nullptr) const;
    FileStamp writeNote(const QString &group, QStringView id, QStringView body) const;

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
// lists it. Only the one copy of the program that writes the store may do
// this, on the thread that writes it: another write's temporary file looks
// the same as a leftover.
void cleanUpLeftovers(const FoundLeftovers &found, Leftovers &done);

// Whether a file name is one of the temporary files of this program's
// whole-file writes: the name of a file it writes ("Index.txt", and in a
// group folder a note id) followed by "." and six letters or digits, as
// writeWholeFile names them. A file of the user's named so ("Index.txt.backup")
// cannot be told from one.
bool isTemporaryFileName(QStringView name, bool inGroupFolder);

// The name under which a delete sets a note file aside until the index no
// longer lists the note.
QString setAsidePath(const QString &notePath);

// Moves a note file: a rename where it can, otherwise a copy and a delete of
// the source. An existing target is replaced unless failIfExists. True only
// when the note is at the target and gone from the source. Within one file
// system, and without failIfExists, the rename is the only look at the
// files: whatever stands at the source's name moves.
bool moveNoteFile(const QString &source, const QString &target, bool failIfExists);

} // namespace qb
