#include <QtTest>

#include "CDBTestHelpers.h"
#include "CFileTreeFixture.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/raiseDBExceptions.h"

using namespace FileTree;

namespace
{
const QDateTime kTime = QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5), Qt::UTC);

CEventFileUndeleted* undelete(const QString& target, const QString& newName)
{
    auto* event = incoming<CEventFileUndeleted>("O", "B", "/bin/", "old.txt");
    event->setTargetParentFileId(target);
    event->setNewName(newName);
    return event;
}
} // namespace

class tst_CDBFileSystemAPITrash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        registerSpace();
    }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables() && m_Database.runSql(treeSql())); }

    // Everything live below goes with one trash time; what was trashed before keeps its own.
    void localDirectoryTrash()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        QVERIFY(api.trashDirectory(1, "/", "docs", kTime, "DEV", events));
        QCOMPARE(single(m_Database, "SELECT GROUP_CONCAT(CONCAT(ID, ':', Flags, ':', TrashTime, ':', "
                                    "IFNULL(CurrentVersionInFSID, '-')) ORDER BY ID) FROM kl2.tbl_file WHERE ID IN "
                                    "(2, 3, 4, 5, 9)"),
                 QStringLiteral("2:3:%1:-,3:2:%1:-,4:3:%1:-,5:2:%1:-,9:2:4000:-").arg(kTime.toMSecsSinceEpoch()));
        auto* event = dynamic_cast<CEventFolderDeleted*>(events.value(0));
        QVERIFY(event);
        QCOMPARE(event->getLocalFileIDs(), QList<quint32>({3, 4, 5}));
        QCOMPARE(event->getDeleteTimeStamp(), kTime);
        QVERIFY(event->getEventID() > 0);
        release(events);
    }

    void localFileTrash()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        QVERIFY(api.trashFile(1, "/docs/", "a.txt", kTime, "DEV", events));
        QCOMPARE(fileRows(m_Database, "ID = 3"), QStringList({"/docs/|a.txt|2|1|T|-"}));
        // The version rows stay until the final deletion.
        QCOMPARE(single(m_Database, "SELECT CONCAT(f.Flags, ',', f.CurrentVersionID) FROM kl2.tbl_file f, kl2.tbl_version v "
                                    "WHERE v.FileID = f.ID AND f.ID = 3"),
                 QStringLiteral("2,10"));
        auto* event = dynamic_cast<CEventFileDeleted*>(events.value(0));
        QVERIFY(event);
        QCOMPARE(event->getLocalID(), 3u);
        QCOMPARE(event->getParentLocalID(), 2u);
        QCOMPARE(event->getDeleteTimeStamp(), kTime);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT EventStatus FROM kl2.tbl_eventout WHERE ID = %1")
                                        .arg(event->getEventID())),
                 QStringLiteral("1"));
        release(events);
    }

    void localFileTrashOfTrashedFile()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        auto* failure = caught<Exceptions::CDBFileSystemException>(
            [&] { api.trashFile(1, "/docs/sub/", "gone.txt", kTime, "DEV", events); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()),
                 QStringLiteral("Error: File /docs/sub/gone.txt does not exists. [fs_test]"));
        delete failure;
    }

    void incomingFileTrashOfTrashedFile()
    {
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileDeleted> event(incoming<CEventFileDeleted>("G", "S", "/docs/sub/", "gone.txt"));
        event->setDeleteTimeStamp(kTime);
        QVERIFY(!api.trashFile(event.event));
        QVERIFY(!api.getConnection().isInTransaction());
        QCOMPARE(allRows(observer), before);
    }

    // Of a trashed directory only the entries the sender listed that are still live.
    void incomingTrashOfTrashedDirectory()
    {
        QVERIFY(m_Database.runSql("INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID) VALUES "
                                  "(20, 1, '/bin/', 'live.txt', 0, 'L'), (21, 1, '/bin/', 'kept.txt', 0, 'K')"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFolderDeleted> event(incoming<CEventFolderDeleted>("B", "R", "/", "bin"));
        event->setDeleteTimeStamp(kTime);
        event->getGlobalFileIds() << QStringLiteral("L") << QStringLiteral("O") << QStringLiteral("UNKNOWN");
        QVERIFY(api.trashDirectory(event.event));
        QCOMPARE(fileRows(m_Database, "ID IN (8, 20, 21)"),
                 QStringList({"/bin/|old.txt|2|2|T|-", "/bin/|live.txt|2|0|T|-", "/bin/|kept.txt|0|0|-|-"}));
        QCOMPARE(single(m_Database, "SELECT TrashTime FROM kl2.tbl_file WHERE ID = 8"), QStringLiteral("5000"));
    }

    void untrash_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("other place and name") << "D" << "back.txt" << "/docs/|back.txt|0|2|-|-";
        QTest::newRow("same place and name") << "B" << "old.txt" << "/bin/|old.txt|0|2|-|-";
        QTest::newRow("into a trashed directory") << "B" << "renamed.txt" << "/bin/|renamed.txt|0|2|-|-";
    }

    void untrash()
    {
        QFETCH(QString, target);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileUndeleted> event(undelete(target, name));
        QVERIFY(api.untrashFile(event.event));
        QCOMPARE(fileRows(m_Database, "ID = 8"), QStringList({expected}));
    }

    // A live entry at the place stays the only one there.
    void untrashOntoTakenPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("a file") << "a.txt" << "Error: File /docs/a.txt already exists. [fs_test]";
        QTest::newRow("a directory") << "sub" << "Error: Directory /docs/sub already exists. [fs_test]";
    }

    void untrashOntoTakenPlace()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileUndeleted> event(undelete("D", name));
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] { api.untrashFile(event.event); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()), message);
        delete failure;
        QCOMPARE(allRows(observer), before);

        THeld<CEventFileRecoveredFromTrash> recovery(
            incoming<CEventFileRecoveredFromTrash>("O", "B", "/docs/", name));
        failure = caught<Exceptions::CDBFileSystemException>([&] { api.recoverFile(recovery.event); });
        QVERIFY(failure);
        delete failure;
        QCOMPARE(allRows(observer), before);
    }

    // The listed trashed directories come back from the last listed to the
    // first, and the file lands in the first.
    void recoverChain()
    {
        QVERIFY(m_Database.runSql(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID, TrashTime) VALUES "
            "(20, 1, '/bin/', 'd2', 3, 'D2', 5000), (21, 1, '/bin/d2/', 'd3', 3, 'D3', 5000), "
            "(22, 1, '/bin/d2/d3/', 'f.txt', 2, 'FF', 5000)"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileRecoveredFromTrash> event(
            incoming<CEventFileRecoveredFromTrash>("FF", "D3", "/bin/d2/d3/", "f.txt", 6));
        event->getGlobalFileIDs() << QStringLiteral("D3") << QStringLiteral("D2") << QStringLiteral("B");
        QVERIFY(api.recoverFile(event.event));
        QCOMPARE(fileRows(m_Database, "ID IN (7, 20, 21, 22)"),
                 QStringList({"/|bin|1|0|-|4294967295", "/bin/|d2|1|0|-|4294967295", "/bin/d2/|d3|1|0|-|4294967295",
                              "/bin/d2/d3/|f.txt|0|1|-|-"}));
        // What lay below a recovered directory stays in the trash.
        QCOMPARE(fileRows(m_Database, "ID = 8"), QStringList({"/bin/|old.txt|2|2|T|-"}));
    }

    // Without a list the event's path is the place: only a live directory of this space is taken.
    void recoverIntoEventPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("live directory") << "/docs/sub/" << true;
        QTest::newRow("trashed directory") << "/bin/" << false;
        QTest::newRow("made up") << "/../../etc/" << false;
    }

    void recoverIntoEventPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileRecoveredFromTrash> event(incoming<CEventFileRecoveredFromTrash>("O", "B", path, "old.txt"));
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] { api.recoverFile(event.event); });
        if (accepted) {
            QVERIFY(!failure);
            QCOMPARE(fileRows(m_Database, "ID = 8"), QStringList({"/docs/sub/|old.txt|0|2|-|-"}));
            return;
        }
        QVERIFY(failure);
        delete failure;
        QCOMPARE(allRows(observer), before);
    }

    void hostileUntrashName()
    {
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileUndeleted> event(undelete("D", "../x"));
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] { api.untrashFile(event.event); });
        QVERIFY(failure);
        delete failure;
        QCOMPARE(allRows(observer), before);
    }

    // ---- final deletion ------------------------------------------------------------------------

    void wholeFileDeletion_data()
    {
        QTest::addColumn<int>("creatorType");
        QTest::addColumn<QString>("transferDeletes");
        QTest::newRow("user's own action") << 6 << "V20,V30";
        QTest::newRow("another member's copy") << 3 << "";
    }

    void wholeFileDeletion()
    {
        QFETCH(int, creatorType);
        QFETCH(QString, transferDeletes);
        QVERIFY(m_Database.runSql(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES "
            "(20, 1, 3, 'V20', 2, 4), (30, 1, 3, 'V30', 3, 4);"
            "UPDATE kl2.tbl_version SET Flags = 2 WHERE ID = 10;"
            "INSERT INTO kl2.tbl_versionmeta (SpaceID, FileID, VersionID) VALUES (1, 3, 20);"
            "INSERT INTO kl2.tbl_filemeta (SpaceID, FileID) VALUES (1, 3);"
            "INSERT INTO kl2.tbl_history (SpaceID, FileID, VersionID) VALUES (1, 3, 20);"
            "INSERT INTO kl2.tbl_transferload (SpaceID, GlobalID) VALUES (1, 'V30');"
            "INSERT INTO kl2.tbl_notificationmessage (SpaceID, FileID) VALUES (1, 3)"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileDeletedFinally> event(
            incoming<CEventFileDeletedFinally>("F", "D", "/docs/", "a.txt", quint8(creatorType)));
        event->getGlobalVersionIDs() << "V10" << "V20" << "V30";
        QStringList serverDeletes;
        QVERIFY(api.deleteFileFinally(event.event, serverDeletes));
        QCOMPARE(serverDeletes.join(','), transferDeletes);
        QCOMPARE(single(m_Database, "SELECT IFNULL(GROUP_CONCAT(GlobalID ORDER BY GlobalID), '') FROM "
                                    "kl2.tbl_transferdelete"),
                 transferDeletes);
        QCOMPARE(single(m_Database, "SELECT (SELECT COUNT(*) FROM kl2.tbl_file WHERE ID = 3) + (SELECT COUNT(*) FROM "
                                    "kl2.tbl_version WHERE FileID = 3) + (SELECT COUNT(*) FROM kl2.tbl_parentversion "
                                    "WHERE FileID = 3) + (SELECT COUNT(*) FROM kl2.tbl_versionmeta) + (SELECT COUNT(*) "
                                    "FROM kl2.tbl_filemeta) + (SELECT COUNT(*) FROM kl2.tbl_transferload)"),
                 QStringLiteral("0"));
        QCOMPARE(single(m_Database, "SELECT CONCAT(COUNT(*), ',', IFNULL(MAX(FileID), '-'), ',', "
                                    "IFNULL(MAX(VersionID), '-')) FROM kl2.tbl_history"),
                 QStringLiteral("1,-,-"));
        QCOMPARE(single(m_Database, "SELECT COUNT(*) FROM kl2.tbl_notificationmessage"),
                 creatorType == 6 ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // The rest is numbered from 1 again, and a conflict without its versions is no conflict.
    void partialDeletion()
    {
        QVERIFY(m_Database.runSql(
            "DELETE FROM kl2.tbl_parentversion; DELETE FROM kl2.tbl_version WHERE FileID = 3;"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES "
            "(20, 1, 3, 'V20', 2, 4), (30, 1, 3, 'V30', 3, 4), (31, 1, 3, 'V31M', 6, 4), (40, 1, 3, 'V40', 4, 4), "
            "(50, 1, 3, 'V50', -5, 4);"
            "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
            "(1, 3, 30, 20, 0), (1, 3, 31, 20, 0), (1, 3, 40, 30, 0), (1, 3, 50, 40, 0);"
            "UPDATE kl2.tbl_file SET Flags = 4 WHERE ID = 3"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventFileDeletedFinally> event(incoming<CEventFileDeletedFinally>("F", "D", "/docs/", "a.txt", 6));
        event->getGlobalVersionIDs() << "V20" << "V31M" << "NOTKNOWN";
        QStringList serverDeletes;
        CMessageCapture capture;
        QVERIFY(api.deleteFileFinally(event.event, serverDeletes));
        QVERIFY(capture.contains("globalVersionID to delete finally not found"));
        // An id ending in "M" is listed but makes no transfer-delete row.
        QCOMPARE(serverDeletes, QStringList({"V20", "V31M"}));
        QCOMPARE(single(m_Database, "SELECT GROUP_CONCAT(GlobalID) FROM kl2.tbl_transferdelete"), QStringLiteral("V20"));
        QCOMPARE(single(m_Database, "SELECT GROUP_CONCAT(VersionNo ORDER BY ID) FROM kl2.tbl_version WHERE FileID = 3"),
                 QStringLiteral("1,2,-3"));
        QCOMPARE(single(m_Database, "SELECT Flags FROM kl2.tbl_file WHERE ID = 3"), QStringLiteral("0"));
    }

    void versionDeletionTwice()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventVersionDeleted> event(incoming<CEventVersionDeleted>("V10", "D", "/docs/", "a.txt", 6));
        QVERIFY(api.deleteVersionFinally(event.event));
        QCOMPARE(single(m_Database, "SELECT CONCAT(Flags, ',', TrashTime IS NOT NULL, ',', DeleterID) FROM "
                                    "kl2.tbl_version WHERE ID = 10"),
                 QStringLiteral("2,1,OTHERDEVICE"));
        QCOMPARE(single(m_Database, "SELECT GROUP_CONCAT(GlobalID) FROM kl2.tbl_transferdelete"), QStringLiteral("V10"));
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        auto* failure = caught<Exceptions::CDBAPIException>([&] { api.deleteVersionFinally(event.event); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("Unexpected rows affected."));
        delete failure;
        QCOMPARE(allRows(observer), before);
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBFileSystemAPITrash)
#include "tst_CDBFileSystemAPITrash.moc"
