// SPDX-License-Identifier: GPL-3.0-or-later
#include "fileaccess.h"

#include "largepages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

#if defined(Q_OS_WIN)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qb {

namespace {


// The seam's rule, shared by every thread: a call takes a copy of it, so
// that a rule cleared meanwhile lives until the call is done.
struct FaultRule {
    QMutex mutex;
    std::shared_ptr<const FileFaults::Rule> rule;
    std::atomic<bool> set{false};
};

FaultRule &faultRule()
{
    static FaultRule rule;
    return rule;
}

QString shownNative(const QString &native)
{
    return QDir::toNativeSeparators(QFileInfo(native).absoluteFilePath());
}

[[noreturn]] void raiseOpenError(const QString &native, const QString &reason)
{
    throw FsError(
        QCoreApplication::translate("FileAccess", "Cannot open file \"%1\". %2").arg(shownNative(native), reason),
        reason);
}

[[noreturn]] void raiseCreateError(const QString &native, const QString &reason)
{
    throw FsError(
        QCoreApplication::translate("FileAccess", "Cannot create file \"%1\". %2").arg(shownNative(native), reason),
        reason);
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
    FaultRule &f = faultRule();
    QMutexLocker lock(&f.mutex);
    f.rule = rule ? std::make_shared<const Rule>(std::move(rule)) : nullptr;
    f.set = f.rule != nullptr;
}

void FileFaults::clearRule()
{
    setRule(nullptr);
}

bool FileFaults::hasRule()
{
    return faultRule().set.load(std::memory_order_relaxed);
}

std::optional<QString> FileFaults::failure(FileOperation operation, const QString &nativePath)
{
    if (!hasRule())
        return std::nullopt;
    std::shared_ptr<const Rule> rule;
    {
        FaultRule &f = faultRule();
        QMutexLocker lock(&f.mutex);
        rule = f.rule;
    }
    if (!rule)
        return std::nullopt;
    return (*rule)(operation, nativePath);
}

namespace {

QString tooLargeReason(qint64 size)
{
    return QCoreApplication::translate(
               "FileAccess",
               "It holds %1 bytes, more than the %2 MiB that a file of the store may hold; it was not read.")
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
        problem = QCoreApplication::translate("FileAccess", "It is a folder, not a file.");
    else if (S_ISFIFO(st.st_mode))
        problem = QCoreApplication::translate("FileAccess", "It is a named pipe (FIFO), not a file; it was not read.");
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        problem = QCoreApplication::translate("FileAccess", "It is a device, not a file; it was not read.");
    else if (!S_ISREG(st.st_mode))
        problem = QCoreApplication::translate("FileAccess", "It is not a regular file; it was not read.");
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
        raiseOpenError(native, fi.isDir() ? QCoreApplication::translate("FileAccess", "It is a folder, not a file.")
                                          : QCoreApplication::translate("FileAccess",
                                                                        "It is not a regular file; it was not read."));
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
QByteArray readFile(const QString &storePath, std::shared_ptr<char> *large, qsizetype *capacity)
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
        // A 64th more, at least 64 KiB: some thousand entries of a note index.
        const qsizetype room = std::max(qsizetype(expected) / 64, qsizetype(64) << 10);
        std::shared_ptr<char> memory = sharedLarge(size_t(expected + room));
        *capacity = qsizetype(expected + room);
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
    return readFile(storePath, nullptr, nullptr);
}

QByteArray readWholeFile(const QString &storePath, std::shared_ptr<char> &largeMemory, qsizetype &capacity)
{
    capacity = 0;
    return readFile(storePath, &largeMemory, &capacity);
}

// --- the system calls that differ ---------------------------------------------------

namespace {

#if defined(Q_OS_WIN)
std::wstring wide(const QString &native)
{
    return QDir::toNativeSeparators(native).toStdWString();
}
#endif

// The system's text for the last failure of a system call.
QString lastSystemError()
{
#if defined(Q_OS_WIN)
    return qt_error_string(int(::GetLastError()));
#else
    return qt_error_string(errno);
#endif
}

// Flushes what was written to the open file to the disk.
bool flushToDisk(QFile &f)
{
#if defined(Q_OS_WIN)
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(f.handle()));
    return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
#else
    int result;
    do
        result = ::fsync(f.handle());
    while (result != 0 && errno == EINTR);
    return result == 0;
#endif
}

enum class RenameResult { Done, TargetExists, SourceMissing, AcrossFileSystems, Failed };

// The file a write replaces, held from before the rename until the folder
// is synced: its blocks and pages (some 15 ms of the system's work for an
// index of a million notes, which the rename, or the folder's sync after
// it, would wait for) are then freed as another thread lets it go.
class ReplacedFile {
public:
    explicit ReplacedFile([[maybe_unused]] const QString &path)
    {
#if defined(Q_OS_LINUX)
        // O_PATH: a reference to the file, opened for nothing.
        m_fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < qint64(LargeMemorySize)))
            release();
#endif
    }
    ~ReplacedFile() { release(); }
    ReplacedFile(const ReplacedFile &) = delete;
    ReplacedFile &operator=(const ReplacedFile &) = delete;

