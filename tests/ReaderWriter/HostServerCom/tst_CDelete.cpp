#include <QtTest>

#include "CHostServerTestEnvironment.h"
#include "CLogJobRecorder.h"
#include "CMessageCapture.h"
#include "CScriptedProtocol.h"
#include "CStandInHostServer.h"
#include "ReaderWriter/HostServerCom/CDelete.h"
#include "ReaderWriter/HostServerCom/CGetLog.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CPutLog.h"

namespace
{
const QString kPassword = QStringLiteral("CAFEBABE00112233CAFEBABE00112233");
constexpr quint64 kJob = 51;
constexpr int kWait = 15000;
} // namespace

// The delete operation and the log operations' handling of a missing protocol.
class tst_CDelete : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    CStandInHostServer* m_Server = nullptr;

    CTransferUrl2 blobUrl(const QString& path) const
    {
        CTransferUrl2 url;
        url.setUrl(QStringLiteral("kl2://u6:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server->port()).arg(path));
        url.setRestoreID(4);
        return url;
    }

private slots:
    void initTestCase() { QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 1500)); }

    void init()
    {
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
        m_Server->addAccount(QStringLiteral("/kl2/S6/"), QStringLiteral("u6"), kPassword, true);
    }

    void cleanup()
    {
        QCOMPARE(m_Server->secretLeaks(), 0);
        delete m_Server;
        m_Server = nullptr;
    }

    void logsInAndRemovesTheObject()
    {
        m_Server->setFile(QStringLiteral("/kl2/S6/data/XD"), "blob");
        const CTransferUrl2 url = blobUrl(QStringLiteral("/kl2/S6/data/XD"));
        CDelete job(AProtocol::getProtocol(url), url, kJob);
        CLogJobRecorder recorder(&job);
        job.processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder.m_Events.isEmpty(); }, kWait));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
        QVERIFY(!m_Server->hasFile(QStringLiteral("/kl2/S6/data/XD")));
        QCOMPARE(m_Server->requests("POST").last().body, QByteArray("REMOVE"));
        QCOMPARE(m_Server->keyCodeFailures(), 0);
    }

    void aMissingObjectFails()
    {
        const CTransferUrl2 url = blobUrl(QStringLiteral("/kl2/S6/data/none"));
        CDelete job(AProtocol::getProtocol(url), url, kJob);
        CLogJobRecorder recorder(&job);
        job.processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder.m_Events.isEmpty(); }, kWait));
        QCOMPARE(recorder.m_Errors, QList<AProtocol::TInternalErrorType> {AProtocol::eNotFound});
    }

    void afterAbortNothingIsReported()
    {
        auto* protocol = new CScriptedProtocol();
        CDelete job(protocol, blobUrl(QStringLiteral("/kl2/S6/data/XD")), kJob);
        CLogJobRecorder recorder(&job);
        CMessageCapture capture;
        job.processObject();
        job.abort();
        emit protocol->doDeleted();
        emit protocol->doTimeOut();
        QVERIFY(recorder.m_Events.isEmpty());
        QCOMPARE(capture.matching(QStringLiteral("Already aborted!")).size(), 2);
        job.reset();
        QVERIFY(capture.contains(QStringLiteral("Not implemented!")));
        QCOMPARE(protocol->names(), (QStringList {QStringLiteral("login"), QStringLiteral("abort")}));
    }

    void withoutAProtocolNothingIsCalled()
    {
        CMessageCapture capture;
        CDelete job(nullptr, blobUrl(QStringLiteral("/kl2/S6/data/XD")), kJob);
        job.abort();
        job.processObject();
        QVERIFY(job.isDAV());
        QCOMPARE(capture.matching(QStringLiteral("No Protocol!")).size(), 4);
        CGetLog getLog(nullptr);
        getLog.processObject();
        QVERIFY(getLog.isDAV());
        CPutLog putLog(nullptr);
        QVERIFY(!putLog.isValid());
        putLog.processObject();
        QCOMPARE(capture.matching(QStringLiteral("No logical Protocol!")).size(), 6);
    }
};

QTEST_GUILESS_MAIN(tst_CDelete)
#include "tst_CDelete.moc"
