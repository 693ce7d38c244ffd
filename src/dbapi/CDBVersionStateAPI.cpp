// CDBVersionStateAPI: the state columns of version rows (tbl_version): flag
// bits, trash time, deleter, fingerprints, the archive state (archived bit,
// archive size and time), the versions still to download and the deletion of
// version rows.
#include "dbapi/CDBVersionStateAPI.h"

#include "dbapi/CDBSecretMask.h"
#include "dbapi/CDBSumValue.h"
#include "dbapi/CDBVersionEntry.h"
#include "threading/exceptions/exceptionFrame.h"
#include "dbapi/utcDateTime.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const quint32 s_ArchivedFlag = 8;

// The current local minute as UTC, from one reading of the clock: a date and a
// time of day read apart could be nearly a day off around midnight.
QDateTime currentArchiveMinute()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute()));
    return now.toUTC();
}

// A version is named by its global ID (a byte array) or by its local ID.
bool isGlobalID(const QVariant& version)
{
    return version.type() == QVariant::ByteArray;
}

void bindVersion(QSqlQuery* query, quint32 spaceID, const QVariant& version)
{
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(isGlobalID(version) ? QStringLiteral(":vGlobalID") : QStringLiteral(":vID"), version);
}

// The bit is set or cleared only where it is not so yet: it is bound twice.
void bindArchivedFlag(QSqlQuery* query)
{
    query->bindValue(QStringLiteral(":vFlags"), s_ArchivedFlag);
    query->bindValue(QStringLiteral(":vFlags_1"), s_ArchivedFlag);
}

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

CDBVersionStateAPI::CDBVersionStateAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- archived ------------------------------------------------------------------------------------

// Every statement of these operations must run: a blob recorded without its
// bit, or a bit cleared without its time, would be reported as done.
bool CDBVersionStateAPI::setArchived(quint32 spaceID, const QByteArray& versionGlobalID, qint64 archiveSize)
{
    return setArchivedVersion(spaceID, versionGlobalID, archiveSize);
}

bool CDBVersionStateAPI::setArchived(quint32 spaceID, quint32 versionID, qint64 archiveSize)
{
    return setArchivedVersion(spaceID, versionID, archiveSize);
}

bool CDBVersionStateAPI::setArchivedVersion(quint32 spaceID, const QVariant& version, qint64 archiveSize)
{
    const bool byGlobalID = isGlobalID(version);
    const QDateTime archiveTime = currentArchiveMinute();
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag =
            byGlobalID ? getPreparedSetVersionEntryFlagByGlobalIDQuery() : getPreparedSetVersionEntryFlagByIDQuery();
        bindVersion(flag, spaceID, version);
        bindArchivedFlag(flag);
        if (!m_Connection.executeQuery(*flag))
            return false;
        if (!m_Connection.checkRowsAffected(*flag, CDBConnection::eExactlyOneRow)) {
            if (byGlobalID) {
                KL_DEBUG << m_Connection.numRowsAffected(*flag);
            }
            raiseOperationFailure("setArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        }
        // A size equal to the stored one matches no row, which is right.
        QSqlQuery* size = byGlobalID ? getPreparedSetVersionEntryArchiveSizeByGlobalID()
                                     : getPreparedSetVersionEntryArchiveSizeByID();
        bindVersion(size, spaceID, version);
        size->bindValue(QStringLiteral(":vArchiveSize"), archiveSize);
        size->bindValue(QStringLiteral(":vArchiveSize_1"), archiveSize);
        if (!m_Connection.executeQuery(*size))
            return false;
        if (m_Connection.numRowsAffected(*size) > 1) {
            KL_DEBUG << m_Connection.numRowsAffected(*size);
            raiseOperationFailure("setArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        }
        QSqlQuery* time = byGlobalID ? getPreparedUpdateArchiveTimeByGlobalID() : getPreparedUpdateArchiveTimeByID();
        bindVersion(time, spaceID, version);
        time->bindValue(QStringLiteral(":vArchiveTime"), archiveTime);
        return executeChange(*time, CDBConnection::eExactlyOneRow, "setArchived", __FILE__, __LINE__);
    });
}

// ---- not archived --------------------------------------------------------------------------------

bool CDBVersionStateAPI::unsetArchived(quint32 spaceID, const QByteArray& versionGlobalID)
{
    return unsetArchivedVersion(spaceID, versionGlobalID);
}

bool CDBVersionStateAPI::unsetArchived(quint32 spaceID, quint32 versionID)
{
    return unsetArchivedVersion(spaceID, versionID);
}

bool CDBVersionStateAPI::unsetArchivedVersion(quint32 spaceID, const QVariant& version)
{
    const bool byGlobalID = isGlobalID(version);
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag = byGlobalID ? getPreparedUnSetVersionEntryFlagByGlobalIDQuery()
                                     : getPreparedUnSetVersionEntryFlagByIDQuery();
        bindVersion(flag, spaceID, version);
        bindArchivedFlag(flag);
        if (!executeChange(*flag, CDBConnection::eExactlyOneRow, "unsetArchived", __FILE__, __LINE__))
            return false;
        QSqlQuery* time = byGlobalID ? getPreparedUpdateArchiveTimeByGlobalID() : getPreparedUpdateArchiveTimeByID();
        bindVersion(time, spaceID, version);
        time->bindValue(QStringLiteral(":vArchiveTime"), QVariant(QVariant::DateTime));
        return executeChange(*time, CDBConnection::eExactlyOneRow, "unsetArchived", __FILE__, __LINE__);
    });
}

