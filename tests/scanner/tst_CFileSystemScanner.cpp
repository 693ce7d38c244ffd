// The scanner module as the program runs it: created by the module factory,
// joined by the module supervisor to the on-request trigger and to whoever
// consumes archive jobs, working in its own threads under the space's lock.

#include <QtTest>

#include "CMessageCapture.h"
#include "CRecordingConsumers.h"
#include "CStandInFactory.h"
#include "CTestDatabase.h"
#include "CWatchDogFixture.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2DataModules/CRightMap.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "app/CKorvaluneModuleFactory.h"
#include "archiver/CArchiveJob.h"
#include "core/CWatchDog.h"
#include "core/CWatchDogSpaceLocker.h"
#include "scanner/CFileSystemScanner.h"
#include "scanner/CScanTrigger.h"
#include "support/CScanSpace.h"

namespace
{
// Stand-ins for everything but the scanner and its trigger, which the
// program's own factory makes.
class TFactory : public CStandInFactory
{
public:
    IScannerModule* getScanner() override { return m_Program.getScanner(); }
    IScanTrigger* createScanTrigger() override { return m_Program.createScanTrigger(); }

    CKorvaluneModuleFactory m_Program;
};
} // namespace

class tst_CFileSystemScanner : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    CScanSpace m_Space;
    TFactory* m_Factory = nullptr;
    CWatchDog* m_WatchDog = nullptr;
    CArchiveJobRecorder m_Recorder;
    CStatusRecorder m_Status;

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY(m_Space.make({"docs/", "docs/a.txt", "top.txt"}));
        QVERIFY(m_Database.runSql(CScanSpace::spaceSql() + m_Space.treeSql()));

        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("SPACE1");
        data.spaceKey = QByteArray(32, 'k');
        data.rootPath = m_Space.root();
        data.rights = CRightMap::eFileChange;
        CExternalSpaceController::instance()->setSpace(CScanSpace::kSpaceID, data);

        m_Factory = new TFactory();
        // The archiver is not there: the test takes its place as consumer.
        m_Factory->m_Missing.insert(QStringLiteral("archiver"));
        CStandInSpaceQuery::TSpace space = CWatchDogFixture::spaceRecord(CScanSpace::kSpaceID);
        space.rootPath = m_Space.root();
        space.globalID = QStringLiteral("SPACE1");
        m_Factory->m_Query.setSpace(CScanSpace::kSpaceID, space);
        m_WatchDog = CWatchDog::instance();
        m_WatchDog->setModuleFactory(m_Factory);

        CFileSystemScanner* scanner = CFileSystemScanner::instance();
        QVERIFY(scanner->registerArchiveJobConsumer(&m_Recorder));
        QVERIFY(scanner->registerStatusInfoConsumer(&m_Status));
        CMessageCapture quiet;
        m_WatchDog->onStartUp();
        m_WatchDog->onActivateSpace(CScanSpace::kSpaceID);
        QTRY_VERIFY(m_Status.contains(QStringLiteral("started(4,0)")));
    }

    void cleanupTestCase()
    {
        CFileSystemScanner* scanner = CFileSystemScanner::instance();
        QVERIFY(scanner->shutDown());
        QTRY_VERIFY(m_Status.contains(QStringLiteral("shutDown(4,0)")));
        // A second shut-down finds nothing running.
        QVERIFY(scanner->shutDown());
        scanner->unregisterArchiveJobConsumer(&m_Recorder);
        scanner->unregisterStatusInfoConsumer(&m_Status);
        m_Recorder.clear();
        delete CWatchDog::instance();
        delete m_Factory;
        m_Database.stop();
    }

    void init()
    {
        m_Recorder.clear();
        m_Status.clear();
    }

    void requestedScanReachesTheConsumer()
    {
        QVERIFY(m_Space.make({"new.txt"}));
        m_WatchDog->onSpaceForScann(CScanSpace::kSpaceID);
        QTRY_COMPARE(m_Recorder.jobs(), QStringList({"CreateFile  -> /new.txt"}));
        QTRY_VERIFY(m_Status.contains(QStringLiteral("ready(4,1)")));
        QCOMPARE(m_Status.statuses().filter(QStringLiteral("(4,1)")),
                 QStringList({"busy(4,1)", "ready(4,1)"}));
        QVERIFY(QFile::remove(m_Space.absolute("new.txt")));
    }

    // Another module holds the space: the job goes back to the queue and is
    // done once the space is free.
    void lockedSpaceIsRetried()
    {
        QVERIFY(m_Space.make({"later.txt"}));
        CMessageCapture capture;
            {
            CWatchDogSpaceLocker other(CModuleTypes::eArchiver, CScanSpace::kSpaceID, false);
            QVERIFY(other.isLocked());
            m_WatchDog->onSpaceForScann(CScanSpace::kSpaceID);
            QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("locked, reinserting job ...")), 5000);
            QVERIFY(m_Recorder.jobs().isEmpty());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_Recorder.jobs(), QStringList({"CreateFile  -> /later.txt"}), 5000);
        QVERIFY(QFile::remove(m_Space.absolute("later.txt")));
    }

    void deactivatedSpaceIsNotScanned()
    {
        QVERIFY(m_Space.make({"ignored.txt"}));
        CMessageCapture capture;
        CFileSystemScanner::instance()->deactivateSpace(CScanSpace::kSpaceID);
        m_WatchDog->onSpaceForScann(CScanSpace::kSpaceID);
        QTRY_VERIFY(capture.contains(QStringLiteral("ignoring scanJob for deactivated space with id")));
        QTest::qWait(200);
        QVERIFY(m_Recorder.jobs().isEmpty());
        CFileSystemScanner::instance()->activateSpace(CScanSpace::kSpaceID);
        m_WatchDog->onSpaceForScann(CScanSpace::kSpaceID);
        QTRY_COMPARE(m_Recorder.jobs(), QStringList({"CreateFile  -> /ignored.txt"}));
        QVERIFY(QFile::remove(m_Space.absolute("ignored.txt")));
    }

    void secondStartStartsNothing()
    {
        QVERIFY(!CFileSystemScanner::instance()->startUp());
    }
};

QTEST_GUILESS_MAIN(tst_CFileSystemScanner)
#include "tst_CFileSystemScanner.moc"