    void letGoElsewhere()
    {
#if defined(Q_OS_LINUX)
        if (m_fd >= 0)
            std::thread([fd = std::exchange(m_fd, -1)] { ::close(fd); }).detach();
#endif
    }

private:
    void release()
    {
#if defined(Q_OS_LINUX)
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
#endif
    }
    [[maybe_unused]] int m_fd = -1;
};

// Renames a file or a folder; with noReplace never over something that
// stands at the target. On failure *reason says why.
RenameResult systemRename(const QString &from, const QString &to, bool noReplace, QString *reason)
{
#if defined(Q_OS_WIN)
    const std::wstring source = wide(from), target = wide(to);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (noReplace ? 0 : MOVEFILE_REPLACE_EXISTING);
    // A file another program holds open (an indexer, a virus scanner, a
    // sync tool) cannot be replaced for a moment: try again for a while.
    QDeadlineTimer patience(2000);
    for (;;) {
        if (::MoveFileExW(source.c_str(), target.c_str(), flags))
            return RenameResult::Done;
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            return RenameResult::TargetExists;
        const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
            || error == ERROR_ACCESS_DENIED;
        if (!busy || patience.hasExpired()) {
            if (reason)
                *reason = qt_error_string(int(error));
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return QFileInfo::exists(from) ? RenameResult::Failed : RenameResult::SourceMissing;
            return error == ERROR_NOT_SAME_DEVICE ? RenameResult::AcrossFileSystems : RenameResult::Failed;
        }
        QThread::msleep(50);
    }
#else
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    int result = 0;
    if (!noReplace) {
        result = ::rename(source.constData(), target.constData());
    } else {
#if defined(Q_OS_LINUX)
        result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS))
#endif
        {
            // A second name, then the first one gone: link() never replaces.
            // A folder cannot have a second name: it is renamed once nothing
            // stands at the target (a look, then the rename).
            if (QFileInfo(from).isDir() && !QFileInfo(from).isSymLink()) {
                struct stat st;
                result = ::lstat(target.constData(), &st) == 0 ? (errno = EEXIST, -1)
                                                                : ::rename(source.constData(), target.constData());
            } else {
                result = ::link(source.constData(), target.constData());
                if (result == 0)
                    ::unlink(source.constData());
            }
        }
    }
    if (result == 0)
        return RenameResult::Done;
    const int error = errno;
    if (reason)
        *reason = qt_error_string(error);
    switch (error) {
    case EEXIST:
        return noReplace ? RenameResult::TargetExists : RenameResult::Failed;
    case ENOENT: // the source, or the target's folder
        return QFileInfo(from).exists() || QFileInfo(from).isSymLink() ? RenameResult::Failed
                                                                        : RenameResult::SourceMissing;
    case EXDEV:
        return RenameResult::AcrossFileSystems;
    default:
        return RenameResult::Failed;
    }
#endif
}

} // namespace

