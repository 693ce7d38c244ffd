#include <QtTest>

#include "CBenchSize.h"
#include "CRecordingConsumers.h"
#include "CRuleEngineHome.h"
#include "CSpaceFolder.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ruleEngine/CFSRuleEngine.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "ruleEngine/CFSRuleEngineModule.h"
#include "ruleEngine/CPeriodicFSRuleEngineTrigger.h"
#include "threading/logging/CLogLevelGate.h"
#include "watcher/CFSNotification.h"
#include "watcher/CFileSystemWatcher.h"

namespace
{
constexpr quint32 kSpace = 51;
constexpr int kFilesPerFolder = 100;

int sizeFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
} // namespace

// Figures of the watcher and the rule engine; nothing is asserted on time.
// KL_BENCH_NOTIFICATIONS sets the size of the classified batch (2000 by
// default), KL_BENCH_TREE_FILES the files of the watched tree (2000 by
// default; 100000 for the figure of a large space).
class bench_watcherPipeline : public QObject
{
    Q_OBJECT

private:
    CRuleEngineHome m_Home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_Home.prepare());
        // The figures are of the work, not of writing debug lines.
        // Writer level 2: warnings and worse.
        CLogLevelGate::setWriterLevel(2);
    }

    void notificationsClassifiedPerSecond()
    {
        const int count = sizeFromEnvironment("KL_BENCH_NOTIFICATIONS", int(CBenchSize::pick(2000, 100)));
        CFSRuleEngine* engine = CSingleton<CFSRuleEngine>::instance();
        CArchiveJobRecorder jobs;
        static_cast<IArchiveJobProducer*>(engine)->connectConsumer(&jobs);
        QElapsedTimer clock;
        clock.start();
        // A mix as editing gives it: created files, written ones, renamed ones.
        for (int index = 0; index < count; ++index) {
            const QString folder = QStringLiteral("/d%1/").arg(index / kFilesPerFolder);
            const QString name = QStringLiteral("f%1").arg(index);
            const qint32 type = index % 3 == 0 ? CFSNotification::eCreateFile
                                : index % 3 == 1 ? CFSNotification::eModifyFile
                                                 : CFSNotification::eRenameFile;
            auto* n = new CFSNotification(CFSNotification::TNotificationType(type), folder, name, kSpace, index + 1,
                                          QDateTime::currentDateTime().toUTC());
            if (type == CFSNotification::eRenameFile) {
                n->setNewPath(folder);
                n->m_NewName = name + QStringLiteral(".renamed");
            }
            engine->onNewFSNotification(n);
        }
        const qint64 inserted = clock.elapsed();
        engine->onNewFSRuleEngineJob(new CFSRuleEngineJob(-1, CFSRuleEngineJob::eOnRequestTrigger));
        const qint64 total = clock.elapsed();
        QCOMPARE(jobs.jobs().size(), count);
        qInfo().noquote() << QStringLiteral("classified %1 notifications: insertion %2 ms, run %3 ms, %4 per second")
                                 .arg(count)
                                 .arg(inserted)
                                 .arg(total - inserted)
                                 .arg(total > 0 ? qint64(count) * 1000 / total : qint64(count) * 1000);
    }

    void changeToArchiveJobInALargeTree()
    {
        const int files = sizeFromEnvironment("KL_BENCH_TREE_FILES", int(CBenchSize::pick(2000, 100)));
        CSpaceFolder space;
        QElapsedTimer clock;
        clock.start();
        for (int folder = 0; folder * kFilesPerFolder < files; ++folder) {
            const QString path = space.path() + QStringLiteral("tree/d%1/").arg(folder);
            QVERIFY(QDir().mkpath(path));
            for (int index = 0; index < kFilesPerFolder && folder * kFilesPerFolder + index < files; ++index)
                QVERIFY(QFile(path + QStringLiteral("f%1").arg(index)).open(QIODevice::WriteOnly));
        }
        const qint64 made = clock.elapsed();
        CExternalSpaceController::TSpaceData data;
        data.rootPath = space.path();
        CExternalSpaceController::instance()->setSpace(kSpace, data);

        CFSRuleEngineModule* ruleEngine = CSingleton<CFSRuleEngineModule>::instance();
        CFileSystemWatcher* watcher = CSingleton<CFileSystemWatcher>::instance();
        CPeriodicFSRuleEngineTrigger trigger(nullptr);
        CStatusRecorder statuses;
        CNotificationRecorder notifications;
        CArchiveJobRecorder jobs;
        ruleEngine->registerArchiveJobConsumer(&jobs);
        ruleEngine->registerFSRuleEngineJobProducer(&trigger);
        watcher->registerStatusInfoConsumer(&statuses);
        QVERIFY(ruleEngine->startUp());
        QVERIFY(watcher->startUp());
        QTRY_VERIFY(statuses.contains("started(1,0)"));
        watcher->addWatcher(kSpace, {CWatcherSettings(kSpace, "G", space.path(), space.path(), QByteArray(), 51, 0)});
        watcher->registerFSNotificationConsumer(ruleEngine->getFSNotificationConsumer(), kSpace);
        watcher->registerFSNotificationConsumer(&notifications, kSpace);
        clock.restart();
        QVERIFY(watcher->startUpWatcher(kSpace));
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QStringLiteral("ready(2,%1)").arg(kSpace)), 600000);
        const qint64 watched = clock.elapsed();
        trigger.startTrigger();

        clock.restart();
        QVERIFY(space.apply(QStringLiteral("write tree/d0/f0")));
        QTRY_VERIFY_WITH_TIMEOUT(notifications.count() > 0, 10000);
        const qint64 noticed = clock.elapsed();
        QTRY_VERIFY_WITH_TIMEOUT(!jobs.jobs().isEmpty(), 10000);
        const qint64 archived = clock.elapsed();
        qInfo().noquote()
            << QStringLiteral("tree of %1 files: made in %2 ms, watched in %3 ms; one file written: notification "
                              "after %4 ms, archive job after %5 ms (periodic trigger every %6 ms): %7")
                   .arg(files)
                   .arg(made)
                   .arg(watched)
                   .arg(noticed)
                   .arg(archived)
                   .arg(CPeriodicFSRuleEngineTrigger::kDefaultInterval)
                   .arg(jobs.jobs().join(QStringLiteral(", ")));

        trigger.stopTrigger();
        watcher->unregisterFSNotificationConsumer(ruleEngine->getFSNotificationConsumer(), kSpace);
        watcher->shutDownWatcher(kSpace);
        watcher->removeWatcher(kSpace);
        watcher->shutDown();
        ruleEngine->shutDown();
        ruleEngine->unregisterFSRuleEngineJobProducer(&trigger);
    }
};

QTEST_GUILESS_MAIN(bench_watcherPipeline)
#include "bench_watcherPipeline.moc"
