// SPDX-License-Identifier: GPL-3.0-or-later
#include "endsignals.h"

#ifdef Q_OS_UNIX

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qb {

namespace {

// [0] is read in the event loop, [1] written by the handler.
int endSignalSockets[2] = {-1, -1};
// previousActions is indexed in step with this list, so the destructor restores each signal's own
// earlier handler.
constexpr int HandledSignals[] = {SIGTERM, SIGHUP};
struct sigaction previousActions[std::size(HandledSignals)];

extern "C" void onEndSignal(int number)
{
    // The handler can run between a call and its errno check in the interrupted code, so errno is
    // put back as it was.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full socket already holds a signal the loop has still to read.
    [[maybe_unused]] const ssize_t written = ::write(endSignalSockets[1], &byte, 1);
    errno = savedErrno;
}

bool makeSockets()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, endSignalSockets) != 0)
        return false;
    // Close-on-exec keeps child processes from inheriting the pair. Non-blocking mode makes the
    // handler's write fail rather than hang on a full socket, and it ends the read loop once the
    // socket is empty.
    for (const int fd : endSignalSockets) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return true;
}

} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent)
{
    // An open descriptor means another object holds the signals, so this one stays without a
    // notifier.
    if (endSignalSockets[0] >= 0) {
        qWarning("Quillbox: SIGTERM and SIGHUP are taken already");
        return;
    }
    if (!makeSockets()) {
        qWarning("Quillbox: SIGTERM and SIGHUP keep their usual effect: %s", std::strerror(errno));
        endSignalSockets[0] = endSignalSockets[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(endSignalSockets[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readSignals);
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(HandledSignals); ++i)
        ::sigaction(HandledSignals[i], &action, &previousActions[i]);
}

EndSignals::~EndSignals()
{
    if (!m_notifier)
        return;
    // Handlers are restored before the sockets close, so a late signal never writes to a closed
    // descriptor.
    for (size_t i = 0; i < std::size(HandledSignals); ++i)
        ::sigaction(HandledSignals[i], &previousActions[i], nullptr);
    delete m_notifier;
    for (int &fd : endSignalSockets) {
        ::close(fd);
        fd = -1;
    }
}

void EndSignals::readSignals()
{
    unsigned char byte = 0;
    // Reads one byte per signal until the socket is empty, so each of several queued signals emits
    // received.
    while (::read(endSignalSockets[0], &byte, 1) == 1)
        emit received(byte);
}

} // namespace qb

#else

namespace qb {

// Here m_notifier stays null, so isListening() reports false.
EndSignals::EndSignals(QObject *parent) : QObject(parent) {}
EndSignals::~EndSignals() = default;
void EndSignals::readSignals() {}

} // namespace qb

#endif
