// SPDX-License-Identifier: GPL-3.0-or-later
#include "store.h"

#include "fileaccess.h"
#include "noteids.h"
#include "runmark.h"
#include "storeformats.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringBuilder>
#include <QThread>

#include <algorithm>
#include <future>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace qb {

QString Store::notePath(const QString &group, QStringView id) const
{
    if (!isNoteId(id))
        throw FsError(QCoreApplication::translate("Store", "The note index of the group \"%1\" holds the id \"%2\", "
                                     "which is not a note number.")
                          .arg(group, id));
    return m_root % group % u'\\' % id;
}

NoteIndex Store::readNoteIndex(const QString &group, FileStamp *stamp) const
{
    const QString path = noteIndexPath(group);
    FileStamp read = stampBeforeReading(path);
    auto done = [&](QByteArrayView bytes) {
        completeStamp(read, bytes);
        if (stamp)
            *stamp = read;
    };
    if (!read.exists) {
        done({});
        return {};
    }
    // The list keeps the file's bytes as they are read. Those of a large
    // index are hashed on another core while they are split into entries.
    std::shared_ptr<char> memory;
    qsizetype capacity = 0;
    const QByteArray bytes = readWholeFile(path, memory, capacity);
    if (bytes.size() < qsizetype(LargeMemorySize)) {
        done(bytes);
        return NoteIndex::fromIndexBytes(bytes, std::move(memory), capacity);
    }
    auto hashing = std::async(std::launch::async, [&] { done(bytes); });
    // On a failure, the future waits for the hash.
    NoteIndex notes = NoteIndex::fromIndexBytes(bytes, std::move(memory), capacity);
    hashing.get();
    return notes;
}

QStringList Store::readGroupIndex(FileStamp *stamp) const
{
    FileStamp read = stampBeforeReading(groupIndexPath());
    const QByteArray bytes = readWholeFile(groupIndexPath());
    completeStamp(read, bytes);
    if (stamp)
        *stamp = read;
    return splitLines(decodeIndexBytes(bytes));
}

