// CDBVersionRowsAPI: version rows (tbl_version): the existence checks by
// global ID, fingerprints, global-ID lookups, the version lists of a file,
// version numbers and the current version.
#include "dbapi/CDBVersionRowsAPI.h"

#include "dbapi/CDBSecretMask.h"
#include "dbapi/CDBVersionEntry.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/exceptions/exceptionFrame.h"
#include "dbapi/utcDateTime.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The four columns of a last-version read: ID, number, creation time, size.
void readLastVersion(const QSqlQuery& query, quint32& versionID, qint32& versionNo, QDateTime& created, qint64& size)
{
    versionID = query.value(0).toUInt();
    versionNo = query.value(1).toInt();
    created = dateTimeFromMSecs(query.value(2).toDouble());
    size = query.value(3).toLongLong();
}

void readVersionEntry(const QSqlQuery& query, CDBVersionEntry& entry)
{
    entry.m_ID = query.value(0);
    entry.m_SpaceID = query.value(1);
    entry.m_FileID = query.value(2);
    entry.m_Created = query.value(3);
    entry.m_TrashTime = query.value(4);
    entry.m_Size = query.value(5);
    entry.m_ArchiveTime = utcDateTime(query.value(6));
    entry.m_ArchiveSize = query.value(7);
    entry.m_VersionNo = query.value(8);
    entry.m_Flags = query.value(9);
    entry.m_AddedToSpace = query.value(10);
    entry.m_Fingerprint = query.value(11);
    entry.m_ArchiveFingerprint = query.value(12);
    entry.m_CreatorID = query.value(13);
    entry.m_GlobalID = query.value(14);
    entry.m_DeleterID = query.value(15);
}
} // namespace

CDBVersionRowsAPI::CDBVersionRowsAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- numbers -------------------------------------------------------------------------------------

bool CDBVersionRowsAPI::updateVersionNoByGlobalVersionID(quint32 spaceID, const QByteArray& versionGlobalID,
                                                         qint32 versionNo)
{
    QSqlQuery* query = getPreparedUpdateVersionNoByGlobalIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    query->bindValue(QStringLiteral(":vVersionNo"), versionNo);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateVersionNoByGlobalVersionID", __FILE__, __LINE__);
}

bool CDBVersionRowsAPI::updateVersionNoByID(quint32 spaceID, quint32 versionID, qint32 versionNo)
{
    QSqlQuery* query = getPreparedUpdateVersionNoByIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    query->bindValue(QStringLiteral(":vVersionNo"), versionNo);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateVersionNoByID", __FILE__, __LINE__);
}

bool CDBVersionRowsAPI::changeVersionNo(quint32 spaceID, quint32 versionID, qint32 versionNo)
{
    return runInTransaction(m_Connection, [&]() { return updateVersionNoByID(spaceID, versionID, versionNo); });
}

bool CDBVersionRowsAPI::renumberVersions(quint32 spaceID, quint32 fileID)
{
    return runInTransaction(m_Connection, [&]() {
        QList<quint32> versionIDs;
        QList<qint32> versionNumbers;
        if (!getAllVersionIDsAndVersionNumbers(spaceID, fileID, versionIDs, versionNumbers, false))
            return false;
        if (!(versionIDs.size() == versionNumbers.size()))
            klThrowAssert("versionIDs.size() == versionNumbers.size()", __FILE__, __LINE__);
        // The numbers come by absolute value, smallest first.
        const qint32 shift = qAbs(versionNumbers.first()) - 1;
        bool result = true;
        for (int index = 0; index < versionIDs.size(); ++index) {
            const qint32 number = versionNumbers.at(index);
            result = changeVersionNo(spaceID, versionIDs.at(index), number > 0 ? number - shift : number + shift);
        }
        return result;
    });
}

bool CDBVersionRowsAPI::assignNextLocalVersionNo(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    return runInTransaction(m_Connection, [&]() {
        quint32 lastID = 0;
        qint32 last = 0;
        QDateTime created;
        qint64 size = 0;
        if (!getLastVersion(spaceID, fileID, lastID, last, created, size))
            return false;
        // Unconfirmed numbers continue from the largest absolute number, always negative.
        return updateVersionNoByID(spaceID, versionID, -(qAbs(last) + 1));
    });
}

// ---- last versions and current version -----------------------------------------------------------

