#include <QtTest>

#include "CApacheDavServer.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "ReaderWriter/HostServerCom/CDAV2.h"

namespace
{
constexpr int kWait = 30000;
const QString kName = QStringLiteral("0123456789ABCDEF0123456789ABCDM");
} // namespace

// The depot jobs: message files read and checked, messages appended under
// their header, blobs fetched and stored, every job ending in one status.
class tst_CDAV2 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CApacheDavServer m_Server;

    CTransferUrl2 url(const QString& relative) const
    {
        CTransferUrl2 url;
        url.setUrl(m_Server.depotUrl(QStringLiteral("jobs/") + relative));
        return url;
    }

    static bool finished(CDAV2& jobs, CDAV2::CStatus* status)
    {
        QSignalSpy spy(&jobs, &CDAV2::doRequestFinished);
        if (!spy.wait(kWait) || spy.size() != 1)
            return false;
        *status = spy.at(0).at(0).value<CDAV2::CStatus>();
        return true;
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
        QVERIFY(m_Server.makeFolder(QStringLiteral("jobs")));
    }

    void messageFilesAreCheckedBeforeTheyAreStored_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("log");
        QTest::newRow("good") << QByteArray("1.0,XX,ABCM;package bytes") << int(CDAV2::eOk)
                              << QByteArray("package bytes") << QByteArray("ABCM") << QString();
        QTest::newRow("name without M") << QByteArray("1.0,XX,ABC;p") << int(CDAV2::eOk) << QByteArray("p")
                                        << QByteArray("ABCM") << QString();
        QTest::newRow("payload with separators") << QByteArray("1.0,XX,N;a;b,c") << int(CDAV2::eOk)
                                                 << QByteArray("a;b,c") << QByteArray("NM") << QString();
        QTest::newRow("no separator") << QByteArray("1.0,XX,ABCM") << int(CDAV2::eBadMessage) << QByteArray()
                                      << QByteArray() << "no content in message";
        QTest::newRow("two fields") << QByteArray("1.0,ABCM;package") << int(CDAV2::eBadMessage) << QByteArray()
                                    << QByteArray() << "wrong Message-Format!";
        QTest::newRow("nothing after the separator") << QByteArray("1.0,XX,ABCM;") << int(CDAV2::eBadMessage)
                                                     << QByteArray() << QByteArray() << "no content in message";
        QTest::newRow("empty") << QByteArray() << int(CDAV2::eBadMessage) << QByteArray() << QByteArray()
                               << "got empty message";
        // The name is kept with the space's log position: one too long to keep is no message.
        QTest::newRow("name of the longest kept length") << QByteArray("1.0,XX,") + QByteArray(254, 'A') + ";p"
                                                         << int(CDAV2::eOk) << QByteArray("p")
                                                         << QByteArray(254, 'A') + 'M' << QString();
        QTest::newRow("name one byte too long") << QByteArray("1.0,XX,") + QByteArray(255, 'A') + ";p"
                                                << int(CDAV2::eBadMessage) << QByteArray() << QByteArray()
                                                << "message name too long: 256 bytes";
        QTest::newRow("name of 300 bytes") << QByteArray("1.0,XX,") + QByteArray(300, 'A') + "M;payload"
                                           << int(CDAV2::eBadMessage) << QByteArray() << QByteArray()
                                           << "message name too long: 301 bytes";
    }

    void messageFilesAreCheckedBeforeTheyAreStored()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, kind);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, name);
        QFETCH(QString, log);
        QVERIFY(m_Server.writeFile(QStringLiteral("jobs/log/0L/0M"), file));
        CMessageCapture capture;
        const QString destination = m_Local.filePath(QStringLiteral("in/%1/0M").arg(QTest::currentDataTag()));
        CDAV2 jobs;
        jobs.getLog(url(QStringLiteral("log/0L/0M")), CPath(destination));
        CDAV2::CStatus status;
        QVERIFY(finished(jobs, &status));
        QCOMPARE(status.m_Kind, kind);
        if (kind == CDAV2::eOk) {
            QFile stored(destination);
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QCOMPARE(stored.readAll(), payload);
            QCOMPARE(jobs.getMessageName(), name);
        } else {
            QVERIFY(capture.contains(log));
            QVERIFY(!QFile::exists(destination));
        }
    }

    void aFreePositionIsAFailedRequestWithoutWarning()
    {
        CMessageCapture capture;
        CDAV2 jobs;
        jobs.getLog(url(QStringLiteral("log/9L/9M")), CPath(m_Local.filePath(QStringLiteral("free"))));
        CDAV2::CStatus status;
        QVERIFY(finished(jobs, &status));
        QCOMPARE(status.m_Kind, int(CDAV2::eRequestFailed));
        QCOMPARE(status.m_NetworkError, 203);
        QCOMPARE(status.m_HttpStatus, 404);
        QVERIFY(capture.messages(QtWarningMsg).filter(QStringLiteral("Status(")).isEmpty());
        // The normal end of every read of a log: nothing critical about it.
        QVERIFY2(capture.messages(QtCriticalMsg).isEmpty(), qPrintable(capture.messages().join(QLatin1Char('\n'))));
    }

    void anAppendedMessageCarriesItsHeader_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::newRow("package") << QByteArray("encrypted package");
        QTest::newRow("empty package") << QByteArray();
    }

    void anAppendedMessageCarriesItsHeader()
    {
        QFETCH(QByteArray, package);
        CMessageCapture capture;
        const QString source = m_Local.filePath(QStringLiteral("package"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(package);
        file.close();
        const QString page = QStringLiteral("log/%1L/").arg(QTest::currentDataTag()[0] == 'e' ? 7 : 6);
        CDAV2 jobs;
        jobs.putLog(CPath(source), url(page + kName), 345, 2000);
        CDAV2::CStatus status;
        QVERIFY(finished(jobs, &status));
        QCOMPARE(status.m_Kind, int(CDAV2::eOk));
        QCOMPARE(m_Server.readFile(QStringLiteral("jobs/") + page + QStringLiteral("345M")),
                 QByteArray("1.0,XX,") + kName.toUtf8() + ';' + package);
        QVERIFY(!m_Server.exists(QStringLiteral("jobs/") + page + kName));
    }

    void anAppendNeedsAGlobalIdName_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kind");
        QTest::newRow("29") << 29 << int(CDAV2::eSourceError);
        QTest::newRow("30") << 30 << int(CDAV2::eOk);
    }

    void anAppendNeedsAGlobalIdName()
    {
        QFETCH(int, length);
        QFETCH(int, kind);
        CMessageCapture capture;
        const QString source = m_Local.filePath(QStringLiteral("short"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("p");
        file.close();
        CDAV2 jobs;
        QSignalSpy done(&jobs, &CDAV2::doRequestFinished);
        jobs.putLog(CPath(source), url(QStringLiteral("log/8L/") + QString(length - 1, QLatin1Char('A')) + 'M'), 0,
                    2000);
        if (kind == CDAV2::eSourceError) {
            QCOMPARE(done.size(), 1);
            const auto status = done.at(0).at(0).value<CDAV2::CStatus>();
            QCOMPARE(status.m_Kind, kind);
            QCOMPARE(status.m_NetworkError, 99);
            QCOMPARE(status.m_HttpStatus, 0);
            QVERIFY(!m_Server.exists(QStringLiteral("jobs/log/8L")));
        } else {
            QVERIFY(done.wait(kWait));
            QCOMPARE(done.at(0).at(0).value<CDAV2::CStatus>().m_Kind, kind);
        }
    }

    void aMissingSourceIsRefusedBeforeAnyRequest()
    {
        CMessageCapture capture;
        CDAV2 jobs;
        QSignalSpy done(&jobs, &CDAV2::doRequestFinished);
        jobs.putBlob(CPath(m_Local.filePath(QStringLiteral("absent"))), url(QStringLiteral("data/abc/A")));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.at(0).at(0).value<CDAV2::CStatus>().m_Kind, int(CDAV2::eSourceError));
        QVERIFY(capture.contains(QStringLiteral("Src does not exists")));
    }

    void blobsGoUpAndComeBackAfterWhatIsThere()
    {
        const QByteArray content = QByteArray(100000, 'b') + QByteArray("end");
        const QString source = m_Local.filePath(QStringLiteral("blob"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        CDAV2 jobs;
        jobs.putBlob(CPath(source), url(QStringLiteral("data/abc/B")));
        CDAV2::CStatus status;
        QVERIFY(finished(jobs, &status));
        QCOMPARE(status.m_Kind, int(CDAV2::eOk));
        QCOMPARE(m_Server.readFile(QStringLiteral("jobs/data/abc/B")), content);

        // A destination that already holds the first bytes is continued.
        const QString destination = m_Local.filePath(QStringLiteral("got/B"));
        QDir().mkpath(QFileInfo(destination).absolutePath());
        QFile partial(destination);
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(content.left(4000));
        partial.close();
        jobs.getBlob(url(QStringLiteral("data/abc/B")), CPath(destination));
        QVERIFY(finished(jobs, &status));
        QCOMPARE(status.m_Kind, int(CDAV2::eOk));
        QVERIFY(partial.open(QIODevice::ReadOnly));
        QCOMPARE(partial.readAll(), content);
    }

    void aFailedBlobDownloadKeepsWhatArrived()
    {
        CMessageCapture capture;
        const QString destination = m_Local.filePath(QStringLiteral("kept"));
        QFile partial(destination);
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write("kept bytes");
        partial.close();
        CDAV2 jobs;
        jobs.getBlob(url(QStringLiteral("data/abc/none")), CPath(destination));
        CDAV2::CStatus status;
        QVERIFY(finished(jobs, &status));
        QCOMPARE(status.m_Kind, int(CDAV2::eRequestFailed));
        QVERIFY(partial.open(QIODevice::ReadOnly));
        QCOMPARE(partial.readAll(), QByteArray("kept bytes"));
    }
};

QTEST_GUILESS_MAIN(tst_CDAV2)
#include "tst_CDAV2.moc"
