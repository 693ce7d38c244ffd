// The supervisor's start: which modules it obtains and in which order, how it
// joins producers to consumers, starts the modules and the reader/writer, runs
// with missing modules, and relays the reader/writer's signals.

#include <QtTest>

#include "CMessageCapture.h"
#include "CStandInFactory.h"
#include "CStandInLog.h"
#include "CStandInPart.h"
#include "CWatchDogFixture.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "core/CWatchDog.h"
#include "threading/exceptions/CException.h"
#include "threading/threads/CBasicThread.h"

class AEvent;

namespace
{
AEvent* const kEvent = reinterpret_cast<AEvent*>(quintptr(0x5e17));

// The entries of the log that are one of the given calls, in log order.
QStringList onlyThese(const QStringList& wanted)
{
    QStringList result;
    for (const QString& entry : CStandInLog::entries())
        if (wanted.contains(entry))
            result << entry;
    return result;
}

// A sample value for each argument type the relays carry.
QVariant sample(int type, int position)
{
    if (type == QMetaType::UInt)
        return QVariant::fromValue(quint32(11 + position));
    if (type == QMetaType::ULongLong)
        return QVariant::fromValue(quint64(1000000000000ULL + position));
    if (type == QMetaType::LongLong)
        return QVariant::fromValue(qint64(-5 - position));
    if (type == QMetaType::Bool)
        return QVariant::fromValue(position % 2 == 0);
    if (type == QMetaType::QString)
        return QVariant::fromValue(QStringLiteral("text %1").arg(position));
    if (type == qMetaTypeId<CTransferManager::TTransferMessage>())
        return QVariant::fromValue(CTransferManager::eTimeout);
    if (type == qMetaTypeId<CRightMap::ERightFlags>())
        return QVariant::fromValue(CRightMap::eFileChange);
    if (type == QMetaType::type("AEvent*")) {
        void* pointer = kEvent;
        return QVariant(type, &pointer);
    }
    return QVariant();
}

QString text(const QVariant& value)
{
    if (value.userType() == QMetaType::type("AEvent*"))
        return QStringLiteral("0x%1").arg(quintptr(*static_cast<void* const*>(value.constData())), 0, 16);
    if (value.userType() == qMetaTypeId<CTransferManager::TTransferMessage>())
        return QString::number(int(value.value<CTransferManager::TTransferMessage>()));
    if (value.userType() == qMetaTypeId<CRightMap::ERightFlags>())
        return QString::number(int(value.value<CRightMap::ERightFlags>()));
    return value.toString();
}

// Emits the signal of the object in the object's own thread with sample
// arguments; returns their texts.
QStringList emitInOwnThread(QObject* object, const QByteArray& signature)
{
    const int index = object->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signature));
    if (index < 0)
        return {QStringLiteral("no signal ") + QString::fromLatin1(signature)};
    const QMetaMethod method = object->metaObject()->method(index);
    QVector<QVariant> values;
    QStringList texts;
    for (int i = 0; i < method.parameterCount(); ++i) {
        values << sample(method.parameterType(i), i);
        texts << text(values.last());
    }
    QGenericArgument arguments[10];
    for (int i = 0; i < values.size(); ++i)
        arguments[i] = QGenericArgument(QMetaType::typeName(values[i].userType()), values[i].constData());
    method.invoke(object, Qt::QueuedConnection, arguments[0], arguments[1], arguments[2], arguments[3],
                  arguments[4], arguments[5], arguments[6], arguments[7], arguments[8], arguments[9]);
    return texts;
}

QStringList texts(const QList<QVariant>& values)
{
    QStringList result;
    for (const QVariant& value : values)
        result << text(value);
    return result;
}
} // namespace

class tst_CWatchDogStartUp : public QObject
{
    Q_OBJECT

private:
    CWatchDogFixture m_Fixture;
    CWatchDog* m_WatchDog = nullptr;

    CStandInFactory* factory() const { return m_Fixture.factory(); }

    void addSpace(quint32 id, bool active = true, bool hasRoot = true)
    {
        CStandInSpaceQuery::TSpace space = CWatchDogFixture::spaceRecord(id);
        space.active = active;
        space.hasRootPath = hasRoot;
        factory()->m_Query.setSpace(id, space);
    }