bool CDBVersionRowsAPI::getLastSynchronizedVersion(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID,
                                                   qint32& versionNo, QDateTime& created, qint64& size)
{
    QSqlQuery* query = getPreparedLastSynchronizedVersionByGlobalFileIDForUpdateQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), fileGlobalID);
    query->bindValue(QStringLiteral(":fGlobalID_1"), fileGlobalID);
    if (!executeSingleRowSelect(*query, "getLastSynchronizedVersion", __FILE__, __LINE__))
        return false;
    readLastVersion(*query, versionID, versionNo, created, size);
    return true;
}

bool CDBVersionRowsAPI::getLastVersion(quint32 spaceID, quint32 fileID, quint32& versionID, qint32& versionNo,
                                       QDateTime& created, qint64& size)
{
    QSqlQuery* query = getPreparedLastVersionByFileIDForUpdateQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vSpaceID_1"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    query->bindValue(QStringLiteral(":vFileID_1"), fileID);
    if (!executeSingleRowSelect(*query, "getLastVersion", __FILE__, __LINE__))
        return false;
    readLastVersion(*query, versionID, versionNo, created, size);
    return true;
}

bool CDBVersionRowsAPI::determineCurrentVersionID(quint32 spaceID, quint32 fileID, quint32& versionID,
                                                  qint32& versionNo)
{
    QSqlQuery* query = getPreparedDetermineCurrentVersionIDQuery();
    for (int index = 1; index <= 4; ++index) {
        query->bindValue(QStringLiteral(":vSpaceID_%1").arg(index), spaceID);
        query->bindValue(QStringLiteral(":vFileID_%1").arg(index), fileID);
    }
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkSelectResult(*query, CDBConnection::eAtLeastOneRow)) {
        KL_CRITICAL << m_Connection.rowCount(*query);
        KL_CRITICAL << quoted(query->lastQuery());
        KL_CRITICAL << CDBSecretMask::boundValuesText(*query);
        raiseOperationFailure("determineCurrentVersionID", __FILE__, __LINE__, 20, 203, "No entry found.");
    }
    versionID = query->value(0).toUInt();
    versionNo = query->value(1).toInt();
    return true;
}

// ---- global IDs ----------------------------------------------------------------------------------

