#include <QtTest>

#include <QTemporaryDir>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CStandInHostServer.h"
#include "CTestDatabase.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CLogPoller.h"
#include "ReaderWriter/ReaderWriter/CNetworkState.h"
#include "RegServerCom/CRegistration.h"
#include "RegServerCom/VXPGCache.h"
#include "RegServerCom/VXPGKey.h"

using TRule = CStandInHostServer::TRule;

namespace {
const QString kPassword = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
constexpr int kWait = 15000;

// A key store that holds one host-server key, and whose armour is reversible.
class CFakeKeyStore : public CRegistration
{
public:
    QString m_KeyName = QStringLiteral("hs1.example");
    QStringList m_KeysAskedFor;

    QByteArray encrypt(const QString& text, const QString& keyName, int& errorCode) override
    {
        if (keyName != m_KeyName) {
            errorCode = kNoSuchKey;
            return QByteArray();
        }
        errorCode = 0;
        return armourBeginLine().toLatin1() + "\n" + text.toLatin1().toBase64();
    }
    QString getMyPublicKeyBlock(int) override { return QStringLiteral("PUBLIC-KEY-BLOCK"); }
    bool storeHostServerKey(const QString& hostAndPort, const QString&) override
    {
        m_KeysAskedFor.append(hostAndPort);
        return false;
    }
};

QByteArray spaceElement(int sid, int status, quint64 trafficUsed, quint64 trafficLimit, int depot = 9)
{
    return QStringLiteral("<space><sid>%1</sid><sstat>%2</sstat><straf>%3</straf><sdisc>%4</sdisc><did>%5</did>"
                          "<dtrafl>%6</dtrafl><dtrafu>%7</dtrafu><ddiscl>1000</ddiscl><ddiscu>10</ddiscu></space>")
        .arg(sid)
        .arg(status)
        .arg(sid * 10)
        .arg(sid * 100)
        .arg(depot)
        .arg(trafficLimit)
        .arg(trafficUsed)
        .toLatin1();
}

QByteArray reply(const QByteArray& host, const QByteArray& spaces)
{
    return "<?xml version=\"1.0\"?><korvalune><host>" + host + "</host><spacelist>" + spaces + "</spacelist></korvalune>";
}
}

