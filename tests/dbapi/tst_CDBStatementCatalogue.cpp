#include <QtTest>

#include "CTestDatabase.h"
#include "dbapi/CDBAPI.h"
#include "dbapi/CDBStatementCatalogue.h"
#include "threading/exceptions/CException.h"

namespace
{
QString listing(CDBAPI& api)
{
    try {
        return api.listPreparedStatements();
    } catch (CException* exception) {
        const QString text = QString::fromLocal8Bit(exception->what());
        delete exception;
        return QStringLiteral("FAILED: ") + text;
    }
}

// The catalogue index of a listing line, from its label; -1 when none fits.
int entryOf(const QString& line, int from)
{
    for (int index = from; index < CDBStatementCatalogue::size(); ++index)
        if (line.startsWith(CDBStatementCatalogue::label(index)))
            return index;
    return -1;
}
} // namespace

// The statement listing of a database object: the fixed catalogue, each
// entry's statement prepared on the real schema.
class tst_CDBStatementCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }

    void catalogueLabels()
    {
        QCOMPARE(CDBStatementCatalogue::size(), 274);
        QCOMPARE(CDBStatementCatalogue::label(0), QStringLiteral("getPreparedAddTransferOut: "));
        QCOMPARE(CDBStatementCatalogue::label(7), QStringLiteral("getPreparedDeleteEventsInByStateQuery:"));
        QCOMPARE(CDBStatementCatalogue::label(62), QStringLiteral("getPreparedGetConflictedVersionsQuery:"));
        QCOMPARE(CDBStatementCatalogue::label(66), QStringLiteral("getPreparedFindMultipleVersionNumbersForUpdateQuery: "));
        QCOMPARE(CDBStatementCatalogue::label(204), QStringLiteral("getPreparedSetSpaceRootByID: "));
        QCOMPARE(CDBStatementCatalogue::label(205), QStringLiteral("getPreparedInsertUserMetaEntryQuery:"));
        QCOMPARE(CDBStatementCatalogue::label(236), QStringLiteral("m_PreparedInsertApiConfigEntry:"));
        QCOMPARE(CDBStatementCatalogue::statementName(273), QStringLiteral("ResetCurrentVersionInFSIDByPath"));
    }

    void everyCataloguedStatementIsListedInOrder()
    {
        // Every catalogue entry is a statement of the database object.
        const QStringList built = CDBAPI::statementNames();
        for (const QString& name : CDBStatementCatalogue::statementNames())
            QVERIFY2(built.contains(QStringLiteral("getPrepared") + name), qPrintable(name));

        CDBAPI api(QStringLiteral("catalogue"), QString());
        const QString text = listing(api);
        QVERIFY2(!text.startsWith(QStringLiteral("FAILED")), qPrintable(text));
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), CDBStatementCatalogue::size());
        int previous = -1;
        for (const QString& line : lines) {
            const int entry = entryOf(line, previous + 1);
            QVERIFY2(entry > previous, qPrintable(line));
            // Every listed statement has its text: it was prepared.
            QVERIFY2(line.size() > CDBStatementCatalogue::label(entry).size(), qPrintable(line));
            previous = entry;
        }
        QCOMPARE(lines.first(), QStringLiteral("getPreparedAddTransferOut: INSERT INTO tbl_transferout (SpaceID, Position, "
                                               "ParentGlobalID, Type, File, Status, Flags, EventCount) VALUES (:toutSpaceID, "
                                               ":toutPosition, :toutParentGlobalID, :toutType, :toutFile, :toutStatus, "
                                               ":toutFlags, :toutEventCount)"));
        QVERIFY(lines.last().startsWith(QStringLiteral("m_PreparedResetCurrentVersionInFSIDByPath:UPDATE tbl_file SET")));

        // Listing again prepares nothing anew; after a clean-up every statement is prepared again, the same.
        QSqlQuery* kept = api.getPreparedInsertSpace();
        QCOMPARE(listing(api), text);
        QCOMPARE(api.getPreparedInsertSpace(), kept);
        api.cleanUpRessources();
        QCOMPARE(listing(api), text);
    }

    void listStatementShowsItsLastBinding()
    {
        CDBAPI api(QStringLiteral("catalogue"), QString());
        CDBPreparedStatement* trash = api.getPreparedSetTrashFlagFileEntriesByIDQuery();
        QVERIFY(trash->bindValue(QStringLiteral(":fID"), QVariant(QList<QVariant>({3u, 4u}))));
        const QStringList lines = listing(api).split(QLatin1Char('\n'));
        QString entry;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("getPreparedSetTrashFlagFileEntriesByIDQuery: ")))
                entry = line;
        QVERIFY2(entry.contains(trash->executedQuery()), qPrintable(entry));
        QVERIFY(entry != QStringLiteral("getPreparedSetTrashFlagFileEntriesByIDQuery: ") + trash->getQuery());
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBStatementCatalogue)
#include "tst_CDBStatementCatalogue.moc"
