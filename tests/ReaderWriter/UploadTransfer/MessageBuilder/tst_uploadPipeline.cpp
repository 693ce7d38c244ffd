#include <QtTest>

#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CIndependentPackageReader.h"
#include "COutgoingEvents.h"
#include "CStandInHostServer.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"
#include "ReaderWriter/ReaderWriter/CReaderWriterMain.h"
#include "ReaderWriter/ReaderWriter/CReaderWriterThread.h"
#include "archiveManager/CArchiveManager.h"

namespace
{
constexpr quint32 kSpace = 1;
const QString kSpaceGlobalID = QStringLiteral("GS1");
const QString kPassword = QStringLiteral("99887766554433221100FFEEDDCCBBAA");
const QString kRoot = QStringLiteral("/kl2/GS1/");
const QString kDevice = QStringLiteral("DEV-A");
constexpr int kWait = 30000;
} // namespace

// The road of a local change through the running transfer side: outgoing
// rows become packages and separate blobs on the stand-in host server, and a
// failed upload loses nothing: the next run delivers every event once.
class tst_uploadPipeline : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QByteArray m_Key;
    CDBAPI* m_DB = nullptr;

    QString run(const QString& sql) { return single(m_Database, sql); }

    // One run of the transfer side, as the supervisor runs it, until done() or the time is up.
    template <class TDone>
    bool runTransferSide(TDone done)
    {
        auto* thread = new CReaderWriterThread(nullptr);
        auto* main = new CReaderWriterMain();
        QSignalSpy ready(main, &AReaderWriterMain::doReady);
        connect(thread, &CBasicThread::threadStarted, main, &AReaderWriterMain::onStart);
        thread->startThread(main, CBasicThread::eInheritPriority);
        const bool started = QTest::qWaitFor([&] { return ready.count() == 1; }, kWait);
        // Local changes announce themselves as events; the table is the work.
        auto* event = new CEventFileDeleted();
        QMetaObject::invokeMethod(main, "onNewEvent", Qt::QueuedConnection, Q_ARG(AEvent*, event));
        const bool finished = started && QTest::qWaitFor(done, kWait);
        QMetaObject::invokeMethod(main, "onTermination", Qt::BlockingQueuedConnection);
        thread->exitThread(0, 1000, true);
        delete thread;
        return finished;
    }

    // The events in the packages the server's log holds, by file name.
    QMap<QString, int> eventsOnTheServer(const CStandInHostServer& server, const COutgoingEvents& events,
                                         QStringList& embedded)
    {
        QMap<QString, int> delivered;
        for (const QString& path : server.files()) {
            if (!path.startsWith(kRoot + QStringLiteral("protolog/")))
                continue;
            QByteArray log = server.file(path);
            while (!log.isEmpty()) {
                const CKL2MessageFrame::TFields frame = CKL2MessageFrame::take(log);
                if (!CKL2MessageFrame::hasValidMarkers(frame))
                    qFatal("broken frame in the server log");
                CIndependentPackageReader reader;
                if (!reader.read(frame.payload, m_Key))
                    qFatal("package on the server unreadable: %s", qPrintable(reader.m_Error));
                for (AClientMessage* message : qAsConst(reader.m_Messages)) {
                    const QString name = message->getRelatedEvent()->getFileInfo()->getFileName();
                    ++delivered[name];
                    if (message->getBlobFlag() == AClientMessage::C_FLAG_INCLUDED_BLOB) {
                        embedded << name;
                    }
                    if (message->getBlobFlag() == AClientMessage::C_FLAG_EXTERNAL_BLOB) {
                        const QString blob = kRoot + QStringLiteral("data/") + message->getExtendedGlobalID() + "D";
                        if (server.file(blob) != events.m_Staged.value(name))
                            qFatal("separate blob not on the server");
                    }
                }
            }
        }
        return delivered;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        CGlobalData::instance()->setGlobalDeviceID(kDevice);
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBAPI(QStringLiteral("tst_uploadPipeline"), QString());
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray blob;
        QByteArray iv;
        qint64 size = 0;
        QVERIFY(converter.arrayToBlob("key", blob, m_Key, iv, size, true));
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
        CMessageBuilder::setStartDelayMs(100);
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void aFailedUploadIsDeliveredOnceByTheNextRun_data()
    {
        // The separate blob goes up first, the package's log append second.
        QTest::addColumn<int>("failingPut");
        QTest::addColumn<bool>("closed");
        QTest::newRow("no failure") << 0 << false;
        QTest::newRow("the blob refused") << 1 << false;
        QTest::newRow("the package refused") << 2 << false;
        QTest::newRow("the blob's connection closed") << 1 << true;
        QTest::newRow("the package's connection closed") << 2 << true;
    }

    void aFailedUploadIsDeliveredOnceByTheNextRun()
    {
        QFETCH(int, failingPut);
        QFETCH(bool, closed);
        QVERIFY(m_Database.clearTables());
        QDir(CGlobalData::instance()->getTransferOutPath(true)).removeRecursively();
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, GlobalID, Priority) VALUES (1, 'GS1', 1)")));
        CStandInHostServer server;
        QVERIFY(server.start());
        server.addAccount(kRoot, QStringLiteral("u1"), kPassword, true);
        CExternalSpaceController::TSpaceData data;
        data.globalID = kSpaceGlobalID;
        data.spaceKey = m_Key;
        data.spaceURL = QStringLiteral("kl2://u1:%1@127.0.0.1:%2%3").arg(kPassword).arg(server.port()).arg(kRoot);
        data.restoreID = 3;
        CExternalSpaceController::instance()->setSpace(kSpace, data);

        COutgoingEvents events(m_Database, *m_DB, kSpace, kDevice);
        QVERIFY(events.addRoot());
        events.addDeleted(QStringLiteral("first"));
        events.addFirstFile(QStringLiteral("inside.bin"), 24 * 1024);
        events.addFirstFile(QStringLiteral("apart.bin"), 26 * 1024);
        events.addDeleted(QStringLiteral("last"));

        const auto allUploaded = [this] {
            return run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout")) == QLatin1String("0")
                   && run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_transferout WHERE Status != 777"))
                          == QLatin1String("0");
        };
        if (failingPut > 0) {
            CStandInHostServer::TRule refuse;
            refuse.method = "PUT";
            refuse.skip = failingPut - 1;
            refuse.times = -1;
            refuse.status = 500;
            if (closed)
                refuse.action = CStandInHostServer::TRule::eClose;
            server.addRule(refuse);
            // The run ends with the upload refused: nothing may be lost.
            QVERIFY(runTransferSide([&] { return server.requests("PUT").size() >= failingPut && !allUploaded(); }));
            server.clearRules();
        }
        QVERIFY(runTransferSide(allUploaded));

        QStringList embedded;
        const QMap<QString, int> delivered = eventsOnTheServer(server, events, embedded);
        // 24 KiB travel inside the package, 26 KiB apart from it.
        QCOMPARE(embedded, QStringList {QStringLiteral("inside.bin")});
        QCOMPARE(delivered.keys(), (QStringList {QStringLiteral("apart.bin"), QStringLiteral("first"),
                                                 QStringLiteral("inside.bin"), QStringLiteral("last")}));
        for (int count : delivered)
            QCOMPARE(count, 1);
    }
};

QTEST_GUILESS_MAIN(tst_uploadPipeline)
#include "tst_uploadPipeline.moc"
