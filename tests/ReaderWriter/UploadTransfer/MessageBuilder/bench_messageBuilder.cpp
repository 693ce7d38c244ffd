// Outgoing events packed into message packages, in events per second, by one
// builder working off its space's queue pass after pass (without the pause a
// pass starts with). Most events carry no content; every 50th is a new file
// whose blob (1 to 25 KiB) travels inside its package or apart.
// KL_BENCH_EVENTS sets the number of events (10000 for the full run).
#include <QtTest>

#include <QTemporaryDir>

#include "CBenchSize.h"
#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "COutgoingEvents.h"
#include "CTestDatabase.h"
#include "IniFile/CBlobConverter.h"
#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/ReaderWriter/ITransferMessageListener.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilder.h"
#include "cryptography/CEncryptionSettings.h"

namespace
{
constexpr quint32 kSpace = 1;

class CCountingListener : public QObject, public ITransferMessageListener
{
    Q_OBJECT

public:
    int m_Packages = 0;
    int m_Blobs = 0;
    quint32 m_Events = 0;
    QObject* getQObject() override { return this; }

public slots:
    void onBlobPreparedForUpload(QSharedPointer<CTransferCommandUploadBlob>) override { ++m_Blobs; }
    void onMessagePreparedForUpload(QSharedPointer<CTransferCommandSendMessages> command) override
    {
        ++m_Packages;
        m_Events += command->getEventCount();
    }
};
} // namespace

class bench_messageBuilder : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    int m_Count = int(CBenchSize::get("KL_BENCH_EVENTS", 500, 20));

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("DEV-A"));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CMessageBuilder::setStartDelayMs(0);
    }

    void cleanupTestCase() { m_Database.stop(); }

    void eventsPackedPerSecond()
    {
        CBlobConverter converter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                                 CEncryptionSettings(), CHasher::eMD5);
        QByteArray key;
        QByteArray blob;
        QByteArray iv;
        qint64 size = 0;
        QVERIFY(converter.arrayToBlob("key", blob, key, iv, size, true));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("GS1");
        data.spaceKey = key;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
        CDBAPI db(QStringLiteral("bench_messageBuilder"), QString());
        COutgoingEvents events(m_Database, db, kSpace, QStringLiteral("DEV-A"));
        QVERIFY(events.addRoot());
        for (int i = 0; i < m_Count; ++i) {
            if (i % 50 == 24)
                events.addFirstFile(QStringLiteral("f%1.bin").arg(i), 1024 * (1 + (i / 100) % 25));
            else
                events.addDeleted(QStringLiteral("e%1").arg(i));
        }

        CCountingListener listener;
        CMessageBuilder builder(25, 100, &listener);
        QElapsedTimer timer;
        timer.start();
        int passes = 0;
        while (single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_eventout")) != QLatin1String("0")
               && passes < m_Count / CMessageBuilder::kRowsPerPass + 5) {
            builder.start(kSpace);
            ++passes;
        }
        const qint64 elapsed = qMax<qint64>(1, timer.elapsed());
        QCOMPARE(int(listener.m_Events), m_Count);
        qInfo("%d events in %d packages (%d blobs apart) by %d passes in %lld ms: %.0f events packed per second",
              m_Count, listener.m_Packages, listener.m_Blobs, passes, elapsed, m_Count * 1000.0 / elapsed);
    }
};

QTEST_GUILESS_MAIN(bench_messageBuilder)
#include "bench_messageBuilder.moc"
