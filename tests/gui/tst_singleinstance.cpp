// SPDX-License-Identifier: GPL-3.0-or-later
// One running copy per user, with the real program: the handover, where the
// lock and the socket live, and that no other user can keep the program
// from starting. On Windows (and under Wine) the lock lives in the user's
// temporary folder (TMP) and the socket is a named pipe of the user's; the
// cases that plant files as another user or set POSIX modes are POSIX only.

#include "activationtoken.h"
#include "lastholder.h"
#include "singleinstance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace qb;

namespace {

// The text a lock file of the program holds. A lock naming another host is
// never stale by its process: it looks held for good.
const QByteArray HeldForGood = "1\nQuillbox\nanother-host\n";

#ifdef Q_OS_WIN
// The program as a copy names it; Windows finds its DLLs on PATH.
const QString ProgramName = QStringLiteral("Quillbox.exe");
// The temporary folder: TMP, and TEMP after it.
const QList<const char *> TempVariables{"TMP", "TEMP"};
// Each start of a program costs seconds under Wine.
constexpr int Patience = 4;
#else
const QString ProgramName = QStringLiteral("Quillbox");
const QList<const char *> TempVariables{"TMPDIR"};
constexpr int Patience = 1;
#endif

// Sets XDG_RUNTIME_DIR and the temporary folder (a null text unsets one)
// while it lives.
class Environment {
public:
    Environment(const QString &runtime, const QString &temp) : m_runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"))
    {
        for (const char *name : TempVariables)
            m_temp << qEnvironmentVariable(name);
        set("XDG_RUNTIME_DIR", runtime);
        for (const char *name : TempVariables)
            set(name, temp);
    }
    ~Environment()
    {
        set("XDG_RUNTIME_DIR", m_runtime);
        for (qsizetype i = 0; i < TempVariables.size(); ++i)
            set(TempVariables[i], m_temp[i]);
    }
    // The same for a child process.
    static QProcessEnvironment forChild(const QString &runtime, const QString &temp)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        runtime.isNull() ? env.remove(QStringLiteral("XDG_RUNTIME_DIR"))
                         : env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (const char *name : TempVariables) {
            const QString variable = QString::fromLatin1(name);
            temp.isNull() ? env.remove(variable) : env.insert(variable, temp);
        }
        return env;
    }

private:
    static void set(const char *name, const QString &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    QString m_runtime;
    QStringList m_temp;
};

#ifdef Q_OS_UNIX

QString modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("<missing>");
    return QString::number(st.st_mode & 07777, 8);
}

bool ownedBy(const QString &path, uid_t uid)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == uid;
}
#endif

// Every file and folder below the folder, by relative path.
QStringList allBelow(const QString &folder)
{
    QStringList out;
    const QDir root(folder);
    const QFileInfoList items =
        root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : items) {
        if (fi.fileName().startsWith(u".quillbox-"))
            continue; // a run's mark in the store (RunMark), which tst_leftovers looks at
        out << fi.fileName();
        if (fi.isDir() && !fi.isSymLink())
            for (const QString &inner : allBelow(fi.filePath()))
                out << fi.fileName() + u'/' + inner;
    }
    return out;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
    void onlyTheMessageCounts_data();
    void onlyTheMessageCounts();
    void readHandover_data();
    void readHandover();
    void handoverMessage_data();
    void handoverMessage();
    void olderRunningCopyTakesTheHandover();
    void activationTokenScope_data();
    void activationTokenScope();
    void killedFirstNeverBlocks();
    void simultaneousStartsLeaveOne();
    void runningCopyTakingNoHandover();

    void privateFolder_data();
    void privateFolder();
    void withoutPrivateFolderStartsAlone_data();
    void withoutPrivateFolderStartsAlone();
    void plantedByAnotherUser_data();
    void plantedByAnotherUser();
    void leftoversCleanedOnlyUnderTheLock_data();
    void leftoversCleanedOnlyUnderTheLock();
#ifdef Q_OS_UNIX
    void leftoversCleanedAfterAnUncleanEnd_data();
    void leftoversCleanedAfterAnUncleanEnd();
#endif

private:
    // A copy of the program in its own folder, so that its settings file
    // and store stay there.
    QProcess *start(const QString &folder, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
    // Waits until the copy in the folder has opened its store.
    static bool opensStore(QProcess *p, const QString &folder);
    static void stop(QProcess *p);
    // A folder of its own for one test case, with a short path: a socket's
    // path must fit a local socket address.
    QString freshFolder(const QString &name);
    // Makes path another user's, as if that user had made it (root only).
    void giveAway(const QString &path) const;

    QString m_binary;
#ifdef Q_OS_UNIX
    // In /tmp, not in the test's own temporary folder: the paths of the
    // sockets below it must stay short enough for a local socket address.
    QTemporaryDir m_dir{QStringLiteral("/tmp/qbsi-XXXXXX")};
#else
    QTemporaryDir m_dir;
#endif
    int m_cases = 0;
    // A throwaway second user, when the tests run as root.
    QString m_otherUser;
#ifdef Q_OS_UNIX
    uid_t m_otherUid = 0;
#endif
};

