#include <QtTest>

#include "CDBTestHelpers.h"
#include "CMessageCapture.h"
#include "CTestDatabase.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBScopedQuery.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/threads/CBasicThread.h"

namespace
{
// Prepares and runs a statement as the statement accessors do: a failed
// prepare goes to the connection's error check.
bool run(CDBConnection& connection, CDBScopedQuery& scoped, const QString& sql)
{
    if (!scoped.query().prepare(sql)) {
        connection.checkLastError(scoped.query());
        return false;
    }
    return connection.executeQuery(scoped.query());
}

qlonglong sessionOf(CDBConnection& connection)
{
    CDBScopedQuery scoped(connection);
    if (!run(connection, scoped, QStringLiteral("SELECT CONNECTION_ID()")) || !scoped.query().next())
        return -1;
    return scoped.query().value(0).toLongLong();
}

// Begins a transaction on `connection` that writes one row, then ends the
// connection's server session from `admin`.
bool loseSessionInTransaction(CDBConnection& connection, CDBConnection& admin)
{
    if (!connection.beginTransaction())
        return false;
    {
        CDBScopedQuery insert(connection);
        if (!run(connection, insert, QStringLiteral("INSERT INTO tbl_apiconfig (ConfigFile) VALUES ('first')")))
            return false;
    }
    CDBScopedQuery kill(admin);
    return run(admin, kill, QStringLiteral("KILL CONNECTION %1").arg(sessionOf(connection)));
}
} // namespace