// The statistics and host-server name requests of the poller against the
// stand-in host server: what is sent, and what a reply changes in the
// schedule, the status signals and the space's meta rows.
class tst_CLogPollerStatistics : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CStandInHostServer* m_Server = nullptr;
    CLogPoller* m_Poller = nullptr;
    CFakeKeyStore* m_KeyStore = nullptr;

    QString meta(quint32 space, const QString& name)
    {
        return single(m_Database, QStringLiteral("SELECT Value FROM kl2.tbl_spacemeta WHERE SpaceID = %1 AND "
                                                 "Name = '%2' AND Type = 'KL2_INTERNAL_HOST'")
                                      .arg(space)
                                      .arg(name));
    }

    void addSpace(quint32 id, const QString& scheme, int serverSpaceID)
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (%1, '0:0')").arg(id)));
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_file (SpaceID, Path, Name) VALUES (%1, '', '/')").arg(id)));
        CExternalSpaceController::TSpaceData data;
        data.globalID = QStringLiteral("G%1").arg(id);
        data.spaceURL = QStringLiteral("%1://%2:%3@127.0.0.1:%4/kl2/S%5/")
                            .arg(scheme)
                            .arg(serverSpaceID)
                            .arg(kPassword)
                            .arg(m_Server->port())
                            .arg(id);
        data.restoreID = 2;
        CExternalSpaceController::instance()->setSpace(id, data);
        m_Server->addAccount(QStringLiteral("/kl2/S%1/").arg(id), QString::number(serverSpaceID), kPassword, true);
    }

    void answerService(const QByteArray& body)
    {
        TRule rule;
        rule.method = "POST";
        rule.pathContains = QStringLiteral("service.htm");
        rule.body = body;
        m_Server->addRule(rule);
    }

    // Starts polling and waits until the first log cycle is over, so that a
    // statistics request runs at once.
    void startIdle(CRegistration* registration = nullptr)
    {
        m_Poller = new CLogPoller;
        m_Poller->setConnectionSettings(m_Database.settings());
        if (!registration)
            registration = m_KeyStore = new CFakeKeyStore;
        m_Poller->setRegistration(registration);
        QSignalSpy cycle(m_Poller, &CLogPoller::doStartPolling);
        m_Poller->onStartUp();
        QTRY_VERIFY_WITH_TIMEOUT(!cycle.isEmpty() && !cycle.last().first().toBool(), kWait);
    }

    QList<CStandInHostServer::TRequest> servicePosts() { return m_Server->requests("POST", QStringLiteral("service.htm")); }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
    }

    void cleanupTestCase() { m_Database.stop(); }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
        CSlotManager::instance()->clear();
    }

    void cleanup()
    {
        if (m_Poller) {
            m_Poller->onTermination();
            delete m_Poller;
            m_Poller = nullptr;
        }
        for (quint32 id : {1u, 2u, 3u})
            CExternalSpaceController::instance()->removeSpace(id);
        QCOMPARE(m_Server->secretLeaks(), 0);
        delete m_Server;
    }

    void aPersonalServerGetsThePlainRequestAndItsReplyIsStored()
    {
        addSpace(1, QStringLiteral("klp"), 7);
        addSpace(2, QStringLiteral("klp"), 12);
        startIdle();
        QSignalSpy status(m_Poller, &CLogPoller::doSpaceStatusChanged);
        QSignalSpy depot(m_Poller, &CLogPoller::doUpdateServerData);
        QSignalSpy warning(m_Poller, &CLogPoller::doGotFirstServerStatus);
        answerService(reply("<statisticfactor>70000</statisticfactor><interval>120</interval>",
                            spaceElement(7, 3, 81, 100) + spaceElement(12, 0, 81, 100) + spaceElement(0, 5, 1, 1)));
        m_Poller->onPollForStatistic();
        QTRY_COMPARE_WITH_TIMEOUT(depot.count(), 2, kWait);

        const CStandInHostServer::TRequest request = servicePosts().first();
        QVERIFY(request.body.startsWith("<?xml version=1.0 encoding=UTF-8 ?><korvalune><version>1000</version>"
                                        "<command>GetSpaceStatistik</command>"));
        QVERIFY(request.body.contains("<list>7, 12</list>"));
        QVERIFY(!request.body.contains("<enduser>"));
        const CLogServerEntry server = m_Poller->serverList().servers().first();
        QCOMPARE(server.m_StatisticMultiplier, quint16(4464));
        QCOMPARE(server.m_PollInterval, quint64(120000));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.first(), (QList<QVariant> {quint32(1), quint32(3)}));
        QCOMPARE(warning.count(), 1);
        // Each space's own values in its own rows; the depot's in both.
        QCOMPARE(meta(1, QStringLiteral("SPACE_STATUS")), QStringLiteral("3"));
        QCOMPARE(meta(1, QStringLiteral("SPACE_TRAFFIC")), QStringLiteral("70"));
        QCOMPARE(meta(2, QStringLiteral("SPACE_TRAFFIC")), QStringLiteral("120"));
        QCOMPARE(meta(2, QStringLiteral("DEPOT_TRAFFIC_USED")), QStringLiteral("81"));
        QCOMPARE(meta(1, QStringLiteral("DEPOT_ID")), QStringLiteral("9"));

        // The same values again: no new row, no new signal; the warning stays once.
        const QString rows = single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_spacemeta"));
        answerService(reply(QByteArray(), spaceElement(7, 3, 95, 100) + spaceElement(12, 0, 95, 100)));
        // A sync-now makes the server's statistics due again.
        m_Poller->onSyncNow(true);
        QTRY_COMPARE_WITH_TIMEOUT(depot.count(), 4, kWait);
        QCOMPARE(warning.count(), 1);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_spacemeta")), rows);
        QCOMPARE(meta(2, QStringLiteral("DEPOT_TRAFFIC_USED")), QStringLiteral("95"));
        // The first element changed the depot for both; the second space keeps its own values.
        QCOMPARE(meta(2, QStringLiteral("SPACE_TRAFFIC")), QStringLiteral("120"));
    }

    void scheduleValuesOutOfRangeAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<quint64>("interval");
        QTest::addColumn<quint16>("multiplier");
        QTest::newRow("interval 0") << QByteArray("<interval>0</interval>") << quint64(300000) << quint16(5);
        QTest::newRow("interval beyond a day") << QByteArray("<interval>4294968</interval>") << quint64(300000)
                                               << quint16(5);
        QTest::newRow("factor 0") << QByteArray("<statisticfactor>65536</statisticfactor>") << quint64(300000)
                                  << quint16(5);
        QTest::newRow("in range") << QByteArray("<interval>60</interval><statisticfactor>2</statisticfactor>")
                                  << quint64(60000) << quint16(2);
    }

    void scheduleValuesOutOfRangeAreIgnored()
    {
        QFETCH(QByteArray, host);
        QFETCH(quint64, interval);
        QFETCH(quint16, multiplier);
        addSpace(1, QStringLiteral("klp"), 7);
        startIdle();
        answerService(reply(host, spaceElement(7, 0, 1, 100)));
        QSignalSpy depot(m_Poller, &CLogPoller::doUpdateServerData);
        m_Poller->onPollForStatistic();
        QTRY_COMPARE_WITH_TIMEOUT(depot.count(), 1, kWait);
        const CLogServerEntry server = m_Poller->serverList().servers().first();
        QCOMPARE(server.m_PollInterval, interval);
        QCOMPARE(server.m_StatisticMultiplier, multiplier);
    }

    void aHostServerIsAskedItsNameFirstAndTheNameIsKept()
    {
        addSpace(1, QStringLiteral("kl2"), 7);
        startIdle();
        const QString key = m_Poller->serverList().servers().first().m_URL;
        answerService("<korvalune><servername>HS1.Example</servername></korvalune>");
        m_Poller->onPollForStatistic();
        QTRY_COMPARE_WITH_TIMEOUT(m_Poller->hostServerNames().value(key), QStringLiteral("hs1.example"), kWait);
        QVERIFY(servicePosts().first().body.contains("<command>getServerName</command>"));
        // Asked again 240 s early.
        const QDateTime last = m_Poller->serverList().servers().first().m_LastStatisticPoll;
        QVERIFY(qAbs(last.msecsTo(CLogServerEntry::now()) - 240000) < 5000);

        // Now the statistics go out encrypted for that name's key.
        m_Server->clearRequests();
        QSignalSpy depot(m_Poller, &CLogPoller::doUpdateServerData);
        answerService(reply(QByteArray(), spaceElement(7, 0, 1, 100)));
        m_Poller->onSyncNow(true);
        QTRY_COMPARE_WITH_TIMEOUT(depot.count(), 1, kWait);
        const QByteArray body = servicePosts().first().body;
        QVERIFY(body.startsWith(CRegistration::armourBeginLine().toLatin1()));
        const QByteArray plain = QByteArray::fromBase64(body.mid(body.indexOf('\n') + 1));
        QVERIFY(plain.contains("<command>getSpaceStatistic</command>"));
        QVERIFY(plain.contains("<publickey>PUBLIC-KEY-BLOCK</publickey>"));
        QVERIFY(plain.contains("<list>7</list>"));
    }

    // With the device's own key store: the server's key is fetched once,
    // then the statistics go out encrypted for it with the device's key.
    void theHostServersKeyIsFetchedAndTheStatisticsEncryptedForIt()
    {
        VXPGKey serverKey;
        QVERIFY(serverKey.generate(256, "1#", "server", "host server", "hs1.example"));
        const QByteArray privateBlock = serverKey.writeBlock(CRegistration::storePassphrase(), "server password");
        m_Server->setServerKeyBlock(serverKey.writeBlock(CRegistration::storePassphrase(), QByteArray()));
        addSpace(1, QStringLiteral("kl2"), 7);
        auto* registration = new CRegistration;
        QVERIFY(VXPGCache::instance().isInitialized());
        startIdle(registration);
        answerService("<korvalune><servername>hs1.example</servername></korvalune>");
        m_Poller->onPollForStatistic();
        const QString key = m_Poller->serverList().servers().first().m_URL;
        QTRY_COMPARE_WITH_TIMEOUT(m_Poller->hostServerNames().value(key), QStringLiteral("hs1.example"), kWait);

        m_Server->clearRequests();
        QSignalSpy done(m_Poller, &CLogPoller::doSyncNowDone);
        m_Poller->onSyncNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(VXPGCache::instance().keyExists("hs1.example") && !done.isEmpty(), kWait);
        QCOMPARE(m_Server->requests("POST", QStringLiteral("serverkey.htm")).size(), 1);
        // Nothing goes out before the key is there. Once it is, a statistics
        // step still to come in this cycle may send, encrypted for it: when
        // depends on the order of the key's answer and the cycle's steps.
        bool keyFetched = false;
        for (const CStandInHostServer::TRequest& request : m_Server->requests()) {
            keyFetched = keyFetched || request.path.contains(QStringLiteral("serverkey.htm"));
            if (request.method == "POST" && request.path.contains(QStringLiteral("service.htm"))) {
                QVERIFY(keyFetched);
                QVERIFY(request.body.startsWith("-----BEGIN VXPG MESSAGE-----\r\n"));
            }
        }

        QSignalSpy depot(m_Poller, &CLogPoller::doUpdateServerData);
        answerService(reply(QByteArray(), spaceElement(7, 0, 1, 100)));
        m_Poller->onSyncNow(true);
        QTRY_VERIFY_WITH_TIMEOUT(depot.count() >= 1, kWait);
        const QByteArray body = servicePosts().last().body;
        QVERIFY(body.startsWith("-----BEGIN VXPG MESSAGE-----\r\n"));
        VXPGKey opener;
        QVERIFY(opener.readBlock(CRegistration::storePassphrase(), privateBlock, false));
        const QByteArray plain = opener.decryptMessage(body, "server password");
        QVERIFY2(plain.contains("<command>getSpaceStatistic</command>"), plain.constData());
        QVERIFY(plain.contains("<publickey>-----BEGIN VXPG PUBLIC KEY BLOCK-----"));
        QVERIFY(plain.contains("<list>7</list>"));
        QCOMPARE(m_Server->requests("POST", QStringLiteral("serverkey.htm")).size(), 1);
    }

    void aNameThatIsNoHostNameIsNotKept()
    {
        addSpace(1, QStringLiteral("kl2"), 7);
        startIdle();
        m_KeyStore->m_KeyName = QStringLiteral("none");
        const QString key = m_Poller->serverList().servers().first().m_URL;
        // Not kept: the next poll asks again.
        answerService("<korvalune><servername>a b/c</servername></korvalune>");
        m_Poller->onPollForStatistic();
        QTRY_COMPARE_WITH_TIMEOUT(servicePosts().size(), 1, kWait);
        QTest::qWait(200);
        QVERIFY(!m_Poller->hostServerNames().contains(key));
        answerService("<korvalune><servername>hs1.example</servername></korvalune>");
        m_Poller->onSyncNow(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_Poller->hostServerNames().value(key), QStringLiteral("hs1.example"), kWait);
        // The key of that name is missing: the store is asked to fetch it, and nothing is sent.
        m_Server->clearRequests();
        m_Poller->onSyncNow(true);
        QTRY_COMPARE_WITH_TIMEOUT(m_KeyStore->m_KeysAskedFor,
                                  (QStringList {QStringLiteral("127.0.0.1:%1").arg(m_Server->port())}), kWait);
        QVERIFY(servicePosts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CLogPollerStatistics)
#include "tst_CLogPollerStatistics.moc"
