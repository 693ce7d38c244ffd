// CDBAPI: the statements and operations of the transfer queues
// (tbl_transferin, tbl_transferout, tbl_transferload, tbl_transferdelete) and
// of the server log positions (tbl_logposition).
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/raiseDBExceptions.h"

#define KL_STATEMENT(name, text)                                                                                   \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString { return text; });                                          \
    }

// A failed prepare of these is reported as 40 / 401 under the accessor's name.
#define KL_REPORTED_STATEMENT(name, text)                                                                          \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedReportedQuery(e##name, []() -> QString { return text; }, "getPrepared" #name);             \
    }

// ---- message downloads ---------------------------------------------------------------------------

KL_STATEMENT(InsertTransferIn, CDBStatement::insertInto("tbl_transferin", "SpaceID, File, Status",
                                                        ":tinSpaceID, :tinFile, :tinStatus"))
KL_STATEMENT(UpdateTransferIn,
             CDBStatement::update("tbl_transferin", "Status = :tinStatus", "SpaceID = :tinSpaceID AND ID = :tinID"))
KL_STATEMENT(ResetTransferIn, CDBStatement::update("tbl_transferin", "Status = :tinStatus", "Status = 3"))
KL_STATEMENT(ResetTransferInBySpace,
             CDBStatement::update("tbl_transferin", "Status = :tinStatus", "SpaceID = :tinSpaceID AND Status = 5"))
KL_STATEMENT(TransferInTable, CDBStatement::select("tbl_transferin", "ID, SpaceID, File", "Status = :tinStatus",
                                                   nullptr, nullptr, " ID "))
