#include <QtTest>

#include "CHostServerTestEnvironment.h"
#include "CLogLayoutFixture.h"
#include "CMessageCapture.h"
#include "CStandInHostServer.h"
#include "IniFile/CIniFileSettings.h"
#include "ReaderWriter/HostServerCom/CKL1.h"

using TRule = CStandInHostServer::TRule;

namespace
{
const QString kPassword = QStringLiteral("A0B1C2D3E4F5061728394A5B6C7D8E9F");
constexpr quint64 kJob = 21;
} // namespace

// The KL1 log through the get-log and put-log operations against the stand-in
// host server: one message file per line, markers of own uploads, the line
// rules, the rotation of the last part, and the upload with its check.
class tst_CKL1 : public QObject, public CLogLayoutFixture
{
    Q_OBJECT

public:
    tst_CKL1()
        : CLogLayoutFixture({0, QStringLiteral("http://u3:%1@127.0.0.1:%2/kl1/S3/"), QStringLiteral("/kl1/S3/"),
                             QStringLiteral("u3"), kPassword, false, 0, QStringLiteral("transferIn/3"), kJob})
    {
    }

private:
    QString local(const QByteArray& id) const { return messageFolder() + QLatin1Char('/') + QString::fromLatin1(id); }
    static QString part(const QString& logCount) { return QStringLiteral("/kl1/S3/protolog/%1.log").arg(logCount); }
    static QString message(const QByteArray& id) { return QStringLiteral("/kl1/S3/messages/") + QString::fromLatin1(id); }

