#include <QtTest>

#include <thread>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
// File 1 ("F") of space 1 with versions numbered as given, IDs 1, 2, ... in
// that order, global IDs "V1", "V2", ...
bool insertVersions(CTestDatabase& database, const QList<int>& numbers, quint32 fileID = 1)
{
    QString sql = QStringLiteral("INSERT IGNORE INTO kl2.tbl_file (ID, SpaceID, Path, Name, GlobalID) VALUES "
                                 "(%1, 1, '/', 'f%1', 'F%1');")
                      .arg(fileID);
    for (int index = 0; index < numbers.size(); ++index) {
        const quint32 id = fileID * 100 + index + 1;
        sql += QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Created, Size) "
                              "VALUES (%1, 1, %2, 'V%1', %3, %4, %5);")
                   .arg(id)
                   .arg(fileID)
                   .arg(numbers.at(index))
                   .arg(1000 * id)
                   .arg(10 * id);
    }
    return database.runSql(sql);
}

QList<int> numbersOf(CTestDatabase& database, quint32 fileID = 1)
{
    QString output;
    database.runSql(QStringLiteral("SELECT VersionNo FROM kl2.tbl_version WHERE FileID = %1 ORDER BY ID").arg(fileID),
                    &output);
    QList<int> numbers;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        numbers << line.toInt();
    return numbers;
}
} // namespace

