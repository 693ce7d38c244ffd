#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include "dbapi/CDBConnectionSettings.h"

class CDBConnectionPrivate;
class QSqlDriver;

// The connection of one database object to the local database server: its own
// named Qt connection, created and opened on first use, used by the thread
// that made it. It runs the statements its owner prepares, checks their
// results, runs transactions and maps every driver error to an exception.
//
// A lost server connection (MariaDB client errors 2006 and 2013) never passes
// silently: outside a transaction the statement counts as not run (false), its
// prepared statements are cleared so that their owner prepares them again on
// the re-established connection; inside a transaction the transaction error is
// raised, so that the owner rolls back, and a commit refuses to report success
// for a transaction whose session the server has already dropped.
class CDBConnection
{
public:
    enum TCheckMode
    {
        eNoRow = 0,
        eExactlyOneRow = 1,
        eAtLeastOneRow = 2
    };

    // The driver table: index to Qt driver name; 1 is the MySQL driver.
    static QString driverName(int connectionType);

    // Settings from the process defaults (CDBConnectionSettings); an empty
    // database name selects the default schema.
    CDBConnection(const QString& name, const QString& databaseName);
    explicit CDBConnection(const QString& name);
    // Every setting given; nothing is read from the process defaults.
    CDBConnection(int connectionType, const QString& databaseName, const QString& userName, const QString& password,
                  const QString& name, const QString& hostName, const QString& connectOptions, int port);
    // The given settings (for instance another server's socket); an empty
    // database name takes the settings' one.
    CDBConnection(const QString& name, const QString& databaseName, const CDBConnectionSettings& settings);
    virtual ~CDBConnection();
    CDBConnection(const CDBConnection&) = delete;
    CDBConnection& operator=(const CDBConnection&) = delete;

    void initialize();

    // For a probe of a server that may still be coming up: that it cannot be
    // reached is then an expected answer, logged for debugging only, and the
    // prober reports when the server never comes.
    void setServerMayBeAbsent(bool mayBeAbsent) { m_ServerMayBeAbsent = mayBeAbsent; }

    // The handle, created and opened on first use; an invalid handle when that failed.
    QSqlDatabase getConnection();
    QSqlDriver* getDriver();

    // Runs a statement the caller prepared on getConnection(). True when it ran;
    // false when the connection was lost outside a transaction; throws otherwise.
    bool executeQuery(QSqlQuery& query);
    // The error check of a failed query: true when the connection was lost
    // outside a transaction (the statement did not run), throws otherwise.
    bool checkLastError(QSqlQuery& query);
    // Whether the error reports a lost (or just re-established) server connection.
    bool isConnectionLost(const QSqlError& error) const;
    [[noreturn]] void checkError(const QSqlError& error);
    // Return only for an invalid error; throw the mapped exception otherwise.
    void checkLastErrorMySQL(const QSqlError& error);
    void checkLastErrorDefault(const QSqlError& error);

    bool checkSelectResult(QSqlQuery& query, int mode);
    bool checkRowsAffected(QSqlQuery& query, int mode);
    int rowCount(QSqlQuery& query);
    int numRowsAffected(QSqlQuery& query);
    bool lastInsertID(QSqlQuery& query, unsigned int& id);
    bool execBatch(QSqlQuery& query, QSqlQuery::BatchExecutionMode mode = QSqlQuery::ValuesAsRows);
    // Fault injection for the tests of the operations built on a connection:
    // the n-th statement from now that runs through executeQuery or execBatch
    // fails as one the server refused with a lock wait time-out (1205) would,
    // without running; 0 switches it off. failedByInjection() tells whether
    // it has failed so since.
    void failStatement(int n);
    bool failedByInjection() const { return m_FailedByInjection; }

    // A prepared statement member: cleared with the active queries when the connection is lost.
    void trackQuery(QSqlQuery* query) { m_ActiveQueries.insert(query); }

    bool beginTransaction();
    bool commitTransaction();
    bool rollbackTransaction();
    bool isInTransaction() const { return m_InTransaction; }

    bool aquireConnection();
    bool createConnection();
    bool openConnection();
    bool closeConnection();
    void releaseConnection();
    bool checkDriverFeatures(bool report);
    bool isOpen() const;
    bool isValid() const;

    // A query that ends before the connection does leaves the set of active
    // queries through this call (CDBScopedQuery does it for its query).
    void forgetQuery(QSqlQuery* query);

    const QString& getConnectionName() const { return m_ConnectionName; }
    const QString& getLastQuery() const { return m_LastQuery; }
    const QString& getOwnerThreadName() const { return m_OwnerThreadName; }
    int getConnectionType() const { return m_ConnectionType; }
    const QString& getDatabaseName() const { return m_DatabaseName; }
    const QString& getConnectOptions() const { return m_ConnectOptions; }
    bool isSizeQueriesSupported() const { return m_SizeQueriesSupported; }
    bool isBatchOperationsSupported() const { return m_BatchOperationsSupported; }

    // The name of the calling thread: its CBasicThread name, else "MainThread".
    static QString currentThreadName();
    // A connection name of the calling thread: "name_id" of its CBasicThread,
    // else "MainThread_-1".
    static QString currentThreadConnectionName();

private:
    void applySettings(const CDBConnectionSettings& settings, bool keepDatabaseName);
    void checkOwnerThread() const;
    void clearActiveQueries(const QSqlQuery* except);
    void failIfInjected(const QSqlQuery& query);
    [[noreturn]] void raiseLostTransaction(const QSqlError& error);
    QString errorMessage(const char* kind, const QSqlError& error) const;
    qlonglong serverSessionID();
    bool sessionChangedSinceBegin();
    [[noreturn]] void raiseSessionLostInTransaction();

    CDBConnectionPrivate* m_Database = nullptr;
    int m_ConnectionType = -1;
    QString m_ConnectionName;
    QString m_HostName;
    QString m_DatabaseName;
    QString m_UserName;
    QString m_Password;
    QString m_ConnectOptions;
    int m_Port = -1;
    bool m_SizeQueriesSupported = false;
    bool m_BatchOperationsSupported = false;
    bool m_InTransaction = false;
    bool m_ServerMayBeAbsent = false;
    QString m_LastQuery;
    QSet<QSqlQuery*> m_ActiveQueries;
    QString m_OwnerThreadName;
    // Statements to run until the injected failure; 0 when none is due.
    int m_StatementsUntilFailure = 0;
    bool m_FailedByInjection = false;
    // The server session that began the open transaction; -1 when unknown.
    qlonglong m_TransactionSessionID = -1;
};
