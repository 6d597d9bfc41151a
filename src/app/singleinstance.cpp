// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <sddl.h>
#endif

namespace qb {

namespace {

#ifdef Q_OS_UNIX

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the folder cannot hold the lock and the socket, or an empty text: it
// must be a folder, not a link, of this user's, that no one else may enter.
QString folderProblem(const QString &folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("\"%1\": %2").arg(folder, systemError(errno));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("\"%1\" is a symbolic link").arg(folder);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("\"%1\" belongs to another user").arg(folder);
    if ((st.st_mode & 0777) != 0700)
        return QStringLiteral("\"%1\" has mode %2, not 0700").arg(folder).arg(st.st_mode & 0777, 4, 8, QChar(u'0'));
    // The socket's whole path must fit a local socket address.
    if (QFile::encodeName(SingleInstance::serverPath(folder)).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return QStringLiteral("\"%1\" is too long a path for a local socket").arg(folder);
    return {};
}

// A file in the private folder that is not of the given type and this
// user's is never trusted: it is removed. False when it cannot be.
bool removeIfForeign(const QString &path, mode_t type, QString *problem)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || ((st.st_mode & S_IFMT) == type && st.st_uid == ::geteuid()))
        return true;
    if (::unlink(native.constData()) == 0)
        return true;
    *problem = QStringLiteral("\"%1\" belongs to another user or is no %2, and cannot be removed: %3")
                   .arg(path, type == S_IFSOCK ? QStringLiteral("socket") : QStringLiteral("file"),
                        systemError(errno));
    return false;
}

// True when the process at the other end of a connected socket runs as
// this user.
bool peerIsThisUser(const QLocalSocket &socket, bool peerIsServer)
{
    Q_UNUSED(peerIsServer);
#if defined(Q_OS_LINUX)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::geteuid();
#else
    Q_UNUSED(socket);
    return true; // the private folder admits this user only
#endif
}

#elif defined(Q_OS_WIN)

// The user a process runs as, from its token; empty when it cannot be read
// (a process of another user's may not be opened: then it is not this user).
QByteArray userSidOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(qsizetype(size), '\0');
    QByteArray sid;
    if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        PSID user = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
        if (::IsValidSid(user))
            sid = QByteArray(static_cast<const char *>(user), qsizetype(::GetLengthSid(user)));
    }
    ::CloseHandle(token);
    return sid;
}

QByteArray thisUserSid()
{
    static const QByteArray sid = userSidOf(::GetCurrentProcess());
    return sid;
}

// This user's SID as text ("S-1-5-21-..."), which names the pipe and the
// lock; the user name only when the SID cannot be read.
QString thisUserName()
{
    static const QString name = [] {
        QByteArray sid = thisUserSid();
        wchar_t *text = nullptr;
        if (!sid.isEmpty() && ::ConvertSidToStringSidW(reinterpret_cast<PSID>(sid.data()), &text)) {
            const QString out = QString::fromWCharArray(text);
            ::LocalFree(text);
            return out;
        }
        return qEnvironmentVariable("USERNAME").toLower();
    }();
    return name;
}

// True when the process at the other end of the connected pipe runs as this
// user: the pipe's name is known to everyone, and another user may have
// made one of that name first.
bool peerIsThisUser(const QLocalSocket &socket, bool peerIsServer)
{
    const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    ULONG pid = 0;
    if (!(peerIsServer ? ::GetNamedPipeServerProcessId(pipe, &pid) : ::GetNamedPipeClientProcessId(pipe, &pid)))
        return false;
    if (pid == ::GetCurrentProcessId())
        return true;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    const QByteArray sid = userSidOf(process);
    ::CloseHandle(process);
    return !sid.isEmpty() && sid == thisUserSid();
}

#else

bool peerIsThisUser(const QLocalSocket &, bool)
{
    return true;
}