void syncFolder(const QString &storePath)
{
    const QString native = nativePath(storePath.isEmpty() ? QStringLiteral(".") : storePath);
    if (refused(FileOperation::SyncFolder, native, nullptr))
        return;
#if defined(Q_OS_UNIX)
    // Windows has no such thing: a rename is made durable by the flag it
    // is made with (MOVEFILE_WRITE_THROUGH).
    const int fd = ::open(QFile::encodeName(native).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd); // some file systems cannot sync a folder: not a failure
        ::close(fd);
    }
#endif
}

bool isLink(const QString &storePath)
{
    const QFileInfo fi(nativePath(storePath));
#if defined(Q_OS_WIN)
    return fi.isSymbolicLink() || fi.isJunction();
#else
    return fi.isSymbolicLink();
#endif
}

// --- whole-file writes ---------------------------------------------------------------

namespace {

// "<name>.~qb-" and six letters or digits; a new random part each time.
QString temporaryName(const QString &target)
{
    static constexpr char Chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = target + TemporaryMarker.toString();
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(Chars[QRandomGenerator::global()->bounded(int(sizeof Chars - 1))]);
    return name;
}

QString folderOf(const QString &native)
{
    return QFileInfo(native).path();
}

} // namespace

qsizetype totalSize(BytePieces pieces)
{
    qsizetype total = 0;
    for (const QByteArrayView piece : pieces)
        total += piece.size();
    return total;
}

PendingWrite::PendingWrite(const QString &storePath, BytePieces pieces, Links links)
    : m_native(nativePath(storePath)), m_target(m_native)
{
    QString reason;
    if (refused(FileOperation::Write, m_native, &reason))
        raiseCreateError(m_native, reason);
    QFileInfo target(m_native);
    if (isLink(storePath)) {
        if (links == Links::Refuse)
            raiseCreateError(m_native, QCoreApplication::translate(
                                           "FileAccess", "It is a link; this program does not write through links "
                                                         "inside the store."));
        // The file a chain of links ends at, even one that does not exist yet.
        for (int depth = 0; depth < 128 && target.isSymLink(); ++depth)
            target.setFile(target.symLinkTarget());
        m_target = target.filePath();
    }
    const bool exists = target.exists();
    if (exists && target.isDir())
        raiseCreateError(m_native, QCoreApplication::translate("FileAccess", "Filename refers to a directory"));
    if (exists && !target.isWritable())
        raiseCreateError(m_native,
                         QCoreApplication::translate("FileAccess", "Existing file %1 is not writable").arg(m_native));

    // Until its permissions are set, no one else may read the new file.
    QFile f;
    for (int attempt = 0; attempt < 100; ++attempt) {
        f.setFileName(temporaryName(m_target));
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                   exists ? QFile::ReadOwner | QFile::WriteOwner
                          : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
                               | QFile::ReadOther | QFile::WriteOther))
            break;
        if (f.error() != QFileDevice::OpenError || !QFileInfo::exists(f.fileName()))
            raiseCreateError(m_native, f.errorString());
    }
    if (!f.isOpen())
        raiseCreateError(m_native, f.errorString());
    m_temporary = f.fileName();
    // Closed before it is removed: Windows removes no open file.
    const auto failOpen = [&](const QString &reason) {
        f.close();
        fail(reason);
    };
    if (exists)
        (void)f.setPermissions(target.permissions()); // some file systems keep none: not a failure
    if (refused(FileOperation::WriteBytes, m_native, &reason))
        failOpen(reason);
    // A short write is no failure yet: the next one says why it stopped
    // (a full disk).
    const auto writeOut = [&](QByteArrayView bytes) {
        for (qsizetype written = 0; written < bytes.size();) {
            const qint64 n = f.write(bytes.data() + written, bytes.size() - written);
            if (n <= 0)
                failOpen(f.errorString());
            written += qsizetype(n);
        }
    };
    // Small pieces go out gathered in blocks, large ones as they are: one
    // system call per block, not per piece.
    constexpr qsizetype Block = 256 * 1024;
    QByteArray gathered;
    for (const QByteArrayView piece : pieces) {
        if (piece.size() >= Block / 4) {
            writeOut(gathered);
            gathered.clear();
            writeOut(piece);
            continue;
        }
        if (gathered.size() + piece.size() > Block) {
            writeOut(gathered);
            gathered.clear();
        }
        if (gathered.capacity() < Block)
            gathered.reserve(Block);
        gathered.append(piece);
    }
    writeOut(gathered);
    if (refused(FileOperation::Flush, m_native, &reason))
        failOpen(reason);
    if (!flushToDisk(f))
        failOpen(lastSystemError());
    f.close();
    if (f.error() != QFileDevice::NoError)
        fail(f.errorString());
}

