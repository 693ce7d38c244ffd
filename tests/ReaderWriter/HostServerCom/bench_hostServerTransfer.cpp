// Upload and download throughput of one blob to the stand-in host server,
// through the transfer operations and through curl to the same server in the
// same run. Prints figures, asserts only that the bytes arrive.
//
//   KL_BENCH_HOSTSERVER_MB     size of the blob in MB (default 8; 200 for the full run)
//   KL_BENCH_HOSTSERVER_BLOCK  block size of the operations (default 256000)
#include <QtTest>

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "CBenchSize.h"
#include "CHostServerTestEnvironment.h"
#include "CLogJobRecorder.h"
#include "CStandInHostServer.h"
#include "ReaderWriter/HostServerCom/ATransferObject.h"
#include "ReaderWriter/HostServerCom/CPrototypeFactory.h"
#include "ReaderWriter/HostServerCom/CDownload.h"
#include "ReaderWriter/HostServerCom/CUpload.h"

namespace
{
const QString kPassword = QStringLiteral("5A5A5A5A0000111122223333444455556666");

// Runs the event loop until the operation ends: a polling wait would sleep
// between rounds and measure its own pauses.
void runUntilEnded(ITransfer* operation)
{
    QEventLoop loop;
    QObject::connect(operation, &ITransfer::doTransferFinished, &loop, &QEventLoop::quit);
    QObject::connect(operation, &ITransfer::doTransferFailed, &loop, &QEventLoop::quit);
    QObject::connect(operation, &ITransfer::doTransferFailedInternal, &loop, &QEventLoop::quit);
    QObject::connect(operation, &ITransfer::doTimeOut, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
}

double megabytesPerSecond(qint64 bytes, qint64 milliseconds)
{
    return milliseconds <= 0 ? 0.0 : (double(bytes) / 1e6) / (double(milliseconds) / 1000.0);
}

qint64 setting(const char* name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}
} // namespace

class bench_hostServerTransfer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CStandInHostServer m_Server;
    qint64 m_Size = 0;
    quint64 m_Block = 0;
    QString m_Blob;
    QByteArray m_Digest;

    CTransferUrl2 url(const QString& path) const
    {
        CTransferUrl2 result;
        result.setUrl(QStringLiteral("http://bench:%1@127.0.0.1:%2%3").arg(kPassword).arg(m_Server.port()).arg(path));
        return result;
    }

