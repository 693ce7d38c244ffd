// CDBAPI: the operations on single queue rows that the transfer side runs in
// its own or the caller's transaction: the state and deletion of a message
// download row, the deletion of an upload row, and the marker id of a space
// whose join is pending.
#include "dbapi/CDBAPI.h"

#include "dbapi/raiseDBExceptions.h"

namespace
{
// The row-count failure of an operation that requires exactly one row.
[[noreturn]] void raiseRowCountFailure(const CDBConnection& connection, const char* origin, int line)
{
    const QByteArray details =
        QStringLiteral("[%1]\nQuery: %2").arg(connection.getConnectionName(), connection.getLastQuery()).toLocal8Bit();
    raiseCDBAPIExceptionNoOrMultipleEntries(origin, __FILE__, line, details.constData(), 20, 203, nullptr);
}
} // namespace

bool CDBAPI::updateTransferInState(quint32 spaceID, quint32 rowID, int status)
{
    QSqlQuery* query = getPreparedUpdateTransferIn();
    query->bindValue(QStringLiteral(":tinStatus"), status);
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tinID"), rowID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseRowCountFailure(m_Connection, "updateTransferInState", __LINE__);
    return true;
}

bool CDBAPI::deleteTransferIn(quint32 spaceID, quint32 rowID)
{
    QSqlQuery* query = getPreparedDeleteTransferIn();
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tinID"), rowID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseRowCountFailure(m_Connection, "deleteTransferIn", __LINE__);
    return true;
}

bool CDBAPI::deleteTransferOut(quint32 spaceID, quint32 rowID)
{
    QSqlQuery* query = getPreparedDeleteTransferOut();
    query->bindValue(QStringLiteral(":toutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":toutID"), rowID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseRowCountFailure(m_Connection, "deleteTransferOut", __LINE__);
    return true;
}

QString CDBAPI::getSpaceDataForTransfer(quint32 spaceID)
{
    QSqlQuery* query = getPreparedSpaceDataForTransfer();
    query->bindValue(QStringLiteral(":sID"), spaceID);
    if (!m_Connection.executeQuery(*query) || !m_Connection.checkSelectResult(*query, CDBConnection::eExactlyOneRow))
        return QString();
    return query->value(7).toString();
}
