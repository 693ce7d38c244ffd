#include <QtTest>

#include "CDBTestHelpers.h"
#include "CFileTreeFixture.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/raiseDBExceptions.h"

using namespace FileTree;

namespace
{
const QDateTime kTime = QDateTime(QDate(2022, 1, 2), QTime(3, 4, 5), Qt::UTC);

// File 3 (/docs/a.txt, global "F") with versions 1, 2, 3 (rows 10, 20, 30);
// version 3 is current in the database and on the disk.
QString threeVersionsSql()
{
    return treeSql() + QStringLiteral(
        "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created, Fingerprint) "
        "VALUES (20, 1, 3, 'V20', 2, 4, 20, 3000, 'fp20'), (30, 1, 3, 'V30', 3, 4, 30, 4000, 'fp30');"
        "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags, DisplayParentID) VALUES "
        "(1, 3, 20, 10, 0, 10), (1, 3, 30, 20, 0, 20);"
        "UPDATE kl2.tbl_file SET CurrentVersionID = 30, CurrentVersionInFSID = 30 WHERE ID = 3;");
}

CEventVersionCreated* incomingVersion(const QString& globalID, const QString& previous)
{
    auto* event = incoming<CEventVersionCreated>(globalID, "D", "/docs/", "a.txt");
    event->setFileGlobalID(QStringLiteral("F"));
    event->setPrevVersionId(previous);
    event->getFileInfo()->setFileSize(77);
    event->getFileInfo()->setModificationTimeStamp(kTime);
    return event;
}

QString fileState(const CTestDatabase& database)
{
    return single(database, "SELECT CONCAT(Flags, ',', CurrentVersionID, ',', IFNULL(CurrentVersionInFSID, '-')) "
                            "FROM kl2.tbl_file WHERE ID = 3");
}
} // namespace

