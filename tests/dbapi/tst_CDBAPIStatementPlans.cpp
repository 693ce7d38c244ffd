#include <QtTest>

#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBStatementCatalogue.h"
#include "threading/exceptions/CException.h"

namespace
{
const int s_Spaces = 3;
const int s_FilesPerSpace = 40;
const int s_VersionsPerFile = 5;

// Every space holds the same file and version ids' shapes, so that a plan
// that does not narrow by space has several spaces' rows to read.
QString fixture()
{
    QString sql;
    QStringList files, versions;
    int versionID = 0;
    for (int space = 1; space <= s_Spaces; ++space) {
        sql += QStringLiteral("INSERT INTO kl2.tbl_space (ID, VersionCount) VALUES (%1, 1);").arg(space);
        for (int file = 1; file <= s_FilesPerSpace; ++file) {
            const int fileID = (space - 1) * s_FilesPerSpace + file;
            files << QStringLiteral("(%1, %2, 'f%3', '/', 'F%3', 0)").arg(fileID).arg(space).arg(file);
            for (int number = 1; number <= s_VersionsPerFile; ++number) {
                ++versionID;
                versions << QStringLiteral("(%1, %2, %3, 'V%1', %4, 0)").arg(versionID).arg(space).arg(fileID).arg(number);
            }
        }
    }
    sql += QStringLiteral("INSERT INTO kl2.tbl_file (ID, SpaceID, Name, Path, GlobalID, CurrentVersionID) VALUES ") +
           files.join(QLatin1Char(',')) + QLatin1Char(';');
    sql += QStringLiteral("INSERT INTO kl2.tbl_version (ID, SpaceID, FileID, GlobalID, VersionNo, Flags) VALUES ") +
           versions.join(QLatin1Char(',')) + QLatin1Char(';');
    sql += QStringLiteral("ANALYZE TABLE kl2.tbl_file, kl2.tbl_version;");
    return sql;
}

// The text a database object prepared for the named statement, from its listing.
QString statementText(CDBAPI& api, const QString& name)
{
    QString listing;
    try {
        listing = api.listPreparedStatements();
    } catch (CException* exception) {
        delete exception;
        return QString();
    }
    const int index = CDBStatementCatalogue::statementNames().indexOf(name);
    if (index < 0)
        return QString();
    const QString label = CDBStatementCatalogue::label(index);
    for (const QString& line : listing.split(QLatin1Char('\n')))
        if (line.startsWith(label))
            return line.mid(label.size());
    return QString();
}
} // namespace

// The statements that run for every incoming event reach the version and
// file rows through an index: a plan that reads every row of a table costs
// as much per event as the database holds versions.
class tst_CDBAPIStatementPlans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError()));
        QVERIFY(m_Database.clearTables());
        QVERIFY2(m_Database.runSql(fixture()), qPrintable(m_Database.lastError()));
    }
    void cleanupTestCase() { m_Database.stop(); }

    void noTableIsReadWhole_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("bindings"); // name=value pairs, values as SQL literals

        QTest::newRow("last synchronized version by the file's global id")
            << "LastSynchronizedVersionByGlobalFileIDForUpdateQuery"
            << QStringList{":fSpaceID_1=2", ":fGlobalID_1='F7'", ":fSpaceID=2", ":fGlobalID='F7'"};
        QTest::newRow("last version by file id")
            << "LastVersionByFileIDForUpdateQuery"
            << QStringList{":vSpaceID_1=2", ":vFileID_1=47", ":vSpaceID=2", ":vFileID=47"};
        QTest::newRow("current version on disk set by the version's global id")
            << "UpdateFileEntryCurrentVersionInFSByGlobalIDQuery" << QStringList{":fSpaceID=2", ":vGlobalID='V250'"};
        QTest::newRow("version and file ids by the file's global id")
            << "GetIDsByGlobalFileIDQuery" << QStringList{":vSpaceID=2", ":fGlobalID='F7'"};
    }

    void noTableIsReadWhole()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, bindings);
        CDBAPI api(QStringLiteral("plans"), QString());
        QString text = statementText(api, statement);
        QVERIFY2(!text.isEmpty(), qPrintable(statement));
        // Longest names first, so that ":fSpaceID" does not replace the start of ":fSpaceID_1".
        std::sort(bindings.begin(), bindings.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('='), 0, 0).size() > b.section(QLatin1Char('='), 0, 0).size();
        });
        for (const QString& binding : bindings)
            text.replace(binding.section(QLatin1Char('='), 0, 0), binding.section(QLatin1Char('='), 1));
        QVERIFY2(!text.contains(QLatin1Char(':')), qPrintable(text));

        QString plan;
        QVERIFY2(m_Database.runSql(QStringLiteral("USE kl2; EXPLAIN ") + text, &plan),
                 qPrintable(m_Database.lastError()));
        for (const QString& row : plan.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // id, select_type, table, type, possible_keys, key, key_len, ref, rows, Extra
            const QStringList columns = row.split(QLatin1Char('\t'));
            QVERIFY2(columns.size() >= 4, qPrintable(row));
            const QString table = columns.at(2);
            if (table.startsWith(QLatin1Char('<')))
                continue; // a derived table of the statement's own sub-select
            // "ALL" reads every row, "index" every entry of an index: both grow with the database.
            const QString access = columns.at(3);
            QVERIFY2(access != QLatin1String("ALL") && access != QLatin1String("index"),
                     qPrintable(QStringLiteral("%1\n%2").arg(text, plan)));
        }
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBAPIStatementPlans)
#include "tst_CDBAPIStatementPlans.moc"
