#include <QtTest>

#include "CHostServerTestEnvironment.h"
#include "CLogLayoutFixture.h"
#include "CMessageCapture.h"
#include "CStandInHostServer.h"
#include "ReaderWriter/HostServerCom/CBlob.h"
#include "ReaderWriter/HostServerCom/CKL2.h"
#include "ReaderWriter/HostServerCom/CKL2MessageFrame.h"
#include "ReaderWriter/HostServerCom/CLogPart.h"

using TRule = CStandInHostServer::TRule;

namespace
{
const QString kPassword = QStringLiteral("0F1E2D3C4B5A69788796A5B4C3D2E1F0");
constexpr quint64 kJob = 0x100000007ull;
} // namespace

// The KL2 log through the get-log and put-log operations against the stand-in
// host server: frames become message files, damaged data is skipped and
// counted, missing pages fall back to the last page and rotate it.
class tst_CKL2 : public QObject, public CLogLayoutFixture
{
    Q_OBJECT

public:
    tst_CKL2()
        : CLogLayoutFixture({1, QStringLiteral("kl2://u2:%1@127.0.0.1:%2/kl2/S2/"), QStringLiteral("/kl2/S2/"),
                             QStringLiteral("u2"), kPassword, true, 5, QStringLiteral("transferIn/4"), kJob})
    {
    }

private:
    QString page(const QString& logCount) const { return QStringLiteral("/kl2/S2/protolog/%1.log").arg(logCount); }

private slots:
    void initTestCase() { QVERIFY(CHostServerTestEnvironment::prepare(m_Home.path(), 1500)); }

    void init() { QVERIFY(startServer()); }

    void cleanup() { QCOMPARE(stopServer(), 0); }

    void framesBecomeMessageFiles_data()
    {
        QTest::addColumn<quint64>("blockSize");
        QTest::newRow("blocks cutting frames") << quint64(64);
        // The page ends exactly at a block boundary: the empty reply after
        // the full blocks ends the data, which is still read.
        QTest::newRow("page of whole blocks") << quint64(0);
    }

    void framesBecomeMessageFiles()
    {
        QFETCH(quint64, blockSize);
        const QByteArray a = CKL2MessageFrame::build(messageName('A'), "first message");
        const QByteArray b = CKL2MessageFrame::build(messageName('B'), QByteArray(100, 'b'));
        const QByteArray c = CKL2MessageFrame::build(messageName('C'), QByteArray(37, 'c'));
        const QByteArray content = a + b + c;
        if (blockSize == 0)
            blockSize = quint64(content.size()) / 2;
        if (blockSize == quint64(content.size()) / 2 && content.size() % 2)
            QSKIP("the fixture must be of even length");
        m_Server->setFile(page(QStringLiteral("3")), content);
        QFile marker(messageFolder() + QLatin1Char('/') + QString::fromLatin1(messageName('B')) + QStringLiteral("_uploaded"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();

        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("3"), 0, blockSize, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 3);
        QCOMPARE(recorder->m_Messages.at(0).name, QString::fromLatin1(messageName('A')));
        QCOMPARE(recorder->m_Messages.at(0).length, quint64(a.size()));
        QCOMPARE(recorder->m_Messages.at(0).globalID, messageName('A'));
        QCOMPARE(recorder->m_Messages.at(0).id, quint32(7));
        QCOMPARE(recorder->m_Messages.at(1).name, QString::fromLatin1(messageName('B')) + QStringLiteral("_uploaded"));
        QCOMPARE(recorder->m_Messages.at(2).length, quint64(c.size()));
        QCOMPARE(fileContent(messageFolder() + QLatin1Char('/') + QString::fromLatin1(messageName('A'))),
                 QByteArray("first message"));
        QCOMPARE(fileContent(messageFolder() + QLatin1Char('/') + QString::fromLatin1(messageName('C'))), QByteArray(37, 'c'));
        QVERIFY(!QFile::exists(messageFolder() + QLatin1Char('/') + QString::fromLatin1(messageName('B'))));
        QCOMPARE(recorder->count(QStringLiteral("changePage")), 1);
        QCOMPARE(recorder->m_Events.last(), QStringLiteral("next(false)"));
        QCOMPARE(recorder->m_NextTransfers, 1);
        finish(recorder, job);
    }

    void damagedDataIsSkippedAndCounted_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QTest::addColumn<quint64>("skipped");
        QTest::newRow("eight bytes") << QByteArray("XYZ12345") << quint64(8);
        // Right behind the four bytes taken for a start marker.
        QTest::newRow("four bytes") << QByteArray("GARB") << quint64(4);
    }

