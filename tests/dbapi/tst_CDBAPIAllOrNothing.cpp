#include <QtTest>

#include <functional>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBDeviceEntry.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBScopedQuery.h"
#include <QSqlRecord>
#include "dbapi/CDBUserEntry.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/exceptions/exceptionFrame.h"

namespace
{
bool run(CDBConnection& connection, const QString& sql)
{
    CDBScopedQuery scoped(connection);
    return scoped.query().exec(sql);
}

// Every row of the tables a compound operation may touch, in a fixed order,
// read on a connection of its own that sees what is committed.
QString snapshot(CDBConnection& observer)
{
    QString all;
    for (const char* select :
         {"SELECT ID, SpaceOwner, LocalUser FROM tbl_space ORDER BY ID",
          "SELECT ID, SpaceID, Path, Name, Flags, TrashTime, CurrentVersionInFSID FROM tbl_file ORDER BY ID",
          "SELECT ID, VersionNo, Flags FROM tbl_version ORDER BY ID",
          "SELECT ID, VersionID, Flags FROM tbl_parentversion ORDER BY ID",
          "SELECT ID, SpaceID, UserName, GlobalID, UserType, UserStatus FROM tbl_user ORDER BY ID",
          "SELECT ID, UserID, Type, Name, Value FROM tbl_usermeta ORDER BY ID",
          "SELECT ID, DeviceStatus FROM tbl_device ORDER BY ID"}) {
        CDBScopedQuery scoped(observer);
        QSqlQuery& query = scoped.query();
        if (!query.exec(QLatin1String(select)))
            return QStringLiteral("failed: ") + QLatin1String(select);
        while (query.next()) {
            for (int column = 0; column < query.record().count(); ++column)
                all += (query.value(column).isNull() ? QStringLiteral("-") : query.value(column).toString()) +
                       QLatin1Char('\t');
            all += QLatin1Char('\n');
        }
        all += QLatin1Char('|');
    }
    return all;
}

struct TCase
{
    const char* name;
    const char* setup;
    // The rows a second connection locks in turn, one per run.
    QStringList locks;
    std::function<bool(CDBAPI&)> operation;
};

const char* const s_VersionFixture =
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, GlobalID) VALUES (1, 1, '/', 'f', 4, 'F');"
    "INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo) VALUES (1, 1, 1, 'V1', 3), "
    "(5, 1, 1, 'V5', 5), (7, 1, 1, 'V7', 6), (9, 1, 1, 'V9', -8);"
    "INSERT INTO kl2.tbl_parentversion (ID, SpaceID, FileID, VersionID, ParentID, Flags) VALUES "
    "(1, 1, 1, 5, 1, 0), (2, 1, 1, 7, 1, 0), (3, 1, 1, 7, 2, 0)";

const char* const s_MemberFixture =
    "INSERT INTO kl2.tbl_space (ID, SpaceName, SpaceOwner, LocalUser) VALUES (1, 's', 0, 0);"
    "INSERT INTO kl2.tbl_user (ID, SpaceID, UserName, RegServerName, GlobalID, UserStatus) VALUES "
    "(5, 1, 'anna', 'r', 'ANNA', 0), (6, 0, 'bert', 'r', '', 0);"
    "INSERT INTO kl2.tbl_usermeta (ID, UserID, SpaceID, Type, Name, Value) VALUES (1, 5, 1, 'KL_USERPROFILE', "
    "'Email', 'anna@x'), (2, 5, 1, 'KL_USERPROFILE', 'Phone', '1');"
    "INSERT INTO kl2.tbl_device (ID, SpaceID, UserID, GlobalID, DeviceStatus) VALUES (1, 1, 5, 'D1', 0), "
    "(2, 1, 5, 'D2', 0)";

const char* const s_DirectoryFixture =
    "INSERT INTO kl2.tbl_file (ID, SpaceID, Path, Name, Flags, CurrentVersionInFSID) VALUES "
    "(1, 1, '/', 'a_b', 1, 1), (2, 1, '/a_b/', 'x', 0, 1), (3, 1, '/a_b/', 'sub', 1, 1), (4, 1, '/a_b/sub/', 'y', "
    "0, 1), (5, 1, '/', 'aXb', 1, 1), (6, 1, '/aXb/', 'z', 0, 1)";

