// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file and the store live: beside a portable copy,
// whatever the working folder is; in the user's configuration and data
// folders for an installed copy. The settings file's store path text is
// never changed.

#include "fileaccess.h"
#include "locations.h"
#include "notebook.h"
#include "store.h"
#include "tempstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace qb;

class TestLocations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void settingsFile();
    void storeFolder_data();
    void storeFolder();
    void storeIsCreatedWhereTheCopyKeepsIt_data();
    void storeIsCreatedWhereTheCopyKeepsIt();
    void portableFolder();
    void thisRunUsesStandardFolders();
    void settingsFolderCreated();

private:
    QTemporaryDir m_home;
};

void TestLocations::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The program's names, as its entry sets them: no organisation, so the
    // user's folders have no extra level.
    QCoreApplication::setApplicationName(QStringLiteral("Quillbox"));
    QCoreApplication::setOrganizationName(QString());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
}

void TestLocations::settingsFile()
{
    const QString config = QStringLiteral("/home/u/.config/Quillbox");
    const QString data = QStringLiteral("/home/u/.local/share/Quillbox/");
    const Locations portable = decideLocations(QStringLiteral("/opt/qb/"), true, config, data);
    QVERIFY(!portable.installed);
    QCOMPARE(portable.settingsPath, QDir::toNativeSeparators(QStringLiteral("/opt/qb/Quillbox.ini")));
    QCOMPARE(portable.storeBase, QDir::toNativeSeparators(QStringLiteral("/opt/qb")));

    const Locations installed = decideLocations(QStringLiteral("/usr/bin"), false, config, data);
    QVERIFY(installed.installed);
    QCOMPARE(installed.settingsPath, QDir::toNativeSeparators(config + QStringLiteral("/Quillbox.ini")));
    QCOMPARE(installed.storeBase, QDir::toNativeSeparators(QStringLiteral("/home/u/.local/share/Quillbox")));
}

// A relative store path starts in the executable's folder (portable) or the
// data folder (installed), never in the working folder; an absolute one is
// used as it stands.
void TestLocations::storeFolder_data()
{
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("folder"); // where the group index lands, native
    const struct {
        bool portable;
        QString base, parent;
    } copies[] = {
        {true, QStringLiteral("/opt/qb"), QStringLiteral("/opt")},
        {false, QStringLiteral("/home/u/.local/share/Quillbox"), QStringLiteral("/home/u/.local/share")},
    };
    for (const auto &c : copies) {
        const char *copy = c.portable ? "portable" : "installed";
        QTest::addRow("%s, default", copy) << c.portable << "Notes\\" << c.base + "/Notes";
        QTest::addRow("%s, empty: the folder itself", copy) << c.portable << "" << c.base;
        QTest::addRow("%s, nested", copy) << c.portable << "My Notes\\Work\\" << c.base + "/My Notes/Work";
        QTest::addRow("%s, forward slashes", copy) << c.portable << "Notes/" << c.base + "/Notes";
        QTest::addRow("%s, up one level", copy) << c.portable << "..\\Shared\\" << c.parent + "/Shared";
        QTest::addRow("%s, absolute, kept", copy) << c.portable << "/srv/notes\\" << "/srv/notes";
        QTest::addRow("%s, absolute with backslashes, kept", copy) << c.portable << "\\srv\\notes\\" << "/srv/notes";
    }
}

void TestLocations::storeFolder()
{
    QFETCH(bool, portable);
    QFETCH(QString, setting);
    QFETCH(QString, folder);
    const Locations l = decideLocations(QStringLiteral("/opt/qb"), portable, QStringLiteral("/home/u/.config/Quillbox"),
                                        QStringLiteral("/home/u/.local/share/Quillbox/"));
    const Store store(l.storeRoot(setting));
    // The folder as this platform spells it absolute: on Windows "/home/u"
    // is on the working folder's drive.
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QCOMPARE(QDir::cleanPath(QFileInfo(nativePath(store.groupIndexPath())).absolutePath()), folder);
    QCOMPARE(QDir::cleanPath(QFileInfo(nativePath(store.groupFolder(QStringLiteral("Default")))).absoluteFilePath()),
             folder + "/Default");
}

