#include <QtTest>

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "CMessageCapture.h"
#include "archiveManager/CArchiveCacheWorker.h"

#include "CWatchDogFixture.h"
#include "IniFile/CIniFileSettings.h"
#include "archiveManager/CArchiveManager.h"

// The archive's folders below its base: computed from the base until the
// layout is made, remembered from then on.
class tst_CArchiveManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_First;
    QTemporaryDir m_Second;

    QString first() const { return m_First.path() + QLatin1Char('/'); }
    QString second() const { return m_Second.path() + QLatin1Char('/'); }

    // An archive of a few blobs under the first folder, with the manager made on it.
    CArchiveManager* managerOnSmallArchive()
    {
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), first());
        for (int i = 0; i < 3; ++i) {
            const QString path = first() + QStringLiteral("archiv/AB12/CD/cd%1").arg(i);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray(100, 'a' + i));
        }
        return CArchiveManager::instance();
    }

    // Records the access requests in the order they are sent.
    static void recordRequests(CArchiveManager* manager, QStringList& requests)
    {
        QObject::connect(manager, &CArchiveManager::doStopArchiveAccess, [&requests] { requests << "stop"; });
        QObject::connect(manager, &CArchiveManager::doStartArchiveAccess, [&requests] { requests << "start"; });
        QObject::connect(manager, &CArchiveManager::doAbortStopArchiveAccess, [&requests] { requests << "abort"; });
    }