bool CDBVersionRowsAPI::setVersionGlobalID(quint32 versionID, const QByteArray& globalID)
{
    QSqlQuery* query = getPreparedUpdateVersionGlobalIDByIDQuery();
    query->bindValue(QStringLiteral(":vID"), versionID);
    query->bindValue(QStringLiteral(":vGlobalID"), globalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setVersionGlobalID", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBVersionRowsAPI::getIDsByGlobalVersionID(quint32 spaceID, const QByteArray& versionGlobalID, quint32& fileID,
                                                quint32& versionID, QByteArray& fileGlobalID)
{
    QSqlQuery* query = getPreparedGetIDsByGlobalVersionIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    if (!executeSingleRowSelect(*query, "getIDsByGlobalVersionID", __FILE__, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    fileID = query->value(1).toUInt();
    fileGlobalID = query->value(2).toString().toUtf8();
    return true;
}

// ---- existence checks ----------------------------------------------------------------------------

bool CDBVersionRowsAPI::readVersionIDFlags(const char* origin, quint32 spaceID, const QByteArray& globalID,
                                           quint32& versionID, quint32& flags, qint32& versionNo, bool forUpdate)
{
    QSqlQuery* query = forUpdate ? getPreparedGetVersionIDFlagsByGlobalIDForUpdateQuery()
                                 : getPreparedGetVersionIDFlagsByGlobalIDQuery();
    CDBVersionEntry entry;
    entry.m_SpaceID = spaceID;
    entry.m_GlobalID = globalID;
    query->bindValue(QStringLiteral(":vSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), entry.m_GlobalID);
    if (!executeExistenceCheck(*query, origin, __FILE__, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    flags = query->value(1).toUInt();
    versionNo = query->value(2).toInt();
    return true;
}

bool CDBVersionRowsAPI::globalVersionIDExists(quint32 spaceID, const QByteArray& globalID, quint32& versionID,
                                              bool forUpdate)
{
    quint32 id = 0;
    quint32 flags = 0;
    qint32 number = 0;
    if (!readVersionIDFlags("globalVersionIDExists", spaceID, globalID, id, flags, number, forUpdate))
        return false;
    versionID = id;
    return true;
}

bool CDBVersionRowsAPI::globalVersionIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& versionID,
                                                qint32& versionNo, bool forUpdate)
{
    quint32 id = 0;
    quint32 flags = 0;
    qint32 number = 0;
    if (!readVersionIDFlags("globalVersionIDExistsEx", spaceID, globalID, id, flags, number, forUpdate))
        return false;
    versionID = id;
    versionNo = number;
    return true;
}

bool CDBVersionRowsAPI::globalVersionIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& versionID,
                                                bool& isDeleted, bool& isCompressed, bool& isArchived, bool forUpdate)
{
    quint32 id = 0;
    quint32 flags = 0;
    qint32 number = 0;
    if (!readVersionIDFlags("globalVersionIDExistsEx", spaceID, globalID, id, flags, number, forUpdate))
        return false;
    versionID = id;
    isDeleted = ((flags >> 1) & 1u) != 0;
    isCompressed = ((flags >> 2) & 1u) != 0;
    isArchived = ((flags >> 3) & 1u) != 0;
    return true;
}

// ---- fingerprints and global IDs -----------------------------------------------------------------

bool CDBVersionRowsAPI::getFingerprintByID(quint32 spaceID, quint32 versionID, QByteArray& fingerprint)
{
    QSqlQuery* query = getPreparedGetFingerprintByIDQuery();
    query->bindValue(QStringLiteral(":vID"), versionID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getFingerprintByID", __FILE__, __LINE__))
        return false;
    fingerprint = query->value(0).toByteArray();
    return true;
}

bool CDBVersionRowsAPI::getGlobalFileIDByGlobalVersionID(quint32 spaceID, const QByteArray& globalVersionID,
                                                         QByteArray& globalFileID)
{
    QSqlQuery* query = getPreparedGetFileGlobalIDByGlobalVersionIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), globalVersionID);
    if (!executeSingleRowSelect(*query, "getGlobalFileIDByGlobalVersionID", __FILE__, __LINE__))
        return false;
    const QVariant fileGlobalID = query->value(0);
    if (fileGlobalID.isNull())
        klThrowAssert("!fileEntry.getVariantGlobalID().isNull()", __FILE__, __LINE__);
    globalFileID = fileGlobalID.toByteArray();
    return true;
}

bool CDBVersionRowsAPI::getGlobalFileIDByVersionID(quint32 spaceID, quint32 versionID, QByteArray& globalFileID)
{
    QSqlQuery* query = getPreparedGetFileGlobalIDByVersionIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    if (!executeSingleRowSelect(*query, "getGlobalFileIDByVersionID", __FILE__, __LINE__))
        return false;
    const QVariant fileGlobalID = query->value(0);
    if (fileGlobalID.isNull())
        klThrowAssert("!fileEntry.getVariantGlobalID().isNull()", __FILE__, __LINE__);
    globalFileID = fileGlobalID.toByteArray();
    return true;
}

bool CDBVersionRowsAPI::getGlobalFileIDByID(quint32 spaceID, quint32 fileID, QByteArray& globalFileID)
{
    QSqlQuery* query = getPreparedGetFileGlobalIDByIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeSingleRowSelect(*query, "getGlobalFileIDByID", __FILE__, __LINE__))
        return false;
    globalFileID = query->value(0).toByteArray();
    return true;
}

bool CDBVersionRowsAPI::getGlobalVersionIDByID(quint32 spaceID, quint32 versionID, QByteArray& globalID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetVersionGlobalIDByIDForUpdateQuery() : getPreparedGetVersionGlobalIDByIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    if (!executeSingleRowSelect(*query, "getGlobalVersionIDByID", __FILE__, __LINE__))
        return false;
    globalID = query->value(0).toByteArray();
    return true;
}

// ---- version lists of a file ---------------------------------------------------------------------

bool CDBVersionRowsAPI::readVersionGlobalIDs(QSqlQuery* query, quint32 spaceID, quint32 fileID,
                                             QList<QByteArray>& globalIDs)
{
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "readVersionGlobalIDs", __FILE__, __LINE__))
        return false;
    do {
        globalIDs.append(query->value(0).toByteArray());
    } while (query->next());
    return true;
}

bool CDBVersionRowsAPI::getAllDeletedVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID,
                                                              QList<QByteArray>& globalIDs, bool forUpdate)
{
    return readVersionGlobalIDs(forUpdate ? getPreparedGetAllDeletedVersionGlobalIDsByFileIDForUpdateQuery()
                                          : getPreparedGetAllDeletedVersionGlobalIDsByFileIDQuery(),
                                spaceID, fileID, globalIDs);
}