namespace {

// A file that no read would take back is not written.
void refuseUnreadable(const QString &path, qsizetype size)
{
    if (size > MaxStoreFileSize)
        throw FsError(QCoreApplication::translate(
                          "Store", "Cannot create file \"%1\". It would hold %2 bytes, more than the %3 MiB that "
                                   "a file of the store may hold; it was not written.")
                          .arg(shownPath(path))
                          .arg(size)
                          .arg(MaxStoreFileSize >> 20));
}

FileStamp stampOfWritten(const QString &path, QByteArrayView bytes)
{
    FileStamp stamp = stampBeforeReading(path);
    completeStamp(stamp, bytes);
    stamp.settled = false; // the bytes written, not a read of the file
    return stamp;
}

// The group index's bytes for these names. A name that may have been read
// off a line another program wrote in another code page is written as that
// line's bytes, which the file as it stands holds: they are the only link
// to that group's folder (see groupIndexBytes()). A file that cannot be
// read has none to keep.
QByteArray groupIndexBytesFor(const QString &path, const QStringList &groups)
{
    QByteArray kept;
    if (std::any_of(groups.cbegin(), groups.cend(),
                    [](const QString &g) { return g.contains(QChar::ReplacementCharacter); })) {
        try {
            kept = readWholeFile(path);
        } catch (const FsError &) {
        }
    }
    return groupIndexBytes(groups, kept);
}

FileStamp writeStamped(const QString &path, const QByteArray &bytes)
{
    refuseUnreadable(path, bytes.size());
    writeWholeFile(path, bytes);
    return stampOfWritten(path, bytes);
}

// From this size on, the bytes of an index are hashed on another core while
// the write waits for the disk.
constexpr qsizetype LargeHash = qsizetype(1) << 20;

// How many times a write starts over because another program keeps
// changing the file under it.
constexpr int MaxRounds = 16;

[[noreturn]] void raiseKeepsChanging(const QString &path)
{
    throw FsError(QCoreApplication::translate("Store", "Cannot write \"%1\": another program keeps changing it.")
                      .arg(shownPath(path)));
}

// Writes the bytes through `write`, a large index's bytes hashed on
// another core while the write waits for the disk; the stamp of the file
// as written. Bytes no read would take back are refused.
template <class Write>
FileStamp writeHashing(const QString &path, BytePieces bytes, Write write)
{
    const qsizetype size = totalSize(bytes);
    refuseUnreadable(path, size);
    FileStamp hashed;
    auto hashing = std::async(size < LargeHash ? std::launch::deferred : std::launch::async,
                              [&] { completeStamp(hashed, bytes); });
    write(); // on a failure, the future waits for the hash as it goes
    hashing.get();
    FileStamp stamp = stampBeforeReading(path);
    stamp.hash = hashed.hash;
    stamp.settled = false; // the bytes written, not a read of the file
    return stamp;
}

// The look after a rename: whether another program replaced the file
// since, from what it read before. A large index is looked at once the file
// system's clock has moved on from the rename: the look then settles the
// stamp, and the window's next looks at the file need no read.
bool replacedSince(const QString &path, FileStamp &written)
{
    if (written.size >= LargeHash)
        waitUntilSettling(written);
    return changedSince(path, written);
}

// The loop of replaceNoteIndex() and replaceGroupIndex(): `read` reads the
// file with its stamp; `bytesOf(list, held, leaveOut)` makes a list's bytes
// (pieces that refer to the list or to `held`) without the entries at
// `leaveOut`, and `leaveOutOf(list)` removes them from it.
template <class List, class Read, class Bytes, class LeaveOut>
bool replaceChecked(const QString &path, List &list, FileStamp &stamp, const std::function<bool(List &)> &change,
                    Read read, Bytes bytesOf, LeaveOut leaveOutOf, Store::LookAfter lookAfter)
{
    // What another program left, with the change applied: written in the
    // next round instead of `list`. `list` and `stamp` change only on success.
    std::optional<List> theirs;
    FileStamp at = stamp;
    auto done = [&](bool merged) {
        if (theirs)
            list = std::move(*theirs);
        else
            leaveOutOf(list);
        stamp = at;
        return merged;
    };
    for (int round = 0;; ++round) {
        if (round == MaxRounds)
            raiseKeepsChanging(path);
        QByteArray held;
        const std::vector<QByteArrayView> bytes = theirs ? bytesOf(*theirs, held, false) : bytesOf(list, held, true);
        bool cameBetween = false;
        FileStamp written = writeHashing(path, bytes, [&] {
            PendingWrite pending(path, bytes);
            // Another program may have changed the file since it was read.
            cameBetween = changedSince(path, at);
            if (!cameBetween)
                pending.commit();
        });
        if (!cameBetween) {
            // Another program may have replaced it since: what it left must
            // hold this change too.
            const bool replaced = lookAfter == Store::LookAfter::Now && replacedSince(path, written);
            at = written;
            if (!replaced)
                return done(theirs.has_value());
        }
        theirs = read(at);
        if (!change(*theirs))
            return done(true); // it holds the change already
    }
}

// The look that a replaceChecked() with LookAfter::Later left to do.
template <class List, class Read, class Bytes>
bool confirmChecked(const QString &path, List &list, FileStamp &stamp, const std::function<bool(List &)> &change,
                    Read read, Bytes bytesOf)
{
    FileStamp at = stamp;
    if (!replacedSince(path, at)) {
        stamp = at;
        return false;
    }
    List theirs = read(at);
    if (change(theirs))
        replaceChecked(path, theirs, at, change, read, bytesOf, [](List &) {}, Store::LookAfter::Now);
    list = std::move(theirs);
    stamp = at;
    return true;
}

} // namespace