PendingWrite::~PendingWrite()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
}

void PendingWrite::fail(const QString &reason)
{
    QFile::remove(m_temporary);
    m_temporary.clear();
    raiseCreateError(m_native, reason);
}

void PendingWrite::commit()
{
    QString reason;
    if (refused(FileOperation::Replace, m_native, &reason))
        fail(reason);
    ReplacedFile replaced(m_target);
    if (systemRename(m_temporary, m_target, false, &reason) != RenameResult::Done)
        fail(reason);
    m_temporary.clear();
    syncFolder(folderOf(m_target));
    replaced.letGoElsewhere();
}

bool PendingWrite::commitIfAbsent()
{
    return commitIfAbsent(m_native);
}

bool PendingWrite::commitIfAbsent(const QString &storePath)
{
    m_native = m_target = nativePath(storePath);
    QString reason;
    if (refused(FileOperation::Replace, m_native, &reason))
        fail(reason);
    switch (systemRename(m_temporary, m_target, true, &reason)) {
    case RenameResult::Done:
        m_temporary.clear();
        syncFolder(folderOf(m_target));
        return true;
    case RenameResult::TargetExists:
        return false;
    default:
        fail(reason);
    }
}

void writeWholeFile(const QString &storePath, QByteArrayView bytes, Links links)
{
    PendingWrite(storePath, bytes, links).commit();
}

void writeWholeFile(const QString &storePath, BytePieces pieces)
{
    PendingWrite(storePath, pieces).commit();
}

bool createWholeFile(const QString &storePath, QByteArrayView bytes)
{
    if (fileExists(storePath) || folderExists(storePath) || isLink(storePath))
        return false;
    return PendingWrite(storePath, bytes).commitIfAbsent();
}

// --- renames, removals, folders ------------------------------------------------------

namespace {

// The seam, asked with the native path only when a rule is set: a delete or
// a move of many notes pays nothing for it.
bool refusedStorePath(FileOperation operation, const QString &storePath, QString *reason)
{
    return FileFaults::hasRule() && refused(operation, nativePath(storePath), reason);
}

} // namespace

bool removeFile(const QString &storePath, QString *reason)
{
    if (refusedStorePath(FileOperation::Remove, storePath, reason))
        return false;
    QFile f(nativePath(storePath));
    if (f.remove())
        return true;
    if (reason)
        *reason = f.errorString();
    return false;
}

bool renameFile(const QString &from, const QString &to, QString *reason, RenameOutcome *outcome, bool noReplace)
{
    RenameOutcome none;
    RenameOutcome &out = outcome ? *outcome : none;
    out = {};
    if (refusedStorePath(FileOperation::Rename, from, reason))
        return false;
    if (refusedStorePath(FileOperation::RenameAcrossFileSystems, from, reason)) {
        out.acrossFileSystems = true;
        return false;
    }
    switch (systemRename(nativePath(from), nativePath(to), noReplace, reason)) {
    case RenameResult::Done:
        return true;
    case RenameResult::TargetExists:
        out.targetExists = true;
        if (reason)
            *reason = QCoreApplication::translate("FileAccess", "A file of that name already exists.");
        return false;
    case RenameResult::SourceMissing:
        out.sourceMissing = true;
        return false;
    case RenameResult::AcrossFileSystems:
        out.acrossFileSystems = true;
        return false;
    case RenameResult::Failed:
        return false;
    }
    return false;
}

