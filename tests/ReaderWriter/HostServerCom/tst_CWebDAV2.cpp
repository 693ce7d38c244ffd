#include <QtTest>

#include <QRandomGenerator>

#include "CApacheDavServer.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/CWebDAV2.h"
#include "ReaderWriter/HostServerCom/CWebDAV2_p.h"

namespace
{
constexpr int kWait = 30000;

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

bool finishes(CWebDAV2& engine, bool* error)
{
    QSignalSpy spy(&engine, &CWebDAV2::requestFinished);
    if (!spy.wait(kWait) || spy.size() != 1)
        return false;
    *error = spy.at(0).at(0).toBool();
    return true;
}
} // namespace

// The request engine against a real WebDAV server: blobs through part files,
// messages onto free log positions, downloads that resume, and one request
// at a time.
class tst_CWebDAV2 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    QTemporaryDir m_Local;
    CApacheDavServer m_Server;
    int m_Space = 0;
    QString m_SpaceFolder;

    CTransferUrl2 url(const QString& relative) const
    {
        CTransferUrl2 url;
        url.setUrl(m_Server.depotUrl(m_SpaceFolder + QLatin1Char('/') + relative));
        return url;
    }

    QString local(const QString& name, const QByteArray& content)
    {
        const QString path = m_Local.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return path;
    }

    QByteArray stored(const QString& relative) const { return m_Server.readFile(m_SpaceFolder + '/' + relative); }
    bool storedExists(const QString& relative) const { return m_Server.exists(m_SpaceFolder + '/' + relative); }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        CWebDAV2::setSleepUnitForTests(20);
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
    }

    void init()
    {
        m_SpaceFolder = QStringLiteral("space%1").arg(++m_Space);
        QVERIFY(m_Server.makeFolder(m_SpaceFolder));
    }

    void repliesAreJudgedByTheStepsRule_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("networkError");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("counted");
        using R = EWebDavReplyRule;
        using O = EWebDavOutcome;
        QTest::newRow("2xx") << int(R::eDefault) << false << 0 << 201 << int(O::eSucceeded) << false;
        QTest::newRow("2xx with error") << int(R::eDefault) << true << 5 << 200 << int(O::eFatal) << true;
        QTest::newRow("default 404") << int(R::eDefault) << true << 203 << 404 << int(O::eError) << true;
        QTest::newRow("default time-out") << int(R::eDefault) << true << 4 << 0 << int(O::eError) << true;
        QTest::newRow("default 500") << int(R::eDefault) << true << 401 << 500 << int(O::eFatal) << true;
        QTest::newRow("get 404") << int(R::eGet) << true << 203 << 404 << int(O::eFatal) << true;
        QTest::newRow("get 403") << int(R::eGet) << true << 201 << 403 << int(O::eError) << true;
        QTest::newRow("move 412") << int(R::eMove) << false << 299 << 412 << int(O::eError) << true;
        QTest::newRow("move 502") << int(R::eMove) << true << 401 << 502 << int(O::eFatal) << true;
        QTest::newRow("move 500") << int(R::eMove) << true << 401 << 500 << int(O::eError) << true;
        QTest::newRow("move time-out") << int(R::eMove) << true << 4 << 0 << int(O::eFatal) << true;
        QTest::newRow("delete 404") << int(R::eDelete) << true << 203 << 404 << int(O::eNotFound) << true;
        QTest::newRow("exists 404") << int(R::eExists) << true << 203 << 404 << int(O::eNotFound) << false;
        QTest::newRow("exists 403") << int(R::eExists) << true << 201 << 403 << int(O::eError) << true;
        QTest::newRow("log position 404") << int(R::eLogPosition) << true << 203 << 404 << int(O::eMissing) << true;
        QTest::newRow("redirect") << int(R::eDefault) << false << 0 << 301 << int(O::eFatal) << true;
    }

    void repliesAreJudgedByTheStepsRule()
    {
        QFETCH(int, rule);
        QFETCH(bool, error);
        QFETCH(int, networkError);
        QFETCH(int, status);
        QFETCH(int, outcome);
        QFETCH(bool, counted);
        const CWebDavVerdict verdict = judgeWebDavReply(EWebDavReplyRule(rule), error, networkError, status);
        QCOMPARE(int(verdict.m_Outcome), outcome);
        QCOMPARE(verdict.m_Counted, counted);
    }

    void blobsGoUpThroughPartFilesAndComeBackIdentical_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("0 B") << 0;
        QTest::newRow("1 B") << 1;
        QTest::newRow("1 MiB + 1") << (1 << 20) + 1;
    }

    void blobsGoUpThroughPartFilesAndComeBackIdentical()
    {
        QFETCH(int, size);
        CMessageCapture capture;
        const QByteArray content = randomBytes(size);
        QFile source(local(QStringLiteral("up"), content));
        QVERIFY(source.open(QIODevice::ReadOnly));
        CWebDAV2 engine;
        engine.uploadBlob(&source, url(QStringLiteral("data/abc/X")));
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        QCOMPARE(stored(QStringLiteral("data/abc/X")), content);
        QVERIFY(!storedExists(QStringLiteral("data/abc/X_part")));
        QVERIFY(!storedExists(QStringLiteral("data/abc/X.part")));

        QFile back(m_Local.filePath(QStringLiteral("down")));
        QVERIFY(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
        engine.download(url(QStringLiteral("data/abc/X")), &back);
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        back.close();
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), content);
    }

    void leftoversOfAnEarlierUploadAreReplaced()
    {
        QVERIFY(m_Server.writeFile(m_SpaceFolder + QStringLiteral("/data/abc/X_part"), "stale part"));
        QVERIFY(m_Server.writeFile(m_SpaceFolder + QStringLiteral("/data/abc/X"), "a blob cut half-way"));
        const QByteArray content = randomBytes(70000);
        CWebDAV2 engine;
        engine.uploadBlob(content, url(QStringLiteral("data/abc/X")));
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        QCOMPARE(stored(QStringLiteral("data/abc/X")), content);
        QVERIFY(!storedExists(QStringLiteral("data/abc/X_part")));
    }

    void aMissingFileEndsExistsWith404()
    {
        CWebDAV2 engine;
        engine.exists(url(QStringLiteral("nothing")));
        bool error = false;
        QVERIFY(finishes(engine, &error));
        QVERIFY(error);
        QCOMPARE(engine.getStatus().m_HttpStatus, 404);
        QCOMPARE(engine.getStatus().toString(), QStringLiteral("Status(\"ContentNotFoundError\", 404)"));
    }

    void aStartWhileOneRunsChangesNothingOfIt()
    {
        CMessageCapture capture;
        const QByteArray content = randomBytes(300000);
        CWebDAV2 engine;
        engine.uploadBlob(content, url(QStringLiteral("data/abc/Y")));
        engine.download(url(QStringLiteral("elsewhere")), CWebDAVImpl::CDownloadRange(5, 5));
        QVERIFY(capture.contains(QStringLiteral("!m_StateMachine.isRunning()")));
        QCOMPARE(engine.getPath(0).toString(), url(QStringLiteral("data/abc/Y_part")).getPath().toString());
        QCOMPARE(engine.getRange().m_Length, qint64(0));
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        QCOMPARE(stored(QStringLiteral("data/abc/Y")), content);
    }

    void twoWritersAtOnePositionLandAtDistinctPositions()
    {
        CMessageCapture capture;
        CWebDAV2 first;
        CWebDAV2 second;
        const QByteArray a = "1.0,XX,AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAM;first package";
        const QByteArray b = "1.0,XX,BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBM;second package";
        first.uploadMessage(a, url(QStringLiteral("log/0L/0M")),
                            url(QStringLiteral("log/0L/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAM")), 2000);
        second.uploadMessage(b, url(QStringLiteral("log/0L/0M")),
                             url(QStringLiteral("log/0L/BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBM")), 2000);
        QSignalSpy firstDone(&first, &CWebDAV2::requestFinished);
        QSignalSpy secondDone(&second, &CWebDAV2::requestFinished);
        QTRY_VERIFY_WITH_TIMEOUT(firstDone.size() == 1 && secondDone.size() == 1, kWait);
        QCOMPARE(firstDone.at(0).at(0).toBool(), false);
        QCOMPARE(secondDone.at(0).at(0).toBool(), false);
        const QSet<QByteArray> placed{stored(QStringLiteral("log/0L/0M")), stored(QStringLiteral("log/0L/1M"))};
        QCOMPARE(placed, (QSet<QByteArray>{a, b}));
        QVERIFY(!storedExists(QStringLiteral("log/0L/2M")));
        QVERIFY(!storedExists(QStringLiteral("log/0L/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAM")));
        QVERIFY(!storedExists(QStringLiteral("log/0L/BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBM")));
    }

    void aFullPageOpensTheNextPage()
    {
        for (int i = 0; i < 5; ++i)
            QVERIFY(m_Server.writeFile(m_SpaceFolder + QStringLiteral("/log/0L/%1M").arg(i), "taken"));
        const QByteArray message = "1.0,XX,CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCM;package";
        CWebDAV2 engine;
        engine.uploadMessage(message, url(QStringLiteral("log/0L/3M")),
                             url(QStringLiteral("log/0L/CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCM")), 5);
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        QCOMPARE(stored(QStringLiteral("log/1L/0M")), message);
        QCOMPARE(engine.getPath(1).toString(), url(QStringLiteral("log/1L/0M")).getPath().toString());
    }

    void aTemporaryFileInThePageTakesNoPosition()
    {
        // Another writer's upload in progress: its name starts with a digit.
        QVERIFY(m_Server.writeFile(m_SpaceFolder + QStringLiteral("/log/0L/0M"), "taken"));
        QVERIFY(m_Server.writeFile(m_SpaceFolder + QStringLiteral("/log/0L/1DDDDDDDDDDDDDDDDDDDDDDDDDDDDDM"), "busy"));
        const QByteArray message = "1.0,XX,EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEM;package";
        CWebDAV2 engine;
        engine.uploadMessage(message, url(QStringLiteral("log/0L/0M")),
                             url(QStringLiteral("log/0L/EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEM")), 2000);
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        QCOMPARE(stored(QStringLiteral("log/0L/1M")), message);
    }

    void aMessageIntoAMissingLogMakesItsFolders()
    {
        const QByteArray message = "1.0,XX,FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFM;package";
        CWebDAV2 engine;
        engine.uploadMessage(message, url(QStringLiteral("log/2L/7M")),
                             url(QStringLiteral("log/2L/FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFM")), 2000);
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        QCOMPARE(stored(QStringLiteral("log/2L/7M")), message);
    }

    void largeDownloadsInBlocksSucceed_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("requests");
        QTest::newRow("600000 B") << 600000 << 3;
        QTest::newRow("3 MB") << 3000000 << 12;
    }

    void largeDownloadsInBlocksSucceed()
    {
        QFETCH(int, size);
        QFETCH(int, requests);
        const QByteArray content = randomBytes(size);
        QVERIFY(m_Server.writeFile(m_SpaceFolder + QStringLiteral("/data/abc/B"), content));
        CIniFileSettings::instance()->setUseBlocks(true);
        CIniFileSettings::instance()->setBlockSize(256000);
        CMessageCapture capture;
        QFile target(m_Local.filePath(QStringLiteral("blocks")));
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        CWebDAV2 engine;
        engine.download(url(QStringLiteral("data/abc/B")), &target);
        bool error = true;
        const bool done = finishes(engine, &error);
        CIniFileSettings::instance()->setUseBlocks(false);
        QVERIFY(done);
        QVERIFY(!error);
        QCOMPARE(capture.matching(QStringLiteral("target: ")).size(), requests);
        target.close();
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), content);
    }

    void aDownloadResumesFromTheLocalSize()
    {
        const QByteArray content = randomBytes(5000);
        QVERIFY(m_Server.writeFile(m_SpaceFolder + QStringLiteral("/data/abc/R"), content));
        QFile target(local(QStringLiteral("resume"), content.left(1000)));
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Append));
        CWebDAV2 engine;
        QSignalSpy progress(&engine, &CWebDAV2::downloadProgress);
        engine.download(url(QStringLiteral("data/abc/R")), &target);
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        target.close();
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), content);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(5000));
        QCOMPARE(progress.last().at(1).toLongLong(), qint64(5000));
    }

    void aDeviceHoldingMoreThanTheFileStartsAgain()
    {
        const QByteArray content = randomBytes(3000);
        QVERIFY(m_Server.writeFile(m_SpaceFolder + QStringLiteral("/data/abc/S"), content));
        QFile target(local(QStringLiteral("longer"), randomBytes(4000)));
        QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Append));
        CMessageCapture capture;
        CWebDAV2 engine;
        engine.download(url(QStringLiteral("data/abc/S")), &target);
        bool error = true;
        QVERIFY(finishes(engine, &error));
        QVERIFY(!error);
        target.close();
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), content);
    }

    void aMissingFileDownloadEndsAtOnce()
    {
        CMessageCapture capture;
        CWebDAV2 engine;
        engine.download(url(QStringLiteral("missing")));
        bool error = false;
        QVERIFY(finishes(engine, &error));
        QVERIFY(error);
        QCOMPARE(engine.getStatus().m_HttpStatus, 404);
    }

    void aDownloadWithoutDeviceIsRefused()
    {
        CMessageCapture capture;
        CWebDAV2 engine;
        QSignalSpy done(&engine, &CWebDAV2::requestFinished);
        engine.download(url(QStringLiteral("x")), static_cast<QIODevice*>(nullptr));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QVERIFY(capture.contains(QStringLiteral("dest must me nonzero")));
    }

    void destroyingARunningEngineReportsNothing()
    {
        CMessageCapture capture;
        int reports = 0;
        auto* engine = new CWebDAV2();
        connect(engine, &CWebDAV2::requestFinished, this, [&reports] { ++reports; });
        QSignalSpy sending(engine, &CWebDAV2::uploadProgress);
        engine->uploadBlob(randomBytes(20000000), url(QStringLiteral("data/abc/Z")));
        QVERIFY(sending.wait(kWait));
        delete engine;
        // Whatever the aborted request still delivers reaches nobody.
        QTest::qWait(100);
        QCOMPARE(reports, 0);
        QVERIFY(capture.contains(QStringLiteral("killing current network request to")));
        QVERIFY(!capture.contains(QString::fromLatin1(CApacheDavServer::kPassword)));
    }

    void pausesGrowWithTheSquareOfTheirCount()
    {
        QStateMachine machine;
        auto* sleep = new CWebDavSleepStage(10, &machine);
        QElapsedTimer clock;
        QList<qint64> entries;
        connect(sleep, &QState::entered, this, [&] { entries << clock.elapsed(); });
        sleep->addTransition(sleep, &CWebDavTransferStage::succeeded, sleep);
        machine.setInitialState(sleep);
        clock.start();
        machine.start();
        QTRY_VERIFY_WITH_TIMEOUT(entries.size() >= 4, 5000);
        machine.stop();
        // Waits of 0, 10 and 40 ms lie between the entries.
        QVERIFY(entries.at(2) - entries.at(1) >= 10);
        QVERIFY(entries.at(3) - entries.at(2) >= 40);
        sleep->reset();
        QCOMPARE(sleep->nextWait(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CWebDAV2)
#include "tst_CWebDAV2.moc"