bool Store::replaceNoteIndex(const QString &group, NoteIndex &list, FileStamp &stamp, const NoteIndexChange &change,
                             const std::vector<qsizetype> &leaveOut, LookAfter lookAfter) const
{
    checkGroupFolder(group);
    return replaceChecked(
        noteIndexPath(group), list, stamp, change, [&](FileStamp &read) { return readNoteIndex(group, &read); },
        [&](const NoteIndex &notes, QByteArray &, bool leavingOut) {
            return notes.toIndexPieces(leavingOut ? leaveOut : std::vector<qsizetype>());
        },
        [&](NoteIndex &notes) { notes.removePositions(leaveOut); }, lookAfter);
}

bool Store::confirmNoteIndex(const QString &group, NoteIndex &list, FileStamp &stamp,
                             const NoteIndexChange &change) const
{
    checkGroupFolder(group);
    return confirmChecked(
        noteIndexPath(group), list, stamp, change, [&](FileStamp &read) { return readNoteIndex(group, &read); },
        [](const NoteIndex &notes, QByteArray &, bool) { return notes.toIndexPieces(); });
}

bool Store::replaceGroupIndex(QStringList &list, FileStamp &stamp, const GroupIndexChange &change) const
{
    return replaceChecked(
        groupIndexPath(), list, stamp, change, [&](FileStamp &read) { return readGroupIndex(&read); },
        [&](const QStringList &groups, QByteArray &held, bool) {
            // The bytes kept are read before the file is compared with what
            // the list was read from: should it have changed since, this
            // round's bytes are not written, and the next round's come from
            // what it holds then.
            held = groupIndexBytesFor(groupIndexPath(), groups);
            return std::vector<QByteArrayView>{held};
        },
        [](QStringList &) {}, LookAfter::Now);
}

FileStamp Store::writeGroupIndex(const QStringList &groups) const
{
    return writeStamped(groupIndexPath(), groupIndexBytesFor(groupIndexPath(), groups));
}

FileStamp Store::writeNoteIndex(const QString &group, const NoteIndex &notes) const
{
    checkGroupFolder(group);
    const std::vector<QByteArrayView> pieces = notes.toIndexPieces();
    const QString path = noteIndexPath(group);
    return writeHashing(path, pieces, [&] { writeWholeFile(path, pieces); });
}

QString Store::readNote(const QString &group, QStringView id, FileStamp *stamp) const
{
    return noteTextFromBytes(readNoteFile(group, id, stamp));
}

QByteArray Store::readNoteFile(const QString &group, QStringView id, FileStamp *stamp) const
{
    const QString path = notePath(group, id);
    FileStamp read = stampBeforeReading(path);
    QByteArray bytes = readWholeFile(path);
    completeStamp(read, bytes);
    if (stamp)
        *stamp = read;
    return bytes;
}

FileStamp Store::writeNote(const QString &group, QStringView id, QStringView body) const
{
    checkGroupFolder(group);
    return writeStamped(notePath(group, id), noteFileBytes(body));
}

QString Store::createNote(const QString &group, NoteIdSequence &ids, QStringView body, FileStamp *stamp) const
{
    checkGroupFolder(group);
    const QByteArray bytes = noteFileBytes(body);
    QString id = ids.next();
    while (noteFileTaken(group, id))
        id = ids.next();
    refuseUnreadable(notePath(group, id), bytes.size());
    PendingWrite pending(notePath(group, id), bytes);
    // Another program may take the id meanwhile: the note takes the next.
    for (int round = 0; !pending.commitIfAbsent(setAsidePath(notePath(group, id))); ++round) {
        if (round == MaxRounds)
            raiseKeepsChanging(notePath(group, id));
        do
            id = ids.next();
        while (noteFileTaken(group, id));
    }
    if (stamp)
        *stamp = stampOfWritten(setAsidePath(notePath(group, id)), bytes);
    return id;
}

bool Store::noteFileTaken(const QString &group, QStringView id) const
{
    const QString path = notePath(group, id);
    return QFileInfo::exists(nativePath(path)) || QFileInfo::exists(nativePath(setAsidePath(path)))
        || isLink(path) || isLink(setAsidePath(path));
}

