#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "IniFile/CGlobalData.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBDownloadEntry.h"
#include "dbapi/CDBNotificationMessageEntry.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CDBTransferDeleteEntry.h"
#include "dbapi/CDBTransferInInfo.h"
#include "threading/exceptions/CException.h"

namespace
{
// Space 1: file 1 with four versions (14 current); conflicted file 2 whose
// older versions are carried by messages (only X's message has a log
// position); file 3 whose current version is archived; a directory, a
// trashed file, a file whose current version is archived and deleted. Space
// 2 has a file of its own.
const char* const s_Versions =
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionID) VALUES "
    "(1, 1, '/', 'f1', 0, 14), (2, 1, '/', 'f2', 4, 21), (3, 1, '/', 'f3', 0, 31), (4, 1, '/', 'd', 1, 41), "
    "(5, 1, '/', 't', 2, 51), (6, 1, '/', 'f6', 0, 61), (7, 2, '/', 'f7', 0, 71);"
    "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, ArchiveSize) VALUES "
    "(11, 1, 1, 'V11', 1, 0, 110), (12, 1, 1, 'V12', 2, 16, 120), (13, 1, 1, 'V13', 3, 4, 130), "
    "(14, 1, 1, 'V14', 4, 0, 140), (21, 1, 2, 'V21', 2, 20, 210), (20, 1, 2, 'X_20M', 1, 0, 200), "
    "(19, 1, 2, 'Y_19M', 0, 0, 190), (31, 1, 3, 'V31', 2, 8, 310), (30, 1, 3, 'V30', 1, 0, 300), "
    "(41, 1, 4, 'V41', 1, 0, 0), (51, 1, 5, 'V51', 1, 0, 0), (61, 1, 6, 'V61', 2, 12, 0), "
    "(60, 1, 6, 'V60', 1, 2, 0), (71, 2, 7, 'V71', 1, 0, 0);"
    "INSERT INTO kl2.tbl_logposition (SpaceID, LogPosition, GlobalID) VALUES (1, 'p', 'XM')";
} // namespace