    QString target(const QString& path, const QString& query) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2?%3").arg(m_Server.port()).arg(path, query);
    }

    static bool runCurl(const QStringList& arguments, QByteArray* output = nullptr)
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
            return false;
        if (output)
            *output = curl.readAllStandardOutput();
        return true;
    }

    static QByteArray header(const QByteArray& headers, const QByteArray& name)
    {
        for (const QByteArray& line : headers.split('\n')) {
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 120000));
        QVERIFY(m_Server.start());
        m_Server.addAccount(QStringLiteral("/bench/"), QStringLiteral("bench"), kPassword, false);
        m_Server.setRecordedBodyLimit(0);
        m_Size = setting("KL_BENCH_HOSTSERVER_MB", CBenchSize::pick(8, 1)) * 1000000;
        m_Block = quint64(setting("KL_BENCH_HOSTSERVER_BLOCK", 256000));
        m_Blob = m_Local.filePath(QStringLiteral("blob"));
        QFile file(m_Blob);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCryptographicHash digest(QCryptographicHash::Md5);
        QRandomGenerator generator(3);
        QByteArray chunk(1 << 20, '\0');
        for (qint64 written = 0; written < m_Size; written += chunk.size()) {
            if (written + chunk.size() > m_Size)
                chunk.resize(int(m_Size - written));
            generator.fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
            file.write(chunk);
            digest.addData(chunk);
        }
        file.close();
        m_Digest = digest.result();
        qInfo("blob: %lld bytes, block size %llu", m_Size, m_Block);
    }

    void operations()
    {
        auto* blob = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(0);
        blob->init(0, m_Blob, m_Size);
        blob->initHash();
        CUpload upload(blob, AProtocol::getProtocol(url(QStringLiteral("/bench/data/ops"))),
                       url(QStringLiteral("/bench/data/ops")), m_Block, 1, 0, nullptr);
        CLogJobRecorder uploaded(&upload);
        QElapsedTimer clock;
        clock.start();
        upload.processObject();
        runUntilEnded(&upload);
        const qint64 uploadTime = clock.elapsed();
        QCOMPARE(uploaded.m_Events, QStringList {QStringLiteral("finished")});
        QCOMPARE(QCryptographicHash::hash(m_Server.file(QStringLiteral("/bench/data/ops")), QCryptographicHash::Md5),
                 m_Digest);

        const QString copy = m_Local.filePath(QStringLiteral("downloaded"));
        auto* destination = CPrototypeFactory<ATransferObject, false>::instance()->newInstance(0);
        destination->init(0, copy, 0);
        CDownload download(destination, AProtocol::getProtocol(url(QStringLiteral("/bench/data/ops"))),
                           url(QStringLiteral("/bench/data/ops")), m_Block, 2, 0, false);
        CLogJobRecorder downloaded(&download);
        clock.restart();
        download.processObject();
        runUntilEnded(&download);
        const qint64 downloadTime = clock.elapsed();
        QCOMPARE(downloaded.m_Events, QStringList {QStringLiteral("finished")});
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCryptographicHash digest(QCryptographicHash::Md5);
        QVERIFY(digest.addData(&file));
        QCOMPARE(digest.result(), m_Digest);
        QFile::remove(copy);
        qInfo("operations: upload %.1f MB/s (%d requests), download %.1f MB/s (%d requests)",
              megabytesPerSecond(m_Size, uploadTime), m_Server.requests("PUT").size(),
              megabytesPerSecond(m_Size, downloadTime), m_Server.requests("GET").size());
    }

    void curlToTheSameServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
            QSKIP("curl is not installed");
        QByteArray headers;
        QVERIFY(runCurl({QStringLiteral("-s"), QStringLiteral("-D"), QStringLiteral("-"), QStringLiteral("-o"),
                         QStringLiteral("/dev/null"), QStringLiteral("--data-binary"), QStringLiteral("LOGIN"),
                         target(QStringLiteral("/bench/"), QStringLiteral("vx-id=tt1"))},
                        &headers));
        const QByteArray session = header(headers, "Y3Session");
        const QByteArray nextCode = QByteArray::fromHex(header(headers, "Y3NextCode"));
        QVERIFY(!session.isEmpty());
        const QByteArray keyCode = CStandInHostServer::expectedKeyCode(nextCode, kPassword);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(runCurl({QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                         QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("-H"),
                         QStringLiteral("Y3Session: ") + QString::fromLatin1(session), QStringLiteral("-H"),
                         QStringLiteral("Y3KeyCode: ") + QString::fromLatin1(keyCode), QStringLiteral("-H"),
                         QStringLiteral("Y3MD5Check: ") + QString::fromLatin1(m_Digest.toHex()), QStringLiteral("-T"),
                         m_Blob, target(QStringLiteral("/bench/data/curl"), QStringLiteral("vx-id=tt2"))}));
        const qint64 uploadTime = clock.elapsed();
        QCOMPARE(QCryptographicHash::hash(m_Server.file(QStringLiteral("/bench/data/curl")), QCryptographicHash::Md5),
                 m_Digest);

        const QString copy = m_Local.filePath(QStringLiteral("curl-downloaded"));
        clock.restart();
        QVERIFY(runCurl({QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), copy, QStringLiteral("-H"),
                         QStringLiteral("Seek-Pos: 0"), QStringLiteral("-H"), QStringLiteral("Maximum-Length: 0"),
                         target(QStringLiteral("/bench/data/curl"),
                                QStringLiteral("vx-id=tt3&SeekPos=0&MaximumLength=0"))}));
        const qint64 downloadTime = clock.elapsed();
        QCOMPARE(QFileInfo(copy).size(), m_Size);
        QFile::remove(copy);
        qInfo("curl: upload %.1f MB/s, download %.1f MB/s (one request each)",
              megabytesPerSecond(m_Size, uploadTime), megabytesPerSecond(m_Size, downloadTime));
    }
};

QTEST_GUILESS_MAIN(bench_hostServerTransfer)
#include "bench_hostServerTransfer.moc"