// A first start from another working folder (a desktop launcher, a file
// manager): the store and every folder above it are made where the copy
// keeps it, nothing in the working folder.
void TestLocations::storeIsCreatedWhereTheCopyKeepsIt_data()
{
    QTest::addColumn<bool>("portable");
    QTest::newRow("portable: beside the executable") << true;
    QTest::newRow("installed: in the data folder") << false;
}

void TestLocations::storeIsCreatedWhereTheCopyKeepsIt()
{
    QFETCH(bool, portable);
    test::TempStore work; // the working folder while it lives
    QTemporaryDir dir;
    const QString appDir = dir.filePath(QStringLiteral("app"));
    const QString dataDir = dir.filePath(QStringLiteral("share/Quillbox"));
    QVERIFY(QDir().mkpath(appDir));
    const Locations l = decideLocations(appDir, portable, dir.filePath(QStringLiteral("config")), dataDir);

    Notebook notebook;
    notebook.setStoreRoot(l.storeRoot(QStringLiteral("Notes\\")));
    QVERIFY(notebook.createStoreIfMissing());
    notebook.loadGroups();
    notebook.ensureGroupFolders();
    const QString store = (portable ? appDir : dataDir) + QStringLiteral("/Notes");
    QFile index(store + QStringLiteral("/Index.txt"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    QCOMPARE(index.readAll(), QByteArray("Default\r\n"));
    QVERIFY(QFileInfo(store + QStringLiteral("/Default")).isDir());
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestLocations::portableFolder()
{
    QTemporaryDir dir;
    const QString app = dir.filePath(QStringLiteral("app"));
    QVERIFY(QDir().mkpath(app));
    QVERIFY2(isPortableFolder(app, QString()), "a folder it can write");
    QVERIFY2(isPortableFolder(app, QStringLiteral("/usr/bin")), "not the folder it was installed into");
    QVERIFY2(!isPortableFolder(app, app), "the folder it was installed into, even where it can write it");
    QVERIFY2(!isPortableFolder(app + QStringLiteral("/"), app), "the same folder, spelled another way");
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(app, link));
    QVERIFY2(!isPortableFolder(link, app), "the folder it was installed into, through a link");
    QVERIFY2(!isPortableFolder(dir.filePath(QStringLiteral("missing")), QString()), "a folder that is not there");
}

void TestLocations::thisRunUsesStandardFolders()
{
    const QString appDir = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
    // The user's folders of Windows (%LOCALAPPDATA%\Quillbox for both).
    const QString configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(configFolder.endsWith(QStringLiteral("/Quillbox")));
    QVERIFY(dataFolder.endsWith(QStringLiteral("/Quillbox")));
#else
    const QString configFolder = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Quillbox");
    const QString dataFolder = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Quillbox");
#endif

    const Locations installed = locationsForThisRun(appDir); // this folder is where it "was installed"
    QVERIFY(installed.installed);
    QCOMPARE(installed.settingsPath, QDir::toNativeSeparators(configFolder + QStringLiteral("/Quillbox.ini")));
    QCOMPARE(installed.storeBase, QDir::toNativeSeparators(dataFolder));

    const Locations portable = locationsForThisRun(QString());
    QVERIFY(!portable.installed);
    QCOMPARE(portable.settingsPath, QDir::toNativeSeparators(appDir + QStringLiteral("/Quillbox.ini")));
    QCOMPARE(portable.storeBase, QDir::toNativeSeparators(appDir));
}

void TestLocations::settingsFolderCreated()
{
    QTemporaryDir dir;
    Locations l;
    l.settingsPath = dir.filePath(QStringLiteral("config/Quillbox/Quillbox.ini"));
    QVERIFY(createSettingsFolder(l));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("config/Quillbox"))).isDir());
    QVERIFY2(createSettingsFolder(l), "a folder that is there already");
    QVERIFY(!QFileInfo::exists(l.settingsPath));

    // A file where the folder should be: no folder, and the caller hears of it.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    l.settingsPath = dir.filePath(QStringLiteral("blocked/Quillbox/Quillbox.ini"));
    QVERIFY(!createSettingsFolder(l));
}

QTEST_GUILESS_MAIN(TestLocations)
#include "tst_locations.moc"
