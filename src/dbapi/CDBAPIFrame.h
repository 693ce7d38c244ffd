#pragma once

#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVector>

#include "dbapi/CDBConnection.h"
#include "dbapi/CDBPreparedStatement.h"
#include "dbapi/IDBConnectionUser.h"
#include "dbapi/statementAccessors.h"

class CException;

// The frame of a database access object: its connection, its statements'
// members and the few ways every operation runs a statement and checks what
// it did. The object of one owner (a module, worker thread, job, dialog or
// socket peer) is used by the thread that made it.
//
// The public object CDBAPI is built from this frame and one base per table or
// concern (CDBFileRowsAPI, CDBVersionRowsAPI, CDBMemberRowsAPI, ...), each
// with its own statements and operations; every base derives from the frame
// virtually, so that all of them share one connection. A further base derives
// from the frame (or from the bases it builds on) virtually in the same way;
// the class that is finally made names the frame's constructor in its own
// initializer list, as the frame is a virtual base.
//
// Statements are prepared on the first call of their accessor and kept until
// the object's clean-up; operations bind by placeholder name, run inside
// whatever transaction the owner has open (runInTransaction) and report a
// wrong row count as Exceptions::CDBAPIException.
class CDBAPIFrame : public IDBConnectionUser
{
public:
    ~CDBAPIFrame() override;
    CDBAPIFrame(const CDBAPIFrame&) = delete;
    CDBAPIFrame& operator=(const CDBAPIFrame&) = delete;

    bool executeQuery(QSqlQuery* query);
    CDBConnection& getConnection() { return m_Connection; }

protected:
    // An empty database name selects the default schema kl2.
    CDBAPIFrame(const QString& name, const QString& databaseName);
    // As above, on a connection with the given settings (another server, a test's socket).
    CDBAPIFrame(const QString& name, const QString& databaseName, const CDBConnectionSettings& settings);

    // A base hands its statement members to the frame once, in its constructor.
    void registerStatements(QSqlQuery* statements, int count);
    // Empties every registered statement; each is prepared again on its next
    // use. Never throws: a failure is logged.
    void clearStatements();

    // The accessor pattern: returns the member, preparing it from the text on first use.
    QSqlQuery* preparedQuery(QSqlQuery& member, QString (*buildText)());
    // The same for the statements whose failed prepare is reported as
    // Exceptions::CDBAPIException 40 / 401 "Failed to prepare Statement."
    // (the SQL text as details, the accessor's name as origin); nothing is kept then.
    QSqlQuery* preparedReportedQuery(QSqlQuery& member, QString (*buildText)(), const char* origin);
    CDBPreparedStatement* preparedList(CDBPreparedStatement& member, QString (*buildText)());
    // Runs a list statement on a query of its own; false when it did not run.
    bool executeListStatement(CDBPreparedStatement& statement, int& rowsAffected);

    // Throws the failure report of an operation: details "[connection]\nQuery: last statement".
    [[noreturn]] void raiseOperationFailure(const char* origin, const char* file, int line, int primaryCode,
                                            int secondaryCode, const char* subException,
                                            const CException* cause = nullptr) const;
    // The existence check by row count: false for none, true for one, throws otherwise.
    bool checkSingleRowByCount(QSqlQuery& query, const char* origin, int line);
    // Runs a bound read whose false answer means "no" or "none". A statement
    // that did not run (the connection was lost outside a transaction) is
    // never such an answer: it throws the operation's failure report 10 / 104
    // "Error retrieving row count.".
    void executeRead(QSqlQuery& query, const char* origin, const char* file, int line);
    // The existence check: executeRead, then checkSingleRowByCount; the row current when found.
    bool executeExistenceCheck(QSqlQuery& query, const char* origin, const char* file, int line);
    // The yes/no read, also of the row reads: executeRead, then whether its
    // rows fit `mode` (CDBConnection::TCheckMode), the first row current. A
    // lost session is thus never "no such row".
    bool executeYesNoSelect(QSqlQuery& query, int mode, const char* origin, const char* file, int line);
    // Runs a bound change; false when it did not run. When the rows it changed
    // do not fit `mode` (CDBConnection::TCheckMode), throws the operation's
    // failure report 20 / secondaryCode, placed at the operation's file and line.
    bool executeChange(QSqlQuery& query, int mode, const char* origin, const char* file, int line,
                       int secondaryCode = 202, const char* subException = "Unexpected rows affected.");
    // Runs a bound select that must give exactly one row, the row current.
    // A statement that did not run throws as executeRead does; any other
    // count of rows throws the operation's failure report 20 / secondaryCode
    // "No or multiple entries found.".
    bool executeSingleRowSelect(QSqlQuery& query, const char* origin, const char* file, int line,
                                int secondaryCode = 203);
    // Logs the count of rows a change affected and its statement at critical
    // level, as lines of the operation `origin` at `file`:`line`, then throws
    // its failure report 20 / 202 "Unexpected rows affected.".
    [[noreturn]] void raiseUnexpectedRows(QSqlQuery& query, const char* origin, const char* file, int line);

    CDBConnection m_Connection;

private:
    QVector<QPair<QSqlQuery*, int>> m_StatementBlocks;
};
