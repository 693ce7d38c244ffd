#include <QtTest>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "CApacheDavServer.h"
#include "CDBTestHelpers.h"
#include "CFaultProxy.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CServerAccessKeyFile.h"
#include "IniFile/CServerAccessKeyManager.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/CJobManager.h"
#include "ReaderWriter/ReaderWriter/CTransferManager.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBSpaceModelAPI.h"

namespace {
constexpr quint32 kSpace = 7;
const QString kSpaceGlobalID = QStringLiteral("S7GLOBAL");
const QByteArray kDepot = "DAVDEPOT7";
constexpr int kWait = 30000;
// Characters 16 to 18 of a blob id name its folder on the depot.
const QString kUp = QStringLiteral("0123456789ABCDEFupl_1");
const QString kDown = QStringLiteral("0123456789ABCDEFdwn_1");
const QString kGone = QStringLiteral("0123456789ABCDEFdel_1");
const QString kPackage = QStringLiteral("PKG00000000000000000000000000001");
const QString kMessage = QStringLiteral("MSG0000000000000000000000000001M");

// Processor time this process has used, user and system, in milliseconds.
qint64 cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// A port in front of the depot that can be shut and opened again: while it
// is shut every connection is refused, as by a depot that is down.
class CDepotGate : public QObject
{
public:
    explicit CDepotGate(quint16 upstream)
        : m_Upstream(upstream)
    {
        connect(&m_Server, &QTcpServer::newConnection, this, &CDepotGate::onNewConnection);
    }

    bool open(quint16 port = 0) { return m_Server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_Server.serverPort(); }
    void shut()
    {
        m_Server.close();
        for (QTcpSocket* socket : findChildren<QTcpSocket*>())
            socket->abort();
    }

private:
    void onNewConnection()
    {
        while (QTcpSocket* client = m_Server.nextPendingConnection()) {
            client->setParent(this);
            auto* depot = new QTcpSocket(this);
            auto pipe = [](QTcpSocket* from, QTcpSocket* to) {
                connect(from, &QTcpSocket::readyRead, to, [from, to] {
                    if (to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                });
                connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
            };
            pipe(client, depot);
            pipe(depot, client);
            connect(depot, &QTcpSocket::connected, client, [client, depot] { depot->write(client->readAll()); });
            depot->connectToHost(QHostAddress::LocalHost, m_Upstream);
        }
    }

    QTcpServer m_Server;
    quint16 m_Upstream;
};

bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}
}

