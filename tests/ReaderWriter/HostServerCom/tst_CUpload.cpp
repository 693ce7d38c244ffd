#include <QtTest>

#include <QCryptographicHash>
#include <QRandomGenerator>

#include "CDBTestHelpers.h"
#include "CHostServerTestEnvironment.h"
#include "CLogJobRecorder.h"
#include "CMessageCapture.h"
#include "CScriptedProtocol.h"
#include "CStandInHostServer.h"
#include "CTestDatabase.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CBlob.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CUpload.h"
#include "ReaderWriter/HostServerCom/CWebDAVServerTransferData.h"
#include "dbapi/CDBSpaceModelAPI.h"

using TRule = CStandInHostServer::TRule;

namespace
{
const QString kPassword = QStringLiteral("99887766554433221100FFEEDDCCBBAA");
constexpr quint64 kJob = 41;
constexpr int kWait = 15000;
constexpr quint64 kBlock = 65536;

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(11);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}
} // namespace

// The upload operation: blocks with a fresh key code each, the position
// stored after every block, the MD5 check on the last one, and the check of
// what the depot holds before anything counts as done.
class tst_CUpload : public QObject
{
    Q_OBJECT

private:
    CTestDatabase m_Database;
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CStandInHostServer* m_Server = nullptr;
    CDBSpaceModelAPI* m_DB = nullptr;

