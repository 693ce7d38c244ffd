#include <QtTest>

#include "CApacheDavServer.h"
#include "CFaultProxy.h"
#include "CHostServerTestEnvironment.h"
#include "CMessageCapture.h"
#include "IniFile/CGlobalData.h"
#include "ReaderWriter/HostServerCom/CNetworkSettings.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/HostServerCom/CWebDAVCompatibilityTest.h"
#include "ReaderWriter/HostServerCom/CWebDAVCompatibilityTestManager.h"
#include "threading/exceptions/CException.h"

namespace
{
constexpr int kWait = 60000;

// What a run reports.
class CRunRecorder : public QObject
{
public:
    explicit CRunRecorder(CWebDAVCompatibilityTestManager* manager)
    {
        connect(manager, &CWebDAVCompatibilityTestManager::finished, this, [this] { ++m_Finished; });
        connect(manager, &CWebDAVCompatibilityTestManager::doTestFinished, this, [this] { ++m_TestFinished; });
        connect(manager, &CWebDAVCompatibilityTestManager::doTestFailed, this,
                [this](const QString& host) { m_Failed << host; });
        connect(manager, &CWebDAVCompatibilityTestManager::progress, this, [this](int value, const QString& text) {
            m_MaxProgress = qMax(m_MaxProgress, value);
            m_LastProgress = value;
            m_LastText = text;
        });
    }
    int m_Finished = 0;
    int m_TestFinished = 0;
    QStringList m_Failed;
    int m_MaxProgress = 0;
    int m_LastProgress = 0;
    QString m_LastText;
};
} // namespace