// A space whose depot is a WebDAV server: the transfer manager moves its
// blobs and messages through the depot's own protocol, against a real
// WebDAV server, and takes the server's refusals as it takes a host's.
class tst_CTransferManagerWebDAV : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    CApacheDavServer m_Dav;
    CDBSpaceModelAPI* m_DB = nullptr;
    CJobManager* m_JobManager = nullptr;
    CTransferManager* m_Manager = nullptr;

    QString count(const QString& table)
    {
        return single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.%1").arg(table));
    }

    QString blobPath(const QString& name)
    {
        return CArchiveManager::getBlobPath(kSpaceGlobalID, name, true, true) + name;
    }

    void useSpace(const QString& url)
    {
        CExternalSpaceController::TSpaceData data;
        data.globalID = kSpaceGlobalID;
        data.depotType = 3;
        data.globalDepotID = QString::fromLatin1(kDepot);
        data.spaceURL = url;
        CExternalSpaceController::instance()->setSpace(kSpace, data);
    }

    void writeDepotKey(quint32 pageSize)
    {
        CServerAccessKeyFile key;
        key.setCryptUserName(CGlobalData::instance()->getUserName());
        key.setCryptPassPhrase(CGlobalData::getSettingsFileKey());
        key.setType(3);
        key.setVersion(QStringLiteral("2.0"));
        key.setGlobalDepotID(kDepot);
        key.setHostName(QStringLiteral("dav"));
        key.setHostUrl(m_Dav.depotUrl(QString(), false, false));
        key.setLogPageSize(pageSize);
        QVERIFY(key.save(CGlobalData::instance()->getServerAccessKeysPath(true) + QStringLiteral("dav.sakw"), true,
                         true));
        // False here only because no other member's keys exist.
        CServerAccessKeyManager::instance()->reloadFiles();
        CServerAccessKeyFile loaded;
        QVERIFY(CServerAccessKeyManager::instance()->getServerAccessKeyFile(kDepot, loaded));
        QCOMPARE(loaded.getLogPageSize(), pageSize);
    }

    void startJobs()
    {
        m_JobManager = new CJobManager;
        m_JobManager->setConnectionSettings(m_Database.settings());
        m_Manager = new CTransferManager;
        m_Manager->setConnectionSettings(m_Database.settings());
        m_Manager->setTimerIntervals(60000, 50, 50);
        connect(m_JobManager, &CJobManager::doNewJobs, m_Manager, &CTransferManager::onNewJobs);
        connect(m_Manager, &CTransferManager::doNewTransferCount, m_JobManager, &CJobManager::onNewTransferCount);
        connect(m_Manager, &CTransferManager::doNewEvent, this, [](AEvent* e) { IGuardedEmit::releaseConnection(e); });
    }

    static bool idle() { return CJobContainer::instance()->getJobCount() == 0; }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        // The depot's key file is the user's own.
        CGlobalData::instance()->setUserName(QStringLiteral("anna"));
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY2(m_Dav.start(), qPrintable(m_Dav.errorString()));
        m_DB = new CDBSpaceModelAPI(QStringLiteral("tst_CTransferManagerWebDAV"), m_Database.settings());
        CNetworkState::instance()->setSyncState(CNetworkState::eSyncOn);
        CSlotManager::instance()->setMaxSlots(3);
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        QVERIFY(m_Database.clearTables());
        QVERIFY(m_Database.runSql(
            QStringLiteral("INSERT INTO kl2.tbl_space (ID, GlobalID, LogPosition) VALUES (%1, '%2', '0')")
                .arg(kSpace)
                .arg(kSpaceGlobalID)));
        CJobContainer::instance()->clearAll();
        CSlotManager::instance()->clear();
        writeDepotKey(2000);
    }

    void cleanup()
    {
        if (m_Manager)
            m_Manager->onTermination();
        delete m_Manager;
        delete m_JobManager;
        m_Manager = nullptr;
        m_JobManager = nullptr;
    }

    void blobsAndMessagesTravelThroughTheDepot()
    {
        QVERIFY(m_Dav.makeFolder(QStringLiteral("space7")));
        useSpace(m_Dav.depotUrl(QStringLiteral("space7/")));
        quint32 row = 0;
        QVERIFY(writeFile(blobPath(kUp), QByteArray(70000, 'u')));
        QVERIFY(m_DB->insertTransferOut(QStringLiteral("PARENT"), kSpace, 42, 42, kUp, 0, false, 0, row));
        QVERIFY(m_Dav.writeFile(QStringLiteral("space7/data/dwn/") + kDown, "the blob from the depot"));
        QVERIFY(m_DB->insertTransferLoad(kSpace, kDown, 0, kDown, 23, false));
        QVERIFY(m_Dav.writeFile(QStringLiteral("space7/data/del/") + kGone, "old"));
        QVERIFY(m_DB->addTransferDelete(kSpace, kGone.toLatin1(), false));
        const QString package = CGlobalData::instance()->getTransferOutFolder(kSpace, true) + kPackage;
        QVERIFY(writeFile(package, "the package we send"));
        QVERIFY(m_DB->insertTransferOut(QString(), kSpace, 42, 42, kPackage, 0, false, 2, row));
        // A message another member put at position 4005, with 2000 to a page.
        QVERIFY(m_Dav.writeFile(QStringLiteral("space7/log/2L/5M"), "1.0,XX,OTHERM;the package we get"));
        QVERIFY(m_DB->insertLogPosition(kSpace, "4005", kMessage.toLatin1() + "M", 0));
        QVERIFY(m_DB->insertTransferLoad(kSpace, kMessage, 0, kMessage, 0, true));

        startJobs();
        QSignalSpy messages(m_Manager, &CTransferManager::doTransferMessage);
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);

        QCOMPARE(m_Dav.readFile(QStringLiteral("space7/data/upl/") + kUp), QByteArray(70000, 'u'));
        QFile archived(CArchiveManager::getBlobPath(kSpaceGlobalID, kDown, true, false) + kDown);
        QVERIFY(archived.open(QIODevice::ReadOnly));
        QCOMPARE(archived.readAll(), QByteArray("the blob from the depot"));
        QVERIFY(!m_Dav.exists(QStringLiteral("space7/data/del/") + kGone));
        QFile received(CGlobalData::instance()->getDataPath() + QStringLiteral("transferIn/%1/").arg(kSpace)
                       + kMessage);
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), QByteArray("the package we get"));
        // Ours lands in the first free place of the page of the space's position.
        QVERIFY(m_Dav.readFile(QStringLiteral("space7/log/0L/0M")).endsWith("the package we send"));
        QVERIFY(!QFileInfo::exists(package));
        QCOMPARE(count(QStringLiteral("tbl_transferload")), QStringLiteral("0"));
        QCOMPARE(count(QStringLiteral("tbl_transferdelete")), QStringLiteral("0"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Status) FROM kl2.tbl_transferout")),
                 QStringLiteral("777"));
        for (const QList<QVariant>& message : messages)
            QVERIFY2(message.at(0).value<CTransferManager::TTransferMessage>() != CTransferManager::eFailedToPrepare,
                     qPrintable(message.at(1).toString()));
    }

    void aRefusedUploadIsRetriedWhileTheSpaceWaits()
    {
        QVERIFY(m_Dav.makeFolder(QStringLiteral("space8")));
        CFaultProxy proxy(m_Dav.port());
        QVERIFY(proxy.start());
        CFaultProxy::CRule refuse;
        refuse.m_Method = "PUT";
        refuse.m_Path = QStringLiteral("upl");
        refuse.m_Status = 500;
        refuse.m_Times = 1;
        proxy.addRule(refuse);
        QString url = m_Dav.depotUrl(QStringLiteral("space8/"));
        url.replace(QStringLiteral(":%1/").arg(m_Dav.port()), QStringLiteral(":%1/").arg(proxy.port()));
        useSpace(url);
        quint32 row = 0;
        QVERIFY(writeFile(blobPath(kUp), QByteArray(5000, 'r')));
        QVERIFY(m_DB->insertTransferOut(QStringLiteral("PARENT"), kSpace, 42, 42, kUp, 0, false, 0, row));

        startJobs();
        QSignalSpy messages(m_Manager, &CTransferManager::doTransferMessage);
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
        QCOMPARE(m_Dav.readFile(QStringLiteral("space8/data/upl/") + kUp), QByteArray(5000, 'r'));
        QCOMPARE(count(QStringLiteral("tbl_transferout")), QStringLiteral("0"));
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.at(0).at(0).value<CTransferManager::TTransferMessage>(),
                 CTransferManager::eInternalServerError);
        QCOMPARE(messages.at(0).at(1).toString(), kUp);
        QCOMPARE(messages.at(0).at(2).toUInt(), kSpace);
    }

    // A depot that is down for a while: its transfers rest between attempts,
    // longer after each failure, so that the wait costs next to no processor
    // time and a bounded number of log lines; once the depot is back every
    // change travels.
    void aDepotThatIsDownIsWaitedForAtLittleCost()
    {
        constexpr int kOutageMs = 4000;
        constexpr int kSettleMs = 1000;
        constexpr int kFirstPauseMs = 50;
        constexpr int kPauseLimitMs = 400;
        QVERIFY(m_Dav.makeFolder(QStringLiteral("space10")));
        CDepotGate gate(m_Dav.port());
        QVERIFY(gate.open());
        const quint16 port = gate.port();
        gate.shut();
        QString url = m_Dav.depotUrl(QStringLiteral("space10/"));
        url.replace(QStringLiteral(":%1/").arg(m_Dav.port()), QStringLiteral(":%1/").arg(port));
        useSpace(url);
        quint32 row = 0;
        QVERIFY(writeFile(blobPath(kUp), QByteArray(70000, 'o')));
        QVERIFY(m_DB->insertTransferOut(QStringLiteral("PARENT"), kSpace, 42, 42, kUp, 0, false, 0, row));
        QVERIFY(writeFile(CGlobalData::instance()->getTransferOutFolder(kSpace, true) + kPackage, "sent after all"));
        QVERIFY(m_DB->insertTransferOut(QString(), kSpace, 42, 42, kPackage, 0, false, 1, row));

        startJobs();
        m_Manager->setRetryPauses(kFirstPauseMs, kPauseLimitMs);
        // The restart of transfers whose attempts are used up, far shorter
        // than in the program, and still longer than the longest rest.
        m_Manager->setTimerIntervals(60000, 1000, 1000);
        QSignalSpy messages(m_Manager, &CTransferManager::doTransferMessage);
        QStringList lines;
        qint64 cpu = 0;
        {
            CMessageCapture capture;
            m_JobManager->onJobManagerStarted();
            // Past loading the queue, the wait itself is measured.
            QTest::qWait(kSettleMs);
            const qint64 cpuBefore = cpuMs();
            QTest::qWait(kOutageMs - kSettleMs);
            cpu = cpuMs() - cpuBefore;
            lines = capture.messages();
        }
        // Rests of 50, 100, 200 and then 400 ms leave room for about a dozen
        // attempts of each transfer in the outage.
        int attempts = 0;
        for (const QList<QVariant>& message : messages)
            attempts += message.at(1).toString() == kUp ? 1 : 0;
        QVERIFY2(attempts >= 2 && attempts <= 14, qPrintable(QString::number(attempts)));
        QVERIFY2(lines.size() <= 300, qPrintable(QString::number(lines.size())));
        QVERIFY2(cpu * 100 <= (kOutageMs - kSettleMs) * 5,
                 qPrintable(QStringLiteral("%1 ms of processor time").arg(cpu)));

        QVERIFY(gate.open(port));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), kWait);
        QCOMPARE(m_Dav.readFile(QStringLiteral("space10/data/upl/") + kUp), QByteArray(70000, 'o'));
        QVERIFY(m_Dav.readFile(QStringLiteral("space10/log/0L/0M")).endsWith("sent after all"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(Status) FROM kl2.tbl_transferout")),
                 QStringLiteral("777"));
    }

    void aDepotWithoutPageSizeRefusesItsMessages()
    {
        writeDepotKey(0);
        QVERIFY(m_Dav.makeFolder(QStringLiteral("space9")));
        useSpace(m_Dav.depotUrl(QStringLiteral("space9/")));
        quint32 row = 0;
        QVERIFY(writeFile(CGlobalData::instance()->getTransferOutFolder(kSpace, true) + kPackage, "package"));
        QVERIFY(m_DB->insertTransferOut(QString(), kSpace, 42, 42, kPackage, 0, false, 1, row));
        startJobs();
        QSignalSpy messages(m_Manager, &CTransferManager::doTransferMessage);
        m_JobManager->onJobManagerStarted();
        QTRY_VERIFY_WITH_TIMEOUT(messages.count() >= 2, kWait);
        QCOMPARE(messages.at(0).at(0).value<CTransferManager::TTransferMessage>(), CTransferManager::eDepotFileNotFound);
        QCOMPARE(messages.at(0).at(1).toString(), QString::number(kSpace));
        QCOMPARE(messages.at(1).at(0).value<CTransferManager::TTransferMessage>(), CTransferManager::eFailedToPrepare);
        QVERIFY(!m_Dav.exists(QStringLiteral("space9/log/0L/0M")));
        QCOMPARE(count(QStringLiteral("tbl_transferout")), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(tst_CTransferManagerWebDAV)
#include "tst_CTransferManagerWebDAV.moc"