    CTransferUrl2 blobUrl(const QString& path) const
    {
        CTransferUrl2 url;
        url.setUrl(QStringLiteral("kl2://u5:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server->port()).arg(path));
        url.setRestoreID(3);
        return url;
    }

    QString writeLocal(const QString& name, const QByteArray& content)
    {
        const QString path = m_Local.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    quint32 transferRow()
    {
        quint32 id = 0;
        if (!m_DB->insertTransferOut(QString(), 5, 42, 43, QStringLiteral("B_1"), 0, false, 0, id))
            return 0;
        return id;
    }

    QString storedPosition(quint32 row)
    {
        return single(m_Database, QStringLiteral("SELECT Position FROM kl2.tbl_transferout WHERE ID = %1").arg(row));
    }

    CUpload* upload(const QString& localPath, const QString& serverPath, quint64 transferID, ATransferObject** object)
    {
        auto* blob = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(0);
        blob->init(0, localPath, QFileInfo(localPath).size());
        blob->initHash();
        if (object)
            *object = blob;
        return new CUpload(blob, AProtocol::getProtocol(blobUrl(serverPath)), blobUrl(serverPath), kBlock, kJob,
                           transferID, m_DB);
    }

    static bool ended(CLogJobRecorder& recorder, int events = 1)
    {
        return QTest::qWaitFor([&] { return recorder.m_Events.size() >= events; }, kWait);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 1500));
        // The white list of a WebDAV host that confirms uploads by HEAD.
        QDir().mkpath(m_Home.path() + QStringLiteral("/.kl2"));
        QFile list(m_Home.path() + QStringLiteral("/.kl2/WebDAVSettings.xml"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("<?xml version=\"1.0\"?><LIST><EXPECTEDRESULTS><HOST><URL>dav.example</URL>"
                   "<PROTOCOL name=\"http\"><VERIFICATIONWITHHEAD>TRUE</VERIFICATIONWITHHEAD>"
                   "<REQUEST><KEYWORD>HEAD</KEYWORD><RESULTSUCCESS>200</RESULTSUCCESS></REQUEST></PROTOCOL>"
                   "</HOST></EXPECTEDRESULTS></LIST>");
        list.close();
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        m_DB = new CDBSpaceModelAPI(QStringLiteral("tst_CUpload"), m_Database.settings());
    }

    void cleanupTestCase()
    {
        delete m_DB;
        m_Database.stop();
    }

    void init()
    {
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
        m_Server->addAccount(QStringLiteral("/kl2/S5/"), QStringLiteral("u5"), kPassword, true);
    }

    void cleanup()
    {
        QCOMPARE(m_Server->secretLeaks(), 0);
        delete m_Server;
        m_Server = nullptr;
    }

    void aBlobIsStoredCheckedAndCountsAsDone()
    {
        const QByteArray content = randomBytes(5 * int(kBlock) + 123);
        const QString local = writeLocal(QStringLiteral("blob"), content);
        const quint32 row = transferRow();
        QVERIFY(row);
        CUpload* job = upload(local, QStringLiteral("/kl2/S5/data/U1D"), row, nullptr);
        CLogJobRecorder recorder(job);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return recorder.count(QStringLiteral("finished")) > 0; }, kWait));
        QTest::qWait(50);
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
        QCOMPARE(m_Server->file(QStringLiteral("/kl2/S5/data/U1D")), content);
        QCOMPARE(m_Server->keyCodeFailures(), 0);
        const QList<CStandInHostServer::TRequest> puts = m_Server->requests("PUT");
        QCOMPARE(puts.size(), 6);
        for (int i = 0; i < puts.size(); ++i)
            QCOMPARE(puts.at(i).hasHeader("Y3MD5Check"), i == 5);
        QCOMPARE(puts.last().header("Y3MD5Check"), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
        // The check asks for one byte of the stored object.
        QCOMPARE(m_Server->requests("GET").size(), 1);
        QCOMPARE(m_Server->requests("GET").first().header("Maximum-Length"), QByteArray("1"));
        QCOMPARE(storedPosition(row), QString::number(5 * kBlock));
        for (int i = 1; i < recorder.m_Progress.size(); ++i)
            QVERIFY(recorder.m_Progress.at(i).first >= recorder.m_Progress.at(i - 1).first);
        delete job;
    }

    // A block that timed out may or may not be stored: it is sent again, and
    // the upload is done only once the check has confirmed it.
    void aTimedOutBlockIsNeverTakenAsStored_data()
    {
        QTest::addColumn<int>("skip");
        QTest::newRow("a middle block") << 2;
        QTest::newRow("the last block") << 3;
    }

    void aTimedOutBlockIsNeverTakenAsStored()
    {
        QFETCH(int, skip);
        const QByteArray content = randomBytes(3 * int(kBlock) + 17);
        const QString local = writeLocal(QStringLiteral("timed"), content);
        const quint32 row = transferRow();
        TRule rule;
        rule.method = "PUT";
        rule.skip = skip;
        rule.action = TRule::eHang;
        m_Server->addRule(rule);
        CUpload* job = upload(local, QStringLiteral("/kl2/S5/data/U2D"), row, nullptr);
        CLogJobRecorder recorder(job);
        job->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("timeOut")});
        QCOMPARE(storedPosition(row), QString::number(skip == 3 ? 3 * kBlock : 2 * kBlock));
        m_Server->releaseHeld();