void Store::checkGroupFolder(const QString &group) const
{
    if (isLink(groupFolder(group)))
        throw FsError(QCoreApplication::translate(
                          "Store", "The folder of the group \"%1\", \"%2\", is a link; this program does not "
                                   "write through links inside the store.")
                          .arg(group, shownPath(groupFolder(group))));
}

// --- a move in progress -------------------------------------------------------------

namespace {

constexpr QLatin1StringView MoveRecordHeading(
    "Quillbox is moving notes from one group to another. Should it stop before it is done, "
    "its next start finishes or undoes the move and removes this file.");
constexpr QLatin1StringView FromPrefix("From: ");
constexpr QLatin1StringView ToPrefix("To: ");
constexpr QLatin1StringView IdArrow(" -> ");

} // namespace

void Store::writeMoveRecord(const MoveRecord &record) const
{
    QString text = MoveRecordHeading + QStringLiteral("\r\n") + FromPrefix + record.from + QStringLiteral("\r\n")
        + ToPrefix + record.to + QStringLiteral("\r\n");
    for (const auto &[from, to] : record.ids)
        text += from + IdArrow + to + QStringLiteral("\r\n");
    writeWholeFile(moveRecordPath(), text.toUtf8());
}

std::optional<Store::MoveRecord> Store::readMoveRecord() const
{
    const QString path = moveRecordPath();
    if (!fileExists(path) && !isLink(path))
        return std::nullopt;
    const QStringList lines = splitLines(QString::fromUtf8(readWholeFile(path)));
    auto nonsense = [&] {
        return FsError(QCoreApplication::translate("Store", "The record of an unfinished move, \"%1\", cannot be read; "
                                      "the move was neither finished nor undone.")
                           .arg(shownPath(path)));
    };
    if (lines.size() < 3 || !lines[1].startsWith(FromPrefix) || !lines[2].startsWith(ToPrefix))
        throw nonsense();
    MoveRecord record;
    record.from = lines[1].mid(FromPrefix.size());
    record.to = lines[2].mid(ToPrefix.size());
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const qsizetype arrow = lines[i].indexOf(IdArrow);
        const QString from = lines[i].left(arrow), to = lines[i].mid(arrow + IdArrow.size());
        if (arrow < 0 || !isNoteId(from) || !isNoteId(to))
            throw nonsense();
        record.ids.emplace_back(from, to);
    }
    return record;
}

bool Store::createIfMissing() const
{
    if (fileExists(groupIndexPath()))
        return false;
    createFolders(m_root); // a failure shows at the write below
    writeGroupIndex(QStringList{QStringLiteral("Default")});
    return true;
}

void Store::ensureGroupFolders(const QStringList &groups) const
{
    for (const QString &g : groups) {
        const QString folder = groupFolder(g);
        if (!folderExists(folder))
            createFolders(folder); // reported by the next write into it
    }
}

bool Store::isInsideStore(const QString &storePath) const
{
    const QString root =
        QDir::cleanPath(QFileInfo(nativePath(m_root.isEmpty() ? QStringLiteral(".") : m_root)).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(nativePath(storePath)).absoluteFilePath());
    auto inside = [](const QString &root, const QString &path) {
        return path.size() > root.size() && path.startsWith(root) && (root.endsWith(u'/') || path[root.size()] == u'/');
    };
    if (!inside(root, path))
        return false;
    // A link on the way must not lead out of the store either.
    const QString realPath = QFileInfo(path).canonicalFilePath();
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    return realPath.isEmpty() || realRoot.isEmpty() || inside(realRoot, realPath);
}

// --- leftovers --------------------------------------------------------------------