#endif

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::privateFolder(QString *problem)
{
#ifdef Q_OS_UNIX
    QStringList problems;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) {
        problems << QStringLiteral("XDG_RUNTIME_DIR is not set");
    } else if (!QDir::isAbsolutePath(runtime)) {
        problems << QStringLiteral("XDG_RUNTIME_DIR \"%1\" is not an absolute path").arg(runtime);
    } else if (const QString why = folderProblem(QDir::cleanPath(runtime)); !why.isEmpty()) {
        problems << QStringLiteral("XDG_RUNTIME_DIR ") + why;
    } else {
        return QDir::cleanPath(runtime);
    }
    // A relative TMPDIR would lead into the working folder.
    const QString tmpdir = qEnvironmentVariable("TMPDIR");
    const QString temp = QDir::tempPath(); // empty when TMPDIR names nothing
    if (!tmpdir.isEmpty() && !QDir::isAbsolutePath(tmpdir)) {
        problems << QStringLiteral("TMPDIR \"%1\" is not an absolute path").arg(tmpdir);
    } else if (temp.isEmpty()) {
        problems << QStringLiteral("TMPDIR \"%1\" does not exist").arg(tmpdir);
    } else {
        const QString own = temp + QStringLiteral("/quillbox-") + QString::number(::geteuid());
        // Made so that no one else may enter it; one that was already there
        // is checked all the same, as another user may have made it.
        if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
            problems << QStringLiteral("\"%1\" cannot be created: %2").arg(own, systemError(errno));
        else if (const QString why = folderProblem(own); !why.isEmpty())
            problems << why;
        else
            return own;
    }
    if (problem)
        *problem = problems.join(QStringLiteral("; "));
    return {};
#elif defined(Q_OS_WIN)
    // The user's own temporary folder (TMP, else TEMP, else the profile:
    // %LOCALAPPDATA%\Temp, which only the user, the system and the
    // administrators may enter). The lock and the pipe carry the user's SID,
    // so that a temporary folder shared by several users keeps them apart.
    const QString temp = QDir::tempPath();
    QString why;
    if (temp.isEmpty() || !QDir::isAbsolutePath(temp))
        why = QStringLiteral("the temporary folder \"%1\" is not an absolute path").arg(temp);
    else if (const QFileInfo fi(temp); !fi.exists())
        why = QStringLiteral("the temporary folder \"%1\" does not exist").arg(temp);
    else if (!fi.isDir())
        why = QStringLiteral("the temporary folder \"%1\" is not a folder").arg(temp);
    else
        return QDir::cleanPath(temp);
    if (problem)
        *problem = why;
    return {};
#else
    Q_UNUSED(problem);
    return QDir::tempPath();
#endif
}

QString SingleInstance::lockPath(const QString &folder)
{
#ifdef Q_OS_WIN
    return folder + QStringLiteral("/TQuillboxMF-") + thisUserName() + QStringLiteral(".lock");
#else
    return folder + QStringLiteral("/TQuillboxMF.lock");
#endif
}

QString SingleInstance::serverPath(const QString &folder)
{
#ifdef Q_OS_UNIX
    return folder + QStringLiteral("/TQuillboxMF");
#elif defined(Q_OS_WIN)
    // A named pipe, \\.\pipe\TQuillboxMF-<SID>: one name per user.
    Q_UNUSED(folder);
    return QStringLiteral("TQuillboxMF-") + thisUserName();
#else
    Q_UNUSED(folder);
    return QStringLiteral("TQuillboxMF");
#endif
}

SingleInstance::Start SingleInstance::startAlone(const QString &problem)
{
    std::fprintf(stderr, "Quillbox: single-instance handover is off, this copy runs on its own: %s.\n",
                 qPrintable(problem));
    std::fflush(stderr);
    m_lock.reset();
    m_folder.clear();
    return Start::First;
}

SingleInstance::Start SingleInstance::becomeFirst(int waitMs)
{
    QString problem;
    m_folder = privateFolder(&problem);
    if (m_folder.isEmpty())
        return startAlone(problem);
#ifdef Q_OS_UNIX
    if (!removeIfForeign(lockPath(m_folder), S_IFREG, &problem)
        || !removeIfForeign(serverPath(m_folder), S_IFSOCK, &problem))
        return startAlone(problem);
#else
    // A folder where the lock file goes is no copy's lock, and no copy could
    // ever take it: waiting for its holder would wait for nobody.
    if (const QFileInfo lock(lockPath(m_folder)); lock.exists() && !lock.isFile())
        return startAlone(QStringLiteral("\"%1\" is not a lock file").arg(QDir::toNativeSeparators(lockPath(m_folder))));
#endif
    m_lock = std::make_unique<QLockFile>(lockPath(m_folder));
    // Stale only when its process is gone: a running copy keeps its lock.
    m_lock->setStaleLockTime(0);
    const QDeadlineTimer deadline(waitMs);
    while (true) {
        if (m_lock->tryLock(0))
            return Start::First;
        if (m_lock->error() != QLockFile::LockFailedError)
            return startAlone(QStringLiteral("the lock file \"%1\" cannot be created").arg(lockPath(m_folder)));
        if (sendHandover(serverPath(m_folder), 500, activationTokenOfThisStart()))
            return Start::HandedOver;
        if (deadline.hasExpired())
            return Start::NoAnswer;
        QThread::msleep(50);
    }
}