void TestSingleInstance::initTestCase()
{
    // Absolute while the working folder is the build's: under Wine a path from
    // "/" names the working folder's drive.
    m_binary = QFileInfo(qEnvironmentVariable("QUILLBOX_BINARY")).absoluteFilePath();
    QVERIFY2(QFileInfo::exists(m_binary), "QUILLBOX_BINARY must name the built program");
    QVERIFY(m_dir.isValid());
#ifdef Q_OS_WIN
    // The user's temporary folder.
    QCOMPARE(SingleInstance::privateFolder(), QDir::cleanPath(QDir::tempPath()));
    QVERIFY(SingleInstance::serverPath(QString()).startsWith(QStringLiteral("TQuillboxMF-")));
#else
    // The runtime folder the tests run with is one the program may use.
    QCOMPARE(SingleInstance::privateFolder(), QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    if (::geteuid() != 0)
        return;
    const QString name = QStringLiteral("qbsi%1").arg(QCoreApplication::applicationPid());
    // The user database may be locked a moment by another test's useradd.
    for (int attempt = 0; attempt < 20 && m_otherUser.isEmpty(); ++attempt) {
        if (QProcess::execute(QStringLiteral("useradd"), {"--no-create-home", "--shell", "/usr/sbin/nologin", name}) == 0)
            m_otherUser = name;
        else
            QTest::qWait(250);
    }
    QVERIFY2(!m_otherUser.isEmpty(), "cannot create a second user with useradd");
    const passwd *pw = ::getpwnam(qPrintable(name));
    QVERIFY(pw);
    m_otherUid = pw->pw_uid;
#endif
}

void TestSingleInstance::cleanupTestCase()
{
    if (!m_otherUser.isEmpty())
        QProcess::execute(QStringLiteral("userdel"), {m_otherUser});
}

QProcess *TestSingleInstance::start(const QString &folder, const QProcessEnvironment &env)
{
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(ProgramName);
    if (!QFileInfo::exists(copy))
        QFile::copy(m_binary, copy);
    auto *p = new QProcess(this);
    p->setWorkingDirectory(folder);
    p->setProcessEnvironment(env);
    p->start(copy, {});
    return p;
}

bool TestSingleInstance::opensStore(QProcess *p, const QString &folder)
{
    const QString store = QDir(folder).filePath(QStringLiteral("Notes/Default"));
    if (QTest::qWaitFor([&] { return QFileInfo::exists(store) || p->state() == QProcess::NotRunning; },
                        10000 * Patience)
        && p->state() == QProcess::Running)
        return true;
    qWarning("The program did not open its store; it said: %s", p->readAllStandardError().constData());
    return false;
}

void TestSingleInstance::stop(QProcess *p)
{
    p->kill();
    p->waitForFinished();
}

QString TestSingleInstance::freshFolder(const QString &name)
{
    const QString folder = m_dir.filePath(QStringLiteral("%1-%2").arg(++m_cases).arg(name));
    QDir().mkpath(folder);
    return folder;
}

void TestSingleInstance::giveAway(const QString &path) const
{
#ifdef Q_OS_UNIX
    QVERIFY2(::lchown(QFile::encodeName(path).constData(), m_otherUid, gid_t(-1)) == 0, qPrintable(path));
#else
    QFAIL(qPrintable(path));
#endif
}

// --- the handover ------------------------------------------------------------------

// Through the user's runtime folder, or the folder of the user's own in the
// temporary folder when the runtime folder cannot be used.
void TestSingleInstance::secondStartHandsOver_data()
{
    QTest::addColumn<bool>("runtimeUsable");
    QTest::addColumn<QByteArray>("token");    // the second start's XDG_ACTIVATION_TOKEN; null: unset
    QTest::addColumn<QByteArray>("arrives"); // the token the running copy gets
#ifdef Q_OS_UNIX
    QTest::newRow("runtime folder, with a token")
        << true << QByteArray("kwin-4711-18_TIME1234") << QByteArray("kwin-4711-18_TIME1234");
    QTest::newRow("own folder in the temporary folder, no token") << false << QByteArray() << QByteArray();
    QTest::newRow("runtime folder, token too long")
        << true << QByteArray(SingleInstance::MaxTokenLength + 1, 'x') << QByteArray();
#else
    QTest::newRow("the user's temporary folder") << false << QByteArray("startup_TIME1") << QByteArray("startup_TIME1");
#endif
}

void TestSingleInstance::secondStartHandsOver()
{
    QFETCH(bool, runtimeUsable);
    const QString base = freshFolder(QStringLiteral("handover"));
    const QString runtime = base + QStringLiteral("/run"), temp = base + QStringLiteral("/tmp");
    QDir().mkpath(runtime);
    QDir().mkpath(temp);
    QFile::setPermissions(runtime, runtimeUsable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                         | QFile::ReadOther | QFile::ExeOther);
    const Environment env(runtime, temp);
#ifdef Q_OS_UNIX
    const QString folder = runtimeUsable ? runtime : temp + QStringLiteral("/quillbox-") + QString::number(::geteuid());
#else
    const QString folder = temp;
#endif

    SingleInstance first;
    QCOMPARE(first.becomeFirst(1000), SingleInstance::Start::First);
    QVERIFY(first.holdsLock());
    first.startListening();
#ifdef Q_OS_WIN
    QCOMPARE(first.listeningPath(), QStringLiteral("\\\\.\\pipe\\") + SingleInstance::serverPath(folder));
#else
    QCOMPARE(first.listeningPath(), SingleInstance::serverPath(folder));
#endif
    QVERIFY(QFileInfo::exists(SingleInstance::lockPath(folder)));
#ifdef Q_OS_UNIX
    QCOMPARE(modeOf(folder), QStringLiteral("700"));
#endif
    QSignalSpy received(&first, &SingleInstance::handoverReceived);

    QFETCH(QByteArray, token);
    QFETCH(QByteArray, arrives);
    QProcessEnvironment childEnv = Environment::forChild(runtime, temp);
    childEnv.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    if (!token.isNull())
        childEnv.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromLatin1(token));
    QProcess *second = start(base + QStringLiteral("/second"), childEnv);
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 10000 * Patience);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), arrives);
    // The second start touched nothing.
    QCOMPARE(allBelow(base + QStringLiteral("/second")), QStringList{ProgramName});
}

