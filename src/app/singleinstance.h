#pragma once

// One running copy per user. The first start holds a lock file and listens on
// a local socket; a later start finds the lock taken, sends the one handover
// message over the socket and ends.

#include <QLockFile>
#include <QObject>

#include <memory>

class QLocalServer;

namespace qb {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The handover message, the only one the socket understands.
    static constexpr QByteArrayView Message = "WM_APP\n";

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Per-user names of the socket and the lock, built from "TQuillboxMF".
    static QString serverName();
    static QString lockPath();

    // True when this process is the first and now listens for handovers;
    // false when it handed over to a running copy (or could not reach one).
    // Call before the application object exists.
    bool becomeFirst(int waitMs = 5000);
    // Starts listening for handovers; needs the application's event loop.
    void startListening();

signals:
    void handoverReceived();

private:
    void acceptConnection();

    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
};

// Sends the handover message to a running copy. True when it was delivered.
bool sendHandover(int timeoutMs);

} // namespace qb
