// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One running copy per user. The first start holds a lock file and listens on
// a local socket; a later start finds the lock taken, sends the one handover
// message over the socket and ends. On Wayland the handover carries the
// activation token that the desktop gave the later start, which lets the
// running copy bring its window forward.
//
// The lock and the socket live only in a folder no other user can enter or
// write: the user's runtime folder, or a folder of the user's own in the
// temporary folder. A lock or socket there that belongs to another user is
// never trusted. Without such a folder the program starts on its own and
// says so on standard error: nobody else can keep it from starting.

#include <QByteArray>
#include <QLockFile>
#include <QObject>

#include <memory>
#include <optional>

class QLocalServer;

namespace qb {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The handover message starts with this line, the whole message of the
    // first versions, which read these bytes and nothing after them: a
    // running copy of those still takes a handover from a newer start.
    static constexpr QByteArrayView Message = "WM_APP\n";
    // Then, when the start was given one, a line
    // "XDG_ACTIVATION_TOKEN=<token>" (a token is 1 to MaxTokenLength
    // characters of printable ASCII, space included), and an empty line ends
    // the message; the end of the connection ends it too. Lines of other
    // names are passed over, a line that breaks the rules is dropped, and
    // nothing after MaxMessageSize bytes is read.
    static constexpr QByteArrayView TokenField = "XDG_ACTIVATION_TOKEN=";
    static constexpr qsizetype MaxTokenLength = 512;
    static constexpr qsizetype MaxMessageSize = 1024;

    // What a second start handed over.
    struct Handover {
        // Empty when the start brought none, or none that keeps the rules.
        QByteArray activationToken;
    };
    // Whether the token keeps the rules above.
    static bool isValidActivationToken(QByteArrayView token);
    // The message a start sends; a token that breaks the rules is left out.
    static QByteArray handoverMessage(const QByteArray &activationToken);
    // The handover in what was received until the message ended (at most
    // MaxMessageSize bytes); none when it does not start with Message.
    static std::optional<Handover> readHandover(QByteArrayView received);
    // This start's activation token from its environment
    // (XDG_ACTIVATION_TOKEN, which a Wayland desktop sets for the program it
    // starts), or an empty one.
    static QByteArray activationTokenOfThisStart();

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
    // Takes the lock, or hands over to the copy that holds it, with this
    // start's activation token, trying for waitMs. When no private folder or lock can be had, the start counts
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
    // A second start handed over; activationToken is empty when it brought
    // none.
    void handoverReceived(const QByteArray &activationToken);

private:
    Start startAlone(const QString &problem);
    void acceptConnection();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

// Sends the handover message, with the activation token if there is one, to
// the copy listening at serverPath. True when it was delivered to a process
// of this user's.
bool sendHandover(const QString &serverPath, int timeoutMs, const QByteArray &activationToken = {});

} // namespace qb
