#include "fileaccess.h"

#include "largepages.h"

#include <QDir>
#include <QHashFunctions>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#include <QStorageInfo>

#include <filesystem>
#include <limits>
#include <system_error>
#endif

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

QString tooLargeReason(qint64 size)
{
    return QStringLiteral("It holds %1 bytes, more than the %2 MiB that a file of the store may hold; it was not read.")
        .arg(size)
        .arg(MaxStoreFileSize >> 20);
}

// Opens a file of the store for reading, or raises FsError naming it. Only
// a regular file of at most MaxStoreFileSize bytes is opened, and nothing
// waits: a named pipe opened for reading would wait for a writer, and a
// device could block on any read.
void openForReading(QFile &f, const QString &native, QIODevice::OpenMode mode)
{
#if defined(Q_OS_UNIX)
    // Opened without waiting, looked at through the descriptor itself (the
    // file cannot be swapped in between), then read as usual.
    const int fd = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        raiseOpenError(native, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st;
    QString problem;
    if (::fstat(fd, &st) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(st.st_mode))
        problem = QStringLiteral("It is a folder, not a file.");
    else if (S_ISFIFO(st.st_mode))
        problem = QStringLiteral("It is a named pipe (FIFO), not a file; it was not read.");
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        problem = QStringLiteral("It is a device, not a file; it was not read.");
    else if (!S_ISREG(st.st_mode))
        problem = QStringLiteral("It is not a regular file; it was not read.");
    else if (st.st_size > MaxStoreFileSize)
        problem = tooLargeReason(st.st_size);
    if (problem.isEmpty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        problem = QString::fromLocal8Bit(std::strerror(errno));
    if (problem.isEmpty() && !f.open(fd, mode, QFileDevice::AutoCloseHandle))
        problem = f.errorString();
    if (!problem.isEmpty()) {
        ::close(fd);
        raiseOpenError(native, problem);
    }
#else
    // Elsewhere the store's paths name no pipes or devices (those live in
    // a namespace of their own): a folder is what can stand in a file's place.
    const QFileInfo fi(native);
    if (fi.exists() && !fi.isFile())
        raiseOpenError(native, fi.isDir() ? QStringLiteral("It is a folder, not a file.")
                                          : QStringLiteral("It is not a regular file; it was not read."));
    f.setFileName(native);
    if (!f.open(mode))
        raiseOpenError(native, f.errorString());
    if (f.size() > MaxStoreFileSize) {
        const qint64 size = f.size();
        f.close();
        raiseOpenError(native, tooLargeReason(size));
    }
#endif
}

// Reads the whole file; a large one into memory of its own, aligned for
// large pages, when `large` is given.
QByteArray readFile(const QString &storePath, std::shared_ptr<char> *large)
{
    const QString native = nativePath(storePath);
    QString reason;
    if (refused(FileOperation::Read, native, &reason))
        raiseOpenError(native, reason);
    QFile f;
    openForReading(f, native, QIODevice::ReadOnly);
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

#if defined(Q_OS_UNIX)

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The end of a temporary file's name: a dot and six letters, lower and
// upper case mixed so that the clean-up after a crash can tell the file
// from a copy a person named (isTemporaryFileName): at least one lower case
// letter, and an upper case one after the first place.
QByteArray temporarySuffix()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QByteArray suffix(7, '.');
    const auto random = suffix.begin() + 1;
    auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    do {
        for (auto c = random; c != suffix.end(); ++c)
            *c = Letters[QRandomGenerator::global()->bounded(52)];
    } while (std::none_of(random, suffix.end(), isLower) || std::none_of(random + 1, suffix.end(), isUpper));
    return suffix;
}

// Creates a file of a new name beside `target`; never opens one that exists.
int createTemporary(const QByteArray &target, mode_t mode, QByteArray &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + temporarySuffix();
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1; // errno is EEXIST
}

// Writes every byte, going on after a short write; on a failure errno tells why.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qsizetype>(size, qsizetype(1) << 30)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC; // a file that takes no more bytes
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// The file a whole-file write replaces, looked at before the write.
struct WriteTarget {
    QString native;     // where the new file goes: a link is followed
    bool exists = false;
    mode_t mode = 0;
};

WriteTarget lookAtTarget(const QString &native)
{
    WriteTarget target{native};
    struct stat st;
    if (::lstat(QFile::encodeName(native).constData(), &st) != 0)
        return target;
    if (S_ISLNK(st.st_mode)) {
        // The file a chain of links ends at, even one that does not exist yet.
        QFileInfo link(native);
        for (int depth = 0; depth < 128 && link.isSymLink(); ++depth)
            link.setFile(link.symLinkTarget());
        if (!link.isSymLink())
            target.native = link.filePath();
        if (::stat(QFile::encodeName(native).constData(), &st) != 0)
            return target;
    }
    target.exists = true;
    target.mode = st.st_mode;
    return target;
}

} // namespace

void writeWholeFile(const QString &storePath, const QByteArray &bytes)
{
    const QString native = nativePath(storePath);
    QString reason;
    if (refused(FileOperation::Write, native, &reason))
        raiseCreateError(native, reason);
    const WriteTarget target = lookAtTarget(native);
    if (target.exists && ::access(QFile::encodeName(native).constData(), W_OK) != 0)
        raiseCreateError(native, QStringLiteral("Existing file %1 is not writable").arg(native));
    if (target.exists && S_ISDIR(target.mode))
        raiseCreateError(native, QStringLiteral("Filename refers to a directory"));

    // An existing file's permissions are set once the temporary file is
    // open; until then no one else may read it.
    QByteArray temporary;
    const int fd = createTemporary(QFile::encodeName(target.native), target.exists ? 0600 : 0666, temporary);
    if (fd < 0)
        raiseCreateError(native, systemReason(errno));
    bool closed = false;
    auto fail = [&](const QString &why) {
        if (!closed)
            ::close(fd);
        ::unlink(temporary.constData());
        raiseCreateError(native, why);
    };
    if (target.exists)
        (void)::fchmod(fd, target.mode & 0777); // some file systems keep no permissions: not a failure
    if (refused(FileOperation::WriteBytes, native, &reason))
        fail(reason);
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        fail(systemReason(errno));
    if (refused(FileOperation::Flush, native, &reason))
        fail(reason);
    if (::fsync(fd) != 0)
        fail(systemReason(errno));
    closed = true;
    if (::close(fd) != 0 && errno != EINTR)
        fail(systemReason(errno));
    if (refused(FileOperation::Replace, native, &reason))
        fail(reason);
    if (::rename(temporary.constData(), QFile::encodeName(target.native).constData()) != 0)
        fail(systemReason(errno));
}

namespace {

// A store path as the system calls take it: the same bytes as
// QFile::encodeName(nativePath(storePath)), made in one step. (A backslash
// is one byte in UTF-8, never part of another character.)
QByteArray systemPath(const QString &storePath)
{
    QByteArray path = QFile::encodeName(storePath);
    path.replace('\\', '/');
    return path;
}

// The seam, asked with the native path only when a rule is set: a delete or
// a move of many notes pays nothing for it.
bool refusedStorePath(FileOperation operation, const QString &storePath, QString *reason)
{
    return faultRule() && refused(operation, nativePath(storePath), reason);
}

} // namespace

bool removeFile(const QString &storePath, QString *reason)
{
    if (refusedStorePath(FileOperation::Remove, storePath, reason))
        return false;
    if (::unlink(systemPath(storePath).constData()) == 0)
        return true;
    if (reason)
        *reason = systemReason(errno);
    return false;
}

bool renameFile(const QString &from, const QString &to, QString *reason, bool *acrossFileSystems)
{
    if (acrossFileSystems)
        *acrossFileSystems = false;
    if (refusedStorePath(FileOperation::Rename, from, reason))
        return false;
    if (refusedStorePath(FileOperation::RenameAcrossFileSystems, from, reason)) {
        if (acrossFileSystems)
            *acrossFileSystems = true;
        return false;
    }
    if (::rename(systemPath(from).constData(), systemPath(to).constData()) == 0)
        return true;
    const int error = errno;
    if (reason)
        *reason = systemReason(error);
    if (acrossFileSystems)
        *acrossFileSystems = error == EXDEV;
    return false;
}

#else // not POSIX: QSaveFile and std::filesystem

namespace {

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

} // namespace

void writeWholeFile(const QString &storePath, const QByteArray &bytes)
{
    const QString native = nativePath(storePath);
    QString reason;
    if (refused(FileOperation::Write, native, &reason))
        raiseCreateError(native, reason);
    QSaveFile f(native);
    if (!f.open(QIODevice::WriteOnly))
        raiseCreateError(native, f.errorString());
    if (refused(FileOperation::WriteBytes, native, &reason)) {
        f.cancelWriting();
        raiseCreateError(native, reason);
    }
    if (f.write(bytes) != bytes.size()) {
        const QString why = writeFailure(f, native, bytes.size());
        f.cancelWriting();
        raiseCreateError(native, why);
    }
    // QSaveFile flushes and renames in one step.
    if (refused(FileOperation::Flush, native, &reason) || refused(FileOperation::Replace, native, &reason)) {
        f.cancelWriting();
        raiseCreateError(native, reason);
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
    if (refused(FileOperation::RenameAcrossFileSystems, source, reason)) {
        if (acrossFileSystems)
            *acrossFileSystems = true;
        return false;
    }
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

#endif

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
    stamp.exists = fi.exists();
    if (stamp.exists)
        stamp.size = fi.size();
    return stamp;
}

namespace {

// Stamps hash the bytes in blocks of this size, each block's hash the seed
// of the next: a file can then be checked against its stamp block by block,
// without memory for the whole of it (fresh memory for the 45 MB index of a
// million notes costs more than reading it).
constexpr qsizetype StampBlock = 64 * 1024;

// Any seed but 0: with one, Qt hashes with the processor's AES
// instructions where it has them, four times as fast as without. The
// stamps live in memory only, so the seed is this program's to choose.
constexpr size_t StampSeed = 0x5175696c6c626f78; // "Quillbox"

size_t stampHash(size_t previous, QByteArrayView block)
{
    return qHash(block, previous);
}

} // namespace

void completeStamp(FileStamp &stamp, QByteArrayView bytes)
{
    size_t hash = StampSeed;
    for (qsizetype at = 0; at < bytes.size(); at += StampBlock)
        hash = stampHash(hash, bytes.sliced(at, std::min(StampBlock, bytes.size() - at)));
    stamp.hash = hash;
}

bool changedSince(const QString &storePath, const FileStamp &stamp)
{
    FileStamp now = stampBeforeReading(storePath);
    if (now.exists != stamp.exists || now.size != stamp.size)
        return true;
    if (!now.exists)
        return false;
    QFile f;
    try {
        openForReading(f, nativePath(storePath), QIODevice::ReadOnly | QIODevice::Unbuffered);
    } catch (const FsError &) {
        return true;
    }
    // Read block by block into the same memory, hashed as completeStamp()
    // hashes the bytes of a whole read.
    std::unique_ptr<char[]> block(new char[StampBlock]);
    size_t hash = StampSeed;
    qint64 total = 0;
    for (;;) {
        qsizetype got = 0;
        while (got < StampBlock) {
            const qint64 n = f.read(block.get() + got, StampBlock - got);
            if (n < 0)
                return true;
            if (n == 0)
                break;
            got += qsizetype(n);
        }
        if (got == 0)
            break;
        hash = stampHash(hash, QByteArrayView(block.get(), got));
        total += got;
        if (got < StampBlock)
            break;
    }
    return total != stamp.size || hash != stamp.hash;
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
