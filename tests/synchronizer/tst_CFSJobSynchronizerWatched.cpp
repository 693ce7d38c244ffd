// The synchronizer's own changes in a watched space (a folder made again, a
// local entry renamed out of the way of an incoming name, a member's version
// put in the place of a file) pass through the
// space's exchange folders, and the real watcher and rule engine do not take
// them for local changes: after them only the user's own change becomes an
// archive job.

#include <QtTest>

#include <QDir>
#include <QFile>

#include "CRecordingConsumers.h"
#include "CSyncTestEvents.h"
#include "CSyncTestFixture.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CArchiveJob.h"
#include "cryptography/CEncryptionSettings.h"
#include "core/CWatcherSettings.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CFSRuleEngineTrigger.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "synchronizer/CSynchronizer.h"
#include "watcher/CFSNotification.h"
#include "watcher/CFileSystemWatcher.h"

namespace
{
constexpr quint32 kSpace = 1;
constexpr int kWait = 10000;
} // namespace

class tst_CFSJobSynchronizerWatched : public QObject
{
    Q_OBJECT

private:
    CSyncTestFixture m_Fixture;
    CFileSystemWatcher* m_Watcher = nullptr;
    CFSRuleEngineModule* m_RuleEngine = nullptr;
    CFSRuleEngineTrigger* m_Trigger = nullptr;
    CNotificationRecorder m_Notifications;
    CArchiveJobRecorder m_Jobs;
    CStatusRecorder m_Statuses;
    QString m_Root;

