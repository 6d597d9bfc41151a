// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every read, write, rename and delete of the store's files goes through
// these functions. Store paths are text with backslash separators, exactly
// as the settings file holds them; nativePath() is the one place where they
// become paths of the file system.
//
// FileFaults is the seam that lets a test make any of these operations fail
// on purpose, on every machine and for every user (root included).

#include "fserror.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace qb {

QString nativePath(const QString &storePath);

enum class FileOperation {
    Read,
    Write, // a whole-file write, refused before it starts
    Rename,
    Remove,
    CreateFolder,
    // The steps of a whole-file write once its temporary file exists, each
    // named by the file it replaces: writing the bytes, flushing them to
    // disk, renaming the temporary file over the old one (or to the new
    // name of a file that must not exist yet), syncing the folder.
    WriteBytes,
    Flush,
    Replace,
    SyncFolder,
    // A rename that the system refuses because the two paths lie on
    // different file systems (a group folder mounted from another disk):
    // renameFile() fails as such a rename fails, and says so.
    RenameAcrossFileSystems,
};

// The seam may be set and asked from any thread.
class FileFaults {
public:
    // Returns the reason for a failure, or nothing to let the operation run.
    using Rule = std::function<std::optional<QString>(FileOperation operation, const QString &nativePath)>;

    static void setRule(Rule rule);
    static void clearRule();
    static bool hasRule();
    // The reason the rule gives for this operation, if it makes it fail.
    static std::optional<QString> failure(FileOperation operation, const QString &nativePath);
};

// Whether a write may go through a link that stands at the file's name.
enum class Links {
    Refuse, // the store's files: a link is never written through
    Follow, // the settings file: the file the link points to is replaced
};

// The most bytes a file of the store may hold: far more than any real note
// or note index (a million notes make an index of some 45 MB), and little
// enough that reading it cannot exhaust memory or hold the window up.
inline constexpr qint64 MaxStoreFileSize = qint64(64) << 20;

// Raise FsError naming the path and the system's reason. Only a regular
// file of at most MaxStoreFileSize bytes is read: a folder, a named pipe, a
// device or a larger file is refused, and nothing waits for a pipe's writer.
QByteArray readWholeFile(const QString &storePath);
// The same; the bytes of a large file are read into memory aligned for large
// pages, which `largeMemory` keeps (the bytes returned only refer to it),
// `capacity` bytes long: room is left after the bytes for what a command
// appends (untouched, it costs no memory; the first append after a read
// copies nothing).
QByteArray readWholeFile(const QString &storePath, std::shared_ptr<char> &largeMemory, qsizetype &capacity);
// A whole-file write whose new bytes are already on disk, in a temporary
// file beside the file they are for ("<name>.~qb-XXXXXX", a name made anew
// and never opened over another file), written and flushed; nothing
// replaces the file until commit(). A pending write that is not committed
// removes its temporary file. This lets a writer look at the old file once
// more right before it is replaced (another program may have changed it)
// and start over with other bytes.
//
// A new file gets the permissions the umask leaves of rw-rw-rw-; a
// rewritten one keeps its permission bits. An existing file that cannot be
// written, or a folder, is refused, and so is a link at the name unless
// links are followed (then the file it points to is replaced, the link
// stays). Every failure raises FsError naming the file and the reason.
// A file's bytes in pieces, written one after another.
using BytePieces = std::span<const QByteArrayView>;
qsizetype totalSize(BytePieces pieces);

class PendingWrite {
public:
    PendingWrite(const QString &storePath, BytePieces pieces, Links links = Links::Refuse);
    PendingWrite(const QString &storePath, QByteArrayView bytes, Links links = Links::Refuse)
        : PendingWrite(storePath, BytePieces(&bytes, 1), links)
    {
    }
    ~PendingWrite();
    PendingWrite(const PendingWrite &) = delete;
    PendingWrite &operator=(const PendingWrite &) = delete;

    // Renames the new file over the old one and syncs the folder.
    void commit();
    // Renames the new file to the name only when nothing stands there yet;
    // false, with nothing changed and the write still pending, when
    // something does. Syncs the folder.
    bool commitIfAbsent();
    // The same, to another name in the same folder: a new note that finds
    // its id taken tries the next one without writing its bytes again.
    bool commitIfAbsent(const QString &storePath);

private:
    [[noreturn]] void fail(const QString &reason);