QList<TCase> cases()
{
    CDBUserEntry joining;
    joining.m_SpaceID = 1u;
    joining.m_UserName = QStringLiteral("bert");
    joining.m_RegServerName = QStringLiteral("r");
    joining.m_GlobalID = QByteArray("BERT");
    joining.m_UserType = 1u;
    joining.m_UserStatus = 0u;
    CDBUserEntry leaving;
    leaving.m_SpaceID = 1u;
    leaving.m_GlobalID = QByteArray("ANNA");
    leaving.m_UserStatus = 5u;
    CDBDeviceEntry removed;
    removed.m_SpaceID = 1u;
    removed.m_UserID = 5u;
    removed.m_DeviceStatus = 5u;
    return {
        {"renumber versions", s_VersionFixture,
         {QStringLiteral("tbl_version WHERE ID = 5"), QStringLiteral("tbl_version WHERE ID = 9")},
         [](CDBAPI& api) { return api.renumberVersions(1, 1); }},
        {"confirm a returning version", s_VersionFixture, {QStringLiteral("tbl_version WHERE ID = 1")},
         [](CDBAPI& api) { return api.setVersionNumber(1, "F", "V9"); }},
        {"resolve a conflict", s_VersionFixture,
         {QStringLiteral("tbl_parentversion WHERE ID = 2"), QStringLiteral("tbl_parentversion WHERE ID = 3")},
         [](CDBAPI& api) { return api.resolveConflict(1, 1, {5, 7}); }},
        {"store a new member and make him owner", s_MemberFixture, {QStringLiteral("tbl_space WHERE ID = 1")},
         [joining](CDBAPI& api) {
             quint32 id = 0;
             return api.storeUserData(joining, QStringLiteral("bert@x"), QString(), QStringLiteral("bert@sf"), false,
                                      id);
         }},
        {"remove a member", s_MemberFixture,
         {QStringLiteral("tbl_device WHERE ID = 2"), QStringLiteral("tbl_user WHERE ID = 5")},
         [leaving, removed](CDBAPI& api) {
             int count = 0;
             return api.updateUserDataOnLeave(leaving, removed, count);
         }},
        {"delete a removed member's rows", s_MemberFixture, {QStringLiteral("tbl_usermeta WHERE ID = 2")},
         [](CDBAPI& api) { return api.deleteInactiveUser(1, 5); }},
        {"move a directory with its content", s_DirectoryFixture,
         {QStringLiteral("tbl_file WHERE ID = 4"), QStringLiteral("tbl_file WHERE ID = 1")},
         [](CDBAPI& api) {
             return runInTransaction(api.getConnection(), [&]() {
                 CDBFileEntryInfo directory;
                 directory.m_SpaceID = 1u;
                 directory.m_ID = 1u;
                 CDBFileEntryInfo target;
                 target.m_Path = QStringLiteral("/");
                 target.m_Name = QStringLiteral("c");
                 return api.renameFileEntry(directory, target, true) &&
                        api.updateDirContentPaths(1, QStringLiteral("/a_b/"), QStringLiteral("/c/")) &&
                        api.resetCurrentVersionInFSForDir(1, QStringLiteral("/"), QStringLiteral("c"));
             });
         }},
    };
}
} // namespace