namespace {

constexpr QStringView SetAsideSuffix = u".deleted";
constexpr QStringView RemovedGroupSuffix = u".~qb-removed";

#if defined(Q_OS_UNIX)
// Whether a file name may be a leftover: only those are made into text,
// which keeps the listing of a large folder close to what the system's own
// listing costs.
bool mayBeLeftover(QByteArrayView name)
{
    constexpr QByteArrayView Marker(".~qb-");
    constexpr QByteArrayView SetAside(".deleted");
    return name.endsWith(SetAside) || name.indexOf(Marker) >= 0;
}
#endif

// Calls f with the name of each regular file in the folder that may be a
// leftover; links are not followed or listed. A thread asked to stop
// (QThread::requestInterruption) stops listing.
template <class F>
void forEachLeftoverName(const QString &folder, F &&f)
{
    QThread *thread = QThread::currentThread();
#if defined(Q_OS_UNIX)
    // The names as the system lists them, without a look at each file: a
    // note's file is never made into text, a folder of a million notes
    // costs its listing and little more.
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : nativePath(folder));
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return;
    int seen = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (++seen % 4096 == 0 && thread->isInterruptionRequested())
            break;
        const QByteArrayView name(entry->d_name);
        if (!mayBeLeftover(name))
            continue;
        bool plainFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) { // some file systems do not say
            struct stat st {};
            plainFile = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (plainFile)
            f(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
#else
    // Hidden ones too: the run marks start with a dot.
    QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : nativePath(folder),
                    QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (int seen = 1; it.hasNext(); ++seen) {
        it.next();
        const QString name = it.fileName();
        if (name.endsWith(u".deleted") || name.contains(TemporaryMarker))
            f(name);
        if (seen % 4096 == 0 && thread->isInterruptionRequested())
            break;
    }
#endif
}

// Whether the path names a file that is no link.
bool isPlainFile(const QString &storePath)
{
    const QFileInfo fi(nativePath(storePath));
    return fi.isFile() && !fi.isSymLink();
}

void removeLeftover(const QString &path, Leftovers &done)
{
    if (!isPlainFile(path))
        return;
    QString reason;
    if (removeFile(path, &reason))
        done.removed << path;
    else
        done.failures << QCoreApplication::translate("Store", "Cannot remove \"%1\". %2").arg(shownPath(path), reason);
}

} // namespace

bool isTemporaryFileName(QStringView name, bool inGroupFolder)
{
    constexpr qsizetype RandomPart = 6;
    const qsizetype markerAt = name.size() - RandomPart - TemporaryMarker.size();
    if (markerAt < 1 || name.sliced(markerAt, TemporaryMarker.size()) != TemporaryMarker)
        return false;
    const QStringView random = name.last(RandomPart);
    const bool lettersOrDigits = std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
    if (!lettersOrDigits)
        return false;
    const QStringView target = name.first(markerAt);
    return target == u"Index.txt"
        || (inGroupFolder ? isNoteId(target) : target == u"Moving.txt" || isRunMarkName(target));
}

QString setAsidePath(const QString &notePath)
{
    return notePath % SetAsideSuffix;
}

QString removedGroupPath(const QString &groupFolder)
{
    return groupFolder % RemovedGroupSuffix;
}

