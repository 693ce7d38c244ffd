#include <QtTest>

#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "KL2Interfaces/IEventConsumer.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserDataChangedOptData.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserJoined.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventUserMarker.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "ReaderWriter/ReaderWriter/CEventRoute.h"
#include "ReaderWriter/ReaderWriter/CReaderWriterMain.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "dbapi/CDBSpaceModelAPI.h"

namespace {
// What reached the synchronizer and the member consumers, in order.
class CRecorder : public QObject, public IEventConsumer
{
    Q_OBJECT

public:
    struct TSeen
    {
        quint8 classCode;
        quint32 spaceID;
        quint32 eventID;
        QString versionID;
    };
    QList<TSeen> m_Synchronizer;
    QList<quint8> m_Members;

    QObject* getQObject() override { return this; }
    QList<quint8> codes() const
    {
        QList<quint8> result;
        for (const TSeen& seen : m_Synchronizer)
            result << seen.classCode;
        return result;
    }

public slots:
    void onNewEvent(AEvent* event) override
    {
        QString version;
        if (auto* finished = dynamic_cast<CEventDownloadFinished*>(event))
            version = finished->getVersionId();
        m_Synchronizer << TSeen {event->getClassType(), event->getSpaceID(), event->getEventID(), version};
        IGuardedEmit::releaseConnection(event);
    }
    void onMemberEvent(AEvent* event)
    {
        m_Members << event->getClassType();
        IGuardedEmit::releaseConnection(event);
    }
    void onActivateSpace(const quint32) override {}
    void onDeleteFileFinally(const quint32, const QString) override {}
    void onReDownloadBlob(const quint32, const QString, const QString) override {}
};

QByteArray bytesOf(AEvent* event)
{
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(event, &bytes);
    if (event)
        IGuardedEmit::releaseConnection(event);
    return bytes;
}

AEvent* folder()
{
    return new CEventFolderCreated;
}

AEvent* versionCreated(const QString& fileID)
{
    auto* event = new CEventVersionCreated;
    event->setFileId(fileID);
    event->setCreatorDeviceId(QStringLiteral("DEV-B"));
    event->setGlobalSpaceID(QStringLiteral("GS1"));
    return event;
}
}