class tst_CDBFileSystemAPIVersions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        registerSpace();
    }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables() && m_Database.runSql(threeVersionsSql())); }

    // A local version continues the count with a minus and is current on both
    // sides; an incoming one then stands beside it as a parallel version.
    void localThenIncoming()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        bool conflicted = true;
        QVERIFY(api.createFileVersion(1, "/docs/", "a.txt", 333, "DEV", kTime, 99, events, conflicted));
        QVERIFY(!conflicted);
        const QString local = single(m_Database, "SELECT ID FROM kl2.tbl_version WHERE VersionNo = -4");
        QVERIFY(!local.isEmpty());
        QCOMPARE(fileState(m_Database), QStringLiteral("0,%1,%1").arg(local));
        QCOMPARE(single(m_Database, "SELECT FSID FROM kl2.tbl_file WHERE ID = 3"), QStringLiteral("333"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(ParentID, ',', DisplayParentID) FROM "
                                                   "kl2.tbl_parentversion WHERE VersionID = %1").arg(local)),
                 QStringLiteral("30,30"));
        QCOMPARE(events.size(), 1);
        auto* event = dynamic_cast<CEventVersionCreated*>(events.first());
        QVERIFY(event);
        QCOMPARE(event->getEventID(), 0u);
        QCOMPARE(event->getPrevVersionLocalID(), 30u);
        QCOMPARE(event->getLocalID(), local.toUInt());
        QCOMPARE(event->getParentLocalID(), 2u);
        QCOMPARE(single(m_Database, "SELECT COUNT(*) FROM kl2.tbl_eventout"), QStringLiteral("0"));
        release(events);

        THeld<CEventVersionCreated> incomingFour(incomingVersion("V40", "V30"));
        quint32 versionID = 0;
        QVERIFY(api.createFileVersion(incomingFour.event, conflicted, versionID));
        QVERIFY(conflicted);
        QCOMPARE(single(m_Database, QStringLiteral("SELECT VersionNo FROM kl2.tbl_version WHERE ID = %1").arg(versionID)),
                 QStringLiteral("4"));
        // The local version stays current; the file is marked conflicted.
        QCOMPARE(fileState(m_Database), QStringLiteral("4,%1,%1").arg(local));
    }

    void incomingOnCleanFileBecomesCurrentInDatabaseOnly()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventVersionCreated> event(incomingVersion("V40", "V30"));
        bool conflicted = true;
        quint32 versionID = 0;
        QVERIFY(api.createFileVersion(event.event, conflicted, versionID));
        QVERIFY(!conflicted);
        QCOMPARE(fileState(m_Database), QStringLiteral("0,%1,30").arg(versionID));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(VersionNo, ',', Size, ',', GlobalID) FROM "
                                                   "kl2.tbl_version WHERE ID = %1").arg(versionID)),
                 QStringLiteral("4,77,V40"));
    }

    void knownIncomingVersion_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("warning");
        QTest::newRow("not current") << "" << "The specified Version already exists in Database"
                                     << "but is not currentInDB";
        QTest::newRow("current on both sides") << "UPDATE kl2.tbl_version SET GlobalID = 'V40' WHERE ID = 30"
                                               << "The specified Version already exists in Database"
                                               << "is currentInDB and currentInFS";
        QTest::newRow("not yet exchanged")
            << "UPDATE kl2.tbl_version SET GlobalID = 'V40' WHERE ID = 30; UPDATE kl2.tbl_file SET "
               "CurrentVersionInFSID = 20 WHERE ID = 3"
            << "The specified Version is not yet exchanged" << "exchange Blob";
    }

    void knownIncomingVersion()
    {
        QFETCH(QString, setup);
        QFETCH(QString, details);
        QFETCH(QString, warning);
        QVERIFY(m_Database.runSql(setup.isEmpty() ? QStringLiteral("UPDATE kl2.tbl_version SET GlobalID = 'V40' "
                                                                   "WHERE ID = 20")
                                                  : setup));
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventVersionCreated> event(incomingVersion("V40", "V30"));
        bool conflicted = false;
        quint32 versionID = 0;
        CMessageCapture capture;
        auto* failure = caught<Exceptions::CDBFileSystemException>(
            [&] { api.createFileVersion(event.event, conflicted, versionID); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), details);
        delete failure;
        QVERIFY(capture.contains(warning));
        QCOMPARE(versionID, setup.isEmpty() ? 20u : 30u);
        QCOMPARE(allRows(observer), before);
    }

    void unknownPreviousVersion()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventVersionCreated> event(incomingVersion("V40", "NOPE"));
        bool conflicted = false;
        quint32 versionID = 0;
        auto* failure = caught<Exceptions::CDBFileSystemException>(
            [&] { api.createFileVersion(event.event, conflicted, versionID); });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getDetails()),
                 QStringLiteral("Error: Previous file version /docs/a.txt does not exists. [fs_test]"));
        delete failure;
    }

    // The same content again: only the file-system id is kept, and with the
    // call's own transaction not even that.
    void sameContentIsNoNewVersion()
    {
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QList<AEvent*> events;
        bool conflicted = false;
        auto* failure = caught<Exceptions::CDBFileSystemException>([&] {
            api.createFileVersion(1, "/docs/", "a.txt", 555, "DEV", QDateTime::fromMSecsSinceEpoch(4000, Qt::UTC), 30,
                                  events, conflicted);
        });
        QVERIFY(failure);
        QCOMPARE(QString::fromLatin1(failure->getSubException()),
                 QStringLiteral("The specified Version already exists in Database"));
        delete failure;
        QVERIFY(events.isEmpty());
        QCOMPARE(allRows(observer), before);
    }

    // Versions 1, 2 and the parallel 3, 4 (both made from 2); the resolution
    // takes 4's content and has 3 and 4 as parents.
    void localResolution_data()
    {
        QTest::addColumn<QList<quint32>>("resolved");
        QTest::addColumn<bool>("stillConflicted");
        QTest::newRow("both") << QList<quint32>({30, 40}) << false;
        QTest::newRow("one of them") << QList<quint32>({30}) << true;
    }

    void localResolution()
    {
        QFETCH(QList<quint32>, resolved);
        QFETCH(bool, stillConflicted);
        QVERIFY(m_Database.runSql(
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags, Size, Created, Fingerprint) "
            "VALUES (40, 1, 3, 'V40', 4, 4, 40, 5000, 'fp40');"
            "UPDATE kl2.tbl_parentversion SET ParentID = 20, DisplayParentID = 20 WHERE VersionID = 30;"
            "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags, DisplayParentID) VALUES "
            "(1, 3, 40, 20, 0, 20); UPDATE kl2.tbl_file SET Flags = 4 WHERE ID = 3"));
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QByteArray fingerprint;
        quint32 versionID = 0;
        QVERIFY(api.createFileVersionResolvingConflict(1, 3, {30, 40}, resolved, 40, "DEV", kTime, 40, true, kTime,
                                                       fingerprint, versionID));
        QCOMPARE(fingerprint, QByteArray("fp40"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(VersionNo, ',', Fingerprint) FROM kl2.tbl_version "
                                                   "WHERE ID = %1").arg(versionID)),
                 QStringLiteral("-5,fp40"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(ParentID, '/', DisplayParentID, '/', "
                                                   "ClonedVersionID) ORDER BY ParentID) FROM kl2.tbl_parentversion "
                                                   "WHERE VersionID = %1").arg(versionID)),
                 QStringLiteral("30/30/40,40/40/40"));
        QCOMPARE(fileState(m_Database), QStringLiteral("%1,%2,30").arg(stillConflicted ? 4 : 0).arg(versionID));
    }

    void incomingResolutionWithUnknownParent()
    {
        CDBConnection observer(QStringLiteral("observer"), QString());
        const QString before = allRows(observer);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventVersionCreatedResolvingConflict> event(
            incoming<CEventVersionCreatedResolvingConflict>("V50", "D", "/docs/", "a.txt"));
        event->setFileGlobalID(QStringLiteral("F"));
        event->setClonedVersionId(QStringLiteral("V30"));
        event->addParentGlobalVersionIDs({QStringLiteral("V30"), QStringLiteral("UNKNOWN")});
        quint32 versionID = 0;
        auto* failure = caught<Exceptions::CDBFileSystemException>(
            [&] { api.createFileVersionResolvingConflict(event.event, versionID); });
        QVERIFY(failure);
        QVERIFY(QString::fromLatin1(failure->getDetails()).startsWith("Error: Previous file version /docs/a.txt"));
        delete failure;
        QCOMPARE(allRows(observer), before);
    }

    void makeCurrent_data()
    {
        QTest::addColumn<quint32>("cloned");
        QTest::addColumn<QString>("links");
        // A first version has no parent worth showing; version 3 shows the
        // display parent of its own link.
        QTest::newRow("first version") << 10u << "30/0/10";
        QTest::newRow("third version") << 30u << "30/20/30";
    }

    void makeCurrent()
    {
        QFETCH(quint32, cloned);
        QFETCH(QString, links);
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        QByteArray fingerprint;
        quint32 lastVersionID = 0;
        quint32 versionID = 0;
        QVERIFY(api.createFileVersionMakeCurrent(1, 3, cloned, "DEV", kTime, 10, true, {}, kTime, fingerprint,
                                                 lastVersionID, versionID));
        QCOMPARE(lastVersionID, 30u);
        QCOMPARE(fingerprint, QByteArray("fp") + QByteArray::number(cloned));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT VersionNo FROM kl2.tbl_version WHERE ID = %1").arg(versionID)),
                 QStringLiteral("-4"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(ParentID, '/', DisplayParentID, '/', "
                                                   "ClonedVersionID)) FROM kl2.tbl_parentversion WHERE VersionID = %1")
                                        .arg(versionID)),
                 links);
        QCOMPARE(fileState(m_Database), QStringLiteral("0,%1,30").arg(versionID));
    }

    void incomingMakeCurrent()
    {
        CDBFileSystemAPI api(QStringLiteral("fs_test"));
        THeld<CEventVersionMakeCurrent> event(incoming<CEventVersionMakeCurrent>("V50", "D", "/docs/", "a.txt"));
        event->setFileGlobalID(QStringLiteral("F"));
        event->setClonedVersionId(QStringLiteral("V10"));
        quint32 versionID = 0;
        QVERIFY(api.createFileVersionMakeCurrent(event.event, versionID));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(VersionNo, ',', GlobalID) FROM kl2.tbl_version "
                                                   "WHERE ID = %1").arg(versionID)),
                 QStringLiteral("4,V50"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT CONCAT(ParentID, '/', DisplayParentID, '/', ClonedVersionID) "
                                                   "FROM kl2.tbl_parentversion WHERE VersionID = %1").arg(versionID)),
                 QStringLiteral("30/0/10"));
        QCOMPARE(fileState(m_Database), QStringLiteral("0,%1,30").arg(versionID));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBFileSystemAPIVersions)
#include "tst_CDBFileSystemAPIVersions.moc"
