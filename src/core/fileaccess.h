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
    // disk, renaming the temporary file over the old one.
    WriteBytes,
    Flush,
    Replace,
    // A rename that the system refuses because the two paths lie on
    // different file systems (a group folder mounted from another disk):
    // renameFile() fails as such a rename fails, and says so.
    RenameAcrossFileSystems,
};

class FileFaults {
public:
    // Returns the reason for a failure, or nothing to let the operation run.
    using Rule = std::function<std::optional<QString>(FileOperation operation, const QString &nativePath)>;

    static void setRule(Rule rule);
    static void clearRule();
    // The reason the rule gives for this operation, if it makes it fail.
    static std::optional<QString> failure(FileOperation operation, const QString &nativePath);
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
// pages, which `largeMemory` keeps (the bytes returned only refer to it).
QByteArray readWholeFile(const QString &storePath, std::shared_ptr<char> &largeMemory);
// Writes through a temporary file in the same folder ("<name>.XXXXXX", made
// anew, never opened over another file) that is flushed to disk and renamed
// over the old file: a failure leaves the old file whole and removes the
// temporary file. A new file gets the permissions the umask leaves of
// rw-rw-rw-; a rewritten one keeps its permission bits. A link is followed:
// the file it points to is replaced, the link stays. An existing file that
// cannot be written, or a folder, is refused.
void writeWholeFile(const QString &storePath, const QByteArray &bytes);

// Report failure by their result; the reason goes to *reason when given.
bool removeFile(const QString &storePath, QString *reason = nullptr);
// Renames within one file system, replacing an existing target at once.
// *acrossFileSystems tells a failure that only a copy can get around.
bool renameFile(const QString &from, const QString &to, QString *reason = nullptr, bool *acrossFileSystems = nullptr);
bool createFolders(const QString &storePath);
// Removes the folder and everything in it; what cannot be removed stays.
// False only when the folder itself does not exist or the seam refuses.
bool removeFolderRecursively(const QString &storePath, QString *reason = nullptr);

// What a file was when it was read: whether it existed, its size and a hash
// of its bytes. A file another program rewrote since differs in one of
// them. The modification time is left out on purpose: a rewrite of the same
// bytes changes nothing, and coarse file-system clocks cannot prove that
// nothing changed.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    size_t hash = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of bytes just read from a file; the size is taken before the
// bytes are read, so that a change while reading shows later. Anything at
// the path exists, a folder too: its read says why it is not a file.
FileStamp stampBeforeReading(const QString &storePath);
void completeStamp(FileStamp &stamp, QByteArrayView bytes);
// Whether the file is no longer what the stamp says. Something that is not
// a regular file, or one larger than MaxStoreFileSize, counts as changed
// (its read then says why), and is never opened for long.
bool changedSince(const QString &storePath, const FileStamp &stamp);

bool fileExists(const QString &storePath);
bool folderExists(const QString &storePath);
// The absolute, native form of a path, as error texts show it.
QString shownPath(const QString &storePath);

} // namespace qb