        job->processObject();
        QVERIFY(ended(recorder, 2));
        QTest::qWait(50);
        QCOMPARE(recorder.m_Events, (QStringList {QStringLiteral("timeOut"), QStringLiteral("finished")}));
        QCOMPARE(m_Server->file(QStringLiteral("/kl2/S5/data/U2D")), content);
        const QList<CStandInHostServer::TRequest> puts = m_Server->requests("PUT");
        QCOMPARE(puts.at(skip + 1).header("Seek-Pos"), puts.at(skip).header("Seek-Pos"));
        QCOMPARE(m_Server->requests("GET").size(), 1);
        delete job;
    }

    void aStoredObjectOfAnotherSizeFails()
    {
        const QString local = writeLocal(QStringLiteral("other size"), QByteArray(100, 'o'));
        TRule rule;
        rule.method = "GET";
        rule.status = 200;
        rule.headers = {{"Y3Length", "99"}};
        rule.body = "o";
        m_Server->addRule(rule);
        CUpload* job = upload(local, QStringLiteral("/kl2/S5/data/U3D"), 0, nullptr);
        CLogJobRecorder recorder(job);
        CMessageCapture capture;
        job->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Errors, QList<AProtocol::TInternalErrorType> {AProtocol::eExpectationFailed});
        QVERIFY(capture.contains(QStringLiteral("Blob unvollstaendig!")));
        delete job;
    }

    void anUploadWhoseLastBlockIsStoredOnlyChecks()
    {
        const QByteArray content(200, 'r');
        const QString local = writeLocal(QStringLiteral("restarted"), content);
        m_Server->setFile(QStringLiteral("/kl2/S5/data/U4D"), content);
        auto* blob = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(0);
        blob->init(200, local, 200);
        CUpload job(blob, AProtocol::getProtocol(blobUrl(QStringLiteral("/kl2/S5/data/U4D"))),
                    blobUrl(QStringLiteral("/kl2/S5/data/U4D")), kBlock, kJob, 0, nullptr);
        CLogJobRecorder recorder(&job);
        job.processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
        QVERIFY(m_Server->requests("PUT").isEmpty());
        QCOMPARE(m_Server->requests("GET").size(), 1);
    }

    void anEmptyObjectIsSentLikeAnyOther()
    {
        const QString local = writeLocal(QStringLiteral("empty"), QByteArray());
        CUpload* job = upload(local, QStringLiteral("/kl2/S5/data/U5D"), 0, nullptr);
        CLogJobRecorder recorder(job);
        job->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
        QVERIFY(m_Server->hasFile(QStringLiteral("/kl2/S5/data/U5D")));
        QCOMPARE(m_Server->requests("PUT").size(), 1);
        delete job;
    }

    // A source cut or removed while it is uploaded: what it now holds is not
    // what the upload began with. The attempt reports that once and sends
    // nothing more; no empty or short block is ever stored.
    void aSourceThatShrinksOrVanishesEndsTheAttempt_data()
    {
        QTest::addColumn<int>("startBlock");
        QTest::addColumn<int>("cutTo");
        QTest::addColumn<bool>("afterFirstBlock");
        // The read-ahead is 32 blocks: the file is read again only at block 32.
        QTest::newRow("cut below the resume position") << 32 << int(kBlock) * 16 << false;
        QTest::newRow("cut within the first read") << 0 << int(kBlock) * 16 + 5 << false;
        QTest::newRow("cut while the first block travels") << 0 << int(kBlock) * 16 << true;
        QTest::newRow("removed before the start") << 0 << -1 << false;
        QTest::newRow("removed while the first block travels") << 0 << -1 << true;
    }

    void aSourceThatShrinksOrVanishesEndsTheAttempt()
    {
        QFETCH(int, startBlock);
        QFETCH(int, cutTo);
        QFETCH(bool, afterFirstBlock);
        const QByteArray content = randomBytes(35 * int(kBlock));
        const QString local = writeLocal(QStringLiteral("shrinking"), content);
        const QString serverPath = QStringLiteral("/kl2/S5/data/U6D");
        if (startBlock > 0)
            m_Server->setFile(serverPath, content.left(startBlock * int(kBlock)));
        const quint32 row = transferRow();
        QVERIFY(row);
        auto change = [&] {
            if (cutTo < 0)
                QFile::remove(local);
            else
                QFile(local).resize(cutTo);
        };
        auto* blob = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(0);
        blob->init(qint64(startBlock) * qint64(kBlock), local, content.size());
        blob->initHash();
        CUpload job(blob, AProtocol::getProtocol(blobUrl(serverPath)), blobUrl(serverPath), kBlock, kJob, row, m_DB);
        CLogJobRecorder recorder(&job);
        if (afterFirstBlock) {
            // Changed by the server's thread as soon as the first block is stored,
            // long before the client reads the file again.
            connect(m_Server, &CStandInHostServer::requestHandled, m_Server, [&] {
                if (m_Server->requests("PUT").size() == 1)
                    change();
            }, Qt::DirectConnection);
        } else {
            change();
        }
        job.processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder.m_Events.isEmpty(); }, 5000));
        const int sent = m_Server->requests("PUT").size();
        QTest::qWait(300);
        disconnect(m_Server, &CStandInHostServer::requestHandled, m_Server, nullptr);
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("failedInternal")});
        QCOMPARE(recorder.m_Errors, QList<AProtocol::TInternalErrorType> {AProtocol::eReadingSource});
        QCOMPARE(m_Server->requests("PUT").size(), sent);
        QVERIFY(sent <= 32 - startBlock);
        for (const CStandInHostServer::TRequest& put : m_Server->requests("PUT"))
            QCOMPARE(put.bodyLength, qint64(kBlock));
        // What the depot holds is a prefix of what the upload began with.
        const QByteArray stored = m_Server->file(serverPath);
        QCOMPARE(stored, content.left(stored.size()));
    }

    void aWhiteListedHostIsCheckedByExistence()
    {
        auto* protocol = new CScriptedProtocol(true);
        const QString local = writeLocal(QStringLiteral("dav"), QByteArray(50, 'd'));
        auto* blob = new CBlob();
        blob->init(0, local, 50);
        CTransferUrl2 url;
        url.setUrl(QStringLiteral("dav://u:p@dav.example/space/blob"));
        CUpload job(blob, protocol, url, kBlock, kJob, 0, nullptr);
        CLogJobRecorder recorder(&job);
        job.processObject();
        protocol->reply(&AProtocol::doLoginSuccessful, SIGNAL(doLoginSuccessful(ITransferData*)),
                        new CWebDAVServerTransferData());
        QTRY_COMPARE(protocol->names(), (QStringList {QStringLiteral("login"), QStringLiteral("uploadDevice")}));
        emit protocol->doUploadAllComplete();
        QTRY_COMPARE(protocol->names().last(), QStringLiteral("fileExists"));
        emit protocol->doFileExists(true, 50);
        QTRY_COMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
    }

    void aFailingCheckIsTriedFourTimes()
    {
        auto* protocol = new CScriptedProtocol(true);
        const QString local = writeLocal(QStringLiteral("retried"), QByteArray(50, 'd'));
        auto* blob = new CBlob();
        blob->init(0, local, 50);
        CTransferUrl2 url;
        url.setUrl(QStringLiteral("dav://u:p@other.example/space/blob"));
        CUpload job(blob, protocol, url, kBlock, kJob, 0, nullptr);
        CLogJobRecorder recorder(&job);
        job.processObject();
        protocol->reply(&AProtocol::doLoginSuccessful, SIGNAL(doLoginSuccessful(ITransferData*)),
                        new CWebDAVServerTransferData());
        QTRY_COMPARE(protocol->m_Calls.size(), 2);
        emit protocol->doUploadAllComplete();
        for (int attempt = 1; attempt <= 4; ++attempt) {
            QTRY_COMPARE(protocol->names().count(QStringLiteral("download")), attempt);
            QCOMPARE(protocol->m_Calls.last().length, quint64(1));
            if (attempt % 2)
                emit protocol->doInternalError(AProtocol::eHostNotReachable);
            else
                emit protocol->doTimeOut();
        }
        QTRY_COMPARE(recorder.m_Events, QStringList {QStringLiteral("timeOut")});
        QCOMPARE(protocol->names().count(QStringLiteral("download")), 4);

        // A missing object is no reason to try again.
        job.processObject();
        protocol->reply(&AProtocol::doLoginSuccessful, SIGNAL(doLoginSuccessful(ITransferData*)),
                        new CWebDAVServerTransferData());
        QTRY_COMPARE(protocol->names().count(QStringLiteral("uploadDevice")), 2);
        emit protocol->doUploadAllComplete();
        QTRY_COMPARE(protocol->names().count(QStringLiteral("download")), 5);
        emit protocol->doInternalError(AProtocol::eNotFound);
        QTRY_COMPARE(recorder.m_Errors, QList<AProtocol::TInternalErrorType> {AProtocol::eFatalServerError});
    }
};

QTEST_GUILESS_MAIN(tst_CUpload)
#include "tst_CUpload.moc"