// The compatibility test against a real WebDAV server, and behind a proxy
// that makes it refuse what a depot server must do.
class tst_CWebDAVCompatibilityTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Home;
    CApacheDavServer m_Server;
    CFaultProxy* m_Proxy = nullptr;
    QString m_Results;
    int m_Folder = 0;

    QUrl depot(bool throughProxy = false)
    {
        const QString folder = QStringLiteral("depot%1/").arg(++m_Folder);
        m_Server.makeFolder(folder);
        QUrl url = m_Server.httpUrl(folder);
        if (throughProxy)
            url.setPort(m_Proxy->port());
        return url;
    }

    QByteArray results() const
    {
        QFile file(m_Results);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

private slots:
    void initTestCase()
    {
        QString why;
        if (!CApacheDavServer::available(&why))
            QSKIP(qPrintable(why));
        QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 3000));
        QVERIFY2(m_Server.start(), qPrintable(m_Server.errorString()));
        m_Proxy = new CFaultProxy(m_Server.port(), this);
        QVERIFY(m_Proxy->start());
        CSlotManager::instance()->setMaxSlots(4);
        m_Results = CGlobalData::instance()->getDataPath() + CGlobalData::getWebDAVUserSettingsFileName();
    }

    void init()
    {
        QFile::remove(m_Results);
        m_Proxy->clearRules();
        m_Proxy->clearRequests();
    }

    void testFoldersAreNamedByTheirDigest_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("folder");
        QTest::newRow("no port") << QUrl("http://127.0.0.1/dav/") << "depot" << "laptop"
                                 << "1dfce15253f14d81e8b22f1bc9b08ba6/";
        QTest::newRow("port") << QUrl("https://dav.example:8443/") << "u" << "dev"
                              << "12fb8196643915c8ae6986067e505c2a/";
        QTest::newRow("no user") << QUrl("https://dav.example/") << "" << "dev"
                                 << "9590b94f498bf39f01cee162f5ede249/";
    }

    void testFoldersAreNamedByTheirDigest()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, user);
        QFETCH(QString, device);
        QFETCH(QString, folder);
        QCOMPARE(CWebDAVCompatibilityTest::testFolderName(url, user, device), folder);
    }

    void aCleanServerPassesAndItsCapabilitiesAreRecorded()
    {
        CMessageCapture capture;
        const QUrl url = depot();
        CWebDAVCompatibilityTestManager manager(QStringLiteral("laptop"));
        CRunRecorder recorder(&manager);
        manager.onStartTests({url}, m_Results);
        QCOMPARE(manager.getMaxProgress(), 27);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.m_TestFinished, 1, kWait);
        QCOMPARE(recorder.m_Finished, 1);
        QVERIFY(recorder.m_Failed.isEmpty());
        QCOMPARE(recorder.m_MaxProgress, 27);
        QCOMPARE(recorder.m_LastText, QStringLiteral("CleanupAfterStage_Cleanup6"));

        const QByteArray written = results();
        QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QVERIFY(written.endsWith("\n</EXPECTEDRESULTS>"));
        QCOMPARE(written.count("<HOST>"), 1);
        QVERIFY(written.contains("<URL>127.0.0.1</URL>"));
        QVERIFY(written.contains("<PROTOCOL name=\"http\">"));
        QVERIFY(written.contains("<VERIFICATIONWITHHEAD>TRUE</VERIFICATIONWITHHEAD>"));
        QVERIFY(written.contains("<PROGRESSENABLED>TRUE</PROGRESSENABLED>"));
        QVERIFY(written.contains("<UPLOADOVERWRITEENABLED>TRUE</UPLOADOVERWRITEENABLED>"));
        // A MOVE refused onto an existing file stands first, as a failure.
        QVERIFY(written.contains("<KEYWORD>MOVE</KEYWORD>\n    <RESULTFAIL>412</RESULTFAIL>"));
        const QString folder = url.path().mid(1) + QStringLiteral(".korvalune/");
        QVERIFY(m_Server.exists(folder));
        QVERIFY(!m_Server.exists(folder + CWebDAVCompatibilityTest::testFolderName(url, CApacheDavServer::kUser,
                                                                                   QStringLiteral("laptop"))));
        QVERIFY(!capture.contains(QString::fromLatin1(CApacheDavServer::kPassword)));

        // The network settings read what was recorded.
        CNetworkSettings::instance()->reloadUserSettings();
        QVERIFY(CNetworkSettings::instance()->getWebDAVSettings(QStringLiteral("127.0.0.1"), QStringLiteral("http")));
        QVERIFY(CNetworkSettings::instance()->isProgressEnabled(QStringLiteral("127.0.0.1"), QStringLiteral("http")));

        // A second run appends its host behind the first.
        CWebDAVCompatibilityTestManager again(QStringLiteral("laptop"));
        CRunRecorder second(&again);
        again.onStartTests({depot()}, m_Results);
        QTRY_COMPARE_WITH_TIMEOUT(second.m_TestFinished, 1, kWait);
        const QByteArray appended = results();
        QCOMPARE(appended.count("<HOST>"), 2);
        QCOMPARE(appended.count("</EXPECTEDRESULTS>"), 1);
        QCOMPARE(appended.count("<?xml"), 1);
        QVERIFY(appended.endsWith("\n</EXPECTEDRESULTS>"));
    }

    void aServerThatRefusesWhatADepotNeedsIsIncompatible_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no MOVE") << QByteArray("MOVE") << QString() << QByteArray() << 405 << QByteArray();
        QTest::newRow("no Range") << QByteArray("GET") << QString() << QByteArray("Range") << 501 << QByteArray();
        QTest::newRow("207 for a missing folder")
            << QByteArray("PROPFIND") << QStringLiteral("4d98c940d9697757a80c7ce73e09a69b") << QByteArray() << 207
            << QByteArray("<D:multistatus xmlns:D=\"DAV:\"/>");
    }

    void aServerThatRefusesWhatADepotNeedsIsIncompatible()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, header);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        CFaultProxy::CRule rule;
        rule.m_Method = method;
        rule.m_Path = path;
        rule.m_Header = header;
        rule.m_Status = status;
        rule.m_Body = body;
        m_Proxy->addRule(rule);
        CMessageCapture capture;
        CWebDAVCompatibilityTestManager manager(QStringLiteral("laptop"));
        CRunRecorder recorder(&manager);
        manager.onStartTests({depot(true)}, m_Results);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.m_TestFinished, 1, kWait);
        QCOMPARE(recorder.m_Failed, QStringList{"127.0.0.1"});
        QCOMPARE(recorder.m_LastProgress, 27);
        QCOMPARE(recorder.m_LastText, QStringLiteral("Test Failed"));
        QVERIFY(capture.contains(QStringLiteral("Server incompatible!")));
        QVERIFY(!QFile::exists(m_Results));
    }

    void aStepNotAcceptedThreeTimesEndsTheTest()
    {
        // MOVE onto an existing file carried out although overwriting is forbidden.
        CFaultProxy::CRule rule;
        rule.m_Method = "MOVE";
        rule.m_Path = QStringLiteral("599e5aa77d4f1e6df2ca3fce84c7b1fa$");
        rule.m_Status = 204;
        m_Proxy->addRule(rule);
        CMessageCapture capture;
        CWebDAVCompatibilityTestManager manager(QStringLiteral("laptop"));
        CRunRecorder recorder(&manager);
        manager.onStartTests({depot(true)}, m_Results);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.m_TestFinished, 1, kWait);
        QCOMPARE(recorder.m_Failed.size(), 1);
        // Twice the whole test again, then the clean-up after the test.
        QCOMPARE(m_Proxy->count("MOVE"), 3 * 2);
        int challenged = 0;
        for (const QByteArray& raw : m_Proxy->rawRequests()) {
            if (raw.startsWith("DELETE ") && !raw.left(raw.indexOf("\r\n\r\n")).toLower().contains("\nauthorization:"))
                ++challenged;
        }
        QVERIFY(challenged <= 1);
        // The first request also meets the server's login challenge, unless
        // an earlier run of this thread has answered it already.
        QCOMPARE(m_Proxy->count("DELETE") - challenged, 3 * 6 + 6);
    }

    void aFailingCleanUpRestartsItsStageThenEndsTheTest()
    {
        CFaultProxy::CRule rule;
        rule.m_Method = "DELETE";
        rule.m_Path = QStringLiteral("60ca9306988b4de5ae4bb263c60a051e/$");
        rule.m_Status = 500;
        m_Proxy->addRule(rule);
        CMessageCapture capture;
        CWebDAVCompatibilityTestManager manager(QStringLiteral("laptop"));
        CRunRecorder recorder(&manager);
        manager.onStartTests({depot(true)}, m_Results);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.m_TestFinished, 1, kWait);
        QCOMPARE(recorder.m_Failed.size(), 1);
        // The proxy answers before the server could ask for a login.
        QCOMPARE(m_Proxy->count("DELETE"), 3);
        QCOMPARE(m_Proxy->count("MKCOL"), 0);
    }

    void anEmptyRunEndsAtOnce()
    {
        CWebDAVCompatibilityTestManager manager(QStringLiteral("laptop"));
        CRunRecorder recorder(&manager);
        manager.onStartTests({}, m_Results);
        QCOMPARE(recorder.m_Finished, 1);
        QCOMPARE(recorder.m_TestFinished, 0);
    }

    void aFolderAddressIsRequired()
    {
        CWebDAVCompatibilityTestManager manager(QStringLiteral("laptop"));
        CException* thrown = nullptr;
        try {
            manager.onStartTests({m_Server.httpUrl(QStringLiteral("a/")), m_Server.httpUrl(QStringLiteral("no-slash"))},
                                 m_Results);
        } catch (CException* exception) {
            thrown = exception;
        }
        QVERIFY(thrown);
        delete thrown;
        QVERIFY(manager.tests().isEmpty());
    }

    void testsShareTheConnectionSlots()
    {
        CSlotManager::instance()->setMaxSlots(2);
        CMessageCapture capture;
        CWebDAVCompatibilityTestManager manager(QStringLiteral("laptop"));
        CRunRecorder recorder(&manager);
        QSet<quint64> seen;
        int mostActive = 0;
        connect(CSlotManager::instance(), &CSlotManager::activeSlotCountChanged, this, [&] {
            mostActive = qMax(mostActive, CSlotManager::instance()->getActiveSlotCount());
        });
        manager.onStartTests({depot(), depot()}, m_Results);
        for (CWebDAVCompatibilityTest* test : manager.tests())
            seen << quint64(test->slotID());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(CSlotManager::instance()->getActiveSlotCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.m_TestFinished, 1, kWait);
        QCOMPARE(recorder.m_MaxProgress, 54);
        QVERIFY(recorder.m_Failed.isEmpty());
        QCOMPARE(results().count("<HOST>"), 2);
        QCOMPARE(CSlotManager::instance()->getActiveSlotCount(), 0);
        manager.onAbort();
        QTest::qWait(50);
        QVERIFY(!capture.contains(QStringLiteral("does not exists")));
        QVERIFY(mostActive <= 1);
        CSlotManager::instance()->setMaxSlots(4);
    }

    void anAbortedRunReportsNothingMore()
    {
        auto* manager = new CWebDAVCompatibilityTestManager(QStringLiteral("laptop"));
        CRunRecorder recorder(manager);
        manager->onStartTests({depot()}, m_Results);
        QSignalSpy aborted(manager->tests().first(), &CWebDAVCompatibilityTest::testAborted);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.m_MaxProgress >= 3, kWait);
        manager->onAbort();
        QCOMPARE(aborted.size(), 1);
        QTest::qWait(300);
        QCOMPARE(recorder.m_Finished, 0);
        QCOMPARE(recorder.m_TestFinished, 0);
        QVERIFY(recorder.m_Failed.isEmpty());
        QCOMPARE(CSlotManager::instance()->getActiveSlotCount(), 0);
        delete manager;
    }

    void aManagerReleasedMidRunTakesItsTestsAlong()
    {
        // As the poller lets go of it once its run has ended or the poller stops.
        auto* manager = new CWebDAVCompatibilityTestManager(QStringLiteral("laptop"));
        CRunRecorder recorder(manager);
        manager->onStartTests({depot()}, m_Results);
        QPointer<CWebDAVCompatibilityTest> test = manager->tests().first();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.m_MaxProgress >= 3, kWait);
        manager->deleteLater();
        QTRY_VERIFY_WITH_TIMEOUT(test.isNull(), kWait);
        QCOMPARE(CSlotManager::instance()->getActiveSlotCount(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_CWebDAVCompatibilityTest)
#include "tst_CWebDAVCompatibilityTest.moc"
