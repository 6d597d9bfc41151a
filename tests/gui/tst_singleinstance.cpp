// One running copy per user, with the real program.

#include "singleinstance.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace qb;

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartHandsOver();
    void onlyTheMessageCounts_data();
    void onlyTheMessageCounts();
    void killedFirstNeverBlocks();
    void simultaneousStartsLeaveOne();

private:
    // A copy of the program in its own folder, so that its settings file
    // and store stay there.
    QProcess *start(const QString &folder);
    QString m_binary;
    QTemporaryDir m_dir;
};

void TestSingleInstance::initTestCase()
{
    m_binary = qEnvironmentVariable("QUILLBOX_BINARY");
    QVERIFY2(QFileInfo::exists(m_binary), "QUILLBOX_BINARY must name the built program");
}

QProcess *TestSingleInstance::start(const QString &folder)
{
    QDir().mkpath(folder);
    const QString copy = QDir(folder).filePath(QStringLiteral("Quillbox"));
    if (!QFileInfo::exists(copy))
        QFile::copy(m_binary, copy);
    auto *p = new QProcess(this);
    p->setWorkingDirectory(folder);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(copy, {});
    return p;
}

void TestSingleInstance::secondStartHandsOver()
{
    SingleInstance first;
    QVERIFY(first.becomeFirst(1000));
    first.startListening();
    QSignalSpy received(&first, &SingleInstance::handoverReceived);
    QProcess *second = start(m_dir.filePath(QStringLiteral("second")));
    QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 10000);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(received.count(), 1);
    // The second start touched nothing.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("second/Notes"))));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("second/Quillbox.ini"))));
}

void TestSingleInstance::onlyTheMessageCounts_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("handovers");
    QTest::newRow("the message") << QByteArray("WM_APP\n") << 1;
    QTest::newRow("other text") << QByteArray("hello there\n") << 0;
    QTest::newRow("a prefix only") << QByteArray("WM_") << 0;
    QTest::newRow("message and more") << QByteArray("WM_APP\nWM_APP\n") << 1;
    QTest::newRow("binary") << QByteArray(4096, '\xff') << 0;
}

void TestSingleInstance::onlyTheMessageCounts()
{
    QFETCH(QByteArray, sent);
    QFETCH(int, handovers);
    SingleInstance first;
    QVERIFY(first.becomeFirst(1000));
    first.startListening();
    QSignalSpy received(&first, &SingleInstance::handoverReceived);
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName());
    QVERIFY(socket.waitForConnected(2000));
    socket.write(sent);
    socket.waitForBytesWritten(2000);
    QTest::qWait(200);
    socket.disconnectFromServer();
    QTest::qWait(50);
    QCOMPARE(received.count(), handovers);
}

void TestSingleInstance::killedFirstNeverBlocks()
{
    QProcess *first = start(m_dir.filePath(QStringLiteral("killed")));
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir.filePath(QStringLiteral("killed/Notes/Default"))), 10000);
    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished());

    QProcess *next = start(m_dir.filePath(QStringLiteral("next")));
    QVERIFY(next->waitForStarted());
    // The next start becomes the running copy: it opens its store.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir.filePath(QStringLiteral("next/Notes/Default"))), 10000);
    QCOMPARE(next->state(), QProcess::Running);
    // And it takes handovers.
    QProcess *third = start(m_dir.filePath(QStringLiteral("third")));
    QTRY_VERIFY_WITH_TIMEOUT(third->state() == QProcess::NotRunning, 10000);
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
    QTest::qWait(3000);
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

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