// What the running copy takes from a connection, sent all at once or a few
// bytes at a time, with the connection closed a moment after it, at once (as
// a second start does), or held open: a message ended by an empty line
// counts at once, one that is not ended counts when the connection ends, or
// after two seconds.
void TestSingleInstance::onlyTheMessageCounts_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("chunk");     // bytes per write; 0: all at once
    QTest::addColumn<QString>("end");   // "closes", "closes at once", "held open"
    QTest::addColumn<int>("handovers");
    QTest::addColumn<QByteArray>("token");
    const QByteArray withToken = "WM_APP\nXDG_ACTIVATION_TOKEN=abc_TIME1\n\n";
    QTest::newRow("the first versions' message") << QByteArray("WM_APP\n") << 0 << "closes" << 1 << QByteArray();
    QTest::newRow("the first versions' message, closed at once")
        << QByteArray("WM_APP\n") << 0 << "closes at once" << 1 << QByteArray();
    QTest::newRow("other text") << QByteArray("hello there\n") << 0 << "closes" << 0 << QByteArray();
    QTest::newRow("a prefix only") << QByteArray("WM_") << 0 << "closes" << 0 << QByteArray();
    QTest::newRow("message and more") << QByteArray("WM_APP\nWM_APP\n") << 0 << "closes" << 1 << QByteArray();
    QTest::newRow("binary") << QByteArray(4096, '\xff') << 0 << "closes" << 0 << QByteArray();
    QTest::newRow("binary after the first line")
        << QByteArray("WM_APP\n") + QByteArray(4096, '\xff') << 0 << "closes" << 1 << QByteArray();
    QTest::newRow("with a token") << withToken << 0 << "closes" << 1 << QByteArray("abc_TIME1");
    QTest::newRow("with a token, closed at once") << withToken << 0 << "closes at once" << 1 << QByteArray("abc_TIME1");
    QTest::newRow("with a token, not ended, closed at once")
        << QByteArray("WM_APP\nXDG_ACTIVATION_TOKEN=abc_TIME1\n") << 0 << "closes at once" << 1
        << QByteArray("abc_TIME1");
    QTest::newRow("with a token, a byte at a time") << withToken << 1 << "closes" << 1 << QByteArray("abc_TIME1");
    QTest::newRow("with a token, held open") << withToken << 3 << "held open" << 1 << QByteArray("abc_TIME1");
    QTest::newRow("not ended, held open")
        << QByteArray("WM_APP\nXDG_ACTIVATION_TOKEN=abc_TIME1\n") << 0 << "held open" << 1 << QByteArray("abc_TIME1");
    QTest::newRow("a bad token") << QByteArray("WM_APP\nXDG_ACTIVATION_TOKEN=a\x1b[2Jb\n\n") << 0 << "closes" << 1
                                 << QByteArray();
    QTest::newRow("too much") << QByteArray("WM_APP\n") + QByteArray(SingleInstance::MaxMessageSize, 'a') + "\n"
                                     + "XDG_ACTIVATION_TOKEN=late\n\n"
                              << 0 << "held open" << 1 << QByteArray();
}

void TestSingleInstance::onlyTheMessageCounts()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, chunk);
    QFETCH(QString, end);
    QFETCH(int, handovers);
    QFETCH(QByteArray, token);
    SingleInstance first;
    QCOMPARE(first.becomeFirst(1000), SingleInstance::Start::First);
    first.startListening();
    QSignalSpy received(&first, &SingleInstance::handoverReceived);
    QLocalSocket socket;
    socket.connectToServer(first.listeningPath());
    QVERIFY(socket.waitForConnected(2000));
    for (qsizetype at = 0; at < sent.size(); at += chunk ? chunk : sent.size()) {
        socket.write(sent.mid(at, chunk ? chunk : sent.size()));
        socket.waitForBytesWritten(2000);
        if (chunk)
            QTest::qWait(5);
    }
    if (end == u"closes at once") {
        socket.disconnectFromServer();
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), handovers, 1000);
        QTest::qWait(50);
    } else if (end == u"held open") {
        QTest::qWait(200);
        // Counted at once when the message ended, or when it is too long;
        // else after the wait.
        const bool ended = sent.endsWith("\n\n") || sent.size() >= SingleInstance::MaxMessageSize;
        QCOMPARE(received.count(), ended ? handovers : 0);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), handovers, 3000);
        // The running copy ends the connection.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
    } else {
        QTest::qWait(200);
        socket.disconnectFromServer();
        QTest::qWait(50);
    }
    QCOMPARE(received.count(), handovers);
    if (handovers)
        QCOMPARE(received.at(0).at(0).toByteArray(), token);
}

// The message as it is read: the first line decides, whole lines of the
// token's name after it bring the token, an empty line or MaxMessageSize
// bytes end it.
void TestSingleInstance::readHandover_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("handover");
    QTest::addColumn<QByteArray>("token");
    const QByteArray head = "WM_APP\nXDG_ACTIVATION_TOKEN=";
    const QByteArray longest(SingleInstance::MaxTokenLength, 'k');
    QTest::newRow("the first versions' message") << QByteArray("WM_APP\n") << true << QByteArray();
    QTest::newRow("no token") << QByteArray("WM_APP\n\n") << true << QByteArray();
    QTest::newRow("a token") << head + "kwin-4711_TIME99\n\n" << true << QByteArray("kwin-4711_TIME99");
    QTest::newRow("a token with spaces and signs")
        << head + "gnome-shell/Text Editor/2345-0-host_TIME9 ~!\"=\n\n" << true
        << QByteArray("gnome-shell/Text Editor/2345-0-host_TIME9 ~!\"=");
    QTest::newRow("a token at the most length") << head + longest + "\n\n" << true << longest;
    QTest::newRow("a token too long") << head + longest + "k\n\n" << true << QByteArray();
    QTest::newRow("an empty token") << head + "\n\n" << true << QByteArray();
    QTest::newRow("a token with a control character") << head + "ab\x01" "cd\n\n" << true << QByteArray();
    QTest::newRow("a token ending in CR") << head + "abcd\r\n\r\n" << true << QByteArray();
    QTest::newRow("a token with DEL") << head + "ab\x7f\n\n" << true << QByteArray();
    QTest::newRow("a token not ASCII") << head + "ab\xc3\xa9\n\n" << true << QByteArray();
    QTest::newRow("a token cut off") << head + "abcd" << true << QByteArray();
    QTest::newRow("the token's name in lower case")
        << QByteArray("WM_APP\nxdg_activation_token=abcd\n\n") << true << QByteArray();
    QTest::newRow("lines of other names passed over")
        << QByteArray("WM_APP\nFUTURE=1\nno equals sign\nXDG_ACTIVATION_TOKEN=t1\nLATER=2\n\n") << true
        << QByteArray("t1");
    QTest::newRow("nothing after the empty line")
        << QByteArray("WM_APP\n\nXDG_ACTIVATION_TOKEN=late\n\n") << true << QByteArray();
    QTest::newRow("nothing after the size limit")
        << QByteArray("WM_APP\nFILL=") + QByteArray(SingleInstance::MaxMessageSize, 'f')
               + "\nXDG_ACTIVATION_TOKEN=late\n\n"
        << true << QByteArray();
    QTest::newRow("a token that ends at the size limit")
        << QByteArray("WM_APP\nFILL=") + QByteArray(SingleInstance::MaxMessageSize - 7 - 6 - 21 - 3, 'f')
               + "\nXDG_ACTIVATION_TOKEN=ab\n"
        << true << QByteArray("ab");
    QTest::newRow("the first line twice") << QByteArray("WM_APP\nWM_APP\n") << true << QByteArray();
    QTest::newRow("nothing") << QByteArray() << false << QByteArray();
    QTest::newRow("the first line without its end") << QByteArray("WM_APP") << false << QByteArray();
    QTest::newRow("other text") << QByteArray("hello\nXDG_ACTIVATION_TOKEN=abcd\n\n") << false << QByteArray();
    QTest::newRow("the first line in CR LF") << QByteArray("WM_APP\r\n") << false << QByteArray();
}

