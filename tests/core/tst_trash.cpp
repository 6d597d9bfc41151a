// SPDX-License-Identifier: GPL-3.0-or-later
// The files of deleted notes go to the desktop's trash under a name a person
// can read; where there is no trash they stay at their set-aside name for
// the delete to remove. The trash is one in a temporary home.

#include "failingfiles.h"
#include "tempstore.h"
#include "trash.h"

#include <QDir>
#include <QTest>

using namespace qb;
using qb::test::FailingFiles;
using qb::test::TempStore;

namespace {

// The trash these tests look into is the freedesktop.org one.
bool freedesktopTrash()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return true;
#else
    return false;
#endif
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestTrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nameInTrash_data();
    void nameInTrash();
    void setAsideFileGoesToTrash();
    void noTrashLeavesFileAside();

private:
    QString trashFiles() const { return m_home.filePath(QStringLiteral("data/Trash/files")); }
    QTemporaryDir m_home;
};

void TestTrash::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
}

void TestTrash::nameInTrash_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Groceries" << "5 Groceries.txt";
    QTest::newRow("no title") << "" << "5.txt";
    QTest::newRow("what no file name holds") << "a/b\\c:d*e?f\"g<h>i|j\tk" << "5 a_b_c_d_e_f_g_h_i_j_k.txt";
    QTest::newRow("dots and spaces at the ends") << "  notes... " << "5 notes.txt";
    QTest::newRow("only dots") << "..." << "5.txt";
    QTest::newRow("long: cut") << QString(80, u'x') << "5 " + QString(60, u'x') + ".txt";
    // A character outside the BMP at the cut is not split.
    QTest::newRow("long: never half a character") << QString(59, u'x') + QString::fromUtf8("😀") + "yy"
                                                  << "5 " + QString(59, u'x') + ".txt";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Einkäufe für Montag") << QString::fromUtf8("5 Einkäufe für Montag.txt");
}

void TestTrash::nameInTrash()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(trashFileName(u"5", title), name);
}

void TestTrash::setAsideFileGoesToTrash()
{
    if (!freedesktopTrash())
        QSKIP("the freedesktop.org trash only");
    TempStore dir;
    const QByteArray bytes("\xEF\xBB\xBF" "milk\r\neggs");
    dir.write(QStringLiteral("Notes/Default/5.deleted"), bytes);
    // A person's file of that name stays; the note takes the next name.
    dir.write(QStringLiteral("Notes/Default/7 Groceries.txt"), "mine");
    dir.write(QStringLiteral("Notes/Default/7.deleted"), bytes);

    QString where;
    QVERIFY(moveDeletedNoteToTrash(QStringLiteral("Notes\\Default\\5.deleted"), u"5", u"Groceries", &where));
    QCOMPARE(where, trashFiles() + QStringLiteral("/5 Groceries.txt"));
    QCOMPARE(readFile(where), bytes);
    QVERIFY(!dir.exists(QStringLiteral("Notes/Default/5.deleted")));
    QVERIFY(!dir.exists(QStringLiteral("Notes/Default/5 Groceries.txt")));
    // The file manager puts it back where it came from, under that name.
    const QByteArray info = readFile(m_home.filePath(QStringLiteral("data/Trash/info/5 Groceries.txt.trashinfo")));
    QVERIFY2(info.contains("Path=" + QFileInfo(dir.path(QStringLiteral("Notes/Default"))).canonicalFilePath().toUtf8()
                           + "/5 Groceries.txt"),
             info.constData());

    QVERIFY(moveDeletedNoteToTrash(QStringLiteral("Notes\\Default\\7.deleted"), u"7", u"Groceries", &where));
    QCOMPARE(QFileInfo(where).fileName(), QStringLiteral("7 Groceries (2).txt"));
    QCOMPARE(dir.read(QStringLiteral("Notes/Default/7 Groceries.txt")), QByteArray("mine"));
}

void TestTrash::noTrashLeavesFileAside()
{
    if (!freedesktopTrash())
        QSKIP("the freedesktop.org trash only");
    TempStore dir;
    dir.write(QStringLiteral("Notes/Default/5.deleted"), "text");
    // A file where the trash's folder would go: no trash can be made.
    dir.write(QStringLiteral("blocked"), "");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path(QStringLiteral("blocked/data")).toLocal8Bit());
    const bool trashed = moveDeletedNoteToTrash(QStringLiteral("Notes\\Default\\5.deleted"), u"5", u"t");
    qputenv("XDG_DATA_HOME", saved);
    QVERIFY(!trashed);
    QCOMPARE(dir.read(QStringLiteral("Notes/Default/5.deleted")), QByteArray("text"));
    QCOMPARE(QDir(dir.path(QStringLiteral("Notes/Default"))).entryList(QDir::Files), QStringList{"5.deleted"});
    // Nor where a file stands at the trash's name.
    qputenv("XDG_DATA_HOME", dir.path(QStringLiteral("data")).toLocal8Bit());
    dir.write(QStringLiteral("data/Trash"), "");
    QVERIFY(!moveDeletedNoteToTrash(QStringLiteral("Notes\\Default\\5.deleted"), u"5", u"t"));
    qputenv("XDG_DATA_HOME", saved);
    QVERIFY(dir.exists(QStringLiteral("Notes/Default/5.deleted")));
    QVERIFY(!dir.exists(QStringLiteral("files")));
    // Nor where the file-access seam makes its removal fail.
    {
        FailingFiles faults;
        faults.fail(FileOperation::Remove, QStringLiteral("Default/5.deleted"));
        QVERIFY(!moveDeletedNoteToTrash(QStringLiteral("Notes\\Default\\5.deleted"), u"5", u"t"));
        QVERIFY(dir.exists(QStringLiteral("Notes/Default/5.deleted")));
    }
    // Nothing that is not a file goes.
    QDir().mkpath(dir.path(QStringLiteral("Notes/Default/6.deleted")));
    QVERIFY(!moveDeletedNoteToTrash(QStringLiteral("Notes\\Default\\6.deleted"), u"6", u"t"));
    QVERIFY(QFileInfo(dir.path(QStringLiteral("Notes/Default/6.deleted"))).isDir());
}

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
