#include "store.h"

#include "fileaccess.h"
#include "noteids.h"
#include "storeformats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <future>

namespace qb {

QString Store::notePath(const QString &group, QStringView id) const
{
    if (!isNoteId(id))
        throw FsError(QStringLiteral("The note index of the group \"%1\" holds the id \"%2\", "
                                     "which is not a note number.")
                          .arg(group, id));
    return groupFolder(group) + u'\\' + id.toString();
}

namespace {

// The text of a note index, as decodeIndexBytes() gives it; UTF-8 (with or
// without its byte-order mark) is decoded straight into a buffer of its
// final size.
QString noteIndexText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return decodeIndexBytes(bytes);
    QByteArrayView utf8 = bytes;
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8 = utf8.sliced(3);
    QString text(utf8.size(), Qt::Uninitialized);
    adviseLargePages(text.data(), size_t(text.size()) * sizeof(QChar));
    // Like QString::fromUtf8: a second byte-order mark at the start is
    // skipped too, and a sequence cut off at the end becomes a replacement character.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(text.data(), utf8);
    text.truncate(end - text.constData());
    return text;
}

} // namespace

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
    const QString native = nativePath(path);
    if (const std::optional<QString> why = FileFaults::failure(FileOperation::Read, native))
        throw FsError(QStringLiteral("Cannot open file \"%1\". %2").arg(shownPath(path), *why));
    // Decoded straight from the mapped file: no copy of its bytes.
    QFile f(native);
    if (!f.open(QIODevice::ReadOnly))
        throw FsError(QStringLiteral("Cannot open file \"%1\". %2").arg(shownPath(path), f.errorString()));
    if (f.size() == 0) {
        done({});
        return {};
    }
    if (const uchar *mapped = f.map(0, f.size())) {
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(f.size()));
        done(bytes);
        return NoteIndex::fromIndexText(noteIndexText(bytes));
    }
    const QByteArray bytes = readWholeFile(path);
    done(bytes);
    return NoteIndex::fromIndexText(noteIndexText(bytes));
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

FileStamp writeStamped(const QString &path, const QByteArray &bytes)
{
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
    return writeStampedLarge(noteIndexPath(group), notes.toIndexBytes());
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

bool moveNoteFile(const QString &source, const QString &target, bool failIfExists)
{
    const QFileInfo from(nativePath(source)), to(nativePath(target));
    if (!from.exists() || from.isDir())
        return false;
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return false; // a copy onto itself followed by the delete would lose the note
    if (failIfExists && to.exists())
        return false;
    // Within one file system a rename moves the note at once and replaces an
    // existing target atomically; across file systems the note is copied,
    // then deleted.
    bool acrossFileSystems = false;
    if (renameFile(source, target, nullptr, &acrossFileSystems))
        return true;
    if (!acrossFileSystems)
        return false;
    try {
        writeWholeFile(target, readWholeFile(source));
    } catch (const FsError &) {
        return false;
    }
    return removeFile(source);
}

} // namespace qb