FoundLeftovers Store::findLeftovers(const QString &group) const
{
    FoundLeftovers found{m_root, group, {}, {}, {}};
    const bool inGroup = !group.isEmpty();
    if (!inGroup) {
        QDirIterator folders(m_root.isEmpty() ? QStringLiteral(".") : nativePath(m_root),
                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
        while (folders.hasNext()) {
            const QString name = QFileInfo(folders.next()).fileName();
            if (name.endsWith(RemovedGroupSuffix) && name.size() > RemovedGroupSuffix.size())
                found.removedGroups << name.chopped(RemovedGroupSuffix.size());
        }
    }
    forEachLeftoverName(inGroup ? groupFolder(group) : m_root, [&](const QString &name) {
        if (isTemporaryFileName(name, inGroup)) {
            found.temporary << name;
        } else if (inGroup && name.endsWith(SetAsideSuffix)) {
            const QStringView id = QStringView(name).chopped(SetAsideSuffix.size());
            if (isNoteId(id))
                found.setAsideIds << id.toString();
        }
    });
    return found;
}

void cleanUpLeftovers(const FoundLeftovers &found, Leftovers &done)
{
    const Store store(found.storeRoot);
    const QString folder = found.group.isEmpty() ? found.storeRoot : store.groupFolder(found.group) + u'\\';
    for (const QString &name : found.temporary)
        removeLeftover(folder + name, done);
    if (!found.removedGroups.isEmpty()) {
        QStringList groups;
        try {
            groups = store.readGroupIndex();
        } catch (const FsError &e) {
            done.failures << e.text();
            return;
        }
        for (const QString &name : found.removedGroups) {
            const QString group = store.groupFolder(name), aside = removedGroupPath(group);
            if (!folderExists(aside) || isLink(aside) || groups.contains(removedGroupPath(name)))
                continue; // gone meanwhile, or the folder of a group named so
            QString reason;
            if (!groups.contains(name)) {
                // The removal got as far as the group index.
                if (removeFolderRecursively(aside, &reason))
                    done.removed << aside;
                else
                    done.failures << QCoreApplication::translate("Store", "Cannot remove \"%1\". %2")
                                         .arg(shownPath(aside), reason);
            } else if (!folderExists(group) && !fileExists(group)) {
                if (renameFile(aside, group, &reason, nullptr, true))
                    done.restored << group;
                else
                    done.failures << QCoreApplication::translate("Store",
                                                                 "Cannot put the folder \"%1\" back as \"%2\". %3")
                                         .arg(shownPath(aside), shownPath(group), reason);
            }
        }
    }
    // A group without a note index lists nothing, yet no delete of this
    // program leaves it so: its set-aside files are kept.
    if (found.setAsideIds.isEmpty() || !fileExists(store.noteIndexPath(found.group)))
        return;
    QSet<QString> listed;
    try {
        const NoteIndex notes = store.readNoteIndex(found.group);
        for (qsizetype i = 0; i < notes.size(); ++i)
            listed.insert(notes.id(i));
    } catch (const FsError &e) {
        done.failures << e.text();
        return;
    }
    for (const QString &id : found.setAsideIds) {
        const QString note = store.notePath(found.group, id);
        const QString aside = setAsidePath(note);
        if (!listed.contains(id)) {
            removeLeftover(aside, done); // the delete got as far as the index
        } else if (isPlainFile(aside) && !fileExists(note)) {
            // The delete stopped before the index: the note is still listed.
            QString reason;
            if (renameFile(aside, note, &reason, nullptr, true))
                done.restored << note;
            else
                done.failures << QCoreApplication::translate("Store",
                                                             "Cannot put the note file \"%1\" back as \"%2\". %3")
                                     .arg(shownPath(aside), shownPath(note), reason);
        }
        // Listed, and its note file there as well: which of the two is the
        // note cannot be told, so both stay.
    }
}

NoteMove moveNoteFile(const QString &source, const QString &target, QString *reason)
{
    // Within one file system a rename moves the note at once; a missing
    // source or a taken target fails it. A move of many notes therefore
    // pays one system call per note.
    if (source == target) {
        if (reason)
            *reason = QCoreApplication::translate("Store", "The note is already there.");
        return NoteMove::Failed;
    }
    RenameOutcome outcome;
    if (renameFile(source, target, reason, &outcome, true))
        return NoteMove::Moved;
    if (outcome.targetExists)
        return NoteMove::TargetTaken;
    if (outcome.sourceMissing)
        return NoteMove::SourceMissing;
    if (!outcome.acrossFileSystems)
        return NoteMove::Failed;
    // Across file systems the note is copied, then deleted.
    try {
        if (folderExists(source)) {
            if (reason)
                *reason = QCoreApplication::translate("Store", "It is a folder.");
            return NoteMove::Failed;
        }
        if (!createWholeFile(target, readWholeFile(source))) {
            if (reason)
                *reason = QCoreApplication::translate("Store", "A file of that name already exists.");
            return NoteMove::TargetTaken;
        }
    } catch (const FsError &e) {
        if (reason)
            *reason = e.text();
        return NoteMove::Failed;
    }
    if (removeFile(source, reason)) {
        if (reason)
            reason->clear();
        return NoteMove::Moved;
    }
    // The note stays where it was; its copy would only lie unlisted in
    // the target folder.
    removeFile(target);
    return NoteMove::Failed;
}

} // namespace qb