class tst_CDBConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(m_Database.start(), qPrintable(m_Database.lastError())); }
    void cleanupTestCase() { m_Database.stop(); }
    void init() { QVERIFY(m_Database.clearTables()); }

    void namesAreUniqueAndStamped()
    {
        CDBConnection first(QStringLiteral("testKL"), QString());
        CDBConnection second(QStringLiteral("testKL"), QString());
        QVERIFY(first.getConnection().isOpen());
        QVERIFY(second.getConnection().isOpen());
        const QRegularExpression stamped(QStringLiteral("^testKL\\d{17}_\\d+$"));
        QVERIFY2(stamped.match(first.getConnectionName()).hasMatch(), qPrintable(first.getConnectionName()));
        QVERIFY(first.getConnectionName() != second.getConnectionName());
        QCOMPARE(first.getDatabaseName(), QStringLiteral("kl2"));
        QVERIFY(first.getConnectOptions().endsWith(QStringLiteral(";UNIX_SOCKET=") + m_Database.settings().m_SocketPath));

        CDBConnection unnamed(QString(QLatin1String("")), QString());
        unnamed.getConnection();
        QVERIFY(unnamed.getConnectionName().startsWith(QStringLiteral("QMYSQL")));
        CDBConnection nullName{QString(), QString()};
        nullName.getConnection();
        QVERIFY(nullName.getConnectionName().startsWith(QStringLiteral("CDBConnection")));

        // A released connection is made anew under a further stamp.
        first.releaseConnection();
        QVERIFY(first.getConnection().isOpen());
        QVERIFY(QRegularExpression(QStringLiteral("^testKL(\\d{17}_\\d+){2}$")).match(first.getConnectionName()).hasMatch());
    }

    void sessionHoldsEveryUnicodeName()
    {
        CDBConnection connection(QStringLiteral("unicode"), QString());
        CDBScopedQuery scoped(connection);
        QVERIFY(run(connection, scoped, QStringLiteral("SELECT @@character_set_client, @@character_set_results")));
        QVERIFY(scoped.query().next());
        QCOMPARE(scoped.query().value(0).toString(), QStringLiteral("utf8mb4"));
        QCOMPARE(scoped.query().value(1).toString(), QStringLiteral("utf8mb4"));
    }

    void resultChecks_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("affected");
        for (int rows = 0; rows <= 2; ++rows) {
            for (int mode = 0; mode <= 3; ++mode) {
                const bool expected = mode == 0 ? rows == 0 : mode == 1 ? rows == 1 : mode == 2 ? rows > 0 : false;
                QTest::addRow("%d rows, mode %d", rows, mode) << rows << mode << expected << expected;
            }
        }
    }

    void resultChecks()
    {
        QFETCH(int, rows);
        QFETCH(int, mode);
        QFETCH(bool, select);
        QFETCH(bool, affected);
        for (int i = 0; i < rows; ++i)
            QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_apiconfig (ConfigFile) VALUES ('a')")));
        CDBConnection connection(QStringLiteral("checks"), QString());
        CDBScopedQuery reading(connection);
        QVERIFY(run(connection, reading, QStringLiteral("SELECT ID FROM tbl_apiconfig ORDER BY ID")));
        QCOMPARE(connection.checkSelectResult(reading.query(), mode), select);
        if (rows == 2 && mode == 1)
            QCOMPARE(reading.query().at(), 0); // left on the first row
        CDBScopedQuery counting(connection);
        QVERIFY(run(connection, counting, QStringLiteral("SELECT ID FROM tbl_apiconfig")));
        QCOMPARE(connection.rowCount(counting.query()), rows);
        // An update that writes the stored value still counts its rows (found rows).
        CDBScopedQuery writing(connection);
        QVERIFY(run(connection, writing, QStringLiteral("UPDATE tbl_apiconfig SET ConfigFile = 'a'")));
        QCOMPARE(connection.checkRowsAffected(writing.query(), mode), affected);
        QCOMPARE(connection.numRowsAffected(writing.query()), rows);
    }

    void checksRefuseTheWrongKindOfStatement()
    {
        CDBConnection connection(QStringLiteral("kinds"), QString());
        CDBScopedQuery scoped(connection);
        QVERIFY(run(connection, scoped, QStringLiteral("SELECT 1")));
        CException* exception = caught<CException>([&] { connection.checkRowsAffected(scoped.query(), 1); });
        QVERIFY(exception);
        QVERIFY(QString::fromLatin1(exception->getDetails()).contains(QStringLiteral("ASSERT: \"!query.isSelect()\"")));
        delete exception;
        exception = caught<CException>([&] { connection.execBatch(scoped.query()); });
        QVERIFY(exception);
        QVERIFY(QString::fromLatin1(exception->getDetails()).contains(QStringLiteral("m_BatchOperationsSupported")));
        delete exception;
    }

    void duplicateEntryIsAStatementError()
    {
        CDBConnection connection(QStringLiteral("testKL"), QString());
        const QString insert =
            QStringLiteral("INSERT INTO tbl_logposition (SpaceID, GlobalID) VALUES (1, 'LOG')");
        {
            CDBScopedQuery first(connection);
            QVERIFY(run(connection, first, insert));
        }
        CDBScopedQuery second(connection);
        auto* exception = caught<Exceptions::CDataBaseStatementError>([&] { run(connection, second, insert); });
        QVERIFY(exception);
        QVERIFY(dynamic_cast<Exceptions::CDBDuplicateEntryFound*>(exception));
        QCOMPARE(exception->getPrimaryErrorCode(), 206);
        QCOMPARE(exception->getSecondaryErrorCode(), 1062);
        QVERIFY(QString::fromLatin1(exception->getDetails())
                    .startsWith(QStringLiteral("StatementError caused by ") + connection.getConnectionName()));
        QVERIFY(QString::fromLatin1(exception->what()).startsWith(QStringLiteral("CDBDuplicateEntryFound:\tDuplicate entry found.")));
        delete exception;
        // The mapped error cleared the statements; the connection goes on working.
        CDBScopedQuery third(connection);
        QVERIFY(run(connection, third, QStringLiteral("SELECT 1")));
    }

    void lockConflictsAreTransactionErrors()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_apiconfig (ID, ConfigFile) VALUES (1,'a'),(2,'b')")));
        CDBConnection a(QStringLiteral("a"), QString());
        CDBConnection b(QStringLiteral("b"), QString());
        for (CDBConnection* connection : {&a, &b}) {
            CDBScopedQuery scoped(*connection);
            QVERIFY(run(*connection, scoped, QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")));
        }
        QVERIFY(a.beginTransaction());
        CDBScopedQuery lockA(a);
        QVERIFY(run(a, lockA, QStringLiteral("SELECT ID FROM tbl_apiconfig WHERE ID = 1 FOR UPDATE")));
        QVERIFY(b.beginTransaction());
        CDBScopedQuery lockB(b);
        auto* timeout = caught<Exceptions::CDataBaseTransactionError>(
            [&] { run(b, lockB, QStringLiteral("UPDATE tbl_apiconfig SET ConfigFile = 'x' WHERE ID = 1")); });
        QVERIFY(timeout);
        QCOMPARE(timeout->getPrimaryErrorCode(), 3);
        QCOMPARE(timeout->getSecondaryErrorCode(), 1205);
        delete timeout;
        QVERIFY(b.rollbackTransaction());
        QVERIFY(a.commitTransaction());
        QVERIFY(!a.isInTransaction());
    }

    void forUpdateBlocksASecondConnectionUntilCommit()
    {
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_apiconfig (ID, ConfigFile) VALUES (1,'a')")));
        CDBConnection a(QStringLiteral("a"), QString());
        CDBConnection b(QStringLiteral("b"), QString());
        {
            CDBScopedQuery scoped(b);
            QVERIFY(run(b, scoped, QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")));
        }
        QVERIFY(a.beginTransaction());
        CDBScopedQuery lock(a);
        QVERIFY(run(a, lock, QStringLiteral("SELECT ConfigFile FROM tbl_apiconfig WHERE ID = 1 FOR UPDATE")));
        CDBScopedQuery blocked(b);
        auto* exception = caught<Exceptions::CDataBaseTransactionError>(
            [&] { run(b, blocked, QStringLiteral("UPDATE tbl_apiconfig SET ConfigFile = 'b' WHERE ID = 1")); });
        QVERIFY(exception);
        delete exception;
        QVERIFY(a.commitTransaction());
        CDBScopedQuery free(b);
        QVERIFY(run(b, free, QStringLiteral("UPDATE tbl_apiconfig SET ConfigFile = 'b' WHERE ID = 1")));
        QCOMPARE(free.query().numRowsAffected(), 1);
    }

    void anAbsentServerIsCriticalUnlessAProbeExpectsIt_data()
    {
        QTest::addColumn<bool>("mayBeAbsent");
        QTest::addColumn<bool>("critical");
        QTest::newRow("a connection of the program") << false << true;
        QTest::newRow("a probe while the server comes up") << true << false;
    }

    void anAbsentServerIsCriticalUnlessAProbeExpectsIt()
    {
        QFETCH(bool, mayBeAbsent);
        QFETCH(bool, critical);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        CDBConnectionSettings settings = CDBConnectionSettings::processDefaults();
        settings.m_HostName.clear();
        settings.m_Port = -1;
        settings.m_SocketPath = folder.filePath(QStringLiteral("not-yet.sock"));
        CDBConnection connection(QStringLiteral("probe"), QString(), settings);
        connection.setServerMayBeAbsent(mayBeAbsent);
        CMessageCapture capture;
        bool raised = false;
        try {
            connection.aquireConnection();
        } catch (Exceptions::CDataBaseConnectionError* exception) {
            raised = true;
            delete exception;
        }
        QVERIFY(raised);
        QCOMPARE(!capture.messages(QtCriticalMsg).isEmpty(), critical);
        QVERIFY(capture.contains(QStringLiteral("not-yet.sock")));
    }

    void lostConnectionOutsideATransactionIsAStatementNotRun()
    {
        CDBConnection connection(QStringLiteral("lost"), QString());
        CDBConnection admin(QStringLiteral("admin"), QString());
        QSqlQuery member(connection.getConnection());
        QVERIFY(member.prepare(QStringLiteral("SELECT COUNT(*) FROM tbl_apiconfig")));
        connection.trackQuery(&member);
        QVERIFY(connection.executeQuery(member));
        const qlonglong before = sessionOf(connection);
        {
            CDBScopedQuery kill(admin);
            QVERIFY(run(admin, kill, QStringLiteral("KILL CONNECTION %1").arg(before)));
        }
        CMessageCapture capture;
        QVERIFY(!connection.executeQuery(member));
        // The statement of the lost session is cleared, to be prepared again.
        QVERIFY(member.lastQuery().isEmpty());
        QVERIFY(member.prepare(QStringLiteral("SELECT COUNT(*) FROM tbl_apiconfig")));
        QVERIFY(connection.executeQuery(member));
        QVERIFY(sessionOf(connection) != before);
    }

    void lostConnectionInsideATransactionRaisesTheTransactionError()
    {
        CDBConnection connection(QStringLiteral("lost"), QString());
        CDBConnection admin(QStringLiteral("admin"), QString());
        QVERIFY(loseSessionInTransaction(connection, admin));
        CMessageCapture capture;
        CDBScopedQuery second(connection);
        auto* exception = caught<Exceptions::CDataBaseTransactionError>([&] {
            run(connection, second, QStringLiteral("INSERT INTO tbl_apiconfig (ConfigFile) VALUES ('second')"));
        });
        QVERIFY(exception);
        QCOMPARE(exception->getPrimaryErrorCode(), 3);
        delete exception;
        QVERIFY(connection.rollbackTransaction());
        QString rows;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_apiconfig"), &rows));
        QCOMPARE(rows.trimmed(), QStringLiteral("0"));
    }

    void commitAfterALostSessionNeverReportsSuccess()
    {
        CDBConnection connection(QStringLiteral("lost"), QString());
        CDBConnection admin(QStringLiteral("admin"), QString());
        QVERIFY(loseSessionInTransaction(connection, admin));
        CMessageCapture capture;
        auto* exception = caught<Exceptions::CDataBaseTransactionError>([&] { connection.commitTransaction(); });
        QVERIFY(exception);
        delete exception;
        QVERIFY(!connection.isInTransaction());
        QString rows;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_apiconfig"), &rows));
        QCOMPARE(rows.trimmed(), QStringLiteral("0"));
    }

    void aTransactionAsksTheServerNothingOfItsOwn()
    {
        // The session check at begin and commit reads the client library's
        // session id: a transaction costs the server its own statements only.
        CDBConnection connection(QStringLiteral("quiet"), QString());
        connection.getConnection();
        auto selects = [this] {
            QString value;
            m_Database.runSql(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Com_select'"), &value);
            return value.section(QLatin1Char('\t'), 1).trimmed().toLongLong();
        };
        const qlonglong before = selects();
        QVERIFY(connection.beginTransaction());
        {
            CDBScopedQuery insert(connection);
            QVERIFY(run(connection, insert, QStringLiteral("INSERT INTO tbl_apiconfig (ConfigFile) VALUES ('a')")));
        }
        QVERIFY(connection.commitTransaction());
        QCOMPARE(selects(), before);
        QString rows;
        QVERIFY(m_Database.runSql(QStringLiteral("SELECT COUNT(*) FROM kl2.tbl_apiconfig"), &rows));
        QCOMPARE(rows.trimmed(), QStringLiteral("1"));
    }

    void failedStatementLogsNoSecret()
    {
        CDBConnection connection(QStringLiteral("secrets"), QString());
        QSqlQuery query(connection.getConnection());
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO tbl_space (ID, SpaceKey, SpacePassword, DepotUserName, "
                                             "DepotPassword, SpaceName) VALUES (1, :sSpaceKey, :sSpacePassword, "
                                             ":sDepotUserName, :sDepotPassword, :sSpaceName)")));
        query.bindValue(QStringLiteral(":sSpaceKey"), QByteArray("KEY-4711-secret"));
        query.bindValue(QStringLiteral(":sSpacePassword"), QStringLiteral("PASS-4712-secret"));
        query.bindValue(QStringLiteral(":sDepotUserName"), QByteArray("USER-4713-secret"));
        query.bindValue(QStringLiteral(":sDepotPassword"), QByteArray("DEPOT-4714-secret"));
        query.bindValue(QStringLiteral(":sSpaceName"), QStringLiteral("visible name"));
        QVERIFY(m_Database.runSql(QStringLiteral("INSERT INTO kl2.tbl_space (ID) VALUES (1)")));
        CMessageCapture capture;
        auto* exception = caught<Exceptions::CDBDuplicateEntryFound>([&] { connection.executeQuery(query); });
        QVERIFY(exception);
        delete exception;
        const QString log = capture.messages().join(QLatin1Char('\n'));
        QVERIFY(log.contains(QStringLiteral("visible name")));
        QVERIFY(log.contains(QStringLiteral("<hidden>")));
        QVERIFY2(!log.contains(QStringLiteral("secret")), qPrintable(log));
        connection.forgetQuery(&query);
    }

    void transactionFlagFollowsTheOutcome()
    {
        CDBConnection connection(QStringLiteral("flags"), QString());
        QVERIFY(connection.beginTransaction());
        QVERIFY(connection.isInTransaction());
        QVERIFY(connection.rollbackTransaction());
        QVERIFY(!connection.isInTransaction());
    }

    void useFromAnotherThreadIsLogged()
    {
        CDBConnection connection(QStringLiteral("owner"), QString());
        connection.getConnection();
        CMessageCapture capture;
        class CUser : public CBasicThread
        {
        public:
            explicit CUser(CDBConnection& c)
                : CBasicThread(false, nullptr, "CUserThread")
                , m_Connection(c)
            {
            }

        protected:
            int runMethod() override
            {
                m_Connection.getConnection();
                return 0;
            }

        private:
            CDBConnection& m_Connection;
        } thread(connection);
        thread.start();
        QVERIFY(thread.wait(10000));
        QVERIFY(capture.contains(QStringLiteral("DBConnection initialized on: \"MainThread\" - use for: \"CUserThread\"")));
    }

private:
    CTestDatabase m_Database;
};

QTEST_GUILESS_MAIN(tst_CDBConnection)
#include "tst_CDBConnection.moc"