    ITransfer* upload(const QString& globalID, const QByteArray& content, quint64 blockSize, CLogJobRecorder*& recorder)
    {
        return append(globalID, content, blockSize, kJob, 0, recorder);
    }

private slots:
    void initTestCase() { QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 1500)); }

    void init()
    {
        QVERIFY(startServer());
        CIniFileSettings::instance()->setParseKL1LogStrict(true);
    }

    void cleanup() { QCOMPARE(stopServer(), 0); }

    void everyLineFetchesItsMessage_data()
    {
        QTest::addColumn<quint64>("blockSize");
        QTest::newRow("short part") << quint64(256);
        // 99 bytes in blocks of 33: the empty reply after the full blocks
        // ends the part, whose lines are still read.
        QTest::newRow("part of whole blocks") << quint64(33);
    }

    void everyLineFetchesItsMessage()
    {
        QFETCH(quint64, blockSize);
        const QList<QByteArray> ids {messageName('A'), messageName('B'), messageName('C')};
        QByteArray lines;
        for (const QByteArray& id : ids) {
            lines += id + '\n';
            m_Server->setFile(message(id), "package " + id);
        }
        QCOMPARE(lines.size(), 99);
        m_Server->setFile(part(QStringLiteral("3")), lines);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("3"), 0, blockSize, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(recorder->m_Messages.at(i).name, QString::fromLatin1(ids.at(i)));
            QCOMPARE(recorder->m_Messages.at(i).length, quint64(33));
            QVERIFY(recorder->m_Messages.at(i).globalID.isEmpty());
            QCOMPARE(fileContent(local(ids.at(i))), "package " + ids.at(i));
        }
        QCOMPARE(recorder->count(QStringLiteral("finished")), 3);
        QCOMPARE(recorder->m_Events.mid(recorder->m_Events.size() - 2),
                 (QStringList {QStringLiteral("changePage"), QStringLiteral("next(true)")}));
        finish(recorder, job);
    }

    void ownUploadsAreNotFetched()
    {
        const QByteArray id = messageName('D');
        m_Server->setFile(part(QStringLiteral("1")), id + '\n');
        QFile marker(local(id) + QStringLiteral("_uploaded"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("1"), 0, 256, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 1);
        QCOMPARE(recorder->m_Messages.first().name, QString::fromLatin1(id) + QStringLiteral("_uploaded"));
        QCOMPARE(recorder->m_Messages.first().length, quint64(33));
        QVERIFY(m_Server->requests("GET", QStringLiteral("/messages/")).isEmpty());
        finish(recorder, job);
    }

    void linesThatNameNoMessage_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<quint64>("reported");
        QTest::newRow("31 characters, strict") << QByteArray(31, 'A') << true << quint64(0);
        QTest::newRow("31 characters, loose") << QByteArray(31, 'A') << false << quint64(32);
        QTest::newRow("lower case, strict") << QByteArray(31, 'a') + 'M' << true << quint64(0);
        QTest::newRow("no M, strict") << QByteArray(32, 'A') << true << quint64(0);
        QTest::newRow("no M, loose") << QByteArray(32, 'A') << false << quint64(33);
        QTest::newRow("a path, loose") << QByteArray("../../../../../../../../etc/pasM") << false << quint64(33);
    }

    void linesThatNameNoMessage()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, strict);
        QFETCH(quint64, reported);
        CIniFileSettings::instance()->setParseKL1LogStrict(strict);
        const QByteArray good = messageName('E');
        m_Server->setFile(message(good), "good package");
        m_Server->setFile(part(QStringLiteral("2")), line + "\n\n" + good + '\n');
        CMessageCapture capture;
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("2"), 0, 256, recorder, job));
        if (strict) {
            // The line stays: the stored position stops in front of it.
            QVERIFY(recorder->m_Messages.isEmpty());
            QVERIFY(capture.contains(QStringLiteral("Strict Parsing - Abort!")));
            QCOMPARE(recorder->m_Events, (QStringList {QStringLiteral("finished"), QStringLiteral("next(false)")}));
        } else {
            QCOMPARE(recorder->m_Messages.size(), 2);
            QCOMPARE(recorder->m_Messages.first().name, QString());
            QCOMPARE(recorder->m_Messages.first().length, reported);
            QCOMPARE(recorder->m_Messages.last().name, QString::fromLatin1(good));
        }
        QVERIFY(!QFile::exists(QStringLiteral("/etc/pasM")));
        QCOMPARE(QDir(messageFolder()).entryList(QDir::Files).size(), strict ? 0 : 1);
        finish(recorder, job);
    }

    void aMessageMissingOnTheServer()
    {
        m_Server->setFile(part(QStringLiteral("2")), messageName('F') + '\n');
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("2"), 0, 256, recorder, job));
        QCOMPARE(recorder->m_Errors, QList<AProtocol::TInternalErrorType> {AProtocol::eCriticalLogErrorFileNotFound});
        QCOMPARE(recorder->m_Events.last(), QStringLiteral("next(false)"));
        finish(recorder, job);
    }

    void aMessageOfWholeBlocksNeedsOneMoreRequest()
    {
        const QByteArray id = messageName('1');
        m_Server->setFile(message(id), QByteArray(128, 'g'));
        m_Server->setFile(part(QStringLiteral("2")), id + '\n');
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("2"), 0, 64, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 1);
        QCOMPARE(fileContent(local(id)), QByteArray(128, 'g'));
        QCOMPARE(m_Server->requests("GET", QStringLiteral("/messages/")).size(), 3);
        finish(recorder, job);
    }

    void theLastPartRotatesBeyondEightMiB()
    {
        const QByteArray id = messageName('2');
        m_Server->setFile(message(id), "package H");
        m_Server->setFile(part(QStringLiteral("last")), QByteArray(8388609, 'x') + id + '\n');
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("7"), 8388609, 256, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 1);
        QCOMPARE(recorder->m_Messages.first().name, QString::fromLatin1(id));
        QVERIFY(m_Server->hasFile(part(QStringLiteral("7"))));
        QVERIFY(!m_Server->hasFile(part(QStringLiteral("last"))));
        QCOMPARE(m_Server->requests("POST", QStringLiteral("last.log")).first().body, QByteArray("RENAME\r\n7.log"));
        QCOMPARE(m_Server->keyCodeFailures(), 0);
        finish(recorder, job);
    }

    void anUploadSendsChecksAndAppendsItsLine()
    {
        const QString globalID = QString(31, QLatin1Char('9'));
        const QByteArray content(700, 'u');
        m_Server->setFile(part(QStringLiteral("last")), messageName('A') + '\n');
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = upload(globalID, content, 256, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return recorder->count(QStringLiteral("finished")) > 0; }, kWait));
        QTest::qWait(50);
        QCOMPARE(recorder->m_Events, QStringList {QStringLiteral("finished")});
        QCOMPARE(m_Server->file(message(globalID.toLatin1() + 'M')), content);
        // The line of the message, byte for byte: its global ID, "M" and a newline.
        QCOMPARE(m_Server->file(part(QStringLiteral("last"))),
                 messageName('A') + '\n' + QByteArray("9999999999999999999999999999999M\n"));
        QStringList steps;
        for (const CStandInHostServer::TRequest& request : m_Server->requests())
            steps << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path.section(QLatin1Char('/'), -1);
        const QString package = globalID + QLatin1Char('M');
        QCOMPARE(steps, (QStringList {QStringLiteral("POST "), "PUT " + package, "PUT " + package, "PUT " + package,
                                      "GET " + package, QStringLiteral("POST "), QStringLiteral("PUT last.log")}));
        const QList<CStandInHostServer::TRequest> puts = m_Server->requests("PUT");
        QVERIFY(!puts.at(0).hasHeader("Y3MD5Check"));
        QVERIFY(!puts.at(1).hasHeader("Y3MD5Check"));
        QCOMPARE(puts.at(2).header("Y3MD5Check"), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
        QCOMPARE(puts.at(3).header("Seek-Pos"), QByteArray("EOF"));
        QCOMPARE(m_Server->requests("GET").first().header("Maximum-Length"), QByteArray("1"));
        QCOMPARE(m_Server->keyCodeFailures(), 0);
        finish(recorder, job);
    }

    void aPackageTheServerLostFailsTheUpload()
    {
        TRule rule;
        rule.method = "GET";
        rule.status = 404;
        m_Server->addRule(rule);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = upload(QString(31, QLatin1Char('8')), "small", 256, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->m_Errors.isEmpty(); }, kWait));
        QCOMPARE(recorder->m_Errors.first(), AProtocol::eFatalServerError);
        QVERIFY(!m_Server->hasFile(part(QStringLiteral("last"))));
        finish(recorder, job);
    }

    void aTimedOutCheckIsMadeAgain()
    {
        TRule rule;
        rule.method = "GET";
        rule.action = TRule::eHang;
        m_Server->addRule(rule);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = upload(QString(31, QLatin1Char('6')), "small", 256, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return recorder->count(QStringLiteral("timeOut")) > 0; }, kWait));
        QVERIFY(!m_Server->hasFile(part(QStringLiteral("last"))));
        m_Server->releaseHeld();

        // Started again, the job checks the package before it appends the line.
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return recorder->count(QStringLiteral("finished")) > 0; }, kWait));
        QCOMPARE(m_Server->requests("GET").size(), 2);
        QCOMPARE(m_Server->file(part(QStringLiteral("last"))), QByteArray(31, '6') + "M\n");
        finish(recorder, job);
    }

    // A connection that breaks after the line went out leaves open whether
    // the server stored it: the next start looks before it appends, and the
    // line is in the shared log once.
    void aLineCutByABrokenConnectionIsNotDoubled_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("stored, then cut") << int(TRule::eCloseAfterServing);
        QTest::newRow("cut before it was stored") << int(TRule::eClose);
    }

    void aLineCutByABrokenConnectionIsNotDoubled()
    {
        QFETCH(int, action);
        m_Server->setFile(part(QStringLiteral("last")), messageName('A') + '\n');
        TRule rule;
        rule.method = "PUT";
        rule.pathContains = QStringLiteral("last.log");
        rule.action = TRule::TAction(action);
        m_Server->addRule(rule);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = upload(QString(31, QLatin1Char('2')), "package", 256, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->m_Events.isEmpty(); }, kWait));
        for (int run = 0; run < 2 && recorder->count(QStringLiteral("finished")) == 0; ++run) {
            const int events = recorder->m_Events.size();
            job->processObject();
            QVERIFY(QTest::qWaitFor([&] { return recorder->m_Events.size() > events; }, kWait));
        }
        QCOMPARE(recorder->m_Events.last(), QStringLiteral("finished"));
        QCOMPARE(m_Server->file(part(QStringLiteral("last"))), messageName('A') + '\n' + QByteArray(31, '2') + "M\n");
        finish(recorder, job);
    }

    void anUnansweredLineIsLookedForFirst_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("appends");
        QTest::newRow("stored, answer lost") << int(TRule::eHangAfterServing) << 1;
        QTest::newRow("never stored") << int(TRule::eHang) << 2;
    }

    void anUnansweredLineIsLookedForFirst()
    {
        QFETCH(int, action);
        QFETCH(int, appends);
        m_Server->setFile(part(QStringLiteral("last")), messageName('A') + '\n');
        TRule rule;
        rule.method = "PUT";
        rule.pathContains = QStringLiteral("last.log");
        rule.action = TRule::TAction(action);
        m_Server->addRule(rule);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = upload(QString(31, QLatin1Char('4')), "package", 256, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->m_Events.isEmpty(); }, kWait));
        QCOMPARE(recorder->m_Events, QStringList {QStringLiteral("timeOut")});
        m_Server->releaseHeld();

        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return recorder->m_Events.size() > 1; }, kWait));
        QCOMPARE(recorder->m_Events.last(), QStringLiteral("finished"));
        QCOMPARE(m_Server->file(part(QStringLiteral("last"))), messageName('A') + '\n' + QByteArray(31, '4') + "M\n");
        QCOMPARE(m_Server->requests("PUT", QStringLiteral("last.log")).size(), appends);
        finish(recorder, job);
    }
};

QTEST_GUILESS_MAIN(tst_CKL1)
#include "tst_CKL1.moc"