// Version numbers (negative until the server log confirms a version made here),
// the current version of a file, and conflicts between parallel versions.
class tst_CDBAPIVersionNumbers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void returningVersionGetsTheNextConfirmedNumber_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("own"); // index of the version that came back
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("first of unconfirmed ones") << QList<int>{-1, -2, -3} << 0 << QList<int>{1, -2, -3};
        QTest::newRow("after confirmed ones") << QList<int>{1, 2, 3, -4} << 3 << QList<int>{1, 2, 3, 4};
        QTest::newRow("no confirmed version and no -1") << QList<int>{-2, -3} << 1 << QList<int>{-2, 1};
        QTest::newRow("confirmed already") << QList<int>{1, 2} << 1 << QList<int>{1, 2};
        QTest::newRow("numbered 0") << QList<int>{0, -1} << 0 << QList<int>{0, -1};
    }

    void returningVersionGetsTheNextConfirmedNumber()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, own);
        QFETCH(QList<int>, expected);
        QVERIFY(insertVersions(m_Database, numbers));
        CDBAPI api(QStringLiteral("numbers"), QString());
        CMessageCapture capture;
        QVERIFY(api.setVersionNumber(1, "F1", QStringLiteral("V%1").arg(101 + own).toLatin1()));
        QCOMPARE(numbersOf(m_Database), expected);
        QCOMPARE(capture.contains(QStringLiteral("skipped, version for file allready synced (fid, vid, vno)")),
                 numbers.at(own) >= 0);
        QVERIFY(!api.getConnection().isInTransaction());
    }

    void unknownFileOrVersionChangesNothing()
    {
        QVERIFY(insertVersions(m_Database, {-1}));
        CDBAPI api(QStringLiteral("numbers"), QString());
        QVERIFY(!api.setVersionNumber(1, "NOFILE", "V101"));
        QVERIFY(!api.setVersionNumber(1, "F1", "NOVERSION"));
        QVERIFY(!api.setVersionNumber(2, "F1", "V101"));
        QCOMPARE(numbersOf(m_Database), QList<int>{-1});
    }

    void repeatedNumberIsAConcurrentInsertionAndRollsBack()
    {
        QVERIFY(insertVersions(m_Database, {1, -3, -5, -5}));
        CDBAPI api(QStringLiteral("numbers"), QString());
        auto* failure = caught<Exceptions::CDBAPIException>([&] { api.setVersionNumber(1, "F1", "V102"); });
        QVERIFY(failure);
        QCOMPARE(failure->getPrimaryErrorCode(), 30);
        QCOMPARE(failure->getSecondaryErrorCode(), 301);
        QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("Concurrent duplicate insertion."));
        delete failure;
        QCOMPARE(numbersOf(m_Database), (QList<int>{1, -3, -5, -5}));
        QVERIFY(!api.getConnection().isInTransaction());
    }

    void twoWritersNumberTwoReturningVersionsApart()
    {
        QVERIFY(insertVersions(m_Database, {1, -2, -3}));
        bool results[2] = {false, false};
        auto number = [&](int index, const QByteArray& version) {
            CDBAPI api(QStringLiteral("writer%1").arg(index), QString());
            try {
                results[index] = api.setVersionNumber(1, "F1", version);
            } catch (CException* exception) {
                delete exception;
            }
        };
        std::thread first(number, 0, QByteArray("V102"));
        std::thread second(number, 1, QByteArray("V103"));
        first.join();
        second.join();
        QVERIFY(results[0] && results[1]);
        QList<int> numbers = numbersOf(m_Database);
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<int>{1, 2, 3}));
    }

    void renumbering_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("gap at the start") << QList<int>{3, 5, -6} << QList<int>{1, 3, -4};
        QTest::newRow("unconfirmed only") << QList<int>{-2, -3} << QList<int>{-1, -2};
        QTest::newRow("compact already") << QList<int>{1, 2} << QList<int>{1, 2};
    }

    void renumbering()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(QList<int>, expected);
        QVERIFY(insertVersions(m_Database, numbers));
        CDBAPI api(QStringLiteral("renumber"), QString());
        QVERIFY(api.renumberVersions(1, 1));
        QCOMPARE(numbersOf(m_Database), expected);
        QVERIFY(!api.renumberVersions(1, 2)); // no versions
    }

    void currentVersionRule_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("current"); // -100: "No entry found."
        QTest::newRow("newest unconfirmed wins") << QList<int>{1, 2, -3, -4} << -4;
        QTest::newRow("newest confirmed") << QList<int>{1, 2} << 2;
        QTest::newRow("one unconfirmed") << QList<int>{-1} << -1;
        QTest::newRow("numbered 0 only") << QList<int>{0} << -100;
        QTest::newRow("no version") << QList<int>{} << -100;
    }

    void currentVersionRule()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, current);
        QVERIFY(insertVersions(m_Database, numbers));
        CDBAPI api(QStringLiteral("current"), QString());
        quint32 versionID = 0;
        qint32 versionNo = 0;
        if (current == -100) {
            CMessageCapture capture;
            auto* failure =
                caught<Exceptions::CDBAPIException>([&] { api.determineCurrentVersionID(1, 1, versionID, versionNo); });
            QVERIFY(failure);
            QCOMPARE(QString::fromLatin1(failure->getSubException()), QStringLiteral("No entry found."));
            QCOMPARE(failure->getSecondaryErrorCode(), 203);
            delete failure;
            QCOMPARE(capture.messages(QtCriticalMsg).size(), 3);
            return;
        }
        QVERIFY(api.determineCurrentVersionID(1, 1, versionID, versionNo));
        QCOMPARE(versionNo, current);
        QCOMPARE(versionID, quint32(101 + numbers.indexOf(current)));
        QVERIFY(api.setCurrentVersion(1, 1, versionID));
        QVERIFY(api.setCurrentVersion(1, 1, versionID)); // the same value: the row still counts
        QString stored;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT CurrentVersionID FROM kl2.tbl_file WHERE ID = 1"), &stored));
        QCOMPARE(stored.trimmed().toUInt(), versionID);
    }

    void lastVersions()
    {
        QVERIFY(insertVersions(m_Database, {1, 2, -3}));
        CDBAPI api(QStringLiteral("last"), QString());
        quint32 id = 0;
        qint32 number = 0;
        QDateTime created;
        qint64 size = 0;
        QVERIFY(api.getLastVersion(1, 1, id, number, created, size));
        QCOMPARE(number, -3);
        QCOMPARE(id, 103u);
        QCOMPARE(created, QDateTime::fromMSecsSinceEpoch(103000, Qt::UTC));
        QCOMPARE(size, qint64(1030));
        QVERIFY(api.getLastSynchronizedVersion(1, "F1", id, number, created, size));
        QCOMPARE(number, 2);
        QVERIFY(api.assignNextLocalVersionNo(1, 1, 101));
        QCOMPARE(numbersOf(m_Database), (QList<int>{-4, 2, -3}));
        auto* none = caught<Exceptions::CDBAPIException>([&] { api.getLastVersion(1, 2, id, number, created, size); });
        QVERIFY(none);
        QCOMPARE(none->getSecondaryErrorCode(), 203);
        delete none;
        none = caught<Exceptions::CDBAPIException>(
            [&] { api.getLastSynchronizedVersion(1, "F2", id, number, created, size); });
        QVERIFY(none);
        delete none;
    }

    void globalVersionIDs()
    {
        QVERIFY(insertVersions(m_Database, {1}));
        CDBAPI api(QStringLiteral("global"), QString());
        QVERIFY(api.setVersionGlobalID(101, "PUBLISHED"));
        quint32 fileID = 0;
        quint32 versionID = 0;
        QByteArray fileGlobalID;
        QVERIFY(api.getIDsByGlobalVersionID(1, "PUBLISHED", fileID, versionID, fileGlobalID));
        QCOMPARE(fileID, 1u);
        QCOMPARE(versionID, 101u);
        QCOMPARE(fileGlobalID, QByteArray("F1"));
        auto* none = caught<Exceptions::CDBAPIException>(
            [&] { api.getIDsByGlobalVersionID(2, "PUBLISHED", fileID, versionID, fileGlobalID); });
        QVERIFY(none);
        delete none;
        none = caught<Exceptions::CDBAPIException>([&] { api.setVersionGlobalID(999, "X"); });
        QVERIFY(none);
        QCOMPARE(none->getSecondaryErrorCode(), 203);
        delete none;
    }

    // Versions 5 and 7 both made from version 1: two open parallel branches.
    void resolvingConflicts_data()
    {
        QTest::addColumn<QList<quint32>>("resolved");
        QTest::addColumn<bool>("stillConflicted");
        QTest::addColumn<QString>("log");
        QTest::newRow("both") << QList<quint32>{5, 7} << false << QStringLiteral("unsetConflicted: true");
        QTest::newRow("one") << QList<quint32>{5} << true << QStringLiteral("still existing conflicts (7)");
        QTest::newRow("one twice and one not in conflict")
            << QList<quint32>{5, 5, 1} << true << QStringLiteral("still existing conflicts (7)");
    }

    void resolvingConflicts()
    {
        QFETCH(QList<quint32>, resolved);
        QFETCH(bool, stillConflicted);
        QFETCH(QString, log);
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags) VALUES (1, 1, '/', 'f', 1);"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, VersionNo) VALUES (1, 1, 1, 1), (5, 1, 1, 2), "
            "(7, 1, 1, 3);"
            "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
            "(1, 1, 5, 1, 0), (1, 1, 7, 1, 0)")));
        CDBAPI api(QStringLiteral("conflicts"), QString());
        QVERIFY(!api.resolveConflict(1, 1, resolved)); // not marked: nothing happens
        QVERIFY(api.setConflicted(1, 1));
        QCOMPARE(api.isFileConflicted(1, 1, false), true);
        auto* twice = caught<Exceptions::CDBAPIException>([&] { api.setConflicted(1, 1); });
        QVERIFY(twice);
        QCOMPARE(twice->getSecondaryErrorCode(), 202);
        delete twice;
        CMessageCapture capture;
        QVERIFY(api.resolveConflict(1, 1, resolved));
        QVERIFY2(capture.contains(log), qPrintable(capture.messages().join(QLatin1Char('\n'))));
        QCOMPARE(api.isFileConflicted(1, 1, false), stillConflicted);
        QString flags;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT VersionID, Flags FROM kl2.tbl_parentversion ORDER BY "
                                                 "VersionID"),
                                  &flags));
        QCOMPARE(flags.trimmed(), stillConflicted ? QStringLiteral("5\t1\n7\t0") : QStringLiteral("5\t1\n7\t1"));
        QString fileFlags;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT Flags FROM kl2.tbl_file"), &fileFlags));
        QCOMPARE(fileFlags.trimmed(), stillConflicted ? QStringLiteral("5") : QStringLiteral("1"));
    }

    void conflictMarksAreGuarded()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags) VALUES (1, 1, '/', 'f', 0);"
            "INSERT INTO kl2.tbl_parentversion (SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
            "(1, 1, 5, 1, 0), (1, 1, 5, 2, 0)")));
        CDBAPI api(QStringLiteral("marks"), QString());
        CMessageCapture capture;
        auto* notMarked = caught<Exceptions::CDBAPIException>([&] { api.unsetConflicted(1, 1); });
        QVERIFY(notMarked);
        QCOMPARE(notMarked->getSecondaryErrorCode(), 202);
        delete notMarked;
        QCOMPARE(capture.messages(QtCriticalMsg).size(), 2);
        QVERIFY(api.setParentVersionEntryResolved(1, 1, 5)); // both links
        auto* resolved = caught<Exceptions::CDBAPIException>([&] { api.setParentVersionEntryResolved(1, 1, 5); });
        QVERIFY(resolved);
        delete resolved;
    }

    void versionListsLeaveOutUnknownCreators()
    {
        QVERIFY(m_Database.runSql(QStringLiteral(
            "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName) VALUES (1, 1, 'anna');"
            "INSERT INTO kl2.tbl_device (ID, SpaceID, UserID, GlobalID) VALUES (1, 1, 1, 'DEV');"
            "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name) VALUES (1, 1, '/', 'f');"
            "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, CreatorID, VersionNo) VALUES (1, 1, 1, 'DEV', 1), "
            "(2, 1, 1, 'DEV', -2), (3, 1, 1, 'GONE', 3)")));
        CDBAPI api(QStringLiteral("lists"), QString());
        QSqlQuery* query = api.getPreparedVersionEntryQuery();
        query->bindValue(QStringLiteral(":vFileID"), 1u);
        query->bindValue(QStringLiteral(":vSpaceID"), 1u);
        QVERIFY(api.executeQuery(query));
        QStringList rows;
        while (query->next())
            rows << QStringLiteral("%1:%2:%3").arg(query->value(0).toUInt()).arg(query->value(7).toInt()).arg(
                        query->value(10).toString());
        QCOMPARE(rows, QStringList({QStringLiteral("2:2:anna"), QStringLiteral("1:1:anna")}));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIVersionNumbers)
#include "tst_CDBAPIVersionNumbers.moc"
