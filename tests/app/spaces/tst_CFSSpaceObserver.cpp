// The register of space root folders and the per-space data cache of the
// workers: a root that is renamed, moved or unmounted while the client runs
// is noticed, and nothing of the space is taken for deleted.

#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "app/spaces/CSpaceDataCache.h"
#include "core/CWatchDog.h"
#include "core/CWatchDogModuleFactory.h"
#include "dbapi/CDBAPI.h"
#include "fsapi/CFSOperations.h"

namespace
{
constexpr quint32 kSpace = 7;

// The disk as it looks once a volume went away: its folders are not there,
// whatever the mount point still shows.
class CUnmountedVolume : public CFSOperations
{
public:
    explicit CUnmountedVolume(const QString& volume)
        : m_Volume(volume)
    {
    }
    bool directoryExists(const QString& path) override
    {
        return !path.startsWith(m_Volume) && CFSOperations::directoryExists(path);
    }

private:
    QString m_Volume;
};

// A platform part that finds the lost root at a given place.
class CFindingPlatformPart : public CFSSpaceObserverLinuxPrivate
{
public:
    explicit CFindingPlatformPart(const QString& found)
        : m_Found(found)
    {
    }
    bool refreshSpaceRootPath(quint32, QString& rootPath) override
    {
        rootPath = m_Found;
        return true;
    }

private:
    QString m_Found;
};
// The supervisor with the program's observer and no other module.
class CObserverOnlyFactory : public CWatchDogModuleFactory
{
public:
    ISpaceObserverModule* getSpaceObserver() override { return CFSSpaceObserver::instance(); }
};
} // namespace