    // Starts the supervisor and waits until the reader/writer runs.
    void startAndWaitForReaderWriter()
    {
        m_WatchDog->onStartUp();
        QTRY_VERIFY(CStandInLog::indexOf(QStringLiteral("rw.onStart()")) >= 0);
    }

private slots:
    void initTestCase()
    {
        CWatchDogFixture::prepareProcessWithoutGui();
    }

    void init() { m_WatchDog = m_Fixture.create(); }
    // The supervisor goes with its test, so that no thread of it still logs
    // into the next test's captures.
    void cleanup()
    {
        CWatchDogFixture::setPreference(QStringLiteral("general/startGUI"), false);
        m_Fixture.destroy();
        m_WatchDog = nullptr;
    }
    void cleanupTestCase() { m_Fixture.destroy(); }

    void modulesAreObtainedInOrder()
    {
        m_WatchDog->onStartUp();
        QCOMPARE(CStandInLog::entries(QStringLiteral("factory.")),
                 QStringList({"factory.getFileSystemFilter", "factory.getScanner", "factory.getArchiver",
                              "factory.getSynchronizer", "factory.getRuleEngine", "factory.getWatcher",
                              "factory.getSpaceObserver", "factory.getArchiveManager",
                              "factory.getArchiveJobGenerator", "factory.createRuleEngineTrigger",
                              "factory.createScanTrigger", "factory.createReaderWriterThread",
                              "factory.createReaderWriterMain", "factory.getApiModule"}));
        // The supervisor owns the reader/writer thread; the thread has the expected name.
        QCOMPARE(factory()->m_ReaderWriterThread->parent(), m_WatchDog);
        QCOMPARE(factory()->m_ReaderWriterThread->getThreadName(), QStringLiteral("CReaderWriterThread"));
    }

    void modulesStartInOrderAndTheReaderWriterInItsThread()
    {
        addSpace(1);
        startAndWaitForReaderWriter();
        QCOMPARE(onlyThese({"scanner.startUp()", "archiver.startUp()", "synchronizer.startUp()",
                            "ruleEngine.startUp()", "archiveManager.startUp()", "ruleEngineTrigger.startTrigger()",
                            "watcher.startUp()", "api.onModuleStartUp()"}),
                 QStringList({"scanner.startUp()", "archiver.startUp()", "synchronizer.startUp()",
                              "ruleEngine.startUp()", "archiveManager.startUp()", "ruleEngineTrigger.startTrigger()",
                              "watcher.startUp()", "api.onModuleStartUp()"}));
        QCOMPARE(factory()->m_ReaderWriter->lastSlotThread(), static_cast<QThread*>(factory()->m_ReaderWriterThread));
        // Status consumers, in the order the modules were registered.
        QCOMPARE(CStandInLog::entries().filter(QStringLiteral(".registerStatusInfoConsumer(watchdog)")),
                 QStringList({"scanner.registerStatusInfoConsumer(watchdog)",
                              "archiver.registerStatusInfoConsumer(watchdog)",
                              "synchronizer.registerStatusInfoConsumer(watchdog)",
                              "ruleEngine.registerStatusInfoConsumer(watchdog)",
                              "ruleEngineTrigger.registerStatusInfoConsumer(watchdog)",
                              "watcher.registerStatusInfoConsumer(watchdog)"}));
    }

