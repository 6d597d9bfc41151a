// Where the settings file and the store live: beside a portable copy and in
// the working folder; in the user's configuration and data folders for an
// installed copy. The settings file's store path text is never changed.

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
    void portableCopyKeepsFilesBesideAndInWorkingFolder();
    void installedCopyUsesUserFolders_data();
    void installedCopyUsesUserFolders();
    void installedStoreIsCreatedInDataFolder();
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

void TestLocations::portableCopyKeepsFilesBesideAndInWorkingFolder()
{
    const Locations l = decideLocations(QStringLiteral("/opt/qb"), true, QStringLiteral("/home/u/.config/Quillbox"),
                                        QStringLiteral("/home/u/.local/share/Quillbox"));
    QVERIFY(!l.installed);
    QCOMPARE(l.settingsPath, QDir::toNativeSeparators(QStringLiteral("/opt/qb/Quillbox.ini")));
    QVERIFY(l.storeBase.isEmpty());
    for (const QString &setting : {QStringLiteral("Notes\\"), QString(), QStringLiteral("..\\Shared\\"),
                                   QStringLiteral("/srv/notes\\")})
        QCOMPARE(l.storeRoot(setting), setting);
}

void TestLocations::installedCopyUsesUserFolders_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("folder"); // where the group index lands, native
    const QString data = QStringLiteral("/home/u/.local/share/Quillbox");
    QTest::newRow("default") << "Notes\\" << data + "/Notes";
    QTest::newRow("empty: the data folder itself") << "" << data;
    QTest::newRow("nested") << "My Notes\\Work\\" << data + "/My Notes/Work";
    QTest::newRow("forward slashes") << "Notes/" << data + "/Notes";
    QTest::newRow("up one level") << "..\\Shared\\" << QStringLiteral("/home/u/.local/share/Shared");
    QTest::newRow("absolute, kept") << "/srv/notes\\" << "/srv/notes";
    QTest::newRow("absolute with backslashes, kept") << "\\srv\\notes\\" << "/srv/notes";
}

void TestLocations::installedCopyUsesUserFolders()
{
    QFETCH(QString, setting);
    QFETCH(QString, folder);
    const Locations l = decideLocations(QStringLiteral("/usr/bin"), false, QStringLiteral("/home/u/.config/Quillbox"),
                                        QStringLiteral("/home/u/.local/share/Quillbox/"));
    QVERIFY(l.installed);
    QCOMPARE(l.settingsPath, QDir::toNativeSeparators(QStringLiteral("/home/u/.config/Quillbox/Quillbox.ini")));
    QCOMPARE(l.storeBase, QDir::toNativeSeparators(QStringLiteral("/home/u/.local/share/Quillbox")));
    const Store store(l.storeRoot(setting));
    // The folder as this platform spells it absolute: on Windows "/home/u"
    // is on the working folder's drive.
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QCOMPARE(QDir::cleanPath(QFileInfo(nativePath(store.groupIndexPath())).absolutePath()), folder);
    QCOMPARE(QDir::cleanPath(QFileInfo(nativePath(store.groupFolder(QStringLiteral("Default")))).absoluteFilePath()),
             folder + "/Default");
}

// A first start of an installed copy, from another working folder: the
// store and every folder above it are made in the data folder, nothing in
// the working folder.
void TestLocations::installedStoreIsCreatedInDataFolder()
{
    test::TempStore work;
    QTemporaryDir data;
    const QString dataDir = data.filePath(QStringLiteral("share/Quillbox"));
    const Locations l = decideLocations(QStringLiteral("/usr/bin"), false, data.filePath(QStringLiteral("config")),
                                        dataDir);
    const QString setting = QStringLiteral("Notes\\");
    Notebook notebook;
    notebook.setStoreRoot(l.storeRoot(setting));
    QVERIFY(notebook.createStoreIfMissing());
    notebook.loadGroups();
    notebook.ensureGroupFolders();
    QFile index(dataDir + QStringLiteral("/Notes/Index.txt"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    QCOMPARE(index.readAll(), QByteArray("Default\r\n"));
    QVERIFY(QFileInfo(dataDir + QStringLiteral("/Notes/Default")).isDir());
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // The same setting in a portable copy: the working folder.
    const Locations portable = decideLocations(work.path(), true, QString(), QString());
    notebook.setStoreRoot(portable.storeRoot(setting));
    QVERIFY(notebook.createStoreIfMissing());
    QCOMPARE(work.read(QStringLiteral("Notes/Index.txt")), QByteArray("Default\r\n"));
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
    QVERIFY(portable.storeBase.isEmpty());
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
