// SPDX-License-Identifier: GPL-3.0-or-later
// Group names: which names read from the group index may name a folder, which
// a new group may take, and that a name the reader uses makes exactly that
// folder on the file system the test runs on (Windows, under Wine too,
// drops the dots and spaces that end a name: "Work." is the folder "Work").

#include "groupnames.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;

class TestGroupNames : public QObject {
    Q_OBJECT
private slots:
    void folderNames_data();
    void folderNames();
    void usableNameMakesThatFolder_data();
    void usableNameMakesThatFolder();
    void sameGroupName_data();
    void sameGroupName();
};

void TestGroupNames::folderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("read");    // the reader uses it (groupFolderProblem)
    QTest::addColumn<bool>("created"); // a new group may take it (groupNameProblem)

    QTest::newRow("plain") << "Default" << true << true;
    QTest::newRow("inner space") << "My notes" << true << true;
    QTest::newRow("inner dot") << "v1.2" << true << true;
    QTest::newRow("leading dot") << ".hidden" << true << true;
    QTest::newRow("leading space") << " Work" << true << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("Bücher – 本") << true << true;
    QTest::newRow("no-break space at the end") << QString::fromUtf8("Work\u00A0") << true << true;
    QTest::newRow("colon (a Linux store)") << "a:b" << true << false;
    QTest::newRow("question mark (a Linux store)") << "why?" << true << false;

    // Windows drops trailing dots and spaces: these would name another folder.
    QTest::newRow("trailing dot") << "Work." << false << false;
    QTest::newRow("trailing space") << "Work " << false << false;
    QTest::newRow("trailing dots") << "Work..." << false << false;
    QTest::newRow("trailing dot and space") << "Work. " << false << false;
    QTest::newRow("parent with spaces") << " .. " << false << false;
    QTest::newRow("parent and a space") << ".. " << false << false;
    QTest::newRow("current and a space") << ". " << false << false;
    QTest::newRow("dots only") << "..." << false << false;
    QTest::newRow("space only") << " " << false << false;
    QTest::newRow("device and a space") << "CON " << false << false;
    QTest::newRow("device with a dot") << "nul." << false << false;

    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("current") << "." << false << false;
    QTest::newRow("parent") << ".." << false << false;
    QTest::newRow("slash") << "a/b" << false << false;
    QTest::newRow("backslash") << "a\\b" << false << false;
    QTest::newRow("control character") << "a\tb" << false << false;
    QTest::newRow("device") << "COM1" << false << false;
    QTest::newRow("device with an extension") << "aux.txt" << false << false;
    QTest::newRow("256 bytes") << QString(256, u'a') << false << false;
    QTest::newRow("255 bytes") << QString(255, u'a') << true << true;
}

void TestGroupNames::folderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, read);
    QFETCH(bool, created);
    const QString readProblem = groupFolderProblem(name);
    QVERIFY2(readProblem.isEmpty() == read, qPrintable(readProblem));
    const QString newProblem = groupNameProblem(name);
    QVERIFY2(newProblem.isEmpty() == created, qPrintable(newProblem));
    // Whatever a new group may take, the reader uses.
    QVERIFY(!created || read);
}

// Each name the reader uses, made as a folder in an empty folder: the listing
// shows that one folder under that very name, on this platform's file system.
void TestGroupNames::usableNameMakesThatFolder_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names{QStringLiteral("Default"), QStringLiteral("My notes"), QStringLiteral("v1.2"),
                            QStringLiteral(".hidden"), QStringLiteral(" Work"), QString::fromUtf8("Bücher – 本"),
                            QStringLiteral("Work."), QStringLiteral("Work "), QStringLiteral(" .. "),
                            QStringLiteral("..."), QStringLiteral(" "), QStringLiteral("Work. ")};
    for (const QString &name : names)
        QTest::newRow(qPrintable(u'"' + name + u'"')) << name;
}

void TestGroupNames::usableNameMakesThatFolder()
{
    QFETCH(QString, name);
    if (!groupFolderProblem(name).isEmpty())
        return; // refused: never made (the rows above check which)
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString store = dir.filePath(QStringLiteral("Notes"));
    QVERIFY(QDir().mkpath(store));
    QVERIFY(QDir(store).mkdir(name));
    QCOMPARE(QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Notes")});
}

void TestGroupNames::sameGroupName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("same") << "Work" << "Work" << true;
    QTest::newRow("ASCII case") << "Work" << "wORK" << true;
    // Windows' file systems compare names without regard to case, beyond ASCII too.
    QTest::newRow("non-ASCII case") << QString::fromUtf8("Ärger") << QString::fromUtf8("ärger") << true;
    QTest::newRow("other") << "Work" << "Works" << false;
}

void TestGroupNames::sameGroupName()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(qb::sameGroupName(a, b), same);
}

QTEST_GUILESS_MAIN(TestGroupNames)
#include "tst_groupnames.moc"