void TestSingleInstance::readHandover()
{
    QFETCH(QByteArray, received);
    QFETCH(bool, handover);
    QFETCH(QByteArray, token);
    const std::optional<SingleInstance::Handover> read = SingleInstance::readHandover(received);
    QCOMPARE(read.has_value(), handover);
    if (read)
        QCOMPARE(read->activationToken, token);
}

// What a start sends: always the first versions' line first, a token only
// when it keeps the rules, and it reads back as sent.
void TestSingleInstance::handoverMessage_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("no token") << QByteArray() << QByteArray("WM_APP\n\n");
    QTest::newRow("a token") << QByteArray("kwin-1_TIME2") << QByteArray("WM_APP\nXDG_ACTIVATION_TOKEN=kwin-1_TIME2\n\n");
    QTest::newRow("a token with a line break") << QByteArray("ab\nXDG_ACTIVATION_TOKEN=cd") << QByteArray("WM_APP\n\n");
    QTest::newRow("a token too long") << QByteArray(SingleInstance::MaxTokenLength + 1, 't') << QByteArray("WM_APP\n\n");
    const QByteArray longest(SingleInstance::MaxTokenLength, '~');
    QTest::newRow("a token at the most length")
        << longest << QByteArray("WM_APP\nXDG_ACTIVATION_TOKEN=") + longest + "\n\n";
}

void TestSingleInstance::handoverMessage()
{
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, message);
    const QByteArray sent = SingleInstance::handoverMessage(token);
    QCOMPARE(sent, message);
    QVERIFY(sent.size() <= SingleInstance::MaxMessageSize);
    const std::optional<SingleInstance::Handover> read = SingleInstance::readHandover(sent);
    QVERIFY(read);
    QCOMPARE(read->activationToken, SingleInstance::isValidActivationToken(token) ? token : QByteArray());
}

// A running copy of the first versions reads the first line only and ends the
// connection: a newer start with a token hands over to it, once.
void TestSingleInstance::olderRunningCopyTakesTheHandover()
{
    const QString base = freshFolder(QStringLiteral("older"));
    QLocalServer older;
    QVERIFY(older.listen(base + QStringLiteral("/TQuillboxMF")));
    int connections = 0, handovers = 0;
    connect(&older, &QLocalServer::newConnection, this, [&] {
        while (QLocalSocket *socket = older.nextPendingConnection()) {
            ++connections;
            auto got = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, socket, [&handovers, socket, got] {
                got->append(socket->read(SingleInstance::Message.size() - got->size()));
                if (*got == SingleInstance::Message) {
                    socket->disconnectFromServer();
                    ++handovers;
                }
            });
        }
    });
    // The second start blocks while it sends: it runs on a thread of its own.
    bool delivered = false;
    std::unique_ptr<QThread> second(QThread::create([&delivered, path = older.fullServerName()] {
        delivered = sendHandover(path, 2000, QByteArray(SingleInstance::MaxTokenLength, 't'));
    }));
    second->start();
    QTRY_VERIFY(second->isFinished());
    QVERIFY(delivered);
    QTRY_COMPARE(handovers, 1);
    QCOMPARE(connections, 1);
}

// The token goes where Qt's Wayland platform reads it, for the time of the
// handover only; elsewhere the environment stays as it was.
void TestSingleInstance::activationTokenScope_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QByteArray>("earlier"); // XDG_ACTIVATION_TOKEN before; null: unset
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("takenInside");   // the platform takes the variable out, as it does when it activates
    QTest::addColumn<bool>("lent");
    QTest::newRow("wayland") << "wayland" << QByteArray() << QByteArray("t1") << false << true;
    QTest::newRow("wayland, token taken") << "wayland" << QByteArray() << QByteArray("t1") << true << true;
    QTest::newRow("wayland-egl") << "wayland-egl" << QByteArray() << QByteArray("t1") << false << true;
    QTest::newRow("wayland, an earlier value") << "wayland" << QByteArray("old") << QByteArray("t1") << false << true;
    QTest::newRow("wayland, an earlier value, token taken")
        << "wayland" << QByteArray("old") << QByteArray("t1") << true << true;
    QTest::newRow("wayland, no token") << "wayland" << QByteArray("old") << QByteArray() << false << false;
    QTest::newRow("xcb") << "xcb" << QByteArray() << QByteArray("t1") << false << false;
    QTest::newRow("xcb, an earlier value") << "xcb" << QByteArray("old") << QByteArray("t1") << false << false;
    QTest::newRow("offscreen") << "offscreen" << QByteArray() << QByteArray("t1") << false << false;
}

void TestSingleInstance::activationTokenScope()
{
    QFETCH(QString, platform);
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, token);
    QFETCH(bool, takenInside);
    QFETCH(bool, lent);
    const char *name = "XDG_ACTIVATION_TOKEN";
    const QByteArray saved = qgetenv(name);
    const bool wasSet = qEnvironmentVariableIsSet(name);
    earlier.isNull() ? qunsetenv(name) : qputenv(name, earlier);
    {
        const ActivationTokenScope scope(platform, token);
        QCOMPARE(scope.lent(), lent);
        QCOMPARE(qEnvironmentVariableIsSet(name), lent || !earlier.isNull());
        QCOMPARE(qgetenv(name), lent ? token : earlier);
        if (takenInside)
            qunsetenv(name);
    }
    const bool after = qEnvironmentVariableIsSet(name), afterValue = qgetenv(name) == earlier;
    wasSet ? qputenv(name, saved) : qunsetenv(name);
    QCOMPARE(after, !earlier.isNull());
    QVERIFY(afterValue);
}