// The queues, log positions and counters of the transfer side.
class tst_CDBSpaceModelQueues : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void downloadQueue_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<bool>("checkMessages");
        QTest::addColumn<QString>("queued");
        QTest::addColumn<int>("unlogged");
        QTest::newRow("no versions wanted") << 0 << 0u << false << "" << 0;
        QTest::newRow("one version: current only") << 0 << 1u << false << "V14:140,V21:210" << 0;
        QTest::newRow("two older versions at most, messages passed over")
            << 0 << 2u << false << "V12:120,V13:130,V14:140,V21:210,V30:300" << 0;
        QTest::newRow("current versions only by mode") << 2 << 4294967295u << true << "V14:140,V21:210" << 0;
        QTest::newRow("all, message versions with a log position")
            << 4 << 4294967295u << true << "V11:110,V12:120,V13:130,V14:140,V21:210,V30:300,X_20M:200" << 1;
    }
    void downloadQueue()
    {
        QFETCH(int, mode);
        QFETCH(quint32, count);
        QFETCH(bool, checkMessages);
        QFETCH(QString, queued);
        QFETCH(int, unlogged);
        QVERIFY(fixture(s_Versions));
        CDBSpaceModelAPI api(QStringLiteral("CJobManager"));
        CMessageCapture capture;
        QVERIFY(api.makeDownloadEntries(1, static_cast<quint8>(mode), count, checkMessages));
        const QString sql = QStringLiteral("SELECT IFNULL(GROUP_CONCAT(CONCAT(GlobalID, ':', Size) ORDER BY GlobalID), "
                                           "'') FROM kl2.tbl_transferload WHERE SpaceID = 1 AND Priority = 0");
        QCOMPARE(single(m_Database, sql), queued);
        QCOMPARE(capture.matching(QStringLiteral("No log position for space-id: ")).size(), unlogged);
        QVERIFY(!api.getConnection().isInTransaction());
        // A second run queues nothing twice and does not fail.
        QVERIFY(api.makeDownloadEntries(1, static_cast<quint8>(mode), count, checkMessages));
        QCOMPARE(single(m_Database, sql), queued);
    }

    void logPositions()
    {
        QVERIFY(fixture("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (1, 'start')"));
        CDBSpaceModelAPI api(QStringLiteral("1_LogPoller"));
        QVERIFY(api.updateLogForSpace(1, "s:1", "", "", 0));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT LogPosition FROM kl2.tbl_space")), QStringLiteral("s:1"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_logposition")), QStringLiteral("0"));

        QVERIFY(api.updateLogForSpace(1, "s:2", "a:b", "G1M", 10));
        CMessageCapture capture;
        QVERIFY(api.updateLogForSpace(1, "s:3", "c:d", "G1M", 20));
        QVERIFY(capture.contains(QStringLiteral("Duplicate GlobalID: ")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(LogPosition, '/', MsgSize)) FROM "
                                                   "kl2.tbl_logposition WHERE SpaceID = 1 AND GlobalID = 'G1M'")),
                 QStringLiteral("c_d/20"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT LogPosition FROM kl2.tbl_space")), QStringLiteral("s:3"));
        QVERIFY(!api.getConnection().isInTransaction());
    }

    void aFailedMessageRowUndoesThePosition()
    {
        QVERIFY(fixture("INSERT INTO kl2.tbl_space (ID, LogPosition) VALUES (1, 'start')"));
        CDBSpaceModelAPI api(QStringLiteral("1_LogPoller"));
        api.getConnection().failStatement(2);
        CException* failure = caught<CException>([&] { api.updateLogForSpace(1, "moved", "a", "G2M", 1); });
        QVERIFY(failure);
        delete failure;
        api.getConnection().failStatement(0);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT LogPosition FROM kl2.tbl_space")), QStringLiteral("start"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_logposition")), QStringLiteral("0"));
    }

    void queueReads()
    {
        QVERIFY(fixture("INSERT INTO kl2.tbl_transferload (SpaceID, GlobalID, Priority, FileName, Size) VALUES "
                        "(1, 'late', 5, 'f', 7), (2, 'first \u00e9', 0, 'g', 5000000000);"
                        "INSERT INTO kl2.tbl_transferdelete (SpaceID, Created, GlobalID, Status, Flags) VALUES "
                        "(3, '2010-01-01 12:00:00', 'DEL', 2, 1);"
                        "INSERT INTO kl2.tbl_transferin (ID, SpaceID, File, Status) VALUES (1, 1, 'm1', 42), "
                        "(2, 1, 'm2', 3), (3, 2, 'm3', 42);"
                        "INSERT INTO kl2.tbl_notificationmessage (SpaceID, FileID, VersionID, Type, Status, Subject, "
                        "MessageText, Receivers) VALUES (1, 2, 3, 1, 0, 'sub', 'text', 'a::r'), "
                        "(1, 2, 3, 1, 1, 'sent', 'x', 'b'), (1, 2, 3, 2, 0, 'other', 'x', 'c')"));
        CDBSpaceModelAPI api(QStringLiteral("CJobManager"));
        QList<CDBDownloadEntry*> downloads;
        QVERIFY(api.getAllDownloads(downloads));
        QCOMPARE(downloads.size(), 2);
        QCOMPARE(QString::fromUtf8(downloads.at(0)->m_GlobalID), QStringLiteral("first \u00e9"));
        QCOMPARE(downloads.at(0)->m_Size, Q_UINT64_C(5000000000));
        QCOMPARE(downloads.at(1)->m_SpaceID, 1u);
        qDeleteAll(downloads);

        CDBTransferDeleteEntry stale;
        QList<CDBTransferDeleteEntry*> deletes{&stale};
        QCOMPARE(api.getTransferDeleteEntries(deletes), 1);
        QCOMPARE(deletes.first()->m_GlobalID, QByteArray("DEL"));
        QCOMPARE(deletes.first()->m_SpaceID, 3u);
        QCOMPARE(deletes.first()->m_Status, 2u);
        qDeleteAll(deletes);

        QList<CDBTransferInInfo*> messages;
        QCOMPARE(api.getNewMessagesDownload(messages, 42), 2);
        QCOMPARE(messages.at(0)->m_File + messages.at(1)->m_File, QStringLiteral("m1m3"));
        qDeleteAll(messages);
        CDBTransferInInfo kept;
        messages = {&kept};
        QCOMPARE(api.getNewMessagesDownload(messages, 99), 0);
        QVERIFY(messages.isEmpty());

        QList<CDBNotificationMessageEntry*> notes;
        QVERIFY(api.getNotificationMessagesByTypeAndStatus(1, 0, notes));
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first()->m_Subject.toString(), QStringLiteral("sub"));
        QCOMPARE(notes.first()->m_Receivers.toString(), QStringLiteral("a::r"));
        qDeleteAll(notes);
    }

    void emptyQueues()
    {
        CDBSpaceModelAPI api(QStringLiteral("CJobManager"));
        QList<CDBDownloadEntry*> downloads;
        QVERIFY(api.getAllDownloads(downloads));
        QVERIFY(downloads.isEmpty());
        QList<CDBNotificationMessageEntry*> notes;
        QVERIFY(api.getNotificationMessagesByTypeAndStatus(1, 0, notes));
        QVERIFY(notes.isEmpty());
    }

    void uploadPackages_data()
    {
        QTest::addColumn<quint32>("spaceID");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("exists");
        QTest::newRow("queued") << 1u << QStringLiteral("p_1%\\'\u00e9\U0001F600") << true;
        QTest::newRow("wildcards stand for themselves") << 1u << QStringLiteral("pX1Y\\'\u00e9\U0001F600") << false;
        QTest::newRow("other space") << 2u << QStringLiteral("p_1%\\'\u00e9\U0001F600") << false;
    }
    void uploadPackages()
    {
        QFETCH(quint32, spaceID);
        QFETCH(QString, file);
        QFETCH(bool, exists);
        QVERIFY(fixture(QStringLiteral("INSERT INTO kl2.tbl_transferout (SpaceID, File, Status) VALUES "
                                       "(1, 'p_1%\\\\\\'\u00e9\U0001F600', 42)")));
        CDBSpaceModelAPI api(QStringLiteral("DownLoadMessageListener"));
        QCOMPARE(api.uploadPackageExists(spaceID, file), exists);
    }

    void counters_data()
    {
        QTest::addColumn<quint32>("spaceID");
        QTest::addColumn<QList<qint32>>("counts");
        QTest::newRow("space with pending work") << 1u << QList<qint32>{2, 2, 7, 2};
        QTest::newRow("space without rows") << 5u << QList<qint32>{0, 0, 0, 0};
    }
    void counters()
    {
        QFETCH(quint32, spaceID);
        QFETCH(QList<qint32>, counts);
        CGlobalData::instance()->setGlobalDeviceID(QStringLiteral("OWN"));
        QVERIFY(fixture("INSERT INTO kl2.tbl_eventout (SpaceID, EventStatus) VALUES (1, 0), (1, 1), (1, 2), (2, 0);"
                        "INSERT INTO kl2.tbl_transferout (SpaceID, Status, EventCount) VALUES (1, 42, 3), "
                        "(1, 43, 4), (1, 5, 0), (2, 42, 9);"
                        "INSERT INTO kl2.tbl_eventin (SpaceID, EventStatus, Flags, CreatorID) VALUES "
                        "(1, 1, 0, 'OTHER'), (1, 1, 0, NULL), (1, 1, 0, 'OWN'), (1, 1, 1, 'OTHER'), "
                        "(1, 1, 2, 'OTHER'), (1, 0, 0, 'OTHER'), (2, 1, 0, 'OTHER')"));
        CDBSpaceModelAPI api(QStringLiteral("Core"));
        QCOMPARE((QList<qint32>{api.getPendingEventOutCount(spaceID), api.getMessageUploadCount(spaceID),
                                api.getPendingUploadEventCount(spaceID), api.getIncomingEventCount(spaceID)}),
                 counts);
    }

private:
    bool fixture(const QString& sql)
    {
        CDBConnection connection(QStringLiteral("fixture"), QString());
        return runStatements(connection, sql);
    }

    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBSpaceModelQueues)
#include "tst_CDBSpaceModelQueues.moc"
