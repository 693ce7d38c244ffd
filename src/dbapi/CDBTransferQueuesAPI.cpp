// CDBTransferQueuesAPI: the transfer queues (tbl_transferin, tbl_transferout,
// tbl_transferload, tbl_transferdelete) and the server log positions
// (tbl_logposition).
#include "dbapi/CDBTransferQueuesAPI.h"

#include "dbapi/CDBUploadEntry.h"
#include "dbapi/raiseDBExceptions.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

namespace
{
// The connection's error mapping gives a duplicate key these codes.
const int s_DuplicatePrimaryCode = 206;

const int s_DuplicateSecondaryCode = 1062;

// Runs a deletion bound with a space ID and one key; checks the deleted rows.
bool deleteByKey(CDBConnection& connection, QSqlQuery* query, const char* spacePlaceholder, quint32 spaceID,
                 const char* keyPlaceholder, const QVariant& key, int mode)
{
    query->bindValue(QLatin1String(spacePlaceholder), spaceID);
    query->bindValue(QLatin1String(keyPlaceholder), key);
    if (!connection.executeQuery(*query))
        return false;
    return connection.checkRowsAffected(*query, mode);
}

bool writeLogPosition(CDBConnection& connection, QSqlQuery* query, quint32 spaceID, const QByteArray& logPosition,
                      const QByteArray& globalID, quint64 msgSize)
{
    QByteArray stored = logPosition;
    stored.replace(':', '_');
    query->bindValue(QStringLiteral(":lpSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":lpLogPosition"), stored);
    query->bindValue(QStringLiteral(":lpGlobalID"), globalID);
    query->bindValue(QStringLiteral(":lpMsgSize"), msgSize);
    if (!connection.executeQuery(*query))
        return false;
    return connection.numRowsAffected(*query) == 1;
}
} // namespace

CDBTransferQueuesAPI::CDBTransferQueuesAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- message files -------------------------------------------------------------------------------

quint32 CDBTransferQueuesAPI::insertTransferIn(quint32 spaceID, const QString& file, quint32 status)
{
    QSqlQuery* query = getPreparedInsertTransferIn();
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tinFile"), file);
    query->bindValue(QStringLiteral(":tinStatus"), status);
    if (!m_Connection.executeQuery(*query))
        return 0;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("insertTransferIn", __FILE__, __LINE__, 20, 203, "No or multiple entries found.");
    quint32 id = 0;
    return m_Connection.lastInsertID(*query, id) ? id : 0;
}

bool CDBTransferQueuesAPI::updateTransferInState(quint32 spaceID, quint32 id, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateTransferIn();
    query->bindValue(QStringLiteral(":tinID"), id);
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tinStatus"), status);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateTransferInState", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBTransferQueuesAPI::deleteTransferIn(quint32 spaceID, quint32 id)
{
    QSqlQuery* query = getPreparedDeleteTransferIn();
    query->bindValue(QStringLiteral(":tinID"), id);
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteTransferIn", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

// ---- blob downloads ------------------------------------------------------------------------------

quint32 CDBTransferQueuesAPI::insertTransferLoad(quint32 spaceID, const QString& globalID, quint32 priority,
                                                 const QString& fileName, qint64 size, bool reportDuplicate)
{
    try {
        QSqlQuery* query = getPreparedInsertTransferLoad();
        query->bindValue(QStringLiteral(":tloadSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":tloadGlobalID"), globalID);
        query->bindValue(QStringLiteral(":tloadPriority"), priority);
        query->bindValue(QStringLiteral(":tloadFileName"), fileName);
        query->bindValue(QStringLiteral(":tloadSize"), size);
        if (!m_Connection.executeQuery(*query))
            return 0;
        if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
            raiseOperationFailure("insertTransferLoad", __FILE__, __LINE__, 20, 203, "No or multiple entries found.");
        quint32 id = 0;
        return m_Connection.lastInsertID(*query, id) ? id : 0;
    } catch (CException* exception) {
        KL_DEBUG << (reportDuplicate ? "true" : "false");
        const bool duplicate = exception->getPrimaryErrorCode() == s_DuplicatePrimaryCode &&
                               exception->getSecondaryErrorCode() == s_DuplicateSecondaryCode;
        if (!duplicate || reportDuplicate)
            throw;
        // A blob that is queued already stays queued once.
        KL_CRITICAL << exception->what();
        delete exception;
        return 0;
    } catch (...) {
        KL_DEBUG << (reportDuplicate ? "true" : "false");
        throw;
    }
}

// ---- uploads -------------------------------------------------------------------------------------

bool CDBTransferQueuesAPI::updateTransferOutState(quint64 status, quint64 id)
{
    QSqlQuery* query = getPreparedUpdateTransferOutState();
    query->bindValue(QStringLiteral(":toutStatus"), status);
    query->bindValue(QStringLiteral(":toutID"), id);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateTransferOutState", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBTransferQueuesAPI::updateTransferOutPosition(quint64 position, quint64 id)
{
    QSqlQuery* query = getPreparedUpdateTransferOut();
    query->bindValue(QStringLiteral(":toutPosition"), position);
    query->bindValue(QStringLiteral(":toutID"), id);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateTransferOutPosition", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBTransferQueuesAPI::deleteTransferOut(quint32 spaceID, quint32 id)
{
    QSqlQuery* query = getPreparedDeleteTransferOut();
    query->bindValue(QStringLiteral(":toutID"), id);
    query->bindValue(QStringLiteral(":toutSpaceID"), spaceID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteTransferOut", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBTransferQueuesAPI::getAllUploads(QList<CDBUploadEntry*>& uploads)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* query = getPreparedGetAllUploads();
        if (!m_Connection.executeQuery(*query))
            return false;
        while (query->next()) {
            CDBUploadEntry* upload = new CDBUploadEntry();
            upload->m_ID = query->value(0).toUInt();
            upload->m_SpaceID = query->value(1).toUInt();
            upload->m_Type = query->value(2).toUInt();
            upload->m_Status = query->value(3).toUInt();
            upload->m_Position = query->value(4).toULongLong();
            upload->m_Flags = query->value(5).toUInt();
            upload->m_EventCount = query->value(6).toUInt();
            upload->m_ParentGlobalID = query->value(7).toString().toUtf8();
            upload->m_File = query->value(8).toString().toUtf8();
            uploads.append(upload);
        }
        return true;
    });
}

// ---- transfer queues -----------------------------------------------------------------------------

bool CDBTransferQueuesAPI::resetTransferIn()
{
    QSqlQuery* query = getPreparedResetTransferIn();
    query->bindValue(QStringLiteral(":tinStatus"), 42u);
    return m_Connection.executeQuery(*query);
}

bool CDBTransferQueuesAPI::resetTransferInStatus(quint32 spaceID)
{
    QSqlQuery* query = getPreparedResetTransferInBySpace();
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tinStatus"), 42u);
    return m_Connection.executeQuery(*query);
}

bool CDBTransferQueuesAPI::resetTransferOutStatus()
{
    QSqlQuery* query = getPreparedResetTransferOut();
    query->bindValue(QStringLiteral(":toutStatus"), 43u);
    return m_Connection.executeQuery(*query);
}

bool CDBTransferQueuesAPI::insertTransferOut(const QString& parentGlobalID, quint32 spaceID, quint32 type,
                                             quint32 status, const QString& file, quint64 position, bool flag,
                                             quint32 eventCount, quint32& id)
{
    id = 0;
    QSqlQuery* query = getPreparedAddTransferOut();
    query->bindValue(QStringLiteral(":toutParentGlobalID"), parentGlobalID);
    query->bindValue(QStringLiteral(":toutSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":toutType"), type);
    query->bindValue(QStringLiteral(":toutFile"), file);
    query->bindValue(QStringLiteral(":toutStatus"), status);
    query->bindValue(QStringLiteral(":toutPosition"), position);
    query->bindValue(QStringLiteral(":toutFlags"), flag ? 1 : 0);
    query->bindValue(QStringLiteral(":toutEventCount"), eventCount);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow)) {
        const QByteArray details = QStringLiteral("[%1]\nQuery: %2")
                                       .arg(m_Connection.getConnectionName(), m_Connection.getLastQuery())
                                       .toLocal8Bit();
        raiseCDBAPIExceptionNoOrMultipleEntries("insertTransferOut", __FILE__, __LINE__, details.constData(), 20, 203,
                                                nullptr);
    }
    return m_Connection.lastInsertID(*query, id);
}

bool CDBTransferQueuesAPI::deleteTransferOutEntry(quint32 spaceID, const QByteArray& file)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferOutEntryQuery(), ":toutSpaceID", spaceID, ":toutFile",
                       file, CDBConnection::eExactlyOneRow);
}

bool CDBTransferQueuesAPI::deleteTransferOutEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferOutEntriesByFileIDQuery(), ":vSpaceID", spaceID,
                       ":vFileID", fileID, CDBConnection::eAtLeastOneRow);
}

bool CDBTransferQueuesAPI::deleteTransferLoadEntry(quint32 spaceID, const QByteArray& globalID)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferLoadEntryQuery(), ":tloadSpaceID", spaceID,
                       ":tloadGlobalID", globalID, CDBConnection::eExactlyOneRow);
}

bool CDBTransferQueuesAPI::deleteTransferLoadEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferLoadEntriesByFileIDQuery(), ":vSpaceID", spaceID,
                       ":vFileID", fileID, CDBConnection::eAtLeastOneRow);
}