void TestSingleInstance::killedFirstNeverBlocks()
{
    QProcess *first = start(m_dir.filePath(QStringLiteral("killed")));
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir.filePath(QStringLiteral("killed/Notes/Default"))),
                             10000 * Patience);
    // SIGKILL on POSIX, TerminateProcess on Windows: no clean-up.
    first->kill();
    QVERIFY(first->waitForFinished());

    QProcess *next = start(m_dir.filePath(QStringLiteral("next")));
    QVERIFY(next->waitForStarted());
    // The next start becomes the running copy: it opens its store.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir.filePath(QStringLiteral("next/Notes/Default"))),
                             10000 * Patience);
    QCOMPARE(next->state(), QProcess::Running);
    // And it takes handovers.
    QProcess *third = start(m_dir.filePath(QStringLiteral("third")));
    QTRY_VERIFY_WITH_TIMEOUT(third->state() == QProcess::NotRunning, 10000 * Patience);
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
    next->kill();
    next->waitForFinished();
}

void TestSingleInstance::simultaneousStartsLeaveOne()
{
    QList<QProcess *> starts;
    for (int i = 0; i < 3; ++i)
        starts << start(m_dir.filePath(QStringLiteral("same/%1").arg(i)));
    // Two of them hand over and end.
    QTRY_VERIFY_WITH_TIMEOUT(std::count_if(starts.begin(), starts.end(),
                                           [](QProcess *p) { return p->state() == QProcess::NotRunning; })
                                 >= 2,
                             3000 * Patience);
    QTest::qWait(500);
    int running = 0;
    for (QProcess *p : starts) {
        if (p->state() == QProcess::Running)
            ++running;
        else
            QCOMPARE(p->exitCode(), 0);
    }
    QCOMPARE(running, 1);
    for (QProcess *p : starts) {
        p->kill();
        p->waitForFinished();
    }
}

// A copy that holds the lock but does not listen (still starting, or hung):
// the second start gives up after its wait, says so and ends with an error,
// and never runs beside it.
void TestSingleInstance::runningCopyTakingNoHandover()
{
    SingleInstance first;
    QCOMPARE(first.becomeFirst(1000), SingleInstance::Start::First);
    const QString folder = freshFolder(QStringLiteral("noanswer"));
    QElapsedTimer waited;
    waited.start();
    QProcess *second = start(folder);
    QVERIFY(second->waitForFinished(15000 * Patience));
    QVERIFY2(waited.elapsed() >= 4500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 1);
    const QString err = QString::fromLocal8Bit(second->readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("takes no handover")), qPrintable(err));
    QCOMPARE(allBelow(folder), QStringList{ProgramName});
}

// --- where the lock and the socket live ----------------------------------------------

#ifdef Q_OS_UNIX

// The runtime folder when it is a folder of the user's that no one else may
// enter; else "quillbox-<uid>" in the temporary folder, made and checked the
// same way; else none, and the reasons.
void TestSingleInstance::privateFolder_data()
{
    QTest::addColumn<QString>("runtime");   // what XDG_RUNTIME_DIR names
    QTest::addColumn<QString>("temp");      // what TMPDIR names
    QTest::addColumn<QString>("expected");  // "runtime", "own" or "none"
    QTest::addColumn<QStringList>("problem"); // what the reasons say, for "none"

    // runtime: "good" (0700), "unset", "file", "missing", "0755", "0711",
    // "link" (to a good folder), "relative", "long" (too long a path for a
    // socket), "other user's"; temp: "good", "file", "missing", "relative",
    // "own 0755" (the own folder already there, open to others), "own link",
    // "own other user's", "own file".
    QTest::newRow("runtime folder") << "good" << "good" << "runtime" << QStringList{};
    QTest::newRow("no runtime folder") << "unset" << "good" << "own" << QStringList{};
    QTest::newRow("runtime folder a file") << "file" << "good" << "own" << QStringList{};
    QTest::newRow("runtime folder missing") << "missing" << "good" << "own" << QStringList{};
    QTest::newRow("runtime folder open to others") << "0755" << "good" << "own" << QStringList{};
    QTest::newRow("runtime folder others may enter") << "0711" << "good" << "own" << QStringList{};
    QTest::newRow("runtime folder a link") << "link" << "good" << "own" << QStringList{};
    QTest::newRow("runtime folder relative") << "relative" << "good" << "own" << QStringList{};
    QTest::newRow("runtime path too long for a socket") << "long" << "good" << "own" << QStringList{};
    QTest::newRow("no folder: temporary folder a file")
        << "file" << "file" << "none" << QStringList{"XDG_RUNTIME_DIR", "is not a folder", "cannot be created"};
    QTest::newRow("no folder: temporary folder missing")
        << "missing" << "missing" << "none" << QStringList{"XDG_RUNTIME_DIR", "TMPDIR", "does not exist"};
    QTest::newRow("no folder: temporary folder relative")
        << "unset" << "relative" << "none" << QStringList{"XDG_RUNTIME_DIR is not set", "not an absolute path"};
    QTest::newRow("no folder: own folder open to others")
        << "0755" << "own 0755" << "none" << QStringList{"has mode 0755, not 0700"};
    QTest::newRow("no folder: own folder a link") << "unset" << "own link" << "none" << QStringList{"symbolic link"};
    QTest::newRow("no folder: own folder a file") << "unset" << "own file" << "none" << QStringList{"is not a folder"};
    if (::geteuid() == 0) {
        QTest::newRow("runtime folder of another user") << "other user's" << "good" << "own" << QStringList{};
        QTest::newRow("no folder: own folder of another user")
            << "unset" << "own other user's" << "none" << QStringList{"belongs to another user"};
    }
}

