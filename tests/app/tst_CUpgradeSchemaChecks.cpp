#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "app/CUpgradeSchemaChecks.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBAPIException.h"
#include "dbapi/CDBScopedQuery.h"

// The checks of the upgrade steps answer as the database object does, on the
// real schema and after the server dropped the object's session.
class tst_CUpgradeSchemaChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void checksOnTheSchema_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("column") << "column" << "tbl_space" << "RestoreID" << true;
        QTest::newRow("no column") << "column" << "tbl_space" << "NoSuchColumn" << false;
        QTest::newRow("index") << "index" << "tbl_history" << "IndHistoryUnique" << true;
        QTest::newRow("no index") << "index" << "tbl_file" << "NoSuchIndex" << false;
        QTest::newRow("default") << "default" << "tbl_version" << "ArchiveSize" << true;
        // The server's catalogue shows a NULL default as the text NULL: no default.
        QTest::newRow("NULL default") << "default" << "tbl_version" << "VersionNo" << false;
        QTest::newRow("no default at all") << "default" << "tbl_transferin" << "Status" << false;
    }

    void checksOnTheSchema()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QString, name);
        QFETCH(bool, exists);
        CDBAPI api(QStringLiteral("RevisionUpdate"), QString());
        CUpgradeSchemaChecks checks(api);
        const auto check = [&]() {
            if (kind == QLatin1String("column"))
                return checks.columnExists(table, name);
            if (kind == QLatin1String("index"))
                return checks.indexExists(table, name);
            return checks.defaultExists(table, name);
        };
        QCOMPARE(check(), exists);
        // A dropped session is no "no": the check answers on the new one.
        QVERIFY(m_Database.runSql(QStringLiteral("KILL CONNECTION %1").arg(session(api))));
        CMessageCapture capture;
        QCOMPARE(check(), exists);
    }

    void spaceRootPathOfOneRow()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID, SpaceRoot) VALUES (1, '/old')")));
        CDBAPI api(QStringLiteral("RevisionUpdate"), QString());
        CUpgradeSchemaChecks checks(api);
        checks.setSpaceRootPath(1, QStringLiteral("/new"));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceRoot FROM kl2.tbl_space WHERE ID = 1")),
                 QStringLiteral("/new"));
        auto* failure = caught<Exceptions::CDBAPIException>([&] { checks.setSpaceRootPath(2, QStringLiteral("/x")); });
        QVERIFY(failure);
        QCOMPARE(failure->getPrimaryErrorCode(), 20);
        QCOMPARE(failure->getSecondaryErrorCode(), 202);
        delete failure;

        QVERIFY(checks.updateTableWithCondition(QStringLiteral("tbl_space"), QStringLiteral("SpaceRoot"),
                                                QStringLiteral("'/third'"), QStringLiteral("ID = 1")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT SpaceRoot FROM kl2.tbl_space WHERE ID = 1")),
                 QStringLiteral("/third"));
        QVERIFY(checks.repairTable(QStringLiteral("tbl_space")));
    }

private:
    static QString session(CDBAPI& api)
    {
        CDBScopedQuery scoped(api.getConnection());
        QSqlQuery& query = scoped.query();
        if (!query.prepare(QStringLiteral("SELECT CONNECTION_ID()")) || !api.getConnection().executeQuery(query) ||
            !query.next())
            return QString();
        return query.value(0).toString();
    }

    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CUpgradeSchemaChecks)
#include "tst_CUpgradeSchemaChecks.moc"
