#include <QtTest>

#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBSchema.h"
#include "threading/exceptions/CException.h"

// Every statement of the database object is prepared on the real schema, so
// that a statement the server refuses fails here and not at a user's.
class tst_CDBAPIStatements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }

    void everyStatementPreparesOnTheSchema()
    {
        CDBAPI api(QStringLiteral("statements"), QString());
        QString listing;
        try {
            listing = api.listAllStatements();
        } catch (CException* exception) {
            const QString text = QString::fromLocal8Bit(exception->what());
            delete exception;
            QFAIL(qPrintable(text));
        }
        const QStringList names = CDBAPI::statementNames();
        QCOMPARE(names.size(), 162 + 173 + 27 + 1); // + the reset of taken outgoing events
        for (const QString& name : names)
            QVERIFY2(listing.contains(name + QStringLiteral(":\n\t")), qPrintable(name));
        // A prepared statement is kept: the second listing prepares nothing anew.
        QSqlQuery* first = api.getPreparedGetFileEntryByLocalIDQuery();
        QCOMPARE(api.getPreparedGetFileEntryByLocalIDQuery(), first);
    }

    void schemaHasItsTablesOnTheTransactionalEngine()
    {
        QString output;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT table_name, engine FROM INFORMATION_SCHEMA.TABLES WHERE "
                                                 "TABLE_SCHEMA = 'kl2' ORDER BY table_name"),
                                  &output));
        QStringList tables;
        for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            QCOMPARE(fields.value(1), CDBSchema::storageEngine());
            tables << fields.value(0);
        }
        QStringList expected = CDBSchema::tableNames();
        expected.sort();
        QCOMPARE(tables, expected);
        QCOMPARE(expected.size(), 23);
        QCOMPARE(CDBSchema::serverEngineName(QStringLiteral("VXXT")), QStringLiteral("InnoDB"));
    }

    void namesAndPathsUseTheChosenCollation()
    {
        QString output;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT column_name, character_set_name, collation_name FROM "
                                                 "INFORMATION_SCHEMA.COLUMNS WHERE table_schema = 'kl2' AND "
                                                 "table_name = 'tbl_file' AND column_name IN ('Name','Path') ORDER "
                                                 "BY column_name"),
                                  &output));
        QCOMPARE(output.trimmed(), QStringLiteral("Name\tutf8mb4\tutf8mb4_uca1400_nopad_as_ci\n"
                                                  "Path\tutf8mb4\tutf8mb4_uca1400_nopad_as_ci"));
    }

    void schemaColumnsTheStatementsRelyOn_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("columnType");
        QTest::addColumn<QString>("columnDefault");
        QTest::newRow("VersionCount unsigned") << "tbl_space" << "VersionCount" << "int(10) unsigned" << "4294967295";
        QTest::newRow("RestoreID") << "tbl_space" << "RestoreID" << "bigint(20) unsigned" << "1";
        QTest::newRow("ArchiveSize") << "tbl_version" << "ArchiveSize" << "bigint(20)" << "-1";
        QTest::newRow("ArchiveFingerprint") << "tbl_version" << "ArchiveFingerprint" << "varbinary(32)" << "NULL";
        QTest::newRow("VersionNo signed") << "tbl_version" << "VersionNo" << "int(11)" << "NULL";
        // NOT NULL without a default: the catalogue shows no default at all.
        QTest::newRow("transferin Status") << "tbl_transferin" << "Status" << "int(10) unsigned" << "";
    }

    void schemaColumnsTheStatementsRelyOn()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, columnType);
        QFETCH(QString, columnDefault);
        QString output;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT column_type, IFNULL(column_default, '') FROM "
                                                 "INFORMATION_SCHEMA.COLUMNS WHERE table_schema = 'kl2' AND "
                                                 "table_name = '%1' AND column_name = '%2'")
                                      .arg(table, column),
                                  &output));
        QCOMPARE(output.trimmed(), (columnType + QLatin1Char('\t') + columnDefault).trimmed());
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIStatements)
#include "tst_CDBAPIStatements.moc"
