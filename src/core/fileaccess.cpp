#include "fileaccess.h"

#include "largepages.h"

#include <QDir>
#include <QHashFunctions>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <limits>
#include <system_error>

namespace qb {

namespace {


FileFaults::Rule &faultRule()
{
    static FileFaults::Rule rule;
    return rule;
}

QString shownNative(const QString &native)
{
    return QDir::toNativeSeparators(QFileInfo(native).absoluteFilePath());
}

[[noreturn]] void raiseOpenError(const QString &native, const QString &reason)
{
    throw FsError(QStringLiteral("Cannot open file \"%1\". %2").arg(shownNative(native), reason));
}

[[noreturn]] void raiseCreateError(const QString &native, const QString &reason)
{
    throw FsError(QStringLiteral("Cannot create file \"%1\". %2").arg(shownNative(native), reason));
}

// The reason a write failed. A short write on a full disk comes without
// a text of its own ("Unknown error"): the disk's free space tells.
QString writeFailure(const QFileDevice &f, const QString &native, qint64 needed)
{
    const QString reason = f.errorString();
    if (!reason.isEmpty() && reason != u"Unknown error")
        return reason;
    const QStorageInfo storage(QFileInfo(native).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() < needed + 4096)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

bool refused(FileOperation operation, const QString &native, QString *reason)
{
    if (const std::optional<QString> why = FileFaults::failure(operation, native)) {
        if (reason)
            *reason = *why;
        return true;
    }
    return false;
}

} // namespace

QString nativePath(const QString &storePath)
{
    QString p = storePath;
    if (QDir::separator() != u'\\')
        p.replace(u'\\', u'/');
    return p;
}

QString shownPath(const QString &storePath)
{
    return shownNative(nativePath(storePath));
}

void FileFaults::setRule(Rule rule)
{
    faultRule() = std::move(rule);
}

void FileFaults::clearRule()
{
    faultRule() = nullptr;
}

std::optional<QString> FileFaults::failure(FileOperation operation, const QString &nativePath)
{
    const Rule &rule = faultRule();
    if (!rule)
        return std::nullopt;
    return rule(operation, nativePath);
}

namespace {

// Reads the whole file; a large one into memory of its own, aligned for
// large pages, when `large` is given.
QByteArray readFile(const QString &storePath, std::shared_ptr<char> *large)
{
    const QString native = nativePath(storePath);
    QString reason;
    if (refused(FileOperation::Read, native, &reason))
        raiseOpenError(native, reason);
    QFile f(native);
    if (!f.open(QIODevice::ReadOnly))
        raiseOpenError(native, f.errorString());
    QByteArray bytes;
    const qint64 expected = f.size();
    if (large && expected >= qint64(LargeMemorySize) && expected < std::numeric_limits<qsizetype>::max()) {
        std::shared_ptr<char> memory = sharedLarge(size_t(expected));
        qsizetype got = 0;
        while (got < qsizetype(expected)) {
            const qint64 n = f.read(memory.get() + got, qsizetype(expected) - got);
            if (n <= 0)
                break;
            got += qsizetype(n);
        }
        bytes = QByteArray::fromRawData(memory.get(), got);
        *large = std::move(memory);
        if (got == expected && f.error() == QFileDevice::NoError) {
            const QByteArray added = f.readAll(); // what was written meanwhile
            if (!added.isEmpty())
                bytes += added; // a copy of its own
        }
    } else {
        bytes = f.readAll();
    }
    if (f.error() != QFileDevice::NoError)
        raiseOpenError(native, f.errorString());
    return bytes;
}

} // namespace

QByteArray readWholeFile(const QString &storePath)
{
    return readFile(storePath, nullptr);
}

QByteArray readWholeFile(const QString &storePath, std::shared_ptr<char> &largeMemory)
{
    return readFile(storePath, &largeMemory);
}

void writeWholeFile(const QString &storePath, const QByteArray &bytes)
{
    const QString native = nativePath(storePath);
    QString reason;
    if (refused(FileOperation::Write, native, &reason))
        raiseCreateError(native, reason);
    QSaveFile f(native);
    if (!f.open(QIODevice::WriteOnly))
        raiseCreateError(native, f.errorString());
    if (f.write(bytes) != bytes.size()) {
        const QString why = writeFailure(f, native, bytes.size());
        f.cancelWriting();
        raiseCreateError(native, why);
    }
    if (!f.commit())
        raiseCreateError(native, writeFailure(f, native, bytes.size()));
}

bool removeFile(const QString &storePath, QString *reason)
{
    const QString native = nativePath(storePath);
    if (refused(FileOperation::Remove, native, reason))
        return false;
    QFile f(native);
    if (f.remove())
        return true;
    if (reason)
        *reason = f.errorString();
    return false;
}

bool renameFile(const QString &from, const QString &to, QString *reason, bool *acrossFileSystems)
{
    if (acrossFileSystems)
        *acrossFileSystems = false;
    const QString source = nativePath(from);
    if (refused(FileOperation::Rename, source, reason))
        return false;
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(source.toStdU16String()),
                            std::filesystem::path(nativePath(to).toStdU16String()), error);
    if (!error)
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(error.message());
    if (acrossFileSystems)
        *acrossFileSystems = error == std::errc::cross_device_link;
    return false;
}

bool createFolders(const QString &storePath)
{
    if (storePath.isEmpty())
        return false;
    const QString native = nativePath(storePath);
    if (refused(FileOperation::CreateFolder, native, nullptr))
        return false;
    return QDir().mkpath(native);
}

bool removeFolderRecursively(const QString &storePath, QString *reason)
{
    const QString native = nativePath(storePath);
    if (refused(FileOperation::Remove, native, reason))
        return false;
    if (!QFileInfo(native).isDir()) {
        if (reason)
            *reason = QStringLiteral("The folder \"%1\" does not exist.").arg(shownNative(native));
        return false;
    }
    QDir(native).removeRecursively(); // what cannot be removed stays, silently
    return true;
}

FileStamp stampBeforeReading(const QString &storePath)
{
    const QFileInfo fi(nativePath(storePath));
    FileStamp stamp;
    stamp.exists = fi.exists() && !fi.isDir();
    if (stamp.exists)
        stamp.size = fi.size();
    return stamp;
}

void completeStamp(FileStamp &stamp, QByteArrayView bytes)
{
    stamp.hash = qHash(bytes, 0);
}

bool changedSince(const QString &storePath, const FileStamp &stamp)
{
    FileStamp now = stampBeforeReading(storePath);
    if (now.exists != stamp.exists || now.size != stamp.size)
        return true;
    if (!now.exists)
        return false;
    QFile f(nativePath(storePath));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    if (f.size() == 0) {
        completeStamp(now, {});
    } else if (const uchar *mapped = f.map(0, f.size())) {
        completeStamp(now, QByteArrayView(reinterpret_cast<const char *>(mapped), f.size()));
    } else {
        completeStamp(now, f.readAll());
    }
    return now.hash != stamp.hash;
}

bool fileExists(const QString &storePath)
{
    const QFileInfo fi(nativePath(storePath));
    return fi.exists() && !fi.isDir();
}

bool folderExists(const QString &storePath)
{
    return QFileInfo(nativePath(storePath)).isDir();
}

} // namespace qb
