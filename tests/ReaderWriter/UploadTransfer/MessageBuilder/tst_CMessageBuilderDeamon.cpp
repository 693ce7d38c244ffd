#include <QtTest>

#include <QPointer>
#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CTestDatabase.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/ReaderWriter/ITransferMessageListener.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilder.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilderDeamon.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CUploadEventListener.h"
#include "cryptography/CEncryptionSettings.h"
#include "dbapi/CDBAPI.h"

namespace
{
class CRecordingListener : public QObject, public ITransferMessageListener
{
    Q_OBJECT

public:
    QList<quint32> m_PackageSpaces;
    QObject* getQObject() override { return this; }

public slots:
    void onBlobPreparedForUpload(QSharedPointer<CTransferCommandUploadBlob>) override {}
    void onMessagePreparedForUpload(QSharedPointer<CTransferCommandSendMessages> command) override
    {
        m_PackageSpaces << command->getSpaceID();
    }
};
} // namespace

// The pool on a real database with real builder threads: which space goes to
// which thread, and a termination while a pass runs.
class tst_CMessageBuilderDeamon : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QByteArray m_Key;
    CDBAPI* m_DB = nullptr;

    QString run(const QString& sql) { return single(m_Database, sql); }

    // A space with its priority and one waiting outgoing event.
    void addSpace(quint32 spaceID, quint32 priority)
    {
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_space (ID, GlobalID, Priority) VALUES (%1, 'G%1', %2)").arg(spaceID).arg(priority)));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G%1").arg(spaceID);
        data.spaceKey = m_Key;
        CExternalSpaceController::instance()->setSpace(spaceID, data);
        auto* event = new CEventFileDeleted();
        event->setCreatorDeviceId(QStringLiteral("DEV-A"));
        auto* info = new CEventFileInfo();
        info->setFileName(QStringLiteral("f"));
        event->setFileInfo(info);
        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        IGuardedEmit::releaseConnection(event);
        quint32 id = 0;
        QVERIFY(m_DB->insertEventOut(spaceID, bytes, id, 1));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("DEV-A"));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBAPI(QStringLiteral("tst_CMessageBuilderDeamon"), QString());
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray blob;
        QByteArray iv;
        qint64 size = 0;
        QVERIFY(converter.arrayToBlob("key", blob, m_Key, iv, size, true));
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        CMessageBuilder::setStartDelayMs(300);
    }

    void handOutOrder_data()
    {
        QTest::addColumn<QList<quint32>>("spaces");
        QTest::addColumn<QList<quint32>>("priorities");
        QTest::addColumn<QList<quint32>>("order");
        QTest::newRow("highest first, smaller id among equals")
            << QList<quint32> {7, 3, 4} << QList<quint32> {5, 9, 9} << QList<quint32> {3, 4, 7};
        QTest::newRow("priority 0 last, by id") << QList<quint32> {5, 2, 9} << QList<quint32> {0, 0, 1}
                                                << QList<quint32> {9, 2, 5};
        QTest::newRow("only priority 0") << QList<quint32> {8, 1} << QList<quint32> {0, 0} << QList<quint32> {1, 8};
        QTest::newRow("none") << QList<quint32>() << QList<quint32>() << QList<quint32>();
    }

    void handOutOrder()
    {
        QFETCH(QList<quint32>, spaces);
        QFETCH(QList<quint32>, priorities);
        QFETCH(QList<quint32>, order);
        QMap<quint32, quint32> map;
        for (int i = 0; i < spaces.size(); ++i)
            map.insert(spaces.at(i), priorities.at(i));
        QCOMPARE(CMessageBuilderDeamon::handOutOrder(map), order);
    }

    void spacesGoToIdleThreadsByPriority_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<QList<quint32>>("firstSweep");
        QTest::newRow("three threads") << 3 << QList<quint32> {3, 4, 7};
        QTest::newRow("one thread") << 1 << QList<quint32> {3};
        QTest::newRow("no thread") << 0 << QList<quint32>();
    }

    void spacesGoToIdleThreadsByPriority()
    {
        QFETCH(int, threads);
        QFETCH(QList<quint32>, firstSweep);
        addSpace(7, 5);
        addSpace(3, 9);
        addSpace(4, 9);
        CRecordingListener listener;
        CMessageBuilderDeamon pool(100, 25, &listener, threads);
        pool.startCreatingMessages();
        QList<quint32> busy = pool.busySpaces();
        busy.removeAll(0);
        QCOMPARE(busy, firstSweep);
        // A space being built is not given to a second thread.
        pool.startCreatingMessages();
        busy = pool.busySpaces();
        busy.removeAll(0);
        QCOMPARE(busy, firstSweep);
        if (threads == 0) {
            QCOMPARE(run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout WHERE EventStatus = 1")), QStringLiteral("3"));
            return;
        }
        // Every end of a pass sweeps again, until nothing waits.
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout")), QStringLiteral("0"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(listener.m_PackageSpaces.size(), 3, 5000);
        if (threads == 1)
            QCOMPARE(listener.m_PackageSpaces, (QList<quint32> {3, 4, 7}));
        pool.onTermination();
    }

    void terminationDuringAPassEndsItsWait()
    {
        addSpace(3, 1);
        CMessageBuilder::setStartDelayMs(8000);
        CRecordingListener listener;
        CLocalEventListener upload(3, 25, 100, &listener);
        QCOMPARE(upload.isStopped(), 1);
        upload.startListening();
        QCOMPARE(upload.isStopped(), 0);
        // Listening alone builds nothing; the first event asks for it.
        QCOMPARE(upload.getPool()->busySpaces().first(), 0u);
        upload.onNewEvent(new CEventFileDeleted());
        QTRY_COMPARE(upload.getPool()->busySpaces().first(), 3u);
        QElapsedTimer timer;
        timer.start();
        upload.onTermination();
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(upload.isStopped(), 1);
        QVERIFY(!upload.getPool());
        // The pass ended before it took the row.
        QCOMPARE(run(QStringLiteral("SELECT EventStatus FROM kl2.tbl_eventout")), QStringLiteral("1"));
        QVERIFY(listener.m_PackageSpaces.isEmpty());
    }

    void anEventOnlyAsksForASweep()
    {
        CRecordingListener listener;
        CLocalEventListener upload(1, 25, 100, &listener);
        upload.startListening();
        QSignalSpy sweeps(&upload, &CLocalEventListener::doStartMessages);
        QPointer<AEvent> event = new CEventFileDeleted();
        upload.onNewEvent(event);
        // The caller's hold is released unread.
        QVERIFY(event.isNull());
        QCOMPARE(sweeps.count(), 1);
        upload.onTermination();
        // After the end an event reaches no pool.
        upload.onNewEvent(new CEventFileDeleted());
        QCOMPARE(upload.isStopped(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CMessageBuilderDeamon)
#include "tst_CMessageBuilderDeamon.moc"
