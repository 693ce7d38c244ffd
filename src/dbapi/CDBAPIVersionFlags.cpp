// CDBAPI: single columns of a version row (flag bits, trash time, deleter,
// fingerprints, archive size and time) and the deletion of version rows.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBSecretMask.h"
#include "threading/logging/quoted.h"
#include "dbapi/runInTransaction.h"
#include "threading/logging/createLogStream.h"

namespace
{
const quint32 s_DeletedFlag = 2;
const quint32 s_CompressedFlag = 4;
const quint32 s_CorruptedFlag = 16;

void bindVersion(QSqlQuery* query, quint32 spaceID, quint32 versionID)
{
    query->bindValue(QStringLiteral(":vID"), versionID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
}

// A guarded flag change binds its value twice: to set or clear it, and to test
// in the condition that the row is still in the state before.
void bindFlag(QSqlQuery* query, quint32 flag)
{
    query->bindValue(QStringLiteral(":vFlags"), flag);
    query->bindValue(QStringLiteral(":vFlags_1"), flag);
}
} // namespace

// ---- flags ---------------------------------------------------------------------------------------

bool CDBAPI::setVersionFlags(quint32 spaceID, quint32 versionID, quint32 flagSelector)
{
    QSqlQuery* query = getPreparedSetVersionFlagsByIDQuery();
    bindVersion(query, spaceID, versionID);
    bindFlag(query, flagSelector != 0 ? s_DeletedFlag : 0u);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setVersionFlags", __FILE__, __LINE__);
}

bool CDBAPI::setDeleted(quint32 spaceID, quint32 versionID)
{
    QSqlQuery* query = getPreparedSetVersionEntryFlagByIDQuery();
    bindVersion(query, spaceID, versionID);
    bindFlag(query, s_DeletedFlag);
    KL_DEBUG << quoted(query->lastQuery());
    KL_DEBUG << CDBSecretMask::boundValuesText(*query);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setDeleted", __FILE__, __LINE__);
}

bool CDBAPI::setCorrupted(quint32 spaceID, quint32 versionID)
{
    QSqlQuery* query = getPreparedSetVersionEntryFlagByIDQuery();
    bindVersion(query, spaceID, versionID);
    bindFlag(query, s_CorruptedFlag);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setCorrupted", __FILE__, __LINE__);
}

bool CDBAPI::setCorrupted(quint32 spaceID, const QByteArray& versionGlobalID)
{
    QSqlQuery* query = getPreparedSetVersionEntryFlagByGlobalIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    bindFlag(query, s_CorruptedFlag);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow)) {
        KL_DEBUG << m_Connection.numRowsAffected(*query);
        raiseOperationFailure("setCorrupted", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
    }
    return true;
}

bool CDBAPI::unsetCompressed(quint32 spaceID, quint32 versionID)
{
    QSqlQuery* query = getPreparedUnSetVersionEntryFlagByIDQuery();
    bindVersion(query, spaceID, versionID);
    bindFlag(query, s_CompressedFlag);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "unsetCompressed", __FILE__, __LINE__);
}

// ---- trash time, deleter and fingerprints --------------------------------------------------------

bool CDBAPI::setVersionTrashTime(quint32 spaceID, quint32 versionID, const QDateTime& trashTime)
{
    QSqlQuery* query = getPreparedSetVersionTrashTimeByIDQuery();
    bindVersion(query, spaceID, versionID);
    query->bindValue(QStringLiteral(":vTrashTime"), static_cast<double>(trashTime.toMSecsSinceEpoch()));
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setVersionTrashTime", __FILE__, __LINE__);
}

bool CDBAPI::setVersionDeleterID(quint32 spaceID, quint32 versionID, const QByteArray& deleterID)
{
    QSqlQuery* query = getPreparedSetVersionDeleterByID();
    bindVersion(query, spaceID, versionID);
    query->bindValue(QStringLiteral(":vDeleterID"), deleterID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setVersionDeleterID", __FILE__, __LINE__);
}

bool CDBAPI::setFingerprint(quint32 spaceID, quint32 versionID, const QByteArray& fingerprint)
{
    QSqlQuery* query = getPreparedSetFingerprintByIDQuery();
    bindVersion(query, spaceID, versionID);
    query->bindValue(QStringLiteral(":vFingerprint"), fingerprint);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setFingerprint", __FILE__, __LINE__);
}

bool CDBAPI::setArchiveFingerprint(quint32 spaceID, quint32 versionID, const QByteArray& archiveFingerprint)
{
    QSqlQuery* query = getPreparedSetArchiveFingerprintByIDQuery();
    bindVersion(query, spaceID, versionID);
    query->bindValue(QStringLiteral(":vArchiveFingerprint"), archiveFingerprint);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setArchiveFingerprint", __FILE__, __LINE__);
}

bool CDBAPI::setFingerprints(quint32 spaceID, quint32 versionID, const QByteArray& fingerprint,
                             const QByteArray& archiveFingerprint)
{
    return runInTransaction(m_Connection, [&]() {
        return setFingerprint(spaceID, versionID, fingerprint) &&
               setArchiveFingerprint(spaceID, versionID, archiveFingerprint);
    });
}

// ---- archive size and time -----------------------------------------------------------------------

bool CDBAPI::setArchiveSizeByGlobalID(quint32 spaceID, const QByteArray& versionGlobalID, qint64 archiveSize)
{
    QSqlQuery* query = getPreparedUpdateArchiveSizeByGlobalID();
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vArchiveSize"), archiveSize);
    if (!m_Connection.executeQuery(*query))
        return false;
    KL_WARNING << quoted(query->lastQuery());
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseUnexpectedRows(*query, "setArchiveSizeByGlobalID", __FILE__, __LINE__);
    return true;
}

bool CDBAPI::setArchiveTimeByGlobalID(quint32 spaceID, const QByteArray& versionGlobalID,
                                      const QDateTime& archiveTime)
{
    QSqlQuery* query = getPreparedUpdateArchiveTimeByGlobalID();
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vArchiveTime"), archiveTime.toUTC());
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseUnexpectedRows(*query, "setArchiveTimeByGlobalID", __FILE__, __LINE__);
    return true;
}

// ---- deletion ------------------------------------------------------------------------------------

bool CDBAPI::deleteVersionEntry(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedDeleteVersionEntryQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteVersionEntry", __FILE__, __LINE__);
}

bool CDBAPI::deleteVersionEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedDeleteVersionEntriesByFileIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    return executeChange(*query, CDBConnection::eAtLeastOneRow, "deleteVersionEntriesByFileID", __FILE__, __LINE__);
}
