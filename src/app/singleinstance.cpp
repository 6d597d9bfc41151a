#include "singleinstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace qb {

namespace {

QString userKey()
{
#ifdef Q_OS_UNIX
    return QString::number(getuid());
#else
    return qEnvironmentVariable("USERNAME").toLower();
#endif
}

// True when the peer of a connected socket runs as this user.
bool peerIsThisUser(QLocalSocket *socket)
{
#if defined(Q_OS_LINUX)
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
#else
    Q_UNUSED(socket);
    return true; // the socket's access rights admit this user only
#endif
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), m_lock(lockPath())
{
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName()
{
    return QStringLiteral("TQuillboxMF-") + userKey();
}

QString SingleInstance::lockPath()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("TQuillboxMF-") + userKey() + QStringLiteral(".lock"));
}

bool SingleInstance::becomeFirst(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    while (true) {
        if (m_lock.tryLock(0))
            return true;
        if (sendHandover(500))
            return false;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
}

void SingleInstance::startListening()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverName())) {
        QLocalServer::removeServer(serverName());
        if (!m_server->listen(serverName()))
            qWarning("Cannot listen for a second start: %s", qPrintable(m_server->errorString()));
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        // Read at most the message's length; anything else is dropped.
        auto got = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, got] {
            got->append(socket->read(Message.size() - got->size()));
            if (*got == Message) {
                socket->disconnectFromServer();
                emit handoverReceived();
            } else if (got->size() >= Message.size() || !Message.startsWith(*got)) {
                socket->abort();
            }
        });
        QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
    }
}

bool sendHandover(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(SingleInstance::Message.data(), SingleInstance::Message.size());
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

} // namespace qb