    bool runSql(const QString& sql) { return m_Fixture.database().runSql(sql); }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Fixture.start(), qPrintable(m_Fixture.lastError()));
        // The rule files in the program folder (the current folder).
        const QString source = QString::fromLocal8Bit(qgetenv("KL_SOURCE_DIR")) + QStringLiteral("/src/ruleEngine/engine/");
        QVERIFY(QDir::current().mkpath(QStringLiteral("engine")));
        for (const char* name : {"constructs.clp", "rules.clp"}) {
            QFile::remove(QDir::current().filePath(QStringLiteral("engine/")) + QLatin1String(name));
            QVERIFY(QFile::copy(source + QLatin1String(name),
                                QDir::current().filePath(QStringLiteral("engine/")) + QLatin1String(name)));
        }
        QVERIFY(m_Fixture.setUpSpaces({kSpace}));
        m_Root = m_Fixture.rootOf(kSpace);
        QVERIFY(QDir(m_Root).mkpath(QStringLiteral(".korvalune/.xchgIn")));
        QVERIFY(QDir(m_Root).mkpath(QStringLiteral(".korvalune/.xchgOut")));

        m_RuleEngine = CSingleton<CFSRuleEngineModule>::instance();
        m_Watcher = CSingleton<CFileSystemWatcher>::instance();
        m_Trigger = new CFSRuleEngineTrigger(this);
        QVERIFY(m_RuleEngine->registerStatusInfoConsumer(&m_Statuses));
        QVERIFY(m_Watcher->registerStatusInfoConsumer(&m_Statuses));
        QVERIFY(m_RuleEngine->registerArchiveJobConsumer(&m_Jobs));
        QVERIFY(m_RuleEngine->registerFSRuleEngineJobProducer(m_Trigger));
        QVERIFY(m_RuleEngine->startUp());
        QVERIFY(m_Watcher->startUp());
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("started(32,0)") && m_Statuses.contains("started(1,0)"), kWait);
        const QList<CWatcherSettings> settings = {CWatcherSettings(kSpace, "G1", m_Root, m_Root, QByteArray(), 51, 0)};
        QVERIFY(m_Watcher->addWatcher(kSpace, settings));
        QVERIFY(m_Watcher->registerFSNotificationConsumer(m_RuleEngine->getFSNotificationConsumer(), kSpace));
        QVERIFY(m_Watcher->registerFSNotificationConsumer(&m_Notifications, kSpace));
        QVERIFY(m_Watcher->startUpWatcher(kSpace));
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains(QStringLiteral("ready(2,%1)").arg(kSpace)), kWait);
    }

    void cleanupTestCase()
    {
        QVERIFY(m_Watcher->unregisterFSNotificationConsumer(m_RuleEngine->getFSNotificationConsumer(), kSpace));
        m_Watcher->shutDownWatcher(kSpace);
        QVERIFY(m_Watcher->removeWatcher(kSpace));
        QVERIFY(m_Watcher->shutDown());
        QVERIFY(m_RuleEngine->shutDown());
        QTRY_VERIFY_WITH_TIMEOUT(m_Statuses.contains("shutDown(32,0)"), kWait);
        m_RuleEngine->unregisterFSRuleEngineJobProducer(m_Trigger);
        m_RuleEngine->unregisterArchiveJobConsumer(&m_Jobs);
        m_Jobs.clear();
        QCOMPARE(CArchiveJob::liveJobCount(), 0);
        QCOMPARE(CFSNotification::liveCount(), 0);
        QCOMPARE(CFSRuleEngineJob::liveJobCount(), 0);
        QCOMPARE(AEvent::liveCount(), 0);
        m_Fixture.stop();
    }

    void ownChangesAreNotLocalChanges()
    {
        QVERIFY(runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (SpaceID, Name, Path, GlobalID, Flags) VALUES (1, '/', '', 'ROOT1', 1);"
            "INSERT INTO kl2.tbl_file (SpaceID, CreatorID, Name, Path, GlobalID, Created, Flags) VALUES "
            "(1, 'DEV0001', 'docs', '/', 'FD', 1700000000000, 1);"
            "INSERT INTO kl2.tbl_file (SpaceID, CreatorID, Name, Path, GlobalID, Created, Flags, NameConfirmed) "
            "VALUES (1, 'DEV0001', 'a.txt', '/', 'FA', 1700000000000, 0, 1);")));
        QVERIFY(runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, Flags) VALUES (50, 1, 'b.txt', '/', 'FB', 0);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES "
            "(501, 1, 50, 'VB1', 1, 8);")));
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(m_Root + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("local content");
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_Notifications.changes().contains(QStringLiteral("CreateFile /a.txt"))
                                     && m_Notifications.changes().contains(QStringLiteral("CreateFile /b.txt")),
                                 kWait);
        // The member's version of b.txt, in the archive.
        const QString source = m_Fixture.basePath() + QStringLiteral("/memberVersion");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the member's version");
        }
        const QString blob = CArchiveManager::getBlobPath(QStringLiteral("G1"), QStringLiteral("VB1"), true, true)
                             + QStringLiteral("VB1");
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CBlobConverter::kStandardHashMode);
        QByteArray key;
        QByteArray iv;
        bool compressed = false;
        qint64 blobSize = 0;
        QVERIFY(converter.fileToBlob(source, blob, key, iv, compressed, blobSize, true));
        // The user's own creation of a.txt is not what this test is about.
        m_Trigger->onDoTriggerEngine(0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_Jobs.jobs().isEmpty(), kWait);
        m_Jobs.clear();
        m_Notifications.clear();

        CSynchronizer queue;
        queue.threadManagement().shutDown();
        CFSJobSynchronizer job(nullptr, &queue);
        QString docsID;
        QVERIFY(m_Fixture.database().runSql(QStringLiteral("SELECT ID FROM kl2.tbl_file WHERE GlobalID = 'FD'"),
                                            &docsID));
        QVERIFY(job.forceParentDirInFS(kSpace, docsID.trimmed().toUInt(), m_Root, m_Root + QStringLiteral("docs/")));
        QString name = QStringLiteral("a.txt");
        bool clash = false;
        QVERIFY(job.checkAndHandleNameClash(kSpace, m_Root, QLatin1String(CSyncTestEvents::kMemberDevice),
                                            QDateTime::currentDateTimeUtc(), QStringLiteral("/"), name, clash, false));
        QVERIFY(clash);
        QVERIFY(!QFile::exists(m_Root + QStringLiteral("a.txt")));
        quint32 space = kSpace;
        bool delay = false;
        CBlobConverter::TConvertError error = CBlobConverter::eNone;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(job.exchangeCurrentVersionInFS(space, QStringLiteral("G1"), QStringLiteral("FB"), QStringLiteral("VB1"),
                                               QLatin1String(CSyncTestEvents::kMemberDevice), delay, error, m_Root,
                                               QStringLiteral("/"), QStringLiteral("b.txt"), key, compressed, now, now,
                                               QDateTime(), 0, true));
        QFile exchanged(m_Root + QStringLiteral("b.txt"));
        QVERIFY(exchanged.open(QIODevice::ReadOnly));
        QCOMPARE(exchanged.readAll(), QByteArray("the member's version"));

        // The user's change after them marks the end of the batch.
        {
            QFile file(m_Root + QStringLiteral("sentinel"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_Notifications.changes().contains(QStringLiteral("CreateFile /sentinel")), kWait);
        QSignalSpy statuses(&m_Statuses, &CStatusRecorder::received);
        m_Trigger->onDoTriggerEngine(0);
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QVariantList{QStringLiteral("ready(32,0)")}), kWait);
        const QStringList jobs = m_Jobs.jobs();
        QVERIFY2(!jobs.isEmpty(), "the sentinel's job is missing");
        for (const QString& text : jobs)
            QVERIFY2(text.contains(QStringLiteral("sentinel")), qPrintable(jobs.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(tst_CFSJobSynchronizerWatched)
#include "tst_CFSJobSynchronizerWatched.moc"
