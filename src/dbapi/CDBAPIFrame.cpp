#include "dbapi/CDBAPIFrame.h"

#include "dbapi/CDBScopedQuery.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/exceptions/CException.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

CDBAPIFrame::CDBAPIFrame(const QString& name, const QString& databaseName)
    : m_Connection(name, databaseName)
{
}

CDBAPIFrame::CDBAPIFrame(const QString& name, const QString& databaseName, const CDBConnectionSettings& settings)
    : m_Connection(name, databaseName, settings)
{
}

CDBAPIFrame::~CDBAPIFrame() = default;

void CDBAPIFrame::registerStatements(QSqlQuery* statements, int count)
{
    m_StatementBlocks.append(qMakePair(statements, count));
}

void CDBAPIFrame::clearStatements()
{
    const CFailureLog failure =
        CFailureLog::headline(QStringLiteral("Failed to CleanUpRessources failed.")).withUnmarkedUnknown();
    catchAndLog(failure, [&] {
        if (!m_Connection.isValid())
            return;
        for (const QPair<QSqlQuery*, int>& block : m_StatementBlocks)
            for (int index = 0; index < block.second; ++index)
                block.first[index].clear();
    });
}

bool CDBAPIFrame::executeQuery(QSqlQuery* query)
{
    return m_Connection.executeQuery(*query);
}

QSqlQuery* CDBAPIFrame::preparedQuery(QSqlQuery& member, QString (*buildText)())
{
    if (!member.lastQuery().isEmpty())
        return &member;
    const QString text = buildText();
    // A prepare that meets a lost connection re-establishes it; one more
    // attempt then runs on the new session.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery query(m_Connection.getConnection());
        if (query.prepare(text)) {
            member = query;
            m_Connection.trackQuery(&member);
            return &member;
        }
        m_Connection.checkLastError(query);
    }
    const QByteArray message =
        QStringLiteral("ConnectionError caused by %1 - server connection lost while preparing")
            .arg(m_Connection.getConnectionName())
            .toLatin1();
    raiseCDataBaseConnectionError("preparedQuery", __FILE__, __LINE__, message.constData(), 1, 2006, nullptr);
}

QSqlQuery* CDBAPIFrame::preparedReportedQuery(QSqlQuery& member, QString (*buildText)(), const char* origin)
{
    if (!member.lastQuery().isEmpty())
        return &member;
    const QString text = buildText();
    QSqlQuery query(m_Connection.getConnection());
    if (!query.prepare(text)) {
        const QByteArray details = text.toLocal8Bit();
        raiseCDBAPIException(origin, __FILE__, __LINE__, details.constData(), 40, 401, nullptr,
                             "Failed to prepare Statement.");
    }
    member = query;
    m_Connection.trackQuery(&member);
    return &member;
}

CDBPreparedStatement* CDBAPIFrame::preparedList(CDBPreparedStatement& member, QString (*buildText)())
{
    if (member.isPrepared())
        return &member;
    CDBPreparedStatement prepared;
    prepared.prepare(m_Connection.getDriver(), buildText());
    member = prepared;
    return &member;
}

bool CDBAPIFrame::executeListStatement(CDBPreparedStatement& statement, int& rowsAffected)
{
    rowsAffected = -1;
    CDBScopedQuery scoped(m_Connection);
    QSqlQuery& query = scoped.query();
    const QString text = statement.executedQuery();
    if (!query.prepare(text)) {
        // Throws unless the connection was lost outside a transaction; then
        // the re-established connection gets one more attempt.
        m_Connection.checkLastError(query);
        if (!query.prepare(text)) {
            m_Connection.checkLastError(query);
            return false;
        }
    }
    statement.bindTo(query);
    if (!m_Connection.executeQuery(query))
        return false;
    rowsAffected = query.isSelect() ? m_Connection.rowCount(query) : m_Connection.numRowsAffected(query);
    return true;
}

void CDBAPIFrame::raiseOperationFailure(const char* origin, const char* file, int line, int primaryCode,
                                   int secondaryCode, const char* subException, const CException* cause) const
{
    const QByteArray details = QStringLiteral("[%1]\nQuery: %2")
                                   .arg(m_Connection.getConnectionName(), m_Connection.getLastQuery())
                                   .toLocal8Bit();
    raiseCDBAPIException(origin, file, line, details.constData(), primaryCode, secondaryCode, cause, subException);
}

bool CDBAPIFrame::checkSingleRowByCount(QSqlQuery& query, const char* origin, int line)
{
    const int count = m_Connection.rowCount(query);
    if (count == 0)
        return false;
    if (count == 1)
        return true;
    if (count == -1)
        raiseOperationFailure(origin, __FILE__, line, 10, 104, "Error retrieving row count.");
    raiseOperationFailure(origin, __FILE__, line, 20, 203, "Multiple entries found.");
}

void CDBAPIFrame::executeRead(QSqlQuery& query, const char* origin, const char* file, int line)
{
    if (!m_Connection.executeQuery(query))
        raiseOperationFailure(origin, file, line, 10, 104, "Error retrieving row count.");
}

bool CDBAPIFrame::executeExistenceCheck(QSqlQuery& query, const char* origin, const char* file, int line)
{
    executeRead(query, origin, file, line);
    return checkSingleRowByCount(query, origin, line);
}

bool CDBAPIFrame::executeYesNoSelect(QSqlQuery& query, int mode, const char* origin, const char* file, int line)
{
    executeRead(query, origin, file, line);
    return m_Connection.checkSelectResult(query, mode);
}

bool CDBAPIFrame::executeChange(QSqlQuery& query, int mode, const char* origin, const char* file, int line,
                           int secondaryCode, const char* subException)
{
    if (!m_Connection.executeQuery(query))
        return false;
    if (!m_Connection.checkRowsAffected(query, mode))
        raiseOperationFailure(origin, file, line, 20, secondaryCode, subException);
    return true;
}

void CDBAPIFrame::raiseUnexpectedRows(QSqlQuery& query, const char* origin, const char* file, int line)
{
    if (CLogLevelGate::isEnabled(eLogCritical)) {
        createLogStream(file, origin, line, eLogCritical) << "rows affected:" << m_Connection.numRowsAffected(query);
        createLogStream(file, origin, line, eLogCritical)
            << QString(QLatin1Char('"') + query.lastQuery() + QLatin1Char('"'));
    }
    raiseOperationFailure(origin, file, line, 20, 202, "Unexpected rows affected.");
}

bool CDBAPIFrame::executeSingleRowSelect(QSqlQuery& query, const char* origin, const char* file, int line,
                                    int secondaryCode)
{
    executeRead(query, origin, file, line);
    if (!m_Connection.checkSelectResult(query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure(origin, file, line, 20, secondaryCode, "No or multiple entries found.");
    return true;
}