bool CDBVersionStateAPI::unsetArchived(quint32 spaceID)
{
    return unsetArchivedRows(spaceID);
}

bool CDBVersionStateAPI::unsetArchived()
{
    return unsetArchivedRows(QVariant());
}

bool CDBVersionStateAPI::unsetArchivedRows(const QVariant& spaceID)
{
    const bool bySpace = !spaceID.isNull();
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag = bySpace ? getPreparedUnSetVersionFlagBySpaceIDQuery() : getPreparedUnSetVersionFlagAllQuery();
        if (bySpace)
            flag->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        bindArchivedFlag(flag);
        if (!m_Connection.executeQuery(*flag))
            return false;
        // Any number of rows, none included; only a count that cannot be read fails.
        if (m_Connection.numRowsAffected(*flag) < 0)
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        QSqlQuery* time = bySpace ? getPreparedUpdateArchiveTimeBySpaceID() : getPreparedUpdateArchiveTime();
        if (bySpace)
            time->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        time->bindValue(QStringLiteral(":vArchiveTime"), QVariant(QVariant::DateTime));
        if (!m_Connection.executeQuery(*time))
            return false;
        if (m_Connection.numRowsAffected(*time) < 0)
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        return true;
    });
}

// ---- flags ---------------------------------------------------------------------------------------

bool CDBVersionStateAPI::setVersionFlags(quint32 spaceID, quint32 versionID, quint32 flagSelector)
{
    QSqlQuery* query = getPreparedSetVersionFlagsByIDQuery();
    bindVersion(query, spaceID, versionID);
    bindFlag(query, flagSelector != 0 ? s_DeletedFlag : 0u);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setVersionFlags", __FILE__, __LINE__);
}

bool CDBVersionStateAPI::setDeleted(quint32 spaceID, quint32 versionID)
{
    QSqlQuery* query = getPreparedSetVersionEntryFlagByIDQuery();
    bindVersion(query, spaceID, versionID);
    bindFlag(query, s_DeletedFlag);
    KL_DEBUG << quoted(query->lastQuery());
    KL_DEBUG << CDBSecretMask::boundValuesText(*query);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setDeleted", __FILE__, __LINE__);
}

bool CDBVersionStateAPI::setCorrupted(quint32 spaceID, quint32 versionID)
{
    QSqlQuery* query = getPreparedSetVersionEntryFlagByIDQuery();
    bindVersion(query, spaceID, versionID);
    bindFlag(query, s_CorruptedFlag);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setCorrupted", __FILE__, __LINE__);
}

bool CDBVersionStateAPI::setCorrupted(quint32 spaceID, const QByteArray& versionGlobalID)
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

bool CDBVersionStateAPI::unsetCompressed(quint32 spaceID, quint32 versionID)
{
    QSqlQuery* query = getPreparedUnSetVersionEntryFlagByIDQuery();
    bindVersion(query, spaceID, versionID);
    bindFlag(query, s_CompressedFlag);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "unsetCompressed", __FILE__, __LINE__);
}

// ---- trash time, deleter and fingerprints --------------------------------------------------------

bool CDBVersionStateAPI::setVersionTrashTime(quint32 spaceID, quint32 versionID, const QDateTime& trashTime)
{
    QSqlQuery* query = getPreparedSetVersionTrashTimeByIDQuery();
    bindVersion(query, spaceID, versionID);
    query->bindValue(QStringLiteral(":vTrashTime"), static_cast<double>(trashTime.toMSecsSinceEpoch()));
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setVersionTrashTime", __FILE__, __LINE__);
}