bool CDBTransferQueuesAPI::addTransferDelete(quint32 spaceID, const QByteArray& globalID, bool flag)
{
    // Message files stay on the server with their log; only blobs are deleted.
    const QString text =
        QString::fromLatin1(globalID.constData(), int(qstrnlen(globalID.constData(), uint(globalID.size()))));
    if (text.endsWith(QLatin1Char('M')))
        return true;
    QSqlQuery* query = getPreparedAddTransferDelete();
    query->bindValue(QStringLiteral(":tdelSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tdelGlobalID"), globalID);
    query->bindValue(QStringLiteral(":tdelStatus"), 1);
    query->bindValue(QStringLiteral(":tdelFlags"), flag ? 1 : 0);
    return m_Connection.executeQuery(*query);
}

bool CDBTransferQueuesAPI::deleteTransferDeleteEntry(quint32 spaceID, const QByteArray& globalID)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferDeleteEntryQuery(), ":tdelSpaceID", spaceID,
                       ":tdelGlobalID", globalID, CDBConnection::eExactlyOneRow);
}

bool CDBTransferQueuesAPI::insertLogPosition(quint32 spaceID, const QByteArray& logPosition, const QByteArray& globalID,
                                             quint64 msgSize)
{
    return writeLogPosition(m_Connection, getPreparedInsertLogPosition(), spaceID, logPosition, globalID, msgSize);
}

bool CDBTransferQueuesAPI::updateLogPosition(quint32 spaceID, const QByteArray& logPosition, const QByteArray& globalID,
                                             quint64 msgSize)
{
    return writeLogPosition(m_Connection, getPreparedUpdateLogPosition(), spaceID, logPosition, globalID, msgSize);
}

bool CDBTransferQueuesAPI::getLogPositionEntry(quint32 spaceID, const QByteArray& globalID, QByteArray& logPosition,
                                               quint64& msgSize)
{
    logPosition = QByteArray();
    QSqlQuery* query = getPreparedGetLogPosition();
    query->bindValue(QStringLiteral(":lpSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":lpGlobalID"), globalID);
    executeRead(*query, "getLogPositionEntry", __FILE__, __LINE__);
    if (query->first()) {
        logPosition = query->value(0).toByteArray();
        msgSize = query->value(1).toULongLong();
    }
    return m_Connection.rowCount(*query) == 1;
}