void TestSingleInstance::privateFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, temp);
    QFETCH(QString, expected);
    QFETCH(QStringList, problem);

    const QString base = freshFolder(QStringLiteral("where"));
    const QString good = base + QStringLiteral("/good"); // a folder the runtime folder may link to
    QDir().mkpath(good);
    QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto folderWithMode = [](const QString &path, mode_t mode) {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    };
    auto aFile = [](const QString &path) {
        QFile f(path);
        (void)f.open(QIODevice::WriteOnly);
        return path;
    };

    QString runtimePath;
    const QString r = base + QStringLiteral("/run");
    if (runtime == u"good")
        runtimePath = folderWithMode(r, 0700);
    else if (runtime == u"file")
        runtimePath = aFile(r);
    else if (runtime == u"missing")
        runtimePath = r;
    else if (runtime == u"0755")
        runtimePath = folderWithMode(r, 0755);
    else if (runtime == u"0711")
        runtimePath = folderWithMode(r, 0711);
    else if (runtime == u"link")
        runtimePath = QFile::link(good, r) ? r : QString();
    else if (runtime == u"relative")
        runtimePath = QStringLiteral("run");
    else if (runtime == u"long")
        runtimePath = folderWithMode(base + u'/' + QString(100, u'r'), 0700);
    else if (runtime == u"other user's") {
        runtimePath = folderWithMode(r, 0700);
        giveAway(r);
    }

    QString tempPath;
    const QString t = base + QStringLiteral("/tmp");
    const QString own = t + QStringLiteral("/quillbox-") + QString::number(::geteuid());
    if (temp == u"file") {
        tempPath = aFile(t);
    } else if (temp == u"missing") {
        tempPath = t;
    } else if (temp == u"relative") {
        tempPath = QStringLiteral(".");
    } else {
        tempPath = folderWithMode(t, 01777);
        if (temp == u"own 0755")
            folderWithMode(own, 0755);
        else if (temp == u"own link")
            QVERIFY(QFile::link(good, own));
        else if (temp == u"own file")
            aFile(own);
        else if (temp == u"own other user's")
            giveAway(folderWithMode(own, 0700));
    }
    const QStringList before = allBelow(base);
    const QString workingFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(base + QStringLiteral("/good")));
    QString found, why;
    {
        const Environment env(runtime == u"unset" ? QString() : runtimePath, tempPath);
        found = SingleInstance::privateFolder(&why);
    }
    QDir::setCurrent(workingFolder);

    QVERIFY2(expected == u"none" || why.isEmpty(), qPrintable(why));
    if (expected == u"runtime") {
        QCOMPARE(found, runtimePath);
        QCOMPARE(allBelow(base), before);
    } else if (expected == u"own") {
        QCOMPARE(found, own);
        QCOMPARE(modeOf(own), QStringLiteral("700"));
        QVERIFY(ownedBy(own, ::geteuid()));
        QCOMPARE(allBelow(base), QStringList(before) << QStringLiteral("tmp/") + QFileInfo(own).fileName());
    } else {
        QCOMPARE(found, QString());
        for (const QString &part : problem)
            QVERIFY2(why.contains(part), qPrintable(why));
        // Nothing made anywhere, the working folder included.
        QCOMPARE(allBelow(base), before);
    }
}

// --- starting alone -------------------------------------------------------------------

// Without a private folder the program starts on its own, says so on
// standard error, and leaves no lock or socket anywhere: not in the working
// folder, not in the store.
void TestSingleInstance::withoutPrivateFolderStartsAlone_data()
{
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("temp");
    QTest::newRow("both a file") << "file" << "file";
    QTest::newRow("both missing") << "missing" << "missing";
    QTest::newRow("runtime folder open to others, temporary folder relative") << "0755" << ".";
    QTest::newRow("no runtime folder, temporary folder the working folder") << "unset" << ".";
    QTest::newRow("a folder where the lock file goes") << "lock a folder" << "missing";
}

