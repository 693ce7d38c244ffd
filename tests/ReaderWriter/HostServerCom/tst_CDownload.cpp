#include <QtTest>

#include <QRandomGenerator>

#include "CHostServerTestEnvironment.h"
#include "CLogJobRecorder.h"
#include "CMessageCapture.h"
#include "CScriptedProtocol.h"
#include "CStandInHostServer.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CBlob.h"
#include "ReaderWriter/HostServerCom/CDownload.h"
#include "ReaderWriter/HostServerCom/CHostServerTransferData.h"
#include "ReaderWriter/HostServerCom/CKL2Message.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"

using TRule = CStandInHostServer::TRule;

namespace
{
const QString kPassword = QStringLiteral("11112222333344445555666677778888");
constexpr quint64 kJob = 31;
constexpr int kWait = 15000;

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}
} // namespace

// The download operation: block by block into a transfer object, resumed
// from what is there, ended by the completeness test of the object.
class tst_CDownload : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CStandInHostServer* m_Server = nullptr;

    CTransferUrl2 blobUrl(const QString& path) const
    {
        CTransferUrl2 url;
        url.setUrl(QStringLiteral("kl2://u4:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server->port()).arg(path));
        url.setRestoreID(9);
        return url;
    }

    static QByteArray fileContent(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    CDownload* download(const QString& serverPath, const QString& localPath, quint64 blockSize,
                        ATransferObject* object = nullptr)
    {
        const qint64 present = QFileInfo(localPath).size();
        if (!object)
            object = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(0);
        object->init(present, localPath, 0);
        return new CDownload(object, AProtocol::getProtocol(blobUrl(serverPath)), blobUrl(serverPath), blockSize, kJob,
                             quint64(present), false);
    }

    static bool ended(CLogJobRecorder& recorder)
    {
        return QTest::qWaitFor([&] { return !recorder.m_Events.isEmpty(); }, kWait);
    }

private slots:
    void initTestCase() { QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 1500)); }

    void init()
    {
        m_Server = new CStandInHostServer();
        QVERIFY(m_Server->start());
        m_Server->addAccount(QStringLiteral("/kl2/S4/"), QStringLiteral("u4"), kPassword, true);
    }

    void cleanup()
    {
        QCOMPARE(m_Server->secretLeaks(), 0);
        delete m_Server;
        m_Server = nullptr;
    }

    void aBlobArrivesByteForByte_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<quint64>("blockSize");
        QTest::newRow("1 MiB + 3 B") << 1048579 << quint64(65536);
        // Whole blocks: the empty reply after the last one ends the download.
        QTest::newRow("whole blocks") << 4 * 65536 << quint64(65536);
    }

    void aBlobArrivesByteForByte()
    {
        QFETCH(int, size);
        QFETCH(quint64, blockSize);
        const QByteArray content = randomBytes(size);
        m_Server->setFile(QStringLiteral("/kl2/S4/data/B1D"), content);
        const QString path = m_Local.filePath(QStringLiteral("blob-%1").arg(size));
        CDownload* job = download(QStringLiteral("/kl2/S4/data/B1D"), path, blockSize);
        CLogJobRecorder recorder(job);
        job->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
        QCOMPARE(fileContent(path), content);
        qint64 last = 0;
        for (const auto& progress : recorder.m_Progress) {
            QVERIFY(progress.first >= last);
            QCOMPARE(progress.second, qint64(size));
            last = progress.first;
        }
        QCOMPARE(last, qint64(size));
        delete job;
    }

    void aBrokenDownloadResumesFromTheLocalFile()
    {
        const QByteArray content = randomBytes(300000);
        m_Server->setFile(QStringLiteral("/kl2/S4/data/B2D"), content);
        TRule rule;
        rule.method = "GET";
        rule.skip = 2;
        // Every time: the network layer sends a request once more itself when
        // a reused connection closes.
        rule.times = -1;
        rule.action = TRule::eClose;
        m_Server->addRule(rule);
        const QString path = m_Local.filePath(QStringLiteral("resumed"));
        CDownload* first = download(QStringLiteral("/kl2/S4/data/B2D"), path, 65536);
        CLogJobRecorder broken(first);
        first->processObject();
        QVERIFY(ended(broken));
        QCOMPARE(broken.m_Errors, QList<AProtocol::TInternalErrorType> {AProtocol::eHostNotReachable});
        QCOMPARE(QFileInfo(path).size(), qint64(2 * 65536));
        delete first;
        m_Server->clearRules();
        m_Server->clearRequests();

        CDownload* second = download(QStringLiteral("/kl2/S4/data/B2D"), path, 65536);
        CLogJobRecorder recorder(second);
        second->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
        QCOMPARE(fileContent(path), content);
        QCOMPARE(m_Server->requests("GET").first().header("Seek-Pos"), QByteArray::number(2 * 65536));
        delete second;
    }

    void aLocalFileLongerThanTheBlobStartsAgain()
    {
        m_Server->setFile(QStringLiteral("/kl2/S4/data/B3D"), "short");
        const QString path = m_Local.filePath(QStringLiteral("longer"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("much longer than the blob");
        file.close();
        CDownload* job = download(QStringLiteral("/kl2/S4/data/B3D"), path, 65536);
        CLogJobRecorder recorder(job);
        job->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("failed")});
        QVERIFY(!QFile::exists(path));
        delete job;
    }

    void aTimedOutDownloadCanBeStartedAgain()
    {
        m_Server->setFile(QStringLiteral("/kl2/S4/data/B4D"), "content");
        TRule rule;
        rule.method = "GET";
        rule.action = TRule::eHang;
        m_Server->addRule(rule);
        const QString path = m_Local.filePath(QStringLiteral("timed"));
        CDownload* job = download(QStringLiteral("/kl2/S4/data/B4D"), path, 65536);
        CLogJobRecorder recorder(job);
        job->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("timeOut")});
        m_Server->releaseHeld();
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return recorder.m_Events.size() > 1; }, kWait));
        QCOMPARE(recorder.m_Events.last(), QStringLiteral("finished"));
        QCOMPARE(fileContent(path), QByteArray("content"));
        delete job;
    }

    void aLogMessageIsCheckedAfterEveryReply()
    {
        const QByteArray frame = CKL2MessageFrame::build(QByteArray(31, 'K') + 'M', QByteArray(500, 'k'));
        m_Server->setFile(QStringLiteral("/kl2/S4/protolog/42.log"), QByteArray(1000, 'x') + frame + "next frame");
        const QString path = m_Local.filePath(QStringLiteral("message"));
        auto* message = static_cast<CKL2Message*>(CPrototypeFactory<ATransferObject, false>::instance()->newInstance(3));
        message->setCheckEachReply(true);
        message->init(1000, path, 0);
        // Whole blocks of the frame's size: without the check the first full
        // block would ask for more.
        CDownload* job = new CDownload(message, AProtocol::getProtocol(blobUrl(QStringLiteral("/kl2/S4/protolog/42.log"))),
                                       blobUrl(QStringLiteral("/kl2/S4/protolog/42.log")), quint64(frame.size()), kJob,
                                       0, false);
        CLogJobRecorder recorder(job);
        job->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
        QCOMPARE(fileContent(path), QByteArray(500, 'k'));
        QCOMPARE(m_Server->requests("GET").size(), 1);
        delete job;
    }

    void aDamagedLogMessageIsAskedForAgain()
    {
        QByteArray frame = CKL2MessageFrame::build(QByteArray(31, 'L') + 'M', QByteArray(100, 'l'));
        QByteArray damaged = frame;
        damaged[60] = 'X';
        m_Server->setFile(QStringLiteral("/kl2/S4/protolog/43.log"), QByteArray(200, 'x') + damaged);
        const QString path = m_Local.filePath(QStringLiteral("damaged"));
        auto* message = static_cast<CKL2Message*>(CPrototypeFactory<ATransferObject, false>::instance()->newInstance(3));
        message->setCheckEachReply(true);
        message->init(200, path, 0);
        const CTransferUrl2 url = blobUrl(QStringLiteral("/kl2/S4/protolog/43.log"));
        CDownload* job = new CDownload(message, AProtocol::getProtocol(url), url, quint64(frame.size()), kJob, 0, false);
        CLogJobRecorder recorder(job);
        job->processObject();
        QVERIFY(ended(recorder));
        QCOMPARE(recorder.m_Events, QStringList {QStringLiteral("failed")});
        m_Server->setFile(QStringLiteral("/kl2/S4/protolog/43.log"), QByteArray(200, 'x') + frame);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return recorder.m_Events.size() > 1; }, kWait));
        QCOMPARE(recorder.m_Events.last(), QStringLiteral("finished"));
        QCOMPARE(fileContent(path), QByteArray(100, 'l'));
        const QList<CStandInHostServer::TRequest> gets = m_Server->requests("GET");
        QCOMPARE(gets.at(0).header("Seek-Pos"), QByteArray("200"));
        QCOMPARE(gets.at(1).header("Seek-Pos"), QByteArray("200"));
        delete job;
    }

    void aReplyWithoutDataDoesNotBlockTheNextRequest()
    {
        auto* protocol = new CScriptedProtocol();
        auto* blob = new CBlob();
        blob->init(0, m_Local.filePath(QStringLiteral("scripted")), 0);
        CDownload job(blob, protocol, blobUrl(QStringLiteral("/x")), 100, kJob, 0, false);
        CLogJobRecorder recorder(&job);
        job.processObject();
        emit protocol->doDownloadComplete(nullptr);
        QTRY_COMPARE(recorder.m_Events, QStringList {QStringLiteral("failed")});
        job.processObject();
        QCOMPARE(protocol->names(), (QStringList {QStringLiteral("download"), QStringLiteral("download")}));
    }

    void aRefusedRangeIsCorrectedOnce()
    {
        auto* protocol = new CScriptedProtocol(true);
        auto* blob = new CBlob();
        blob->init(0, m_Local.filePath(QStringLiteral("ranged")), 10);
        CDownload job(blob, protocol, blobUrl(QStringLiteral("/x")), 100, kJob, 0, true);
        CLogJobRecorder recorder(&job);
        job.processObject();
        QCOMPARE(protocol->m_Calls.last().length, quint64(10));
        emit protocol->doInternalError(AProtocol::eRequestRangeNotSatisfiable);
        QCOMPARE(protocol->m_Calls.size(), 2);
        QCOMPARE(protocol->m_Calls.last().length, quint64(0));
        QVERIFY(protocol->m_Calls.last().useRange);
        emit protocol->doInternalError(AProtocol::eRequestRangeNotSatisfiable);
        QCOMPARE(protocol->m_Calls.size(), 2);
        QCOMPARE(recorder.m_Errors, QList<AProtocol::TInternalErrorType> {AProtocol::eRequestRangeNotSatisfiable});
    }

    void tooMuchDataIsCut()
    {
        auto* protocol = new CScriptedProtocol();
        const QString path = m_Local.filePath(QStringLiteral("cut"));
        auto* blob = new CBlob();
        blob->init(0, path, 0);
        CDownload job(blob, protocol, blobUrl(QStringLiteral("/x")), 100, kJob, 0, false);
        CLogJobRecorder recorder(&job);
        CMessageCapture capture;
        job.processObject();
        protocol->reply(&AProtocol::doDownloadComplete, SIGNAL(doDownloadComplete(ITransferData*)),
                        new CHostServerTransferData(QByteArray(), QByteArray(), QByteArray(), "0123456789", "4"));
        QTRY_COMPARE(recorder.m_Events, QStringList {QStringLiteral("finished")});
        QCOMPARE(fileContent(path), QByteArray("0123"));
        QVERIFY(capture.contains(QStringLiteral("Too much Data, resize!")));
    }

    void theLastPageOfTheSameFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("a page file") << "/kl2/S4/protolog/17.log";
        QTest::newRow("a folder") << "/kl2/S4/protolog/";
    }

    void theLastPageOfTheSameFolder()
    {
        QFETCH(QString, path);
        auto* protocol = new CScriptedProtocol();
        auto* blob = new CBlob();
        blob->init(0, m_Local.filePath(QStringLiteral("page")), 0);
        CDownload job(blob, protocol, blobUrl(path), 100, kJob, 0, false);
        job.changeToLastLog();
        QCOMPARE(protocol->m_Calls.last().url.getPath().toString(), QStringLiteral("/kl2/S4/protolog/last.log"));
        QVERIFY(protocol->m_Calls.last().url.getUrl().query().contains(QLatin1String("Y3RID=9")));
    }
};

QTEST_GUILESS_MAIN(tst_CDownload)
#include "tst_CDownload.moc"