// The event side of the reader/writer main object on a real database:
// routing by class code, stored events sent again at start, the retry of
// what the synchronizer put aside, the join marker and the blob requests.
class tst_CReaderWriterMainEvents : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CDBSpaceModelAPI* m_DB = nullptr;
    CReaderWriterMain* m_Main = nullptr;
    CRecorder* m_Recorder = nullptr;

    quint32 store(quint32 spaceID, const QByteArray& bytes, quint32 status)
    {
        quint32 id = 0;
        if (!m_DB->insertEventIn(spaceID, bytes, id, 0, "DEV-B", status))
            qFatal("a stored event did not go in");
        return id;
    }

    QString rows()
    {
        return single(m_Database, QStringLiteral("SELECT IFNULL(GROUP_CONCAT(CONCAT(SpaceID, ':', EventStatus) ORDER "
                                                 "BY ID SEPARATOR ' '), '-') FROM kl2.tbl_eventin"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBSpaceModelAPI(QStringLiteral("tst_CReaderWriterMainEvents"), m_Database.settings());
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_space (ID, GlobalID, SpaceError) VALUES (1, 'GS1', 3), (2, 'GS2', 3)")));
        m_Main = new CReaderWriterMain;
        m_Recorder = new CRecorder;
        QVERIFY(m_Recorder->connectProducer(m_Main->getEventProducer()));
        QVERIFY(connect(m_Main, SIGNAL(newUserEvent(AEvent*)), m_Recorder, SLOT(onMemberEvent(AEvent*))));
    }

    void cleanup()
    {
        delete m_Main;
        delete m_Recorder;
        QCOMPARE(AEvent::liveCount(), 0);
    }

    void routesByClassCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("target");
        const int sync = CEventRoute::eSynchronizer;
        const int members = CEventRoute::eMemberConsumers;
        const int none = CEventRoute::eNowhere;
        for (int code : {1, 5, 12, 16, 20, 23, 26, 59, 62, 69, 76})
            QTest::addRow("%d to the synchronizer", code) << code << sync;
        for (int code : {13, 14, 15, 17, 18, 64, 66, 72})
            QTest::addRow("%d to the member consumers", code) << code << members;
        for (int code : {0, 19, 27, 28, 60, 61, 68, 73})
            QTest::addRow("%d nowhere", code) << code << none;
    }

    void routesByClassCode()
    {
        QFETCH(int, code);
        QFETCH(int, target);
        QCOMPARE(int(CEventRoute::forClassCode(quint8(code))), target);
    }

    void relayedEventsReachTheirReceiversAndUnknownOnesAreDropped()
    {
        CMessageCapture capture;
        m_Main->onLoadedNewEvent(folder());
        m_Main->onLoadedNewEvent(new CEventUserJoined);
        m_Main->onLoadedNewEvent(new CEventUserDataChangedOptData);
        QCOMPARE(m_Recorder->codes(), QList<quint8> {CEventFolderCreated::kClassType});
        QCOMPARE(m_Recorder->m_Members, QList<quint8> {CEventUserJoined::kClassType});
        QVERIFY(capture.contains(QStringLiteral("unknown eventtype: 19")));
    }

    void aLocalEventBeforeTheWorkersRunIsDropped()
    {
        CMessageCapture capture;
        QSignalSpy internal(m_Main, &CReaderWriterMain::internalEvent);
        m_Main->onNewEvent(folder());
        QCOMPARE(internal.count(), 0);
        QVERIFY(capture.contains(QStringLiteral("RW not ready 0")));
    }

    void storedEventsAreSentAgainPastDamagedOnes_data()
    {
        QTest::addColumn<quint32>("space");
        QTest::addColumn<QList<quint32>>("sentSpaces");
        QTest::addColumn<QString>("after");
        // Rows: 1 waiting, 1 damaged, 2 waiting, 1 naming no event, 1 put off, 1 waiting.
        QTest::newRow("every space") << 0u << QList<quint32> {1, 2, 1} << QStringLiteral("1:1 1:9 2:1 1:5 1:1");
        QTest::newRow("one space") << 2u << QList<quint32> {2} << QStringLiteral("1:1 1:1 2:1 1:1 1:5 1:1");
    }

    void storedEventsAreSentAgainPastDamagedOnes()
    {
        QFETCH(quint32, space);
        QFETCH(QList<quint32>, sentSpaces);
        QFETCH(QString, after);
        const quint32 first = store(1, bytesOf(folder()), 1);
        store(1, QByteArray("damaged stream"), 1);
        store(2, bytesOf(folder()), 1);
        store(1, bytesOf(nullptr), 1);
        store(1, bytesOf(folder()), 5);
        const quint32 last = store(1, bytesOf(folder()), 1);
        CMessageCapture capture;
        m_Main->onProcceedOldEventIns(space);
        QList<quint32> sent;
        for (const CRecorder::TSeen& seen : m_Recorder->m_Synchronizer)
            sent << seen.spaceID;
        QCOMPARE(sent, sentSpaces);
        if (space == 0) {
            QCOMPARE(m_Recorder->m_Synchronizer.first().eventID, first);
            QCOMPARE(m_Recorder->m_Synchronizer.last().eventID, last);
            QVERIFY(capture.contains(QStringLiteral("set aside")));
        }
        QCOMPARE(rows(), after);
    }

    void skippedAndDelayedRowsGoBackToTheFirstRowsSpace()
    {
        store(2, bytesOf(folder()), 7);
        store(1, bytesOf(folder()), 7);
        store(2, bytesOf(folder()), 6);
        QSignalSpy activated(m_Main, &AReaderWriterMain::doActivateDelayedSyncSpace);
        m_Main->onRetryExchanges();
        QCOMPARE(m_Recorder->codes().size(), 3);
        QCOMPARE(rows(), QStringLiteral("2:1 1:7 2:1"));
        QCOMPARE(activated.count(), 2);
        QCOMPARE(activated.at(0).at(0).toUInt(), 2u);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(SpaceError ORDER BY ID) FROM kl2.tbl_space")),
                 QStringLiteral("3,0"));
    }

    void aPutOffBlobExchangeIsReplacedByAStoredDownloadFinished_data()
    {
        QTest::addColumn<bool>("makeCurrent");
        QTest::addColumn<QString>("versionID");
        QTest::newRow("version created names its file") << false << QStringLiteral("VFILE");
        QTest::newRow("make current names none") << true << QString();
    }

    void aPutOffBlobExchangeIsReplacedByAStoredDownloadFinished()
    {
        QFETCH(bool, makeCurrent);
        QFETCH(QString, versionID);
        AEvent* exchange = versionCreated(QStringLiteral("VFILE"));
        if (makeCurrent) {
            IGuardedEmit::releaseConnection(exchange);
            exchange = new CEventVersionMakeCurrent;
        }
        const quint32 old = store(1, bytesOf(exchange), 5);
        QSignalSpy started(m_Main, &AReaderWriterMain::doEventInStarted);
        m_Main->onRetryExchanges();

        QCOMPARE(rows(), QStringLiteral("1:1"));
        const quint32 stored =
            single(m_Database, QStringLiteral("SELECT ID FROM kl2.tbl_eventin")).toUInt();
        QVERIFY(stored != old);
        QCOMPARE(m_Recorder->m_Synchronizer.size(), 1);
        QCOMPARE(m_Recorder->m_Synchronizer.at(0).classCode, CEventDownloadFinished::kClassType);
        QCOMPARE(m_Recorder->m_Synchronizer.at(0).eventID, stored);
        QCOMPARE(m_Recorder->m_Synchronizer.at(0).versionID, versionID);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).toUInt(), quint32(CEventDownloadFinished::kClassType));
    }

    void aReplacementThatIsNotStoredKeepsThePutOffRow()
    {
        store(1, bytesOf(versionCreated(QStringLiteral("VFILE"))), 5);
        // The three reads of the put-off rows come first, then the replacement is stored.
        m_Main->getSpaceModelAPI()->getConnection().failStatement(4);
        CMessageCapture capture;
        m_Main->onRetryExchanges();
        QVERIFY(capture.contains(QStringLiteral("failed to insert event in")));
        QCOMPARE(rows(), QStringLiteral("1:5"));
        QVERIFY(m_Recorder->m_Synchronizer.isEmpty());

        m_Main->onRetryExchanges();
        QCOMPARE(rows(), QStringLiteral("1:1"));
        QCOMPARE(m_Recorder->m_Synchronizer.size(), 1);
    }

    void theJoinMarkerIsStoredAndPassedOn()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("UPDATE kl2.tbl_space SET MarkerID = 'OLD' WHERE ID = 1")));
        QSignalSpy ready(m_Main, &AReaderWriterMain::doReadyToJoinSpace);
        m_Main->onReadyToJoinSpace(1, CRightMap::ERightFlags(3), QStringLiteral("MARK7"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(SpaceID, ':', EventStatus, ':', Flags) FROM "
                                                   "kl2.tbl_eventin")),
                 QStringLiteral("1:1:2"));
        QCOMPARE(m_Recorder->codes(), QList<quint8> {CEventUserMarker::kClassType});
        QCOMPARE(m_Recorder->m_Synchronizer.at(0).eventID,
                 single(m_Database, QStringLiteral("SELECT ID FROM kl2.tbl_eventin")).toUInt());
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(2).toString(), QStringLiteral("MARK7"));
    }

    void aVersionsBlobIsAskedForUnlessItTravelsInAPackage_data()
    {
        QTest::addColumn<QString>("globalID");
        QTest::addColumn<bool>("asked");
        QTest::newRow("a blob") << QStringLiteral("VBLOB") << true;
        QTest::newRow("ends in M without a part") << QStringLiteral("VBLOBM") << true;
        QTest::newRow("inside a package") << QStringLiteral("VBLOB_2M") << false;
        QTest::newRow("no id") << QString() << false;
    }

    void aVersionsBlobIsAskedForUnlessItTravelsInAPackage()
    {
        QFETCH(QString, globalID);
        QFETCH(bool, asked);
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, "
                                                 "CreatorID, VersionNo, Size, Flags) VALUES (8, 1, 1, '%1', 'D', 1, "
                                                 "1, 0)")
                                      .arg(globalID)));
        QSignalSpy blob(m_Main, &CReaderWriterMain::doDownLoadBlob);
        m_Main->onDownloadBlob(1, 8);
        QCOMPARE(blob.count(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(blob.at(0).at(1).toString(), globalID);
            QCOMPARE(blob.at(0).at(3).toLongLong(), -1);
        }
    }

    void aReDownloadAsksForAMessageOrForTheStoredSize()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, "
                                                 "CreatorID, VersionNo, Size, ArchiveSize, Flags) VALUES (8, 1, 1, "
                                                 "'VSIZED', 'D', 1, 1, 777, 0)")));
        QSignalSpy blob(m_Main, &CReaderWriterMain::doDownLoadBlob);
        QSignalSpy message(m_Main, &CReaderWriterMain::doDownLoadMessage);
        m_Main->onReDownloadBlob(1, QStringLiteral("7C19A0M"), QStringLiteral("/target"));
        m_Main->onReDownloadBlob(1, QStringLiteral("VSIZED"), QStringLiteral("/target"));
        QCOMPARE(message.count(), 1);
        QCOMPARE(blob.count(), 1);
        QCOMPARE(blob.at(0).at(3).toLongLong(), 777);
    }

    void publicVersionsBecomeCommandsForTheirAddress()
    {
        const QString file = m_Home.filePath(QStringLiteral("pub.txt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("public!");
        out.close();
        QSignalSpy uploads(m_Main, &CReaderWriterMain::doNewBlobForUpload);
        QSignalSpy deletes(m_Main, &CReaderWriterMain::doDeletePublicVersion);
        CMessageCapture capture;
        m_Main->onUploadPublicVersion(1, 8, file, QStringLiteral("pub.txt"), QStringLiteral("not a space address"));
        QCOMPARE(uploads.count(), 0);
        QVERIFY(capture.contains(QStringLiteral("url.isValidSpaceUrl()")));
        const QString space = QStringLiteral("kl2://u:p@127.0.0.1:9/kl2/GS1/");
        m_Main->onUploadPublicVersion(1, 8, file, QStringLiteral("pub.txt"), space);
        QCOMPARE(uploads.count(), 1);
        auto upload = uploads.at(0).at(0).value<QSharedPointer<CTransferCommandUploadBlob>>();
        QVERIFY(upload->isPublic());
        QCOMPARE(upload->getSize(), qint64(7));
        QCOMPARE(upload->getLocalPath(), file);

        m_Main->onDeletePublicVersion(1, space + QStringLiteral("public/pub.txt"));
        QCOMPARE(deletes.count(), 1);
        auto deletion = deletes.at(0).at(0).value<QSharedPointer<CTransferCommandDeleteBlob>>();
        QCOMPARE(deletion->getGlobalID(), QStringLiteral("pub.txt"));
        QCOMPARE(deletion->getTransferURL().getPath().toString(), QStringLiteral("/kl2/GS1/"));
        QVERIFY(deletion->isPublic());
    }
};

QTEST_GUILESS_MAIN(tst_CReaderWriterMainEvents)
#include "tst_CReaderWriterMainEvents.moc"