    QString m_native;    // the file shown in errors: what the write is for
    QString m_target;    // where the new file goes (a followed link's end)
    QString m_temporary; // empty once committed or gone
};

// Writes the whole file at once: PendingWrite, then commit().
void writeWholeFile(const QString &storePath, QByteArrayView bytes, Links links = Links::Refuse);
void writeWholeFile(const QString &storePath, BytePieces pieces);
// Creates the file with these bytes, written and flushed before the name
// appears; false, with nothing written, when something stands at the name.
bool createWholeFile(const QString &storePath, QByteArrayView bytes);

// The marker in the names of the temporary files of whole-file writes: no
// person names a copy so by accident, so the clean-up after a crash can
// tell them apart from everything else.
inline constexpr QStringView TemporaryMarker = u".~qb-";

// Report failure by their result; the reason goes to *reason when given.
bool removeFile(const QString &storePath, QString *reason = nullptr);
// Renames within one file system. An existing target is replaced at once,
// or with noReplace left alone (the rename fails, *targetExists tells).
// *acrossFileSystems tells a failure that only a copy can get around;
// *sourceMissing a failure because nothing stands at the source.
struct RenameOutcome {
    bool acrossFileSystems = false;
    bool targetExists = false;
    bool sourceMissing = false;
};
bool renameFile(const QString &from, const QString &to, QString *reason = nullptr, RenameOutcome *outcome = nullptr,
                bool noReplace = false);
// Creates the folder and every missing one above it; a folder this makes is
// its owner's alone (rwx------). Syncs the folder it is made in.
bool createFolders(const QString &storePath);
// Removes the folder and everything in it; what cannot be removed stays.
// False only when the folder itself does not exist or the seam refuses.
bool removeFolderRecursively(const QString &storePath, QString *reason = nullptr);
// Makes the renames and creations in this folder durable where the system
// needs a folder to be synced for that (POSIX); a no-op elsewhere.
void syncFolder(const QString &storePath);

// Whether a link (on Windows also a junction or another reparse point)
// stands at the path itself.
bool isLink(const QString &storePath);

// What the system tells of a file besides its size: on POSIX its device,
// inode and change and modification times in nanoseconds; nothing on
// Windows (`known` stays false there).
struct FileIdentity {
    bool known = false;
    quint64 device = 0, inode = 0;
    qint64 changedNs = 0, modifiedNs = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// What a file was when it was read: whether it existed, its size and a hash
// of its bytes. A file another program rewrote since differs in one of
// them; a rewrite of the same bytes is no change.
//
// The times alone cannot prove that nothing changed: a file system stamps
// times from a clock that moves in ticks, and a write in the same tick as
// the last one leaves them as they were. They can once the bytes were read
// at least SettledAfterMs after the file's last change on a fine clock:
// any later write then stamps a later change time (Linux stamps from a
// clock that moves in ticks of at most 10 ms). Such a stamp is `settled`,
// and an equal identity then says "unchanged" without a read.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    size_t hash = 0;
    FileIdentity identity;
    bool settled = false;
    // The same bytes: what the file held, not when it was looked at.
    friend bool operator==(const FileStamp &a, const FileStamp &b)
    {
        return a.exists == b.exists && a.size == b.size && a.hash == b.hash;
    }
};
inline constexpr qint64 SettledAfterMs = 20;
// Waits until a read of the file would settle its stamp (at most
// SettledAfterMs; not at all where the system tells no identity).
void waitUntilSettling(const FileStamp &stamp);

// The stamp of bytes just read from a file; the size is taken before the
// bytes are read, so that a change while reading shows later. Anything at
// the path exists, a folder too: its read says why it is not a file.
FileStamp stampBeforeReading(const QString &storePath);
void completeStamp(FileStamp &stamp, QByteArrayView bytes);
void completeStamp(FileStamp &stamp, BytePieces pieces); // the pieces' bytes one after another
// Whether the file is no longer what the stamp says. Something that is not
// a regular file, or one larger than MaxStoreFileSize, counts as changed
// (its read then says why), and is never opened for long. A settled stamp
// whose identity the file still has is unchanged without a read; when the
// bytes are read and found unchanged, the stamp takes the identity seen
// then, and settles when that read came late enough.
bool changedSince(const QString &storePath, FileStamp &stamp);

bool fileExists(const QString &storePath);
bool folderExists(const QString &storePath);
// The absolute, native form of a path, as error texts show it.
QString shownPath(const QString &storePath);

} // namespace qb
