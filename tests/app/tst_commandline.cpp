// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of the real program: --help and --version print and end
// without a window, without a file written and without waking a running
// copy; every other argument is Qt's or not read, and the program starts.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every file and folder below the folder, by relative path.
QStringList allBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void printsAndEnds_data();
    void printsAndEnds();
    void otherArgumentsStart_data();
    void otherArgumentsStart();
    void runningCopyIsNotWoken();

private:
    // Starts the copy in m_app with the arguments, from the working folder m_work.
    QProcess *start(const QStringList &arguments);
    bool opensStore(QProcess *p);

    QString m_binary, m_version;
    QTemporaryDir m_dir;
    QString m_app, m_work;
    int m_cases = 0;
};

void TestCommandLine::initTestCase()
{
    m_binary = qEnvironmentVariable("QUILLBOX_BINARY");
    m_version = qEnvironmentVariable("QUILLBOX_VERSION");
    QVERIFY2(QFileInfo::exists(m_binary), "QUILLBOX_BINARY must name the built program");
    QVERIFY2(!m_version.isEmpty(), "QUILLBOX_VERSION must hold the program's version");
    QVERIFY(m_dir.isValid());
}

// A portable copy of its own for each case, and an empty working folder.
void TestCommandLine::init()
{
    const QString base = m_dir.filePath(QString::number(++m_cases));
    m_app = base + QStringLiteral("/app");
    m_work = base + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(m_app));
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(QFile::copy(m_binary, m_app + QStringLiteral("/Quillbox")));
}

QProcess *TestCommandLine::start(const QStringList &arguments)
{
    auto *p = new QProcess(this);
    p->setWorkingDirectory(m_work);
    p->start(m_app + QStringLiteral("/Quillbox"), arguments);
    return p;
}

bool TestCommandLine::opensStore(QProcess *p)
{
    const QString store = m_app + QStringLiteral("/Notes/Default");
    if (QTest::qWaitFor([&] { return QFileInfo::exists(store) || p->state() == QProcess::NotRunning; }, 10000)
        && p->state() == QProcess::Running)
        return true;
    qWarning("The program did not open its store; it said: %s", p->readAllStandardError().constData());
    return false;
}

void TestCommandLine::printsAndEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help"); // else the version
    QTest::newRow("--help") << QStringList{"--help"} << true;
    QTest::newRow("-h") << QStringList{"-h"} << true;
    QTest::newRow("--version") << QStringList{"--version"} << false;
    QTest::newRow("-v") << QStringList{"-v"} << false;
    QTest::newRow("after Qt's options") << QStringList{"-platform", "offscreen", "--version"} << false;
    QTest::newRow("among other arguments") << QStringList{"notes.txt", "--help", "--bogus"} << true;
}

void TestCommandLine::printsAndEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    QProcess *p = start(arguments);
    QVERIFY(p->waitForFinished(10000));
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
    QString out = QString::fromLocal8Bit(p->readAllStandardOutput());
#if defined(Q_OS_WIN)
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // text lines end so there
#endif
    QCOMPARE(QString::fromLocal8Bit(p->readAllStandardError()), QString());
    if (help) {
        QVERIFY2(out.startsWith(QStringLiteral("Usage: ")), qPrintable(out));
        for (const char *text : {"--help", "--version", "-platform"})
            QVERIFY2(out.contains(QLatin1String(text)), text);
    } else {
        QCOMPARE(out, QStringLiteral("Quillbox %1\n").arg(m_version));
    }
    // No settings file, no store, nothing in the working folder.
    QCOMPARE(allBelow(m_app), QStringList{"Quillbox"});
    QCOMPARE(allBelow(m_work), QStringList());
}

// Qt's own options are words after one dash: "-reverse" holds a "v" and
// "-platformtheme" an "h", and neither asks for the version or the help.
void TestCommandLine::otherArgumentsStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-reverse") << QStringList{"-reverse"};
    QTest::newRow("-platformtheme") << QStringList{"-platformtheme", "none"};
    QTest::newRow("an unknown option") << QStringList{"--bogus"};
    QTest::newRow("a file name") << QStringList{"notes.txt"};
}

void TestCommandLine::otherArgumentsStart()
{
    QFETCH(QStringList, arguments);
    QProcess *p = start(arguments);
    QVERIFY(opensStore(p));
    QCOMPARE(p->readAllStandardOutput(), QByteArray());
    p->kill();
    p->waitForFinished();
}

// A running copy holds the lock: --version still prints, and does not hand
// over (which would end it quietly and bring the running window forward).
void TestCommandLine::runningCopyIsNotWoken()
{
    QProcess *first = start({});
    QVERIFY(opensStore(first));
    for (const QString &option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
        QProcess *second = start({option});
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY2(!second->readAllStandardOutput().isEmpty(), qPrintable(option));
    }
    QCOMPARE(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished();
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
