#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBSchema.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/raiseDBExceptions.h"

namespace
{
QString columnInfo(CTestDatabase& database, const QString& table, const QString& column)
{
    return single(database, QStringLiteral("SELECT CONCAT_WS(',', ORDINAL_POSITION, COLUMN_TYPE, IFNULL(COLUMN_DEFAULT, "
                                           "'none')) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = 'kl2' AND "
                                           "TABLE_NAME = '%1' AND COLUMN_NAME = '%2'")
                                .arg(table, column));
}

QString engineOf(CTestDatabase& database, const QString& table)
{
    return single(database, QStringLiteral("SELECT ENGINE FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = 'kl2' AND "
                                           "TABLE_NAME = '%1'")
                                .arg(table));
}
} // namespace

// The schema upgrade primitives on the schema of an older installation, made
// here from the current one by taking back what the upgrades add.
class tst_CDBAPISchemaUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }

    void columnAddedAfterAnother()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("ALTER TABLE kl2.tbl_space DROP COLUMN RestoreID")));
        QCOMPARE(columnInfo(m_Database, QStringLiteral("tbl_space"), QStringLiteral("RestoreID")), QString());
        const QString depotType = columnInfo(m_Database, QStringLiteral("tbl_space"), QStringLiteral("DepotType"));
        CDBAPI api(QStringLiteral("RevisionUpdate"), QString());
        QVERIFY(api.alterTableAddColumnAfterColumn(QStringLiteral("tbl_space"), QStringLiteral("RestoreID"),
                                                   QStringLiteral("BIGINT UNSIGNED NOT NULL DEFAULT 1"),
                                                   QStringLiteral("DepotType")));
        const int position = depotType.section(QLatin1Char(','), 0, 0).toInt() + 1;
        QCOMPARE(columnInfo(m_Database, QStringLiteral("tbl_space"), QStringLiteral("RestoreID")),
                 QStringLiteral("%1,bigint(20) unsigned,1").arg(position));
        // A column that exists already: the statement error reaches the caller.
        auto* exception = caught<Exceptions::CDataBaseStatementError>([&] {
            api.alterTableAddColumn(QStringLiteral("tbl_space"), QStringLiteral("RestoreID"), QStringLiteral("INT"));
        });
        QVERIFY(exception);
        delete exception;
        exception = caught<Exceptions::CDataBaseStatementError>([&] {
            api.alterTableDropColumn(QStringLiteral("tbl_space"), QStringLiteral("NoSuchColumn"));
        });
        QVERIFY(exception);
        delete exception;
    }

    void columnsChangedAndDefaultsDropped()
    {
        CDBAPI api(QStringLiteral("RevisionUpdate"), QString());
        QVERIFY(api.alterTableAlterColumn(QStringLiteral("tbl_transferin"), QStringLiteral("Status"),
                                          QStringLiteral("SET DEFAULT 42")));
        QCOMPARE(columnInfo(m_Database, QStringLiteral("tbl_transferin"), QStringLiteral("Status")).section(',', 2),
                 QStringLiteral("42"));
        QVERIFY(api.alterTableAlterColumn(QStringLiteral("tbl_transferin"), QStringLiteral("Status"),
                                          QStringLiteral("DROP DEFAULT")));
        QCOMPARE(columnInfo(m_Database, QStringLiteral("tbl_transferin"), QStringLiteral("Status")).section(',', 2),
                 QStringLiteral("none"));

        QVERIFY(api.alterTableChangeColumnAfterColumn(QStringLiteral("tbl_apiconfig"), QStringLiteral("ConfigFile"),
                                                      QStringLiteral("ConfigPath"), QStringLiteral("TEXT NULL"),
                                                      QStringLiteral("ID")));
        QCOMPARE(columnInfo(m_Database, QStringLiteral("tbl_apiconfig"), QStringLiteral("ConfigPath")),
                 QStringLiteral("2,text,NULL"));
        QVERIFY(api.alterTableChangeColumn(QStringLiteral("tbl_apiconfig"), QStringLiteral("ConfigPath"),
                                           QStringLiteral("ConfigFile"), QStringLiteral("TEXT NULL")));
        QCOMPARE(columnInfo(m_Database, QStringLiteral("tbl_apiconfig"), QStringLiteral("ConfigFile")),
                 QStringLiteral("2,text,NULL"));
    }

    void indexesReplacedInOneStatement()
    {
        CDBAPI api(QStringLiteral("RevisionUpdate"), QString());
        QVERIFY(api.alterTable(QStringLiteral("tbl_file"),
                               QStringLiteral("DROP INDEX IndFileSpaceIDPathFlags , ADD INDEX IndFileSpaceIDPathFlags "
                                              "(SpaceID, Path(30), Flags)")));
        QCOMPARE(single(m_Database, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(COLUMN_NAME, IFNULL(SUB_PART, '')) ORDER BY "
                                                   "SEQ_IN_INDEX) FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = "
                                                   "'kl2' AND TABLE_NAME = 'tbl_file' AND INDEX_NAME = "
                                                   "'IndFileSpaceIDPathFlags'")),
                 QStringLiteral("SpaceID,Path30,Flags"));
        // A statement the server cannot even prepare: logged, false, nothing changed.
        CMessageCapture capture;
        QVERIFY(!api.alterTable(QStringLiteral("tbl_file"), QStringLiteral("NO SUCH CLAUSE")));
        QVERIFY(!capture.messages(QtCriticalMsg).isEmpty());
    }

    void runsOnTheReestablishedConnection()
    {
        CDBAPI api(QStringLiteral("RevisionUpdate"), QString());
        auto session = [&api]() {
            CDBScopedQuery scoped(api.getConnection());
            scoped.query().prepare(QStringLiteral("SELECT CONNECTION_ID()"));
            if (!api.getConnection().executeQuery(scoped.query()) || !scoped.query().next())
                return QString();
            return scoped.query().value(0).toString();
        };
        const QString before = session();
        QVERIFY(!before.isEmpty());
        QVERIFY(m_Database.runSql(QStringLiteral("KILL CONNECTION %1").arg(before)));
        QVERIFY(api.alterTableAddColumn(QStringLiteral("tbl_key"), QStringLiteral("Probe"), QStringLiteral("INT NULL")));
        QVERIFY(session() != before);
        QCOMPARE(columnInfo(m_Database, QStringLiteral("tbl_key"), QStringLiteral("Probe")).section(',', 1),
                 QStringLiteral("int(11),NULL"));
        QVERIFY(api.alterTableDropColumn(QStringLiteral("tbl_key"), QStringLiteral("Probe")));
    }

    void everyTableToTheSystemsEngine()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("ALTER TABLE kl2.tbl_key ENGINE=MyISAM")));
        CDBAPI api(QStringLiteral("RevisionUpdate"), QString());
        QVERIFY(api.alterAllTablesEngine());
        QCOMPARE(engineOf(m_Database, QStringLiteral("tbl_key")), CDBSchema::storageEngine());
        // The same engine again is no failure.
        QVERIFY(api.alterTableChangeEngine(QStringLiteral("tbl_key"), QStringLiteral("VXXT")));

        // A view among the tables fails; the tables after it are still
        // changed, and the first failure is what the caller gets.
        QVERIFY(m_Database.runSql(QStringLiteral("CREATE VIEW kl2.aaa_view AS SELECT ID FROM kl2.tbl_key;"
                                                 "ALTER TABLE kl2.tbl_key ENGINE=MyISAM")));
        CMessageCapture capture;
        bool failed = false;
        try {
            failed = !api.alterAllTablesEngine();
        } catch (CException* exception) {
            failed = true;
            delete exception;
        }
        QVERIFY(m_Database.runSql(QStringLiteral("DROP VIEW kl2.aaa_view")));
        QVERIFY(failed);
        QCOMPARE(engineOf(m_Database, QStringLiteral("tbl_key")), CDBSchema::storageEngine());
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPISchemaUpgrade)
#include "tst_CDBAPISchemaUpgrade.moc"