    void damagedDataIsSkippedAndCounted()
    {
        QFETCH(QByteArray, garbage);
        QFETCH(quint64, skipped);
        const QByteArray frame = CKL2MessageFrame::build(messageName('D'), "after the garbage");
        QByteArray broken = CKL2MessageFrame::build(messageName('E'), "flipped");
        broken[45] = 'X';
        m_Server->setFile(page(QStringLiteral("2")), garbage + frame + broken);
        CMessageCapture capture;
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("2"), 0, 4096, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 3);
        QCOMPARE(recorder->m_Messages.at(0).name, QString());
        QCOMPARE(recorder->m_Messages.at(0).length, skipped);
        QCOMPARE(recorder->m_Messages.at(1).name, QString::fromLatin1(messageName('D')));
        QCOMPARE(recorder->m_Messages.at(2).name, QString());
        QCOMPARE(recorder->m_Messages.at(2).length, quint64(broken.size()));
        QVERIFY(capture.contains(QStringLiteral("Damaged Message, wrong Start/End-Sequenz: ")));
        QVERIFY(capture.contains(QStringLiteral("Damaged Message, wrong Checksum: ")));
        QCOMPARE(fileContent(messageFolder() + QLatin1Char('/') + QString::fromLatin1(messageName('D'))),
                 QByteArray("after the garbage"));
        QCOMPARE(recorder->count(QStringLiteral("changePage")), 1);
        finish(recorder, job);
    }

    void aNameFromTheLogStaysInsideTheMessageFolder()
    {
        QByteArray evil("../../../../../../../tmp/klevilM");

        const QByteArray frame = CKL2MessageFrame::build(evil, "payload of a stranger");
        const QByteArray good = CKL2MessageFrame::build(messageName('F'), "good");
        m_Server->setFile(page(QStringLiteral("6")), frame + good);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("6"), 0, 4096, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 2);
        QCOMPARE(recorder->m_Messages.at(0).name, QString());
        QCOMPARE(recorder->m_Messages.at(0).length, quint64(frame.size()));
        QCOMPARE(recorder->m_Messages.at(1).name, QString::fromLatin1(messageName('F')));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/klevilM")));
        QCOMPARE(QDir(messageFolder()).entryList(QDir::Files).size(), 1);
        finish(recorder, job);
    }

    void aMissingPageIsReadFromTheLastPage()
    {
        const QByteArray a = CKL2MessageFrame::build(messageName('G'), "in the open page");
        m_Server->setFile(page(QStringLiteral("last")), QByteArray(100, 'x') + a);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("4"), 100, 4096, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 1);
        QCOMPARE(recorder->m_Messages.at(0).name, QString::fromLatin1(messageName('G')));
        QCOMPARE(recorder->count(QStringLiteral("changePage")), 0);
        QCOMPARE(recorder->m_Events.last(), QStringLiteral("next(false)"));
        QCOMPARE(m_Server->requests("GET", QStringLiteral("/4.log")).size(), 2);
        QVERIFY(m_Server->requests("POST", QStringLiteral("last.log")).isEmpty());
        finish(recorder, job);
    }

    void theLastPageRotatesBeyondEightMiB_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("rotates");
        QTest::newRow("at 8 MiB") << qint64(8388608) << false;
        QTest::newRow("beyond 8 MiB") << qint64(8388609) << true;
    }

    void theLastPageRotatesBeyondEightMiB()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, rotates);
        const QByteArray a = CKL2MessageFrame::build(messageName('H'), "the last message of page 4");
        m_Server->setFile(page(QStringLiteral("last")), QByteArray(int(offset), '\0') + a);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("4"), offset, 4096, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 1);
        QCOMPARE(recorder->m_Messages.at(0).name, QString::fromLatin1(messageName('H')));
        QCOMPARE(m_Server->hasFile(page(QStringLiteral("4"))), rotates);
        QCOMPARE(m_Server->hasFile(page(QStringLiteral("last"))), !rotates);
        const QList<CStandInHostServer::TRequest> renames = m_Server->requests("POST", QStringLiteral("last.log"));
        QCOMPARE(renames.size(), rotates ? 1 : 0);
        if (rotates) {
            QCOMPARE(renames.first().body, QByteArray("RENAME\r\n4.log"));
            QCOMPARE(m_Server->keyCodeFailures(), 0);
        }
        QCOMPARE(recorder->m_NextTransfers, 1);
        finish(recorder, job);
    }

    void nothingNewAtThePosition_data()
    {
        QTest::addColumn<QString>("logCount");
        QTest::addColumn<bool>("pageChange");
        QTest::newRow("closed page") << "5" << true;
        QTest::newRow("open page") << "9" << false;
    }

    void nothingNewAtThePosition()
    {
        QFETCH(QString, logCount);
        QFETCH(bool, pageChange);
        const QByteArray a = CKL2MessageFrame::build(messageName('I'), "old");
        m_Server->setFile(page(QStringLiteral("5")), a);
        m_Server->setFile(page(QStringLiteral("last")), a);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(logCount, a.size(), 4096, recorder, job));
        QCOMPARE(recorder->m_Messages.size(), 0);
        QCOMPARE(recorder->count(QStringLiteral("changePage")), pageChange ? 1 : 0);
        QCOMPARE(recorder->m_Events.last(), QStringLiteral("next(true)"));
        finish(recorder, job);
    }

    void aRestoredSpaceNamesWhereToGoOn()
    {
        TRule rule;
        rule.method = "GET";
        rule.status = 403;
        rule.body = CStandInHostServer::refusalDocument(0x200, -1, 7, 120, 3);
        m_Server->addRule(rule);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("1"), 0, 4096, recorder, job));
        // The correction travels queued, behind the end of the read.
        QTRY_COMPARE(recorder->m_Events, (QStringList {QStringLiteral("next(false)"), QStringLiteral("restore")}));
        QCOMPARE(recorder->m_Restore, (QList<quint64> {kJob, 7, 3, 120}));
        finish(recorder, job);
    }

    void failuresEndTheRead_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("busy server") << int(TRule::eRespond)
                                     << QStringList {QStringLiteral("failedInternal"), QStringLiteral("next(false)")};
        QTest::newRow("hanging server") << int(TRule::eHang)
                                        << QStringList {QStringLiteral("timeOut"), QStringLiteral("next(false)")};
    }

    void failuresEndTheRead()
    {
        QFETCH(int, action);
        QFETCH(QStringList, events);
        m_Server->setFile(page(QStringLiteral("1")), CKL2MessageFrame::build(messageName('J'), "late"));
        TRule rule;
        rule.method = "GET";
        rule.action = TRule::TAction(action);
        rule.status = 503;
        m_Server->addRule(rule);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = nullptr;
        QVERIFY(read(QStringLiteral("1"), 0, 4096, recorder, job));
        m_Server->releaseHeld();
        QTest::qWait(200);
        // Nothing follows the end of the job, not even a late reply.
        QCOMPARE(recorder->m_Events, events);
        if (action == TRule::eRespond)
            QCOMPARE(recorder->m_Errors.first(), AProtocol::eServiceUnavailable);
        finish(recorder, job);
    }

    void anAppendedFrameIsReadBack()
    {
        const QString globalID = QString(31, QLatin1Char('7'));
        m_Server->setFile(page(QStringLiteral("last")), "12345");
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = append(globalID, "an outgoing message package", 4096, 11, 11, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->m_Events.isEmpty(); }, kWait));
        QTest::qWait(50);
        QCOMPARE(recorder->m_Events, QStringList {QStringLiteral("finished")});
        const QByteArray frame = CKL2MessageFrame::build(globalID.toLatin1() + 'M', "an outgoing message package");
        QCOMPARE(m_Server->file(page(QStringLiteral("last"))), QByteArray("12345") + frame);
        const CStandInHostServer::TRequest put = m_Server->requests("PUT").last();
        QCOMPARE(put.header("Seek-Pos"), QByteArray("EOF"));
        QCOMPARE(m_Server->keyCodeFailures(), 0);
        finish(recorder, job);

        CLogJobRecorder* reader = nullptr;
        ITransfer* readJob = nullptr;
        QVERIFY(read(QStringLiteral("2"), 5, 4096, reader, readJob));
        QCOMPARE(reader->m_Messages.size(), 1);
        QCOMPARE(reader->m_Messages.first().globalID, globalID.toLatin1() + 'M');
        finish(reader, readJob);
    }

    // An append whose answer never came may or may not be stored: the next
    // start looks at the end of the last page before it appends again.
    void anUnansweredAppendIsLookedForFirst_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("puts");
        QTest::newRow("stored, answer lost") << int(TRule::eHangAfterServing) << 1;
        QTest::newRow("never stored") << int(TRule::eHang) << 2;
    }

    void anUnansweredAppendIsLookedForFirst()
    {
        QFETCH(int, action);
        QFETCH(int, puts);
        const QString globalID = QString(31, QLatin1Char('5'));
        m_Server->setFile(page(QStringLiteral("last")), CKL2MessageFrame::build(messageName('O'), "older"));
        TRule rule;
        rule.method = "PUT";
        rule.action = TRule::TAction(action);
        m_Server->addRule(rule);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = append(globalID, "appended once", 4096, 13, 13, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->m_Events.isEmpty(); }, kWait));
        QCOMPARE(recorder->m_Events, QStringList {QStringLiteral("timeOut")});
        m_Server->releaseHeld();

        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return recorder->m_Events.size() > 1; }, kWait));
        QCOMPARE(recorder->m_Events.last(), QStringLiteral("finished"));
        const QByteArray frame = CKL2MessageFrame::build(globalID.toLatin1() + 'M', "appended once");
        QCOMPARE(m_Server->file(page(QStringLiteral("last"))), CKL2MessageFrame::build(messageName('O'), "older") + frame);
        QCOMPARE(m_Server->requests("PUT").size(), puts);
        finish(recorder, job);
    }

    // A connection that breaks after the append went out leaves open whether
    // the server stored it; the network layer's own resend is refused for the
    // key code the first copy used up. The next start looks before it
    // appends, and the frame is in the shared log once.
    void anAppendCutByABrokenConnectionIsNotDoubled_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("stored, then cut") << int(TRule::eCloseAfterServing);
        QTest::newRow("cut before it was stored") << int(TRule::eClose);
    }

    void anAppendCutByABrokenConnectionIsNotDoubled()
    {
        QFETCH(int, action);
        const QString globalID = QString(31, QLatin1Char('3'));
        const QByteArray older = CKL2MessageFrame::build(messageName('O'), "older");
        m_Server->setFile(page(QStringLiteral("last")), older);
        TRule rule;
        rule.method = "PUT";
        rule.action = TRule::TAction(action);
        m_Server->addRule(rule);
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = append(globalID, "appended once", 4096, 14, 14, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->m_Events.isEmpty(); }, kWait));
        for (int run = 0; run < 2 && recorder->count(QStringLiteral("finished")) == 0; ++run) {
            const int events = recorder->m_Events.size();
            job->processObject();
            QVERIFY(QTest::qWaitFor([&] { return recorder->m_Events.size() > events; }, kWait));
        }
        QCOMPARE(recorder->m_Events.last(), QStringLiteral("finished"));
        const QByteArray frame = CKL2MessageFrame::build(globalID.toLatin1() + 'M', "appended once");
        QCOMPARE(m_Server->file(page(QStringLiteral("last"))), older + frame);
        finish(recorder, job);
    }

    void aGlobalIDThatFillsNoFrameIsNotAppended()
    {
        const QString globalID = QStringLiteral("SHORTID");
        CLogJobRecorder* recorder = nullptr;
        ITransfer* job = append(globalID, "package", 4096, 12, 12, recorder);
        job->processObject();
        QVERIFY(QTest::qWaitFor([&] { return !recorder->m_Events.isEmpty(); }, kWait));
        QCOMPARE(recorder->m_Events, QStringList {QStringLiteral("failed")});
        QVERIFY(m_Server->requests("PUT").isEmpty());
        finish(recorder, job);
    }
};

QTEST_GUILESS_MAIN(tst_CKL2)
#include "tst_CKL2.moc"