void TestSingleInstance::withoutPrivateFolderStartsAlone()
{
    QFETCH(QString, runtime);
    QFETCH(QString, temp);
    const QString base = freshFolder(QStringLiteral("alone"));
    const QString folder = base + QStringLiteral("/app");
    QString runtimePath = base + QStringLiteral("/run");
    if (runtime == u"file") {
        QFile f(runtimePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (runtime == u"0755") {
        QDir().mkpath(runtimePath);
        ::chmod(QFile::encodeName(runtimePath).constData(), 0755);
    } else if (runtime == u"unset") {
        runtimePath = QString();
    } else if (runtime == u"lock a folder") {
        QDir().mkpath(SingleInstance::lockPath(runtimePath));
        ::chmod(QFile::encodeName(runtimePath).constData(), 0700);
    }
    QString tempPath = temp == u"." ? temp : base + QStringLiteral("/tmp");
    if (temp == u"file") {
        QFile f(tempPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QProcess *p = start(folder, Environment::forChild(runtimePath, tempPath));
    QVERIFY(opensStore(p, folder));
    QTest::qWait(300);
    QCOMPARE(p->state(), QProcess::Running);
    stop(p);
    const QString err = QString::fromLocal8Bit(p->readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("single-instance handover is off")), qPrintable(err));
    // The working folder holds the program and its store, nothing else.
    // (With the temporary folder the working folder and no usable runtime
    // folder, Qt makes its own empty runtime folder "runtime-<user>" there.)
    QStringList inWorkingFolder = allBelow(folder);
    if (temp == u".")
        inWorkingFolder.removeAll(QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
    QCOMPARE(inWorkingFolder, QStringList({"Notes", "Notes/Default", "Notes/Index.txt", "Quillbox"}));
    QStringList around = allBelow(base);
    if (runtime == u"lock a folder")
        QCOMPARE(around.removeAll(QStringLiteral("run/TQuillboxMF.lock")), 1);
    QVERIFY2(around.filter(QStringLiteral("TQuillboxMF")).isEmpty() && around.filter(QStringLiteral("quillbox-")).isEmpty(),
             qPrintable(around.join(u' ')));
}

// Another user plants a lock or a socket, or takes the folder's name: the
// program still starts, and with a private folder still hands over.
void TestSingleInstance::plantedByAnotherUser_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<bool>("handover"); // whether a second start hands over to the program
    QTest::newRow("lock and socket where earlier versions kept them") << "old place" << true;
    QTest::newRow("lock and socket of another user in the runtime folder") << "runtime folder" << true;
    QTest::newRow("own folder's name taken in the shared temporary folder") << "own folder" << false;
    QTest::newRow("a link in the own folder's place") << "own link" << false;
}

void TestSingleInstance::plantedByAnotherUser()
{
    if (m_otherUser.isEmpty())
        QSKIP("Planting files as another user needs root, to make that user.");
    QFETCH(QString, plant);
    QFETCH(bool, handover);

    const QString base = freshFolder(QStringLiteral("planted"));
    const QString runtime = base + QStringLiteral("/run"), shared = base + QStringLiteral("/shared");
    const QString own = shared + QStringLiteral("/quillbox-") + QString::number(::geteuid());
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    QDir().mkpath(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777); // like /tmp
    auto plantFile = [this](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        giveAway(path);
    };
    QLocalServer planted; // answers in the other user's name
    QStringList plantedPaths;
    if (plant == u"old place") {
        const QString uid = QString::number(::geteuid());
        plantFile(shared + QStringLiteral("/TQuillboxMF-") + uid + QStringLiteral(".lock"), HeldForGood);
        QVERIFY(planted.listen(shared + QStringLiteral("/TQuillboxMF-") + uid));
        giveAway(planted.fullServerName());
        plantedPaths << shared + QStringLiteral("/TQuillboxMF-") + uid + QStringLiteral(".lock")
                     << planted.fullServerName();
    } else if (plant == u"runtime folder") {
        plantFile(SingleInstance::lockPath(runtime), HeldForGood);
        QVERIFY(planted.listen(SingleInstance::serverPath(runtime)));
        giveAway(planted.fullServerName());
    } else if (plant == u"own folder") {
        QDir().mkpath(own);
        ::chmod(QFile::encodeName(own).constData(), 0777);
        plantFile(SingleInstance::lockPath(own), HeldForGood);
        giveAway(own);
        plantedPaths << own << SingleInstance::lockPath(own);
    } else {
        const QString target = base + QStringLiteral("/target");
        QDir().mkpath(target);
        ::chmod(QFile::encodeName(target).constData(), 0700);
        QVERIFY(QFile::link(target, own));
        giveAway(own);
        plantedPaths << own;
    }
    QSignalSpy reached(&planted, &QLocalServer::newConnection);
    const bool withRuntime = plant == u"old place" || plant == u"runtime folder";
    const QProcessEnvironment env = Environment::forChild(withRuntime ? runtime : QString(), shared);

    const QString folder = base + QStringLiteral("/app");
    QProcess *first = start(folder, env);
    QVERIFY(first->waitForStarted());
    QVERIFY(opensStore(first, folder));
    if (handover) {
        QProcess *second = start(base + QStringLiteral("/second"), env);
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 10000);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/second/Notes")));
        // The program's own lock and socket, in the runtime folder.
        QVERIFY(ownedBy(SingleInstance::lockPath(runtime), ::geteuid()));
        QVERIFY(ownedBy(SingleInstance::serverPath(runtime), ::geteuid()));
    }
    stop(first);
    const QString err = QString::fromLocal8Bit(first->readAllStandardError());
    QCOMPARE(err.contains(QStringLiteral("single-instance handover is off")), !handover);
    if (!handover)
        QVERIFY2(err.contains(QStringLiteral("belongs to another user")) || err.contains(QStringLiteral("symbolic link")),
                 qPrintable(err));
    QCOMPARE(reached.count(), 0);
    // What the other user planted outside the program's own folder is theirs
    // and stays; nothing was made in a planted folder.
    for (const QString &path : std::as_const(plantedPaths))
        QVERIFY2(ownedBy(path, m_otherUid), qPrintable(path));
    if (plant == u"own folder")
        QCOMPARE(allBelow(own), QStringList{"TQuillboxMF.lock"});
    if (plant == u"own link")
        QCOMPARE(allBelow(base + QStringLiteral("/target")), QStringList{});
}

#else // Windows: the user's temporary folder, the named pipe of the user's

void TestSingleInstance::privateFolder_data()
{
    QTest::addColumn<QString>("temp");      // what TMP and TEMP name: "good", "missing", "file"
    QTest::addColumn<QString>("expected");  // "temp" or "none"
    QTest::addColumn<QStringList>("problem");
    QTest::newRow("temporary folder") << "good" << "temp" << QStringList{};
    QTest::newRow("no folder: temporary folder missing") << "missing" << "none" << QStringList{"does not exist"};
    QTest::newRow("no folder: temporary folder a file") << "file" << "none" << QStringList{"is not a folder"};
}

void TestSingleInstance::privateFolder()
{
    QFETCH(QString, temp);
    QFETCH(QString, expected);
    QFETCH(QStringList, problem);
    const QString base = freshFolder(QStringLiteral("where"));
    const QString t = base + QStringLiteral("/tmp");
    if (temp == u"good") {
        QDir().mkpath(t);
    } else if (temp == u"file") {
        QFile f(t);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QStringList before = allBelow(base);
    QString found, why;
    {
        const Environment env(QString(), QDir::toNativeSeparators(t));
        found = SingleInstance::privateFolder(&why);
    }
    if (expected == u"temp") {
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(found, t);
    } else {
        QCOMPARE(found, QString());
        for (const QString &part : problem)
            QVERIFY2(why.contains(part), qPrintable(why));
    }
    QCOMPARE(allBelow(base), before);
}

void TestSingleInstance::withoutPrivateFolderStartsAlone_data()
{
    QTest::addColumn<QString>("temp");
    QTest::newRow("temporary folder missing") << "missing";
    QTest::newRow("temporary folder a file") << "file";
    QTest::newRow("a folder where the lock file goes") << "lock a folder";
}

void TestSingleInstance::withoutPrivateFolderStartsAlone()
{
    QFETCH(QString, temp);
    const QString base = freshFolder(QStringLiteral("alone"));
    const QString folder = base + QStringLiteral("/app");
    const QString tempPath = base + QStringLiteral("/tmp");
    if (temp == u"file") {
        QFile f(tempPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (temp == u"lock a folder") {
        QVERIFY(QDir().mkpath(SingleInstance::lockPath(tempPath)));
    }
    QProcess *p = start(folder, Environment::forChild(QString(), QDir::toNativeSeparators(tempPath)));
    QVERIFY(opensStore(p, folder));
    QTest::qWait(300);
    QCOMPARE(p->state(), QProcess::Running);
    stop(p);
    const QString err = QString::fromLocal8Bit(p->readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("single-instance handover is off")), qPrintable(err));
    QCOMPARE(allBelow(folder), QStringList({"Notes", "Notes/Default", "Notes/Index.txt", ProgramName}));
    QStringList around = allBelow(base);
    if (temp == u"lock a folder")
        QCOMPARE(around.removeAll(QStringLiteral("tmp/") + QFileInfo(SingleInstance::lockPath(tempPath)).fileName()), 1);
    QVERIFY2(around.filter(QStringLiteral("TQuillboxMF")).isEmpty(), qPrintable(around.join(u' ')));
}

void TestSingleInstance::plantedByAnotherUser_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<bool>("handover");
    QTest::newRow("a pipe of another user's") << "pipe" << true;
}

void TestSingleInstance::plantedByAnotherUser()
{
    // The pipe's access list admits this user only and each end checks the
    // other's user (GetNamedPipe{Client,Server}ProcessId and its token); a
    // second account is needed to test it, which Wine does not have.
    QSKIP("Planting a pipe as another user needs a second Windows account.");
}

#endif

// What a crash left in the store is cleaned up by the copy that holds the
// lock; a copy that runs on its own leaves it, as another may be writing.
void TestSingleInstance::leftoversCleanedOnlyUnderTheLock_data()
{
    QTest::addColumn<bool>("withLock");
    QTest::newRow("holds the lock") << true;
    QTest::newRow("runs on its own") << false;
}

void TestSingleInstance::leftoversCleanedOnlyUnderTheLock()
{
    QFETCH(bool, withLock);
    const QString base = freshFolder(QStringLiteral("leftovers"));
    const QString folder = base + QStringLiteral("/app");
    QDir().mkpath(folder + QStringLiteral("/Notes/Default"));
    auto write = [&](const QString &relative, const QByteArray &bytes) {
        QFile f(folder + u'/' + relative);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("Notes/Index.txt"), "Default\r\n");
    write(QStringLiteral("Notes/Index.txt.~qb-abcdef"), "Default\r\nHalf");
    write(QStringLiteral("Notes/Default/Index.txt"), "1:One\r\n");
    write(QStringLiteral("Notes/Default/1.deleted"), "\xEF\xBB\xBF" "one");
    write(QStringLiteral("Notes/Default/2.~qb-qwerty"), "\xEF\xBB\xBF" "half");
    const QStringList before = allBelow(folder);

    const QString runtime = base + QStringLiteral("/run");
    QDir().mkpath(runtime);
#ifdef Q_OS_UNIX
    ::chmod(QFile::encodeName(runtime).constData(), withLock ? 0700 : 0755);
#endif
    // Without the lock: no runtime folder of the user's, and a temporary
    // folder that does not exist.
    QProcess *p = start(folder, Environment::forChild(runtime, QDir::toNativeSeparators(
                                                                   withLock ? runtime : base + QStringLiteral("/none"))));
    QVERIFY(p->waitForStarted());
    const QStringList cleaned{"Notes", "Notes/Default", "Notes/Default/1", "Notes/Default/Index.txt",
                              "Notes/Index.txt", ProgramName};
    if (withLock) {
        QTRY_COMPARE_WITH_TIMEOUT(allBelow(folder), cleaned, 10000 * Patience);
        QFile restored(folder + QStringLiteral("/Notes/Default/1"));
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("\xEF\xBB\xBF" "one"));
    } else {
        QVERIFY(opensStore(p, folder));
        QTest::qWait(1000);
        QCOMPARE(allBelow(folder), QStringList(before) << ProgramName);
    }
    QCOMPARE(p->state(), QProcess::Running);
    stop(p);
}

#ifdef Q_OS_UNIX
// The program looks for leftovers only when its last run over the store did
// not end cleanly: after a run that SIGTERM ended, a leftover planted
// meanwhile stays; after one that SIGKILL ended, its mark in the store, or
// the lock it left when its mark is gone, makes the next start clean up.
void TestSingleInstance::leftoversCleanedAfterAnUncleanEnd_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("dropMark"); // the killed run's mark removed: only the lock tells
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
    QTest::newRow("SIGKILL, only the lock left") << int(SIGKILL) << true;
}

void TestSingleInstance::leftoversCleanedAfterAnUncleanEnd()
{
    QFETCH(int, end);
    QFETCH(bool, dropMark);
    const QString base = freshFolder(QStringLiteral("unclean"));
    const QString folder = base + QStringLiteral("/app");
    const QString runtime = base + QStringLiteral("/run");
    QDir().mkpath(folder + QStringLiteral("/Notes/Default"));
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    auto write = [&](const QString &relative, const QByteArray &bytes) {
        QFile f(folder + u'/' + relative);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto marks = [&] {
        return QDir(folder + QStringLiteral("/Notes"))
            .entryList({QStringLiteral(".quillbox-open-*")}, QDir::Files | QDir::Hidden);
    };
    write(QStringLiteral("Notes/Index.txt"), "Default\r\n");
    write(QStringLiteral("Notes/Default/Index.txt"), "1:One\r\n");
    write(QStringLiteral("Notes/Default/1"), "\xEF\xBB\xBF" "one");
    write(QStringLiteral("Notes/.quillbox-closed"), "as a run that ended cleanly leaves it");
    const QString lock = SingleInstance::lockPath(runtime);
    const QProcessEnvironment env = Environment::forChild(runtime, runtime);

    QProcess *first = start(folder, env);
    QVERIFY(first->waitForStarted());
    QVERIFY(opensStore(first, folder));
    QTRY_COMPARE_WITH_TIMEOUT(marks().size(), 1, 10000 * Patience);
    QVERIFY(lockLeftBehind(lock)); // held
    // Listening for a second start: the signals are taken a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::serverPath(runtime)), 10000 * Patience);
    QTest::qWait(500);
    ::kill(pid_t(first->processId()), end);
    QVERIFY(first->waitForFinished(10000 * Patience));
    QCOMPARE(first->exitStatus(), end == SIGTERM ? QProcess::NormalExit : QProcess::CrashExit);
    const bool unclean = end != SIGTERM;
    QCOMPARE(marks().size(), unclean ? 1 : 0);
    QCOMPARE(lockLeftBehind(lock), unclean);
    if (dropMark)
        QVERIFY(QFile::remove(folder + QStringLiteral("/Notes/") + marks().front()));

    const QString leftover = folder + QStringLiteral("/Notes/Default/Index.txt.~qb-abc123");
    write(QStringLiteral("Notes/Default/Index.txt.~qb-abc123"), "partly written");
    QProcess *second = start(folder, env);
    QVERIFY(second->waitForStarted());
    QVERIFY(opensStore(second, folder));
    if (unclean) {
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(leftover), 10000 * Patience);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(marks().size(), 1, 10000 * Patience);
        QTest::qWait(1000);
        QVERIFY(QFileInfo::exists(leftover));
    }
    QCOMPARE(second->state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::serverPath(runtime)), 10000 * Patience);
    QTest::qWait(500);
    ::kill(pid_t(second->processId()), SIGTERM);
    QVERIFY(second->waitForFinished(10000 * Patience));
    // Its clean end leaves the store closed; a killed run's mark went with
    // its clean-up.
    QCOMPARE(marks(), QStringList());
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Notes/.quillbox-closed")));
    QVERIFY(!lockLeftBehind(lock));
}
#endif

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
