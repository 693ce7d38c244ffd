#include <QtTest>

#include "CHostServerTestEnvironment.h"
#include "CStandInHostServer.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CDownload.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"

using TRule = CStandInHostServer::TRule;

namespace
{
const QString kPassword = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
constexpr int kTransfers = 50;
} // namespace

// Fifty transfers queued at once against a slow host server: they run only
// while a connection slot is free, the log poller's slot included, and all
// of them end.
class tst_connectionSlotLimit : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;

private slots:
    void initTestCase() { QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 10000)); }

    void fiftyTransfersShareTheSlots()
    {
        CStandInHostServer server;
        QVERIFY(server.start());
        server.addAccount(QStringLiteral("/kl1/S7/"), QStringLiteral("u7"), kPassword, false);
        TRule slow;
        slow.method = "GET";
        slow.action = TRule::eDelay;
        slow.delayMs = 20;
        slow.times = -1;
        server.addRule(slow);
        for (int i = 0; i < kTransfers; ++i)
            server.setFile(QStringLiteral("/kl1/S7/data/%1").arg(i), QByteArray(1000 + i, char('a' + i % 26)));

        CSlotManager* slotManager = CSlotManager::instance();
        slotManager->clear();
        slotManager->setMaxSlots(5);
        slotManager->getSlot(0);

        QList<quint64> pending;
        for (quint64 job = 1; job <= kTransfers; ++job)
            pending.append(job);
        QHash<quint64, CDownload*> running;
        int peak = 0;
        int finished = 0;
        int failed = 0;
        std::function<void()> startNext = [&] {
            while (!pending.isEmpty() && slotManager->getSlotIfFree(pending.first())) {
                const quint64 job = pending.takeFirst();
                CTransferUrl2 url;
                url.setUrl(QStringLiteral("http://u7:%1@127.0.0.1:%2/kl1/S7/data/%3")
                               .arg(kPassword)
                               .arg(server.port())
                               .arg(job - 1));
                auto* object = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(0);
                object->init(0, m_Local.filePath(QString::number(job)), 0);
                auto* download = new CDownload(object, AProtocol::getProtocol(url), url, 65536, job, 0, false);
                auto end = [&, job](bool ok) {
                    ok ? ++finished : ++failed;
                    running.take(job)->deleteLater();
                    slotManager->releaseSlot(job);
                };
                connect(download, &ITransfer::doTransferFinished, this, [end](quint64) { end(true); });
                connect(download, &ITransfer::doTransferFailed, this, [end](quint64) { end(false); });
                connect(download, &ITransfer::doTransferFailedInternal, this,
                        [end](quint64, AProtocol::TInternalErrorType) { end(false); });
                connect(download, &ITransfer::doTimeOut, this, [end](quint64) { end(false); });
                running.insert(job, download);
                peak = qMax(peak, running.size());
                QVERIFY(slotManager->getActiveSlotCount() <= 3);
                download->processObject();
            }
        };
        const auto connection = connect(slotManager, &CSlotManager::activeSlotCountChanged, this, startNext,
                                        Qt::QueuedConnection);
        startNext();
        QVERIFY(QTest::qWaitFor([&] { return finished + failed == kTransfers; }, 60000));
        disconnect(connection);
        QCOMPARE(failed, 0);
        // Capacity 4, one of them the log poller's.
        QCOMPARE(peak, 3);
        for (int i = 0; i < kTransfers; ++i)
            QCOMPARE(QFileInfo(m_Local.filePath(QString::number(i + 1))).size(), qint64(1000 + i));
        QCOMPARE(slotManager->getActiveIDs(), QSet<quint64> {0});
        slotManager->releaseSlot(0);
    }
};

QTEST_GUILESS_MAIN(tst_connectionSlotLimit)
#include "tst_connectionSlotLimit.moc"