bool createFolders(const QString &storePath)
{
    if (storePath.isEmpty())
        return false;
    const QString native = nativePath(storePath);
    if (refused(FileOperation::CreateFolder, native, nullptr))
        return false;
    const QFileInfo folder(QDir::cleanPath(native));
    if (folder.isDir())
        return true;
    const QString parent = folder.absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    if (!QDir().mkdir(folder.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return folder.isDir(); // made meanwhile by someone else: there all the same
    syncFolder(parent);
    return true;
}

bool removeFolderRecursively(const QString &storePath, QString *reason)
{
    const QString native = nativePath(storePath);
    if (refused(FileOperation::Remove, native, reason))
        return false;
    if (!QFileInfo(native).isDir()) {
        if (reason)
            *reason =
                QCoreApplication::translate("FileAccess", "The folder \"%1\" does not exist.").arg(shownNative(native));
        return false;
    }
    QDir(native).removeRecursively(); // what cannot be removed stays, silently
    return true;
}

#if !defined(Q_OS_WIN)
namespace {
// The clock the file system stamps change times from, in nanoseconds.
qint64 realTimeNs()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
} // namespace
#endif

FileStamp stampBeforeReading(const QString &storePath)
{
    FileStamp stamp;
#if defined(Q_OS_WIN)
    const QFileInfo fi(nativePath(storePath));
    stamp.exists = fi.exists();
    if (stamp.exists)
        stamp.size = fi.size();
#else
    struct stat st;
    if (::stat(QFile::encodeName(nativePath(storePath)).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    FileIdentity &id = stamp.identity;
    id.known = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    id.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    // A file system whose times are whole multiples of 10 ms (FAT, exFAT,
    // HFS+) may keep them through a write: its stamps never settle.
    stamp.settled =
        st.st_ctim.tv_nsec % 10'000'000 != 0 && realTimeNs() - id.changedNs >= SettledAfterMs * 1'000'000;
#endif
    return stamp;
}

void waitUntilSettling(const FileStamp &stamp)
{
#if !defined(Q_OS_WIN)
    if (!stamp.identity.known)
        return;
    const qint64 leftNs = stamp.identity.changedNs + SettledAfterMs * 1'000'000 - realTimeNs();
    if (leftNs > 0)
        QThread::usleep(quint64(std::min(leftNs, SettledAfterMs * 1'000'000) / 1000 + 1));
#else
    Q_UNUSED(stamp);
#endif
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

void completeStamp(FileStamp &stamp, BytePieces pieces)
{
    if (pieces.size() == 1) {
        completeStamp(stamp, pieces.front());
        return;
    }
    // Hashed in the blocks a whole read is hashed in.
    std::unique_ptr<char[]> block(new char[StampBlock]);
    size_t hash = StampSeed;
    qsizetype filled = 0;
    for (QByteArrayView piece : pieces) {
        while (!piece.isEmpty()) {
            const qsizetype n = std::min(piece.size(), StampBlock - filled);
            std::memcpy(block.get() + filled, piece.data(), size_t(n));
            filled += n;
            piece = piece.sliced(n);
            if (filled == StampBlock) {
                hash = stampHash(hash, QByteArrayView(block.get(), filled));
                filled = 0;
            }
        }
    }
    if (filled > 0)
        hash = stampHash(hash, QByteArrayView(block.get(), filled));
    stamp.hash = hash;
}

bool changedSince(const QString &storePath, FileStamp &stamp)
{
    FileStamp now = stampBeforeReading(storePath);
    if (now.exists != stamp.exists || now.size != stamp.size)
        return true;
    if (!now.exists)
        return false;
    if (stamp.settled && now.identity.known && now.identity == stamp.identity)
        return false;
    QFile f;
    const QString native = nativePath(storePath);
    if (refused(FileOperation::Read, native, nullptr))
        return true; // its read says why
    try {
        openForReading(f, native, QIODevice::ReadOnly | QIODevice::Unbuffered);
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
    if (total != stamp.size || hash != stamp.hash)
        return true;
    stamp.identity = now.identity;
    stamp.settled = now.settled;
    return false;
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