private slots:
    void initTestCase() { CWatchDogFixture::prepareProcessWithoutGui(); }

    // A base given without its final "/" still has the folders inside it.
    void baseWithoutSlashKeepsTheFoldersInside()
    {
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), m_First.path());
        QCOMPARE(CArchiveManager::getArchiveBasePath(false), first());
        QCOMPARE(CArchiveManager::getArchivPath(true, false), first() + QStringLiteral("archiv/"));
        QCOMPARE(CArchiveManager::getSpacePreArchivPath(17, true, true), first() + QStringLiteral("preArchiv/17/"));
        QVERIFY(QFileInfo(first() + QStringLiteral("preArchiv/17")).isDir());
    }

    void relativeForms_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("archive") << CArchiveManager::getArchivPath(false, false) << "archiv/";
        QTest::newRow("temp lies in the archive") << CArchiveManager::getTempPath(false, false) << "temp/";
        QTest::newRow("update lies in the archive") << CArchiveManager::getUpdatePath(false, false) << "update/";
        QTest::newRow("staging") << CArchiveManager::getSpacePreArchivPath(3, false, false) << "preArchiv/3/";
    }

    void relativeForms()
    {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        QCOMPARE(relative, expected);
    }

    void blobFolders_data()
    {
        QTest::addColumn<QString>("blob");
        QTest::addColumn<QString>("folder");
        QTest::newRow("two characters") << "cdef09" << "archiv/AB12/CD/";
        QTest::newRow("one character") << "c" << "archiv/AB12/C/";
        QTest::newRow("no name") << "" << "archiv/AB12/";
    }

    void blobFolders()
    {
        QFETCH(QString, blob);
        QFETCH(QString, folder);
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), first());
        QCOMPARE(CArchiveManager::getBlobPath(QStringLiteral("ab12"), blob, true, false), first() + folder);
    }

    // After the layout is made the folders stay where it made them, however
    // the base setting changes, until the layout is made again.
    void layoutIsRememberedUntilMadeAgain()
    {
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), first());
        CArchiveManager::createArchiveFolders();
        for (const char* folder : {"archiv", "archiv/temp", "archiv/update", "preArchiv", "publish",
                                   "restoredVersions", "toDelete", "tmpCompare"})
            QVERIFY2(QFileInfo(first() + QLatin1String(folder)).isDir(), folder);
        CWatchDogFixture::setPreference(QStringLiteral("paths/defaultArchivGroup"), second());
        QCOMPARE(CArchiveManager::getArchivPath(true, false), first() + QStringLiteral("archiv/"));
        QCOMPARE(CArchiveManager::getTempPath(true, false), first() + QStringLiteral("archiv/temp/"));
        QCOMPARE(CArchiveManager::getSpacePreArchivPath(1, true, false), second() + QStringLiteral("preArchiv/1/"));
        CArchiveManager::createArchiveFolders();
        QCOMPARE(CArchiveManager::getArchivPath(true, false), second() + QStringLiteral("archiv/"));
        QVERIFY(QFileInfo(second() + QStringLiteral("tmpCompare")).isDir());
    }

    // The bound the clean-up reads is the one the user chose, also after a restart.
    void cacheBoundIsStoredAndReadBack()
    {
        CArchiveManager* manager = CArchiveManager::instance();
        manager->setCacheSizeLimit(1073741824);
        manager->setCacheEnabled(false);
        QCOMPARE(manager->getCacheSizeLimit(), qint64(1073741824));
        QVERIFY(!manager->isCacheEnabled());
        delete manager;
        CArchiveManager* restarted = CArchiveManager::instance();
        QCOMPARE(restarted->getCacheSizeLimit(), qint64(1073741824));
        QVERIFY(!restarted->isCacheEnabled());
        delete restarted;
        QCOMPARE(CArchiveManager::getArchiveSizeChoices().first(), qint64(-1));
    }

    // A move waits for the supervisor's answer, runs on the worker's thread
    // and gives the access back exactly once when the thread has ended.
    void moveWaitsForStoppedAccess()
    {
        CMessageCapture quiet;
        CArchiveManager* manager = managerOnSmallArchive();
        QStringList requests;
        recordRequests(manager, requests);
        const QString target = second() + QStringLiteral("moved/");

        QVERIFY(manager->moveArchive(QString(), target));
        QCOMPARE(requests, QStringList{"stop"});
        QVERIFY(!manager->isWorkerActive());
        manager->onStoppedArchiveAccess();
        QTRY_COMPARE(requests, (QStringList{"stop", "start"}));
        QTest::qWait(50);
        QCOMPARE(requests, (QStringList{"stop", "start"}));
        QCOMPARE(CArchiveManager::getArchiveBasePath(false), target);
        QVERIFY(QFileInfo::exists(target + QStringLiteral("archiv/AB12/CD/cd2")));
        delete manager;
    }

    void busyWorker_data()
    {
        QTest::addColumn<bool>("stopIt");
        QTest::newRow("move runs to its end") << false;
        QTest::newRow("move is stopped") << true;
    }

    // While a job runs no other is taken; a stopped move winds back
    // completely before its thread ends, and the archive stays where it was.
    void busyWorker()
    {
        QFETCH(bool, stopIt);
        CMessageCapture quiet;
        CArchiveManager* manager = managerOnSmallArchive();
        QStringList requests;
        recordRequests(manager, requests);
        QSemaphore moved;
        QSemaphore goOn;
        connect(manager->worker(), &CArchiveCacheWorker::moveArchiveProgress, manager->worker(),
                [&](quint32, quint32, quint32 position, qint64) {
                    if (position == 1) {
                        moved.release();
                        goOn.acquire();
                    }
                },
                Qt::DirectConnection);
        const QString target = second() + QStringLiteral("busy/");
        QVERIFY(manager->moveArchive(QString(), target));
        manager->onStoppedArchiveAccess();
        QVERIFY(moved.tryAcquire(1, 10000));

        QVERIFY(!manager->checkArchive());
        QVERIFY(!manager->cleanUpArchiveCache());
        QVERIFY(!manager->moveArchive(QString(), second()));
        QCOMPARE(requests, QStringList{"stop"});
        if (stopIt)
            manager->stopArchiveProcessing();
        goOn.release();

        QTRY_COMPARE(requests, (QStringList{"stop", "start"}));
        QCOMPARE(CArchiveManager::getArchiveBasePath(false), stopIt ? first() : target);
        for (int i = 0; i < 3; ++i) {
            const QString blob = QStringLiteral("archiv/AB12/CD/cd%1").arg(i);
            QCOMPARE(QFileInfo::exists(first() + blob), stopIt);
            QCOMPARE(QFileInfo::exists(target + blob), !stopIt);
        }
        delete manager;
        if (!stopIt)
            QVERIFY(QDir(target).removeRecursively());
    }

    void stopWithoutJob_data()
    {
        QTest::addColumn<bool>("startAccess");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("access given back") << true << QStringList{"abort", "start"};
        QTest::newRow("access stays stopped") << false << QStringList{"abort"};
    }

    // Without a running job a stop aborts the supervisor's stop under way.
    void stopWithoutJob()
    {
        QFETCH(bool, startAccess);
        QFETCH(QStringList, requests);
        CMessageCapture quiet;
        CArchiveManager* manager = managerOnSmallArchive();
        QStringList sent;
        recordRequests(manager, sent);
        manager->stopArchiveProcessing(startAccess);
        QCOMPARE(sent, requests);
        delete manager;
    }

    void cleanUpTimer_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("cache enabled") << true;
        QTest::newRow("cache disabled") << false;
    }

    // The timer runs whether the cache is enabled or not; only an enabled
    // cache has it start the clean-up.
    void cleanUpTimer()
    {
        QFETCH(bool, enabled);
        CMessageCapture quiet;
        CWatchDogFixture::setPreference(QStringLiteral("archiv/archivCacheCleanupInterval"), 50);
        CWatchDogFixture::setPreference(QStringLiteral("archiv/archivCacheEnabled"), enabled);
        CArchiveManager* manager = managerOnSmallArchive();
        QSignalSpy jobs(manager->worker(), &CArchiveCacheWorker::archiveProcessingStarted);
        QSignalSpy status(manager, &CArchiveManager::started);
        QVERIFY(manager->startUp());
        QCOMPARE(status.count(), 1);
        QTest::qWait(300);
        QCOMPARE(jobs.count() > 0, enabled);
        QVERIFY(manager->shutDown());
        CWatchDogFixture::setPreference(QStringLiteral("archiv/archivCacheCleanupInterval"), 3600000);
        CWatchDogFixture::setPreference(QStringLiteral("archiv/archivCacheEnabled"), true);
        delete manager;
    }
};

QTEST_GUILESS_MAIN(tst_CArchiveManager)
#include "tst_CArchiveManager.moc"