bool CDBVersionStateAPI::setVersionDeleterID(quint32 spaceID, quint32 versionID, const QByteArray& deleterID)
{
    QSqlQuery* query = getPreparedSetVersionDeleterByID();
    bindVersion(query, spaceID, versionID);
    query->bindValue(QStringLiteral(":vDeleterID"), deleterID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setVersionDeleterID", __FILE__, __LINE__);
}

bool CDBVersionStateAPI::setFingerprint(quint32 spaceID, quint32 versionID, const QByteArray& fingerprint)
{
    QSqlQuery* query = getPreparedSetFingerprintByIDQuery();
    bindVersion(query, spaceID, versionID);
    query->bindValue(QStringLiteral(":vFingerprint"), fingerprint);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setFingerprint", __FILE__, __LINE__);
}

bool CDBVersionStateAPI::setArchiveFingerprint(quint32 spaceID, quint32 versionID, const QByteArray& archiveFingerprint)
{
    QSqlQuery* query = getPreparedSetArchiveFingerprintByIDQuery();
    bindVersion(query, spaceID, versionID);
    query->bindValue(QStringLiteral(":vArchiveFingerprint"), archiveFingerprint);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setArchiveFingerprint", __FILE__, __LINE__);
}

bool CDBVersionStateAPI::setFingerprints(quint32 spaceID, quint32 versionID, const QByteArray& fingerprint,
                                         const QByteArray& archiveFingerprint)
{
    return runInTransaction(m_Connection, [&]() {
        return setFingerprint(spaceID, versionID, fingerprint) &&
               setArchiveFingerprint(spaceID, versionID, archiveFingerprint);
    });
}

// ---- archive size and time -----------------------------------------------------------------------

bool CDBVersionStateAPI::setArchiveSizeByGlobalID(quint32 spaceID, const QByteArray& versionGlobalID,
                                                  qint64 archiveSize)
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

bool CDBVersionStateAPI::setArchiveTimeByGlobalID(quint32 spaceID, const QByteArray& versionGlobalID,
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

bool CDBVersionStateAPI::deleteVersionEntry(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedDeleteVersionEntryQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteVersionEntry", __FILE__, __LINE__);
}

bool CDBVersionStateAPI::deleteVersionEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedDeleteVersionEntriesByFileIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    return executeChange(*query, CDBConnection::eAtLeastOneRow, "deleteVersionEntriesByFileID", __FILE__, __LINE__);
}

// ---- archive cache -------------------------------------------------------------------------------

bool CDBVersionStateAPI::getNonCurrentVersionsToDeleteFromArchive(quint32 spaceID, quint32 fileID,
                                                                  QList<QByteArray>& globalIDs)
{
    QSqlQuery* query = getPreparedGetNonCurrentVersionsToDeleteFromArchive();
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eAtLeastOneRow)) {
        globalIDs.clear();
        do {
            globalIDs.append(query->value(0).toByteArray());
        } while (query->next());
    }
    return true;
}

bool CDBVersionStateAPI::getVersionsToDeleteFromArchiveCache(qint64 archiveSize, qint64 archiveCacheSize,
                                                             QList<CDBVersionEntry>& entries)
{
    if (archiveSize <= archiveCacheSize)
        return false;
    QSqlQuery* query = getPreparedGetVersionsToDeleteFromArchiveCache();
    query->bindValue(QStringLiteral(":vArchiveSize"), qint64(archiveSize - archiveCacheSize));
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getVersionsToDeleteFromArchiveCache",
                            __FILE__, __LINE__))
        return false;
    entries.clear();
    do {
        CDBVersionEntry entry;
        entry.m_SpaceID = query->value(0);
        entry.m_FileID = query->value(1);
        entry.m_ID = query->value(2);
        entry.m_GlobalID = query->value(3);
        entry.m_ArchiveSize = query->value(4);
        entry.m_ArchiveTime = utcDateTime(query->value(5));
        entries.append(entry);
    } while (query->next());
    return true;
}

// ---- archive size --------------------------------------------------------------------------------

bool CDBVersionStateAPI::getArchiveSize(qint64& archiveSize)
{
    archiveSize = 0;
    QSqlQuery* query = getPreparedGetArchiveSize();
    query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eExactlyOneRow))
        archiveSize = CDBSumValue::toInt64(query->value(0));
    return true;
}

bool CDBVersionStateAPI::getVersionsWithoutArchiveSizeOrArchiveTime(QList<CDBVersionEntry>& versions)
{
    QSqlQuery* query = getPreparedGetVersionsWithoutArchiveSizeOrArchiveTime();
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkSelectResult(*query, CDBConnection::eAtLeastOneRow))
        return true;
    versions.clear();
    CDBVersionEntry version;
    do {
        version.m_SpaceID = query->value(0);
        version.m_FileID = query->value(1);
        version.m_ID = query->value(2);
        version.m_GlobalID = query->value(3);
        version.m_ArchiveSize = query->value(4);
        version.m_ArchiveTime = utcDateTime(query->value(5));
        versions.append(version);
    } while (query->next());
    return true;
}
