// CDBAPI: the rows of the queues that the workers move through their states:
// message files to apply (tbl_transferin), blobs to download
// (tbl_transferload), uploads (tbl_transferout) and incoming events (tbl_eventin).
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/CDBUploadEntry.h"
#include "dbapi/raiseDBExceptions.h"
#include "dbapi/runInTransaction.h"
#include "threading/logging/createLogStream.h"

namespace
{
// The connection's error mapping gives a duplicate key these codes.
const int s_DuplicatePrimaryCode = 206;
const int s_DuplicateSecondaryCode = 1062;
} // namespace

QSqlQuery* CDBAPI::getPreparedGetAllUploads()
{
    return preparedQuery(eGetAllUploads, []() -> QString {
        return CDBStatement::select("tbl_transferout",
                                    "ID , SpaceID , Type , Status , Position , Flags , EventCount , ParentGlobalID , File",
                                    "Status = 42 OR Status = 777", nullptr, nullptr, "ID");
    });
}

// ---- message files -------------------------------------------------------------------------------

quint32 CDBAPI::insertTransferIn(quint32 spaceID, const QString& file, quint32 status)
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

bool CDBAPI::updateTransferInState(quint32 spaceID, quint32 id, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateTransferIn();
    query->bindValue(QStringLiteral(":tinID"), id);
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tinStatus"), status);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateTransferInState",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::deleteTransferIn(quint32 spaceID, quint32 id)
{
    QSqlQuery* query = getPreparedDeleteTransferIn();
    query->bindValue(QStringLiteral(":tinID"), id);
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteTransferIn",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

// ---- blob downloads ------------------------------------------------------------------------------

quint32 CDBAPI::insertTransferLoad(quint32 spaceID, const QString& globalID, quint32 priority,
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
            raiseOperationFailure("insertTransferLoad", __FILE__, __LINE__, 20, 203,
                                  "No or multiple entries found.");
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

bool CDBAPI::updateTransferOutState(quint64 status, quint64 id)
{
    QSqlQuery* query = getPreparedUpdateTransferOutState();
    query->bindValue(QStringLiteral(":toutStatus"), status);
    query->bindValue(QStringLiteral(":toutID"), id);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateTransferOutState",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::updateTransferOutPosition(quint64 position, quint64 id)
{
    QSqlQuery* query = getPreparedUpdateTransferOut();
    query->bindValue(QStringLiteral(":toutPosition"), position);
    query->bindValue(QStringLiteral(":toutID"), id);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateTransferOutPosition",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::deleteTransferOut(quint32 spaceID, quint32 id)
{
    QSqlQuery* query = getPreparedDeleteTransferOut();
    query->bindValue(QStringLiteral(":toutID"), id);
    query->bindValue(QStringLiteral(":toutSpaceID"), spaceID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteTransferOut",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::getAllUploads(QList<CDBUploadEntry*>& uploads)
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

// ---- incoming events -----------------------------------------------------------------------------

bool CDBAPI::updateEventIn(quint32 spaceID, quint32 id, const QByteArray& event, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateEventIn();
    query->bindValue(QStringLiteral(":einID"), id);
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einEventStatus"), status);
    query->bindValue(QStringLiteral(":einEvent"), event);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateEventIn",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::updateEventInState(quint32 spaceID, quint32 id, quint32 status)
{
    QSqlQuery* query = getPreparedUpdateEventInStateQuery();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einID"), id);
    // Only a row in another state matches.
    query->bindValue(QStringLiteral(":einEventStatus"), status);
    query->bindValue(QStringLiteral(":einEventStatus_1"), status);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateEventInState",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::deleteEventIn(quint32 spaceID, quint32 id)
{
    QSqlQuery* query = getPreparedDeleteEventIn();
    query->bindValue(QStringLiteral(":einSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":einID"), id);
    if (!m_Connection.executeQuery(*query))
        return false;
    // An event whose row is gone already is finished all the same.
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow)) {
        KL_CRITICAL << QStringLiteral("[%1]\nQuery: %2")
                           .arg(m_Connection.getConnectionName(), m_Connection.getLastQuery());
    }
    return true;
}