bool CDBVersionRowsAPI::getAllVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                                       bool forUpdate)
{
    return readVersionGlobalIDs(forUpdate ? getPreparedGetAllVersionGlobalIDsByFileIDForUpdateQuery()
                                          : getPreparedGetAllVersionGlobalIDsByFileIDQuery(),
                                spaceID, fileID, globalIDs);
}

bool CDBVersionRowsAPI::getAllUnarchivedVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID,
                                                                 QList<QByteArray>& globalIDs, bool forUpdate)
{
    return readVersionGlobalIDs(forUpdate ? getPreparedGetAllUnarchivedVersionGlobalIDsByFileIDForUpdateQuery()
                                          : getPreparedGetAllUnarchivedVersionGlobalIDsByFileIDQuery(),
                                spaceID, fileID, globalIDs);
}

bool CDBVersionRowsAPI::getAllVersionIDsAndVersionNumbers(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs,
                                                          QList<qint32>& versionNumbers, bool forUpdate)
{
    QSqlQuery* query = forUpdate ? getPreparedGetAllVersionIDsAndVersionNumbersForUpdateQuery()
                                 : getPreparedGetAllVersionIDsAndVersionNumbersQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getAllVersionIDsAndVersionNumbers",
                            __FILE__, __LINE__))
        return false;
    do {
        versionIDs.append(query->value(0).toUInt());
        versionNumbers.append(query->value(1).toInt());
    } while (query->next());
    return true;
}

// ---- version rows --------------------------------------------------------------------------------

bool CDBVersionRowsAPI::getVersionEntryByLocalID(quint32 spaceID, quint32 versionID, CDBVersionEntry& entry)
{
    const CFailureLog failure =
        CFailureLog::headline(QStringLiteral("Failed to getVersionEntryByLocalID failed.")).describedBelow();
    return logAndRethrow(failure, [&]() {
        QSqlQuery* query = getPreparedGetVersionEntryByLocalIDQuery();
        query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":vID"), versionID);
        if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getVersionEntryByLocalID", __FILE__, __LINE__))
            return false;
        readVersionEntry(*query, entry);
        return true;
    });
}

bool CDBVersionRowsAPI::getVersionEntryByGlobalID(quint32 spaceID, const QByteArray& globalID, CDBVersionEntry& entry)
{
    const CFailureLog failure =
        CFailureLog::headline(QStringLiteral("Failed to getVersionEntryByGlobalID failed.")).describedBelow();
    return logAndRethrow(failure, [&]() {
        QSqlQuery* query = getPreparedGetVersionEntryByGlobalIDQuery();
        query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":vGlobalID"), globalID);
        if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getVersionEntryByGlobalID", __FILE__, __LINE__))
            return false;
        readVersionEntry(*query, entry);
        return true;
    });
}

bool CDBVersionRowsAPI::insertVersionEntry(const CDBVersionEntry& entry, quint32& newVersionID)
{
    QSqlQuery* query = getPreparedInsertVersionEntryQuery();
    // The row's ID comes from the server: NULL goes in.
    query->bindValue(QStringLiteral(":vID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":vSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":vFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":vCreatorID"), entry.m_CreatorID);
    query->bindValue(QStringLiteral(":vGlobalID"), entry.m_GlobalID);
    query->bindValue(QStringLiteral(":vDeleterID"), entry.m_DeleterID);
    query->bindValue(QStringLiteral(":vCreated"), entry.m_Created);
    query->bindValue(QStringLiteral(":vTrashTime"), entry.m_TrashTime);
    query->bindValue(QStringLiteral(":vArchiveTime"), entry.m_ArchiveTime);
    query->bindValue(QStringLiteral(":vSize"), entry.m_Size);
    query->bindValue(QStringLiteral(":vArchiveSize"), entry.m_ArchiveSize);
    query->bindValue(QStringLiteral(":vVersionNo"), entry.m_VersionNo);
    query->bindValue(QStringLiteral(":vFlags"), entry.m_Flags);
    query->bindValue(QStringLiteral(":vAddedToSpace"), entry.m_AddedToSpace);
    query->bindValue(QStringLiteral(":vFingerprint"), entry.m_Fingerprint);
    if (!m_Connection.executeQuery(*query))
        return false;
    // An insert without a new ID is no success: the caller would name a row that is not there.
    return m_Connection.lastInsertID(*query, newVersionID);
}

// ---- numbering and archive cache -----------------------------------------------------------------

bool CDBVersionRowsAPI::findMultipleVersionNumbers(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedFindMultipleVersionNumbersForUpdateQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    return executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "findMultipleVersionNumbers", __FILE__, __LINE__);
}