// Every compound operation applies all its changes or none: a row locked by
// another connection makes it fail part-way, and not one row has changed.
class tst_CDBAPIAllOrNothing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void failurePartWayLeavesNoRowChanged()
    {
        CDBConnection observer(QStringLiteral("observer"), QString());
        for (const TCase& compound : cases()) {
            for (const QString& lock : compound.locks) {
                const QString label = QStringLiteral("%1, locked %2").arg(QLatin1String(compound.name), lock);
                QVERIFY2(m_Database.clearTables() && m_Database.runSql(QLatin1String(compound.setup)),
                         qPrintable(label));
                const QString before = snapshot(observer);
                CDBAPI api(QStringLiteral("compound"), QString());
                CDBAPI other(QStringLiteral("other"), QString());
                QVERIFY(run(api.getConnection(), QStringLiteral("SET SESSION innodb_lock_wait_timeout = 0")));
                QVERIFY(other.getConnection().beginTransaction());
                QVERIFY2(run(other.getConnection(), QStringLiteral("SELECT ID FROM %1 FOR UPDATE").arg(lock)),
                         qPrintable(label));
                CMessageCapture capture;
                auto* failure =
                    caught<Exceptions::CDataBaseTransactionError>([&] { compound.operation(api); });
                QVERIFY2(failure, qPrintable(label));
                QCOMPARE(failure->getSecondaryErrorCode(), 1205);
                delete failure;
                QVERIFY(!api.getConnection().isInTransaction());
                QVERIFY(other.getConnection().rollbackTransaction());
                QVERIFY2(snapshot(observer) == before, qPrintable(label));
                // Without the lock the same call goes through and changes rows.
                QVERIFY2(compound.operation(api), qPrintable(label));
                QVERIFY2(snapshot(observer) != before, qPrintable(label));
            }
        }
    }

    void ownTransactionIsCommittedJoinedOneIsLeftToItsOwner()
    {
        QVERIFY(m_Database.runSql(QLatin1String(s_VersionFixture)));
        CDBAPI api(QStringLiteral("frame"), QString());
        QVERIFY(api.setFingerprints(1, 5, "A", "B"));
        QVERIFY(!api.getConnection().isInTransaction());
        QString stored;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT Fingerprint FROM kl2.tbl_version WHERE ID = 5"), &stored));
        QCOMPARE(stored.trimmed(), QStringLiteral("A"));

        QVERIFY(api.getConnection().beginTransaction());
        QVERIFY(api.setFingerprints(1, 5, "C", "D"));
        QVERIFY(api.getConnection().isInTransaction());
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT Fingerprint FROM kl2.tbl_version WHERE ID = 5"), &stored));
        QCOMPARE(stored.trimmed(), QStringLiteral("A")); // not committed yet
        // A failure inside a joined transaction leaves it open for its owner.
        auto* failure = caught<Exceptions::CDBAPIException>([&] { api.setFingerprints(1, 99, "E", "F"); });
        QVERIFY(failure);
        delete failure;
        QVERIFY(api.getConnection().isInTransaction());
        QVERIFY(api.getConnection().commitTransaction());
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT Fingerprint FROM kl2.tbl_version WHERE ID = 5"), &stored));
        QCOMPARE(stored.trimmed(), QStringLiteral("C"));
    }

    void failurePassesUnchangedAfterTheRollback()
    {
        QVERIFY(m_Database.runSql(QLatin1String(s_VersionFixture)));
        CDBAPI api(QStringLiteral("frame"), QString());
        CException* thrown = nullptr;
        CException* received = nullptr;
        try {
            runInTransaction(api.getConnection(), [&]() -> bool {
                api.setFingerprint(1, 5, "CHANGED");
                thrown = new CException("body", __FILE__, __LINE__, "failed", CCallStack());
                throw thrown;
            });
        } catch (CException* exception) {
            received = exception;
        }
        QCOMPARE(received, thrown);
        delete received;
        QVERIFY(!api.getConnection().isInTransaction());
        QString stored;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT IFNULL(Fingerprint, 'null') FROM kl2.tbl_version WHERE ID = "
                                                 "5"),
                                  &stored));
        QCOMPARE(stored.trimmed(), QStringLiteral("null"));
        // A false result is no failure: what was done before it is committed.
        QVERIFY(!runInTransaction(api.getConnection(), [&]() { return api.setFingerprint(1, 5, "KEPT") && false; }));
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT Fingerprint FROM kl2.tbl_version WHERE ID = 5"), &stored));
        QCOMPARE(stored.trimmed(), QStringLiteral("KEPT"));
    }

    void falseRollsBackOnlyTheFramesOwnTransaction()
    {
        QVERIFY(m_Database.runSql(QLatin1String(s_VersionFixture)));
        CDBAPI api(QStringLiteral("frame"), QString());
        const auto fingerprint = [&]() {
            return single(m_Database, QStringLiteral("SELECT IFNULL(Fingerprint, 'null') FROM kl2.tbl_version WHERE "
                                                     "ID = 5"));
        };
        QVERIFY(!runInTransaction(api.getConnection(), eRollBackOnFalse,
                                  [&]() { return api.setFingerprint(1, 5, "UNDONE") && false; }));
        QVERIFY(!api.getConnection().isInTransaction());
        QCOMPARE(fingerprint(), QStringLiteral("null"));
        QVERIFY(runInTransaction(api.getConnection(), eRollBackOnFalse,
                                 [&]() { return api.setFingerprint(1, 5, "DONE"); }));
        QCOMPARE(fingerprint(), QStringLiteral("DONE"));

        // Joined: the owner gets the false and keeps his transaction.
        QVERIFY(api.getConnection().beginTransaction());
        QVERIFY(!runInTransaction(api.getConnection(), eRollBackOnFalse,
                                  [&]() { return api.setFingerprint(1, 5, "OWNER") && false; }));
        QVERIFY(api.getConnection().isInTransaction());
        QVERIFY(api.getConnection().commitTransaction());
        QCOMPARE(fingerprint(), QStringLiteral("OWNER"));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIAllOrNothing)
#include "tst_CDBAPIAllOrNothing.moc"