class tst_CFSSpaceObserver : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QTemporaryDir m_Disk;
    CFSSpaceObserver* m_Observer = nullptr;

    QString root(const QString& name) const { return m_Disk.path() + QLatin1Char('/') + name + QLatin1Char('/'); }

    void makeSpace(quint32 id, const QString& rootPath)
    {
        QVERIFY(QDir().mkpath(rootPath + QStringLiteral(".korvalune")));
        QFile file(rootPath + QStringLiteral("report.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("contents");
        file.close();
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceName, GlobalID, SpaceRoot) VALUES "
                                                 "(%1, 'Projects', 'GID%1', '%2');"
                                                 "INSERT INTO kl2.tbl_file (SpaceID, Name, Path) VALUES (%1, 'report.txt', '/');")
                                      .arg(id)
                                      .arg(rootPath)));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("GID%1").arg(id);
        data.spaceKey = QByteArray("key-") + QByteArray::number(id);
        data.rootPath = rootPath;
        CExternalSpaceController::instance()->setSpace(id, data);
    }

    QString storedRoot(quint32 id) const
    {
        return single(m_Database, QStringLiteral("SELECT SpaceRoot FROM kl2.tbl_space WHERE ID = %1").arg(id));
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", m_Home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (m_Home.path() + QStringLiteral("/config")).toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_Home.path()));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_Observer = CFSSpaceObserver::instance();
    }

    void cleanupTestCase() { m_Database.stop(); }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        for (const quint32 id : {kSpace, kSpace + 1, kSpace + 10})
            m_Observer->removeSpace(id);
        m_Observer->setFSOperations(new CFSOperations());
        m_Observer->setPlatformPart(nullptr);
        QDir(m_Disk.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_Disk.path()));
    }

    void addSpace_data()
    {
        QTest::addColumn<QString>("firstRoot");
        QTest::addColumn<quint32>("secondID");
        QTest::addColumn<QString>("secondRoot");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("rootOfFirst");
        QTest::addColumn<bool>("secondObserved");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("another space on its own root")
            << "a" << kSpace + 1 << "b" << true << "a" << true << QString();
        QTest::newRow("same id with another root keeps the first")
            << "a" << kSpace << "b" << true << "a" << true << "already observed ...";
        QTest::newRow("another id on an observed root is not added")
            << "a" << kSpace + 1 << "a" << true << "a" << false << "already observed ...";
        QTest::newRow("missing folder")
            << "a" << kSpace + 1 << "missing" << false << "a" << false << "space root path does not exist";
    }

    void addSpace()
    {
        QFETCH(QString, firstRoot);
        QFETCH(quint32, secondID);
        QFETCH(QString, secondRoot);
        QFETCH(bool, result);
        QFETCH(QString, rootOfFirst);
        QFETCH(bool, secondObserved);
        QFETCH(QString, logLine);
        QVERIFY(QDir().mkpath(root(QStringLiteral("a"))));
        QVERIFY(QDir().mkpath(root(QStringLiteral("b"))));
        QVERIFY(m_Observer->addSpace(kSpace, root(firstRoot)));

        CMessageCapture log;
        QCOMPARE(m_Observer->addSpace(secondID, root(secondRoot)), result);
        QString path;
        QVERIFY(m_Observer->getSpaceRootPathByID(kSpace, path));
        QCOMPARE(path, root(rootOfFirst));
        if (secondID != kSpace)
            QCOMPARE(m_Observer->getSpaceRootPathByID(secondID, path), secondObserved);
        if (!logLine.isEmpty())
            QVERIFY2(log.contains(logLine), qPrintable(log.messages().join('\n')));
    }

    // Plain prefixes overlap: "/data/ab" against an observed "/data/a".
    void overlappingFoundRootIsInvalid_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("valid");
        QTest::newRow("inside another root") << "b/inner/" << false;
        QTest::newRow("name extends another root") << "bc/" << false;
        QTest::newRow("its own current root") << "a/" << false;
        QTest::newRow("apart") << "c/" << true;
    }

    void overlappingFoundRootIsInvalid()
    {
        QFETCH(QString, found);
        QFETCH(bool, valid);
        makeSpace(kSpace, root(QStringLiteral("a")));
        QVERIFY(QDir().mkpath(root(QStringLiteral("b"))));
        QVERIFY(m_Observer->addSpace(kSpace, root(QStringLiteral("a"))));
        QVERIFY(m_Observer->addSpace(kSpace + 1, m_Disk.path() + QStringLiteral("/b")));
        const QString foundPath = m_Disk.path() + QLatin1Char('/') + found;
        m_Observer->setPlatformPart(new CFindingPlatformPart(foundPath));

        QSignalSpy invalid(m_Observer, &CFSSpaceObserver::invalidSpaceRootPath);
        QSignalSpy changed(m_Observer, &CFSSpaceObserver::spaceRootPathChanged);
        QString path = root(QStringLiteral("a"));
        CDBAPI dbapi(QStringLiteral("observerTest"), QString());
        QCOMPARE(m_Observer->refreshSpaceRootPath(kSpace, path, &dbapi), valid);
        QCOMPARE(invalid.count(), valid ? 0 : 1);
        QCOMPARE(changed.count(), valid ? 1 : 0);
        QCOMPARE(storedRoot(kSpace), valid ? foundPath : root(QStringLiteral("a")));
        if (valid)
            QCOMPARE(changed.first(), QVariantList({kSpace, foundPath, root(QStringLiteral("a"))}));
    }

    // A found root that cannot be stored (no row takes it, through either
    // database object) changes nothing and reports nothing.
    void failedDatabaseWriteChangesNothing()
    {
        QVERIFY(QDir().mkpath(root(QStringLiteral("a"))));
        QVERIFY(m_Observer->addSpace(kSpace, root(QStringLiteral("a"))));
        m_Observer->setPlatformPart(new CFindingPlatformPart(root(QStringLiteral("c"))));
        QSignalSpy changed(m_Observer, &CFSSpaceObserver::spaceRootPathChanged);
        QSignalSpy invalid(m_Observer, &CFSSpaceObserver::invalidSpaceRootPath);
        CDBAPI dbapi(QStringLiteral("observerTest"), QString());
        CMessageCapture log;
        QString path = root(QStringLiteral("a"));
        QVERIFY(!m_Observer->refreshSpaceRootPath(kSpace, path, &dbapi));
        QVERIFY(log.contains(QStringLiteral("Unexpected rows affected.")));
        QCOMPARE(changed.count() + invalid.count(), 0);
        QString observed;
        QVERIFY(m_Observer->getSpaceRootPathByID(kSpace, observed));
        QCOMPARE(observed, root(QStringLiteral("a")));
    }

    // The root goes away under the running client in each way a user or the
    // system takes it away.
    void lostRoot_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("renamed") << "renamed";
        QTest::newRow("moved") << "moved";
        QTest::newRow("unmounted") << "unmounted";
    }

    void lostRoot()
    {
        QFETCH(QString, how);
        const QString rootPath = root(QStringLiteral("volume/Projects"));
        makeSpace(kSpace, rootPath);
        makeSpace(kSpace + 10, root(QStringLiteral("Other")));
        QVERIFY(m_Observer->addSpace(kSpace, rootPath));
        QVERIFY(m_Observer->addSpace(kSpace + 10, root(QStringLiteral("Other"))));
        CSpaceDataCache cache;
        CDBAPI dbapi(QStringLiteral("observerTest"), QString());
        QString path;
        QVERIFY(cache.getSpacePath(kSpace, path, &dbapi));
        QCOMPARE(path, rootPath);

        QString filesNow = rootPath + QStringLiteral("report.txt");
        if (how == QLatin1String("renamed")) {
            QVERIFY(QDir().rename(rootPath, root(QStringLiteral("volume/Projects old"))));
            filesNow = root(QStringLiteral("volume/Projects old")) + QStringLiteral("report.txt");
        } else if (how == QLatin1String("moved")) {
            QVERIFY(QDir().mkpath(root(QStringLiteral("elsewhere"))));
            QVERIFY(QDir().rename(rootPath, root(QStringLiteral("elsewhere/Projects"))));
            filesNow = root(QStringLiteral("elsewhere/Projects")) + QStringLiteral("report.txt");
        } else {
            m_Observer->setFSOperations(new CUnmountedVolume(root(QStringLiteral("volume"))));
        }
        const QString rowsBefore = single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file"));

        QSignalSpy changed(m_Observer, &CFSSpaceObserver::spaceRootPathChanged);
        QSignalSpy lost(m_Observer, &CFSSpaceObserver::spaceRootPathLost);
        QSignalSpy invalid(m_Observer, &CFSSpaceObserver::invalidSpaceRootPath);
        CMessageCapture log;
        QVERIFY(!m_Observer->spaceRootPathExists(kSpace));
        QVERIFY(m_Observer->spaceRootPathExists(kSpace + 10));
        // A hit of the cache gives the key, which needs no disk, but no root.
        QByteArray key;
        QVERIFY(cache.getSpaceKey(kSpace, key, &dbapi));
        QCOMPARE(key, QByteArray("key-7"));
        QVERIFY(!cache.getSpacePath(kSpace, path, &dbapi));
        QVERIFY(log.contains(QStringLiteral("lost space root path - searching ...")));
        QVERIFY(log.contains(QStringLiteral("SpaceRootPath could not be retrieved for space")));
        QVERIFY(log.contains(QStringLiteral("failed to find space space root path")));
        // A new pass asks the space model again and still finds no root.
        cache.reset();
        QVERIFY(!cache.getSpacePath(kSpace, path, &dbapi));
        QVERIFY(cache.getSpacePath(kSpace + 10, path, &dbapi));

        QCOMPARE(changed.count() + lost.count() + invalid.count(), 0);
        QString observed;
        QVERIFY(m_Observer->getSpaceRootPathByID(kSpace, observed));
        QCOMPARE(observed, rootPath);
        QCOMPARE(storedRoot(kSpace), rootPath);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file")), rowsBefore);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_space")), QStringLiteral("2"));
        QVERIFY(QFileInfo::exists(filesNow));
    }

    // When the supervisor observes the space again (the next start, the end
    // of an ignore), the lost root marks the space broken (6); its rows stay.
    void supervisorMarksLostRootBroken()
    {
        static CObserverOnlyFactory factory;
        CWatchDog* watchDog = CWatchDog::instance();
        watchDog->setModuleFactory(&factory);
        watchDog->onStartUp();
        const QString rootPath = root(QStringLiteral("Projects"));
        makeSpace(kSpace, rootPath);
        watchDog->onStartObservingSpace(kSpace, rootPath);
        QVERIFY(m_Observer->spaceRootPathExists(kSpace));

        QVERIFY(QDir().rename(rootPath, root(QStringLiteral("Projects renamed"))));
        QVERIFY(m_Observer->removeSpace(kSpace));
        QSignalSpy broken(watchDog, &CWatchDog::doActivateBrokenSpace);
        CMessageCapture log;
        watchDog->onStartObservingSpace(kSpace, rootPath);
        QVERIFY(log.contains(QStringLiteral("Could not observe Space ")));
        QCOMPARE(broken.count(), 1);
        QCOMPARE(broken.first(), QVariantList({kSpace, 6}));
        QString observed;
        QVERIFY(!m_Observer->getSpaceRootPathByID(kSpace, observed));
        QCOMPARE(storedRoot(kSpace), rootPath);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_file WHERE SpaceID = 7")),
                 QStringLiteral("1"));
        QVERIFY(QFileInfo::exists(root(QStringLiteral("Projects renamed")) + QStringLiteral("report.txt")));
    }

    void dataCache_data()
    {
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<bool>("withDatabase");
        QTest::addColumn<bool>("fat");
        QTest::newRow("vfat") << "vfat" << true << true;
        QTest::newRow("FAT32") << "FAT32" << true << true;
        QTest::newRow("ext4") << "ext4" << true << false;
        QTest::newRow("no type stored") << QString() << true << false;
        QTest::newRow("no database object") << "vfat" << false << false;
    }

    void dataCache()
    {
        QFETCH(QString, fileSystem);
        QFETCH(bool, withDatabase);
        QFETCH(bool, fat);
        makeSpace(kSpace, root(QStringLiteral("a")));
        QVERIFY(m_Observer->addSpace(kSpace, root(QStringLiteral("a"))));
        if (!fileSystem.isEmpty()) {
            QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_spacemeta (SpaceID, Type, Name, Value) VALUES "
                                                     "(%1, 'KL2_INTERNAL_FILESYSTEM', 'SPACE_FS', '%2')")
                                          .arg(kSpace)
                                          .arg(fileSystem)));
        }
        CDBAPI dbapi(QStringLiteral("observerTest"), QString());
        CSpaceDataCache cache;
        CMessageCapture log;
        QString path;
        QByteArray key;
        bool isFat = !fat;
        QVERIFY(cache.getSpaceData(kSpace, path, key, isFat, withDatabase ? &dbapi : nullptr));
        QCOMPARE(isFat, fat);
        QCOMPARE(path, root(QStringLiteral("a")));
        QCOMPARE(key, QByteArray("key-7"));
        QCOMPARE(log.matching(QStringLiteral("space data not found in cache for SpaceID:")).size(), 1);
        QVERIFY(cache.isFat32(kSpace, isFat, nullptr));
        QCOMPARE(isFat, fat);
        QCOMPARE(log.matching(QStringLiteral("space data not found in cache for SpaceID:")).size(), 1);
        cache.reset();
        QVERIFY(cache.getSpaceKey(kSpace, key, nullptr));
        QCOMPARE(log.matching(QStringLiteral("space data not found in cache for SpaceID:")).size(), 2);
    }

    void unknownSpaceHasNoEntry()
    {
        CSpaceDataCache cache;
        CMessageCapture log;
        QString path = QStringLiteral("unchanged");
        QVERIFY(!cache.getSpacePath(99, path, nullptr));
        QVERIFY(log.contains(QStringLiteral("Could not get SpacePath For Space ")));
        QVERIFY(!cache.getSpacePath(99, path, nullptr));
        QCOMPARE(log.matching(QStringLiteral("space data not found in cache for SpaceID:")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_CFSSpaceObserver)
#include "tst_CFSSpaceObserver.moc"