bool SingleInstance::holdsLock() const
{
    return m_lock && m_lock->isLocked();
}

QString SingleInstance::listeningPath() const
{
    return m_server && m_server->isListening() ? m_server->fullServerName() : QString();
}

void SingleInstance::startListening()
{
    if (!holdsLock())
        return;
    m_server = new QLocalServer(this);
    // The private folder keeps others out; a socket left by a copy that was
    // killed is stale, as this process holds the lock.
    const QString path = serverPath(m_folder);
    QLocalServer::removeServer(path);
#ifdef Q_OS_WIN
    // Pipes are seen by every user: only this user may connect, or add an
    // instance of the pipe's name.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
#endif
    if (!m_server->listen(path))
        std::fprintf(stderr, "Quillbox: cannot listen for a second start at \"%s\": %s\n", qPrintable(path),
                     qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket, false)) {
            socket->abort();
            continue;
        }
        // Read until the message ends: an empty line, the end of the
        // connection, MaxMessageSize bytes or two seconds. What does not
        // start as the message ends the connection at once.
        struct Reading {
            QByteArray got;
            bool done = false;
        };
        auto reading = std::make_shared<Reading>();
        auto finish = [this, socket, reading] {
            if (reading->done)
                return;
            reading->done = true;
            const std::optional<Handover> handover = readHandover(reading->got);
            // The sender ends the connection once its write is done: ended
            // here first, a Windows pipe may fail the sender's wait for its
            // write, and the sender would hand over a second time. One that
            // stays goes at the two seconds.
            if (handover)
                emit handoverReceived(handover->activationToken);
        };
        auto readSome = [socket, reading, finish] {
            if (reading->done)
                return;
            QByteArray &got = reading->got;
            got.append(socket->read(MaxMessageSize - got.size()));
            const qsizetype start = std::min(got.size(), Message.size());
            if (!Message.startsWith(QByteArrayView(got).first(start))) {
                reading->done = true;
                socket->abort();
            } else if (got.size() >= MaxMessageSize || got.indexOf("\n\n", Message.size() - 1) >= 0) {
                finish();
            }
        };
        connect(socket, &QLocalSocket::readyRead, socket, readSome);
        // Bytes still unread when the other end went are read first.
        connect(socket, &QLocalSocket::disconnected, socket, [readSome, finish] {
            readSome();
            finish();
        });
        QTimer::singleShot(2000, socket, [socket, finish] {
            finish();
            socket->abort();
        });
    }
}

bool SingleInstance::isValidActivationToken(QByteArrayView token)
{
    return !token.isEmpty() && token.size() <= MaxTokenLength
        && std::all_of(token.begin(), token.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

QByteArray SingleInstance::handoverMessage(const QByteArray &activationToken)
{
    QByteArray message = Message.toByteArray();
    if (isValidActivationToken(activationToken))
        message += TokenField.toByteArray() + activationToken + '\n';
    return message + '\n';
}

std::optional<SingleInstance::Handover> SingleInstance::readHandover(QByteArrayView received)
{
    if (received.size() > MaxMessageSize)
        received.truncate(MaxMessageSize);
    if (!received.startsWith(Message))
        return std::nullopt;
    Handover handover;
    // Whole lines only: a line cut off by the end of what was read says nothing.
    QByteArrayView rest = received.sliced(Message.size());
    for (qsizetype end = rest.indexOf('\n'); end > 0; end = rest.indexOf('\n')) {
        const QByteArrayView line = rest.first(end);
        rest = rest.sliced(end + 1);
        if (line.startsWith(TokenField) && isValidActivationToken(line.sliced(TokenField.size())))
            handover.activationToken = line.sliced(TokenField.size()).toByteArray();
    }
    return handover;
}

QByteArray SingleInstance::activationTokenOfThisStart()
{
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    return isValidActivationToken(token) ? token : QByteArray();
}

bool sendHandover(const QString &serverPath, int timeoutMs, const QByteArray &activationToken)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Only a copy of this user's takes the message.
    if (!peerIsThisUser(socket, true)) {
        socket.abort();
        return false;
    }
#ifdef Q_OS_WIN
    // Windows lets only the program in the foreground bring a window
    // forward: this start, which the person just made, passes that on to
    // the running copy.
    ULONG serverPid = 0;
    if (::GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &serverPid))
        ::AllowSetForegroundWindow(DWORD(serverPid));
#endif
    // One write: a running copy of the first versions reads the first line
    // and closes the connection, which must not fail the rest of the write.
    socket.write(SingleInstance::handoverMessage(activationToken));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

} // namespace qb