    void producersAreJoinedToConsumers()
    {
        m_WatchDog->onStartUp();
        QStringList joins;
        for (const QString& entry : CStandInLog::entries()) {
            if (entry.contains(QLatin1String(".register")) && !entry.contains(QLatin1String("StatusInfoConsumer")) &&
                !entry.contains(QLatin1String("FSNotificationConsumer")))
                joins << entry;
        }
        QCOMPARE(joins, QStringList({"archiver.registerScanJobConsumer(scanner.scanJobs)",
                                     "archiver.registerDelayedFileInfoConsumer(watchdog)",
                                     "archiver.registerHistoryEventConsumer(watchdog)",
                                     "archiver.registerEventConsumer(rw)",
                                     "scanner.registerArchiveJobConsumer(archiver.archiveJobs)",
                                     "scanner.registerScanJobProducer(scanTrigger.jobs)",
                                     "synchronizer.registerScanJobConsumer(scanner.scanJobs)",
                                     "synchronizer.registerHistoryEventConsumer(watchdog)",
                                     "synchronizer.registerDelayedFileEventInfoConsumer(watchdog)",
                                     "synchronizer.registerEventConsumer(rw)",
                                     "synchronizer.registerEventProducer(rw)",
                                     "ruleEngine.registerArchiveJobConsumer(archiver.archiveJobs)",
                                     "ruleEngine.registerFSRuleEngineJobProducer(ruleEngineTrigger.jobs)",
                                     "spaceObserver.registerSpaceObserverNotificationConsumer(watchdog)",
                                     "archiveManager.registerArchiveCacheProgressInfoConsumer(watchdog)"}));

        // The signal-set joins: generated archive jobs reach the archiver,
        // filter reports reach the supervisor, which passes them on.
        CStandInPart* generatorJobs = static_cast<CStandInPart*>(factory()->m_Generator.getArchiveJobProducer());
        emit generatorJobs->newArchiveJob(nullptr);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("archiver.archiveJobs.onNewArchiveJob")) >= 0);
        QSignalSpy filtered(m_WatchDog, &CWatchDog::pathFiltered);
        emit factory()->m_Filter.part()->pathFiltered(3, QStringLiteral("a/"), QStringLiteral("b"), 2);
        QCOMPARE(filtered.count(), 1);
        QCOMPARE(filtered.at(0).at(1).toString(), QStringLiteral("a/"));
        // Scan requests reach the scan trigger.
        emit m_WatchDog->doExecuteScanJob(3, QStringLiteral("/r/"), QStringLiteral("G3"));
        QVERIFY(CStandInLog::indexOf(QStringLiteral("scanTrigger.onDoSyncJob(3,/r/,G3)")) >= 0);
    }

    void eventGeneratorIsAFurtherProducerOfTheSynchronizer()
    {
        CStandInReaderWriter generator;
        generator.setObjectName(QStringLiteral("generator"));
        m_WatchDog->setGenerateEvent(&generator);
        m_WatchDog->onStartUp();
        QCOMPARE(CStandInLog::entries(QStringLiteral("synchronizer.registerEventProducer")),
                 QStringList({"synchronizer.registerEventProducer(rw)",
                              "synchronizer.registerEventProducer(generator)"}));
        m_WatchDog->onShutdown();
        QCOMPARE(CStandInLog::entries(QStringLiteral("synchronizer.unregisterEventProducer")),
                 QStringList({"synchronizer.unregisterEventProducer(rw)",
                              "synchronizer.unregisterEventProducer(generator)"}));
    }

    void guiWithoutBufferIsRefused()
    {
        CWatchDogFixture::setPreference(QStringLiteral("general/startGUI"), true);
        CException* caught = nullptr;
        try {
            m_WatchDog->onStartUp();
        } catch (CException* exception) {
            caught = exception;
        }
        QVERIFY(caught);
        QVERIFY2(QString::fromLatin1(caught->what()).contains(QLatin1String("m_GuiRefresher")), caught->what());
        delete caught;
    }

    void guiBufferIsJoined()
    {
        CWatchDogFixture::setPreference(QStringLiteral("general/startGUI"), true);
        CStandInGuiBuffer buffer;
        m_WatchDog->setGuiFileEventBuffer(&buffer);
        startAndWaitForReaderWriter();
        QVERIFY(CStandInLog::indexOf(QStringLiteral("archiver.registerGuiNotificationConsumer(guiBuffer)")) >= 0);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("synchronizer.registerGuiNotificationConsumer(guiBuffer)")) >= 0);
        CStandInReaderWriter* rw = factory()->m_ReaderWriter;
        QMetaObject::invokeMethod(rw, "doRefreshDBPathInfo", Qt::QueuedConnection, Q_ARG(quint32, 4),
                                  Q_ARG(QString, QStringLiteral("x/")));
        QMetaObject::invokeMethod(rw, "doEventInStarted", Qt::QueuedConnection, Q_ARG(quint32, 5));
        QMetaObject::invokeMethod(rw, "doEventOutFinished", Qt::QueuedConnection, Q_ARG(quint32, 6));
        QTRY_VERIFY(CStandInLog::indexOf(QStringLiteral("guiBuffer.onEventOutFinishedTotally(6)")) >= 0);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("guiBuffer.onRefreshDBPathInfo(4,x/)")) >= 0);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("guiBuffer.onEventInStarted(5)")) >= 0);
        m_WatchDog->onShutdown();
        QVERIFY(CStandInLog::indexOf(QStringLiteral("archiver.unregisterGuiNotificationConsumer(guiBuffer)")) >= 0);
    }

    // Every module may be missing: the start goes on, says which one is
    // missing, and the space becomes ready with the modules that exist.
    void missingModulesAreSkipped_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QStringList>("members");
        const QStringList all = {"filter", "scanner", "archiver", "synchronizer", "ruleEngine", "watcher",
                                 "spaceObserver", "archiveManager", "generator", "ruleEngineTrigger",
                                 "scanTrigger", "rw", "api"};
        const QStringList members = {"m_FileSystemFilter", "m_Fsscanner", "m_Fsarchiver", "m_Fssynchronizer",
                                     "m_RuleEngine", "m_FsWatcher", "m_SpaceObserver", "m_ArchiveManager",
                                     "m_ArchiveJobGenerator", "m_RuleEngineTrigger", "m_ScanTrigger",
                                     "m_ReaderWriterMain", "m_ApiModule"};
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(qPrintable(all.at(i))) << QStringList({all.at(i)}) << QStringList({members.at(i)});
        QTest::newRow("all") << all << members;
    }

    void missingModulesAreSkipped()
    {
        QFETCH(QStringList, missing);
        QFETCH(QStringList, members);
        m_WatchDog = m_Fixture.create(missing);
        addSpace(1);
        QSignalSpy ready(m_WatchDog, &CWatchDog::doSpaceReady);
        CMessageCapture capture;
        m_WatchDog->onStartUp();
        for (const QString& member : members)
            QVERIFY2(capture.contains(QStringLiteral("module missing, skipped: ") + member), qPrintable(member));
        if (ready.isEmpty())
            QVERIFY(ready.wait(5000));
        QCOMPARE(ready.first().first().toUInt(), 1u);
        int state = -1;
        QVERIFY(m_WatchDog->getSpaceState(1, state));
        QCOMPARE(state, 0);
        // Locking works on the ready space, and the shut-down ends.
        QVERIFY(m_WatchDog->lock(CModuleTypes::eSpaceDeleter, 1, 0));
        QVERIFY(m_WatchDog->unlock(CModuleTypes::eSpaceDeleter, 1));
        m_WatchDog->onShutdown();
        QVERIFY(m_WatchDog->getSpaceIDs().isEmpty());
    }

    void spaceTableAndObservation()
    {
        addSpace(1);
        addSpace(2, false);
        addSpace(3, true, false);
        CMessageCapture capture;
        m_WatchDog->onStartUp();
        QCOMPARE(m_WatchDog->getSpaceIDs(), QList<quint32>({1, 2, 3}));
        // Observed as the table stands, root path unchanged; the inactive space is not observed.
        QCOMPARE(CStandInLog::entries(QStringLiteral("spaceObserver.addSpace")),
                 QStringList({"spaceObserver.addSpace(1,/spaces/1/)"}));
        const QStringList noRoot = capture.matching(QStringLiteral("Could not get rootPath for Space"));
        QCOMPARE(noRoot.size(), 1);
        QVERIFY(noRoot.first().endsWith(QLatin1String(" 3")));
        QVERIFY(capture.contains(QStringLiteral("(1, 2, 3)")));
        // Every active space's filter was loaded first, then again when observed.
        QCOMPARE(CStandInLog::entries(QStringLiteral("filter.")),
                 QStringList({"filter.loadSpaceFilter(1,/spaces/1/)", "filter.loadSpaceFilter(3,/spaces/3/)",
                              "filter.loadSpaceFilter(1,/spaces/1/)"}));
    }

    void notificationConsumerJoinsEverySpacesWatcher()
    {
        CStandInPart consumer(QStringLiteral("socketApi.notifications"));
        m_WatchDog->onStartUp();
        // No spaces: nothing to join, and that is no failure.
        QVERIFY(m_WatchDog->registerNotificationConsumer(&consumer));
        QVERIFY(CStandInLog::entries(QStringLiteral("watcher.registerFSNotificationConsumer(socketApi")).isEmpty());

        addSpace(1);
        addSpace(2);
        m_WatchDog->createWatcherForSpace(1, QString(), QString(), false);
        CMessageCapture capture;
        QVERIFY(!m_WatchDog->registerNotificationConsumer(&consumer));
        QCOMPARE(CStandInLog::entries(QStringLiteral("watcher.registerFSNotificationConsumer(socketApi")),
                 QStringList({"watcher.registerFSNotificationConsumer(socketApi.notifications,1)",
                              "watcher.registerFSNotificationConsumer(socketApi.notifications,2)"}));
        QVERIFY(capture.contains(QStringLiteral("failed to register for spaceID 2")));
    }

    void eventConsumersOfTheReaderWriter()
    {
        startAndWaitForReaderWriter();
        CStandInEventConsumer consumer(QStringLiteral("api.events"));
        QVERIFY(!m_WatchDog->registerEventConsumer(nullptr));
        QVERIFY(m_WatchDog->registerEventConsumer(&consumer));
        QVERIFY(m_WatchDog->registerEventConsumer(&consumer));
        QMetaObject::invokeMethod(factory()->m_ReaderWriter, "doActivateSpace", Qt::QueuedConnection,
                                  Q_ARG(quint32, 9));
        QTRY_VERIFY(CStandInLog::indexOf(QStringLiteral("api.events.onActivateSpace(9)")) >= 0);
        QVERIFY(m_WatchDog->unregisterEventConsumer(&consumer));
        QCOMPARE(CStandInLog::entries(QStringLiteral("api.events.")).size(), 1);

        CStandInEventConsumer user(QStringLiteral("api.user"));
        QVERIFY(!m_WatchDog->registerUserEventConsumer(nullptr));
        QVERIFY(m_WatchDog->registerUserEventConsumer(&user));
        void* pointer = kEvent;
        QMetaObject::invokeMethod(factory()->m_ReaderWriter, "newUserEvent", Qt::QueuedConnection,
                                  QGenericArgument("AEvent*", &pointer));
        QTRY_VERIFY(CStandInLog::indexOf(QStringLiteral("api.user.onNewEvent(0x5e17)")) >= 0);
        QVERIFY(m_WatchDog->unregisterUserEventConsumer(&user));
        // A consumer that is not connected cannot be unregistered.
        CException* caught = nullptr;
        try {
            m_WatchDog->unregisterUserEventConsumer(&user);
        } catch (CException* exception) {
            caught = exception;
        }
        QVERIFY(caught);
        QVERIFY(QString::fromLatin1(caught->what()).contains(QLatin1String("connres")));
        delete caught;
    }

    // Each reader/writer signal, emitted in the reader/writer thread, arrives
    // as the supervisor's signal with its arguments.
    void readerWriterSignalsAreRelayed_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        const QList<QByteArray> same = {
            "doTransferCounts(quint32,quint32)",
            "doSetTransferProgress(QString,qint64,qint64,qint64)",
            "doRefreshDBPathInfo(quint32,QString)",
            "doReadyToJoinSpace(quint32,CRightMap::ERightFlags,QString)",
            "doNotAllowedToJoinSpace(quint32)",
            "doNewEventForHistory(AEvent*)",
            "doSendTransferManagerInitialized()",
            "doActivateSpace(quint32)",
            "doShowInBrowser(QString)",
            "doProxyAuthenticationFailed()",
            "doTestFailed(QString)",
            "doServerUnsafe(QString)",
            "doServerIncompatible(QString)",
            "doStartPolling(bool)",
            "doSpaceDeleted(quint32)",
            "doRemoveTransferEntry(QString)",
            "doCorrectRestoreID(quint32,quint64)",
            "doGotInvitation(quint32,quint32,QString)",
            "doNoNewMessagesOnRegServer()",
            "doGotDeclination(quint32,quint32,QString)",
            "doGotSpaceOnServerDeleted(quint32,quint32,QString)",
            "doEmailChangeSuccess(QString)",
            "doGotFirstServerStatus(quint32,quint64,quint64,quint64,quint64)",
            "doVersionExpired(bool,QString)",
            "doUpdateServerData(quint32,quint64,quint64,quint64,quint64)",
            "doSpaceStatusChanged(quint32,quint32)",
            "doPasswordIncorrect(bool)",
            "doUpdateAvailable()",
            "doDebugLevelChanged(quint32)",
            "doGotUserKicked(quint32,quint32,QString)",
            "doDeviceNotFound()",
            "doAutomaticDepotFileChanged(bool,QString,QString)",
            "doAccountNotActive(bool)",
            "doTransferMessage(CTransferManager::TTransferMessage,QString,quint32,quint32,quint32)",
            "doNewBlobInProgress(quint32,quint32,QString,QString,qint64,quint32)",
            "doGotDepotDataChanged(quint32,quint32,QString)",
        };
        for (const QByteArray& signal : same)
            QTest::newRow(signal.constData()) << signal << signal;
        QTest::newRow("fatalParserError") << QByteArray("fatalParserError(quint32)")
                                          << QByteArray("doFatalParserError(quint32)");
        QTest::newRow("newUserEvent") << QByteArray("newUserEvent(AEvent*)") << QByteArray("doNewUserEvent(AEvent*)");
        QTest::newRow("doActivateDelayedSyncSpace") << QByteArray("doActivateDelayedSyncSpace(quint32)")
                                                    << QByteArray("doActivateDelayedSyncSpaceGUI(quint32)");
    }

    void readerWriterSignalsAreRelayed()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        startAndWaitForReaderWriter();
        QSignalSpy spy(m_WatchDog, QByteArray("2" + to).constData());
        QVERIFY(spy.isValid());
        const QStringList sent = emitInOwnThread(factory()->m_ReaderWriter, from);
        QVERIFY(spy.wait(5000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(texts(spy.first()), sent);
    }

    // The supervisor's signals reach the reader/writer's signals and slots in its thread.
    void supervisorSignalsReachTheReaderWriter_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("slotCall");
        QTest::newRow("doNewEvent") << QByteArray("doNewEvent(AEvent*)") << QByteArray()
                                    << QStringLiteral("rw.onNewEvent(0x5e17)");
        QTest::newRow("doAddBlobForDownload") << QByteArray("doAddBlobForDownload(quint32,QString,QString)")
                                              << QByteArray() << QStringLiteral("rw.onReDownloadBlob(11,text 1,text 2)");
        QTest::newRow("doUploadPublicVersion")
            << QByteArray("doUploadPublicVersion(quint32,quint32,QString,QString,QString)") << QByteArray()
            << QStringLiteral("rw.onUploadPublicVersion(11,12,text 2,text 3,text 4)");
        QTest::newRow("doDeletePublicVersion") << QByteArray("doDeletePublicVersion(quint32,QString)")
                                               << QByteArray() << QStringLiteral("rw.onDeletePublicVersion(11,text 1)");
        for (const char* signal : {"doRemoveTransfersForSpace(quint32)", "doAbortTransfers()",
                                   "spaceSyncActiv(bool,quint32)", "doNewSpaceForPolling(quint32)",
                                   "doDownloadVersionsBulk(quint32,bool)", "doRemoveSpaceForPolling(quint32)",
                                   "doInvitationPollNow()"})
            QTest::newRow(signal) << QByteArray(signal) << QByteArray(signal) << QString();
    }

    void supervisorSignalsReachTheReaderWriter()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, slotCall);
        startAndWaitForReaderWriter();
        CStandInReaderWriter* rw = factory()->m_ReaderWriter;
        if (!to.isEmpty()) {
            QSignalSpy spy(rw, QByteArray("2" + to).constData());
            QVERIFY(spy.isValid());
            const QStringList sent = emitInOwnThread(m_WatchDog, from);
            // The reader/writer's thread may pass the signal on before a wait would begin.
            QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
            QCOMPARE(texts(spy.first()), sent);
        } else {
            emitInOwnThread(m_WatchDog, from);
            QTRY_VERIFY(CStandInLog::indexOf(slotCall) >= 0);
            QCOMPARE(rw->lastSlotThread(), static_cast<QThread*>(factory()->m_ReaderWriterThread));
        }
    }

    void delayedSyncSpaceIsReactivatedAndAnnounced()
    {
        startAndWaitForReaderWriter();
        QSignalSpy gui(m_WatchDog, &CWatchDog::doActivateDelayedSyncSpaceGUI);
        QMetaObject::invokeMethod(factory()->m_ReaderWriter, "doActivateDelayedSyncSpace", Qt::QueuedConnection,
                                  Q_ARG(quint32, 12));
        QVERIFY(gui.wait(5000));
        QCOMPARE(gui.first().first().toUInt(), 12u);
        QVERIFY(CStandInLog::indexOf(QStringLiteral("synchronizer.activateSpace(12)")) >= 0);
    }

    void consumerReportsAreReEmitted()
    {
        QSignalSpy delayed(m_WatchDog, &CWatchDog::doFileEventDelayed);
        QSignalSpy blob(m_WatchDog, &CWatchDog::doBlobExchangeDelayed);
        QSignalSpy skipped(m_WatchDog, &CWatchDog::doFileEventSkipped);
        QSignalSpy fileDelayed(m_WatchDog, &CWatchDog::doFileDelayed);
        QSignalSpy fileUnDelayed(m_WatchDog, &CWatchDog::doFileUnDelayed);
        QSignalSpy history(m_WatchDog, &CWatchDog::doNewHistoryEvent);
        QSignalSpy invalid(m_WatchDog, &CWatchDog::pathInvalid);
        const CBlobConverter::TConvertError error = CBlobConverter::TConvertError(3);

        m_WatchDog->onFileEventDelayed(5, 77, 9, QStringLiteral("p/"), QStringLiteral("n"), error);
        m_WatchDog->onBlobExchangeDelayed(5, 78, 10, QStringLiteral("p/"), QStringLiteral("m"), error);
        m_WatchDog->onFileEventSkipped(5, 79, 11, QStringLiteral("p/"), QStringLiteral("o"), error);
        m_WatchDog->onFileDelayed(6, QStringLiteral("q/"), QStringLiteral("f"), 40);
        m_WatchDog->onFileUnDelayed(6, QStringLiteral("q/"), QStringLiteral("f"), 40);
        m_WatchDog->onNewHistoryEvent(kEvent);
        m_WatchDog->onPathInvalid(7, QStringLiteral("r/"), QStringLiteral("bad"));

        // The event id is dropped; the event type travels on, except for a skipped event.
        QCOMPARE(delayed.first().at(0).toUInt(), 5u);
        QCOMPARE(delayed.first().at(1).value<quint8>(), quint8(9));
        QCOMPARE(delayed.first().at(3).toString(), QStringLiteral("n"));
        QCOMPARE(delayed.first().at(4).value<CBlobConverter::TConvertError>(), error);
        QCOMPARE(blob.first().at(1).value<quint8>(), quint8(10));
        QCOMPARE(skipped.first().size(), 4);
        QCOMPARE(skipped.first().at(2).toString(), QStringLiteral("o"));
        QCOMPARE(fileDelayed.first().at(3).toUInt(), 40u);
        QCOMPARE(fileUnDelayed.count(), 1);
        QCOMPARE(text(history.first().first()), QStringLiteral("0x5e17"));
        QCOMPARE(invalid.first().at(2).toString(), QStringLiteral("bad"));
    }
};

QTEST_GUILESS_MAIN(tst_CWatchDogStartUp)
#include "tst_CWatchDogStartUp.moc"
