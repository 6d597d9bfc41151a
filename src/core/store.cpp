#include "store.h"

#include "fileaccess.h"
#include "noteids.h"
#include "storeformats.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringBuilder>
#include <QThread>

#include <algorithm>
#include <future>

namespace qb {

QString Store::notePath(const QString &group, QStringView id) const
{
    if (!isNoteId(id))
        throw FsError(QStringLiteral("The note index of the group \"%1\" holds the id \"%2\", "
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
    const QByteArray bytes = readWholeFile(path, memory);
    if (bytes.size() < qsizetype(LargeMemorySize)) {
        done(bytes);
        return NoteIndex::fromIndexBytes(bytes, std::move(memory));
    }
    auto hashing = std::async(std::launch::async, [&] { done(bytes); });
    NoteIndex notes = NoteIndex::fromIndexBytes(bytes, std::move(memory)); // on a failure, the future waits for the hash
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
void refuseUnreadable(const QString &path, const QByteArray &bytes)
{
    if (bytes.size() > MaxStoreFileSize)
        throw FsError(QStringLiteral("Cannot create file \"%1\". It would hold %2 bytes, more than the %3 MiB that "
                                     "a file of the store may hold; it was not written.")
                          .arg(shownPath(path))
                          .arg(bytes.size())
                          .arg(MaxStoreFileSize >> 20));
}

FileStamp writeStamped(const QString &path, const QByteArray &bytes)
{
    refuseUnreadable(path, bytes);
    writeWholeFile(path, bytes);
    FileStamp stamp = stampBeforeReading(path);
    completeStamp(stamp, bytes);
    return stamp;
}

// The same for a note index, which can be megabytes: its bytes are hashed
// while the write waits for the disk.
FileStamp writeStampedLarge(const QString &path, const QByteArray &bytes)
{
    if (bytes.size() < (qsizetype(1) << 20))
        return writeStamped(path, bytes);
    refuseUnreadable(path, bytes);
    FileStamp hashed;
    auto hashing = std::async(std::launch::async, [&] { completeStamp(hashed, bytes); });
    writeWholeFile(path, bytes); // on a failure, the future waits for the hash as it goes
    hashing.get();
    FileStamp stamp = stampBeforeReading(path);
    stamp.hash = hashed.hash;
    return stamp;
}

} // namespace

FileStamp Store::writeGroupIndex(const QStringList &groups) const
{
    return writeStamped(groupIndexPath(), groupIndexBytes(groups));
}

FileStamp Store::writeNoteIndex(const QString &group, const NoteIndex &notes) const
{
    std::shared_ptr<char> memory;
    const QByteArray bytes = notes.toIndexBytes(memory);
    return writeStampedLarge(noteIndexPath(group), bytes);
}

QString Store::readNote(const QString &group, QStringView id, FileStamp *stamp) const
{
    const QString path = notePath(group, id);
    FileStamp read = stampBeforeReading(path);
    const QByteArray bytes = readWholeFile(path);
    completeStamp(read, bytes);
    if (stamp)
        *stamp = read;
    return noteTextFromBytes(bytes);
}

FileStamp Store::writeNote(const QString &group, QStringView id, QStringView body) const
{
    return writeStamped(notePath(group, id), noteFileBytes(body));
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

// Calls f with the name of each regular file in the folder; links are not
// followed or listed.
template <class F>
void forEachFile(const QString &folder, F &&f)
{
    QDirIterator it(folder.isEmpty() ? QStringLiteral(".") : nativePath(folder), QDir::Files | QDir::NoSymLinks);
    QThread *thread = QThread::currentThread();
    for (int seen = 1; it.hasNext(); ++seen) {
        it.next();
        f(it.fileName());
        if (seen % 4096 == 0 && thread->isInterruptionRequested())
            break;
    }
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
        done.failures << QStringLiteral("Cannot remove \"%1\". %2").arg(shownPath(path), reason);
}

} // namespace

bool isTemporaryFileName(QStringView name, bool inGroupFolder)
{
    constexpr qsizetype RandomPart = 6;
    if (name.size() < RandomPart + 2 || name[name.size() - RandomPart - 1] != u'.')
        return false;
    const QStringView random = name.last(RandomPart);
    const bool lettersOrDigits = std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
    if (!lettersOrDigits)
        return false;
    // The random part mixes upper and lower case letters at random places; a
    // suffix a person gives a copy ("backup", "Backup", "BACKUP", "OLD123")
    // does not: it needs a lower case letter and an upper case one after
    // its first character.
    const bool lower = std::any_of(random.begin(), random.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    const bool upperInside =
        std::any_of(random.begin() + 1, random.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    if (!lower || !upperInside)
        return false;
    const QStringView target = name.first(name.size() - RandomPart - 1);
    return target == u"Index.txt" || (inGroupFolder && isNoteId(target));
}

QString setAsidePath(const QString &notePath)
{
    return notePath % SetAsideSuffix;
}

FoundLeftovers Store::findLeftovers(const QString &group) const
{
    FoundLeftovers found{m_root, group, {}, {}};
    const bool inGroup = !group.isEmpty();
    forEachFile(inGroup ? groupFolder(group) : m_root, [&](const QString &name) {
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
            if (renameFile(aside, note, &reason))
                done.restored << note;
            else
                done.failures << QStringLiteral("Cannot put the note file \"%1\" back as \"%2\". %3")
                                     .arg(shownPath(aside), shownPath(note), reason);
        }
        // Listed, and its note file there as well: which of the two is the
        // note cannot be told, so both stay.
    }
}

namespace {

// Whether the note file at source may go to target: it is there and is no
// folder, the target is not the same file, and with failIfExists nothing
// stands at the target.
bool mayMove(const QString &source, const QString &target, bool failIfExists)
{
    const QFileInfo from(nativePath(source)), to(nativePath(target));
    if (!from.exists() || from.isDir())
        return false;
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return false; // a copy onto itself followed by the delete would lose the note
    return !(failIfExists && to.exists());
}

} // namespace

bool moveNoteFile(const QString &source, const QString &target, bool failIfExists)
{
    // Within one file system a rename moves the note at once and replaces an
    // existing target atomically; a missing source fails it. A plain move
    // therefore looks at neither file first: a move of many notes pays one
    // system call per note.
    if ((failIfExists || source == target) && !mayMove(source, target, failIfExists))
        return false;
    bool acrossFileSystems = false;
    if (renameFile(source, target, nullptr, &acrossFileSystems))
        return true;
    // Across file systems the note is copied, then deleted.
    if (!acrossFileSystems || !mayMove(source, target, failIfExists))
        return false;
    try {
        writeWholeFile(target, readWholeFile(source));
    } catch (const FsError &) {
        return false;
    }
    if (removeFile(source))
        return true;
    // The note stays where it was; its copy would only lie unlisted in
    // the target folder.
    removeFile(target);
    return false;
}

} // namespace qb
