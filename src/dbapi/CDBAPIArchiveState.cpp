// CDBAPI: whether a version's blob is in the local archive (the archived bit,
// the archive size and the archive time), and the versions of a space whose
// blobs are still to be downloaded.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/runInTransaction.h"
#include "threading/logging/createLogStream.h"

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

QString downloadEntriesRemainingText()
{
    const QString files =
        CDBStatement::subSelect("tbl_version v , tbl_file f", "v.FileID AS FID ",
                                "v.SpaceID = :vSpaceID_1 AND v.FileID = f.ID AND f.Flags IN ( 0,4)", "v.FileID",
                                "COUNT( v.FileID ) > 0");
    return CDBStatement::select(QStringLiteral("tbl_file f, tbl_version v , ") + files + QStringLiteral(" AS X"),
                                QStringLiteral("v.ID , v.FileID , v.GlobalID , v.VersionNo , f.CurrentVersionID , "
                                               "v.ArchiveSize"),
                                "X.FID = v.FileID AND f.ID = v.FileID AND f.CurrentVersionID != v.ID AND v.Flags IN ( "
                                "0,4,16,20)",
                                nullptr, nullptr, "v.FileID ASC, v.VersionNo DESC ", false, true);
}
} // namespace

QSqlQuery* CDBAPI::getPreparedGetDownloadEntriesRemaining()
{
    return preparedReportedQuery(eGetDownloadEntriesRemaining, &downloadEntriesRemainingText,
                                 "getPreparedGetDownloadEntriesRemaining");
}

// ---- archived ------------------------------------------------------------------------------------

// Every statement of these operations must run: a blob recorded without its
// bit, or a bit cleared without its time, would be reported as done.
bool CDBAPI::setArchived(quint32 spaceID, const QByteArray& versionGlobalID, qint64 archiveSize)
{
    return setArchivedVersion(spaceID, versionGlobalID, archiveSize);
}

bool CDBAPI::setArchived(quint32 spaceID, quint32 versionID, qint64 archiveSize)
{
    return setArchivedVersion(spaceID, versionID, archiveSize);
}

bool CDBAPI::setArchivedVersion(quint32 spaceID, const QVariant& version, qint64 archiveSize)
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

bool CDBAPI::unsetArchived(quint32 spaceID, const QByteArray& versionGlobalID)
{
    return unsetArchivedVersion(spaceID, versionGlobalID);
}

bool CDBAPI::unsetArchived(quint32 spaceID, quint32 versionID)
{
    return unsetArchivedVersion(spaceID, versionID);
}

bool CDBAPI::unsetArchivedVersion(quint32 spaceID, const QVariant& version)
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

bool CDBAPI::unsetArchived(quint32 spaceID)
{
    return unsetArchivedRows(spaceID);
}

bool CDBAPI::unsetArchived()
{
    return unsetArchivedRows(QVariant());
}

bool CDBAPI::unsetArchivedRows(const QVariant& spaceID)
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
