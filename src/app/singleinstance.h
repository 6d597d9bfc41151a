#pragma once

// One running copy per user. The first start holds a lock file and listens on
// a local socket; a later start finds the lock taken, sends the one handover
// message over the socket and ends.
//
// The lock and the socket live only in a folder no other user can enter or
// write: the user's runtime folder, or a folder of the user's own in the
// temporary folder. A lock or socket there that belongs to another user is
// never trusted. Without such a folder the program starts on its own and
// says so on standard error: nobody else can keep it from starting.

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

    // The folder for the lock and the socket: $XDG_RUNTIME_DIR when it is
    // a folder (not a link) of this user's with mode 0700; otherwise
    // "quillbox-<uid>" in the temporary folder, created with mode 0700 and
    // checked the same way. Empty when neither can be used; *problem then
    // says why. On Windows: the user's temporary folder, where the lock's
    // name carries the user's SID; the socket is the named pipe
    // "TQuillboxMF-<SID>", which only this user may open, and each end
    // checks that the other runs as this user.
    static QString privateFolder(QString *problem = nullptr);
    // The lock file and the socket in that folder, named from "TQuillboxMF".
    static QString lockPath(const QString &folder);
    static QString serverPath(const QString &folder);

    enum class Start {
        First,      // this process is the one running copy
        HandedOver, // a running copy took the handover
        NoAnswer,   // a running copy holds the lock but took no handover
    };
    // Takes the lock, or hands over to the copy that holds it, trying for
    // waitMs. When no private folder or lock can be had, the start counts
    // as the first, without the lock (holdsLock() is false), and says on
    // standard error that the handover is off. Call before the application
    // object exists.
    Start becomeFirst(int waitMs = 5000);
    // Whether this process holds the lock: the one copy of this user's.
    bool holdsLock() const;
    // Where this process listens, or an empty text.
    QString listeningPath() const;
    // Starts listening for handovers when this process holds the lock;
    // needs the application's event loop.
    void startListening();

signals:
    void handoverReceived();

private:
    Start startAlone(const QString &problem);
    void acceptConnection();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

// Sends the handover message to the copy listening at serverPath. True when
// it was delivered to a process of this user's.
bool sendHandover(const QString &serverPath, int timeoutMs);

} // namespace qb