KL_STATEMENT(DeleteTransferInBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_transferin", "SpaceID = :tinSpaceID"))

// ---- uploads -------------------------------------------------------------------------------------

KL_REPORTED_STATEMENT(AddTransferOut,
                      CDBStatement::insertInto("tbl_transferout",
                                               "SpaceID, Position, ParentGlobalID, Type, File, Status, Flags, EventCount",
                                               ":toutSpaceID, :toutPosition, :toutParentGlobalID, :toutType, :toutFile, "
                                               ":toutStatus, :toutFlags, :toutEventCount"))
KL_REPORTED_STATEMENT(UpdateTransferOutState,
                      CDBStatement::update("tbl_transferout", "Status = :toutStatus", "ID = :toutID"))
KL_REPORTED_STATEMENT(UpdateTransferOut, CDBStatement::update("tbl_transferout", "Position = :toutPosition", "ID = :toutID"))
KL_STATEMENT(ResetTransferOut, CDBStatement::update("tbl_transferout", "Status = 42", "Status = :toutStatus"))
KL_REPORTED_STATEMENT(DeleteTransferOut,
                      CDBStatement::deleteFrom("tbl_transferout", "SpaceID = :toutSpaceID AND ID = :toutID"))
KL_REPORTED_STATEMENT(DeleteTransferOutEntryQuery,
                      CDBStatement::deleteFrom("tbl_transferout", "SpaceID = :toutSpaceID AND File = :toutFile"))
KL_REPORTED_STATEMENT(DeleteTransferOutEntriesByFileIDQuery,
                      CDBStatement::deleteFrom("tbl_transferout",
                                               "File IN ( SELECT v.GlobalID FROM tbl_version v WHERE v.SpaceID = "
                                               ":vSpaceID AND v.FileID = :vFileID )"))
KL_REPORTED_STATEMENT(DeleteTransferOutBySpaceIDEntryQuery,
                      CDBStatement::deleteFrom("tbl_transferout", "SpaceID = :toutSpaceID"))
KL_STATEMENT(GetTransferOutByFileQuery,
             CDBStatement::select("tbl_transferout", "ID", "SpaceID = :toutSpaceID AND File = :toutFile"))
KL_STATEMENT(TransferOutEventCountQuery,
             CDBStatement::select("tbl_transferout", "sum(EventCount)", "SpaceID = :toutSpaceID"))
KL_REPORTED_STATEMENT(MessageUploadCountBySpaceID,
                      CDBStatement::select("tbl_transferout", "count(ID)",
                                           "Status IN (42, 43) AND SpaceID = :toutSpaceID"))

// ---- blob downloads ------------------------------------------------------------------------------

KL_REPORTED_STATEMENT(InsertTransferLoad,
                      CDBStatement::insertInto("tbl_transferload", "SpaceID, GlobalID, Priority, FileName, Size",
                                               ":tloadSpaceID, :tloadGlobalID, :tloadPriority, :tloadFileName, "
                                               ":tloadSize"))
KL_REPORTED_STATEMENT(GetAllDownloads, CDBStatement::select("tbl_transferload", "SpaceID, GlobalID, FileName, Size",
                                                            nullptr, nullptr, nullptr, "Priority, ID"))
KL_REPORTED_STATEMENT(DeleteTransferLoadEntryQuery,
                      CDBStatement::deleteFrom("tbl_transferload",
                                               "SpaceID = :tloadSpaceID AND GlobalID = :tloadGlobalID"))
KL_REPORTED_STATEMENT(DeleteTransferLoadEntriesByFileIDQuery,
                      CDBStatement::deleteFrom("tbl_transferload",
                                               "GlobalID IN ( SELECT v.GlobalID FROM tbl_version v WHERE v.SpaceID = "
                                               ":vSpaceID AND v.FileID = :vFileID )"))
KL_REPORTED_STATEMENT(DeleteTransferLoadBySpaceIDEntryQuery,
                      CDBStatement::deleteFrom("tbl_transferload", "SpaceID = :tloadSpaceID"))

// ---- server deletions ----------------------------------------------------------------------------

KL_REPORTED_STATEMENT(AddTransferDelete,
                      CDBStatement::insertInto("tbl_transferdelete", "SpaceID, GlobalID, Status, Flags",
                                               ":tdelSpaceID, :tdelGlobalID, :tdelStatus, :tdelFlags"))
KL_REPORTED_STATEMENT(TransferDeleteTable,
                      CDBStatement::select("tbl_transferdelete", "ID, SpaceID, Created, GlobalID, Status, Flags"))
KL_REPORTED_STATEMENT(DeleteTransferDeleteEntryQuery,
                      CDBStatement::deleteFrom("tbl_transferdelete",
                                               "SpaceID = :tdelSpaceID AND GlobalID = :tdelGlobalID"))
KL_STATEMENT(DeleteTransferDeleteBySpaceIDEntryQuery,
             CDBStatement::deleteFrom("tbl_transferdelete", "SpaceID = :tdelSpaceID"))

// ---- server log positions ------------------------------------------------------------------------

KL_STATEMENT(InsertLogPosition, CDBStatement::insertInto("tbl_logposition", "SpaceID , LogPosition , GlobalID , MsgSize",
                                                         ":lpSpaceID , :lpLogPosition , :lpGlobalID , :lpMsgSize"))
KL_STATEMENT(UpdateLogPosition, CDBStatement::update("tbl_logposition", "LogPosition = :lpLogPosition , MsgSize = :lpMsgSize",
                                                     "SpaceID = :lpSpaceID AND GlobalID = :lpGlobalID"))
KL_STATEMENT(GetLogPosition, CDBStatement::select("tbl_logposition", "LogPosition , MsgSize",
                                                  "SpaceID = :lpSpaceID AND GlobalID = :lpGlobalID"))
KL_STATEMENT(DeleteLogPositionBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_logposition", "SpaceID = :lpSpaceID"))

#undef KL_STATEMENT
#undef KL_REPORTED_STATEMENT

// ---- operations ----------------------------------------------------------------------------------

bool CDBAPI::resetTransferIn()
{
    QSqlQuery* query = getPreparedResetTransferIn();
    query->bindValue(QStringLiteral(":tinStatus"), 42u);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::resetTransferInStatus(quint32 spaceID)
{
    QSqlQuery* query = getPreparedResetTransferInBySpace();
    query->bindValue(QStringLiteral(":tinSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tinStatus"), 42u);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::resetTransferOutStatus()
{
    QSqlQuery* query = getPreparedResetTransferOut();
    query->bindValue(QStringLiteral(":toutStatus"), 43u);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::insertTransferOut(const QString& parentGlobalID, quint32 spaceID, quint32 type, quint32 status,
                               const QString& file, quint64 position, bool flag, quint32 eventCount, quint32& id)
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

namespace
{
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
} // namespace

bool CDBAPI::deleteTransferOutEntry(quint32 spaceID, const QByteArray& file)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferOutEntryQuery(), ":toutSpaceID", spaceID, ":toutFile",
                       file, CDBConnection::eExactlyOneRow);
}

bool CDBAPI::deleteTransferOutEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferOutEntriesByFileIDQuery(), ":vSpaceID", spaceID,
                       ":vFileID", fileID, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::deleteTransferLoadEntry(quint32 spaceID, const QByteArray& globalID)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferLoadEntryQuery(), ":tloadSpaceID", spaceID,
                       ":tloadGlobalID", globalID, CDBConnection::eExactlyOneRow);
}

bool CDBAPI::deleteTransferLoadEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferLoadEntriesByFileIDQuery(), ":vSpaceID", spaceID,
                       ":vFileID", fileID, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::addTransferDelete(quint32 spaceID, const QByteArray& globalID, bool flag)
{
    // Message files stay on the server with their log; only blobs are deleted.
    const QString text = QString::fromLatin1(globalID.constData(), int(qstrnlen(globalID.constData(), uint(globalID.size()))));
    if (text.endsWith(QLatin1Char('M')))
        return true;
    QSqlQuery* query = getPreparedAddTransferDelete();
    query->bindValue(QStringLiteral(":tdelSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":tdelGlobalID"), globalID);
    query->bindValue(QStringLiteral(":tdelStatus"), 1);
    query->bindValue(QStringLiteral(":tdelFlags"), flag ? 1 : 0);
    return m_Connection.executeQuery(*query);
}

bool CDBAPI::deleteTransferDeleteEntry(quint32 spaceID, const QByteArray& globalID)
{
    return deleteByKey(m_Connection, getPreparedDeleteTransferDeleteEntryQuery(), ":tdelSpaceID", spaceID,
                       ":tdelGlobalID", globalID, CDBConnection::eExactlyOneRow);
}

namespace
{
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

bool CDBAPI::insertLogPosition(quint32 spaceID, const QByteArray& logPosition, const QByteArray& globalID,
                               quint64 msgSize)
{
    return writeLogPosition(m_Connection, getPreparedInsertLogPosition(), spaceID, logPosition, globalID, msgSize);
}

bool CDBAPI::updateLogPosition(quint32 spaceID, const QByteArray& logPosition, const QByteArray& globalID,
                               quint64 msgSize)
{
    return writeLogPosition(m_Connection, getPreparedUpdateLogPosition(), spaceID, logPosition, globalID, msgSize);
}

bool CDBAPI::getLogPositionEntry(quint32 spaceID, const QByteArray& globalID, QByteArray& logPosition,
                                 quint64& msgSize)
{
    logPosition = QByteArray();
    QSqlQuery* query = getPreparedGetLogPosition();
    query->bindValue(QStringLiteral(":lpSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":lpGlobalID"), globalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (query->first()) {
        logPosition = query->value(0).toByteArray();
        msgSize = query->value(1).toULongLong();
    }
    return m_Connection.rowCount(*query) == 1;
}
