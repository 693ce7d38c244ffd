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
    const QDateTime archiveTime = currentArchiveMinute();
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag = getPreparedSetVersionEntryFlagByGlobalIDQuery();
        flag->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        flag->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
        flag->bindValue(QStringLiteral(":vFlags"), s_ArchivedFlag);
        flag->bindValue(QStringLiteral(":vFlags_1"), s_ArchivedFlag);
        if (!m_Connection.executeQuery(*flag))
            return false;
        if (!m_Connection.checkRowsAffected(*flag, CDBConnection::eExactlyOneRow)) {
            KL_DEBUG << m_Connection.numRowsAffected(*flag);
            raiseOperationFailure("setArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        }
        // A size equal to the stored one matches no row, which is right.
        QSqlQuery* size = getPreparedSetVersionEntryArchiveSizeByGlobalID();
        size->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        size->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
        size->bindValue(QStringLiteral(":vArchiveSize"), archiveSize);
        size->bindValue(QStringLiteral(":vArchiveSize_1"), archiveSize);
        if (!m_Connection.executeQuery(*size))
            return false;
        if (m_Connection.numRowsAffected(*size) > 1) {
            KL_DEBUG << m_Connection.numRowsAffected(*size);
            raiseOperationFailure("setArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        }
        QSqlQuery* time = getPreparedUpdateArchiveTimeByGlobalID();
        time->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
        time->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        time->bindValue(QStringLiteral(":vArchiveTime"), archiveTime);
        if (!m_Connection.executeQuery(*time))
            return false;
        if (!m_Connection.checkRowsAffected(*time, CDBConnection::eExactlyOneRow))
            raiseOperationFailure("setArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        return true;
    });
}

bool CDBAPI::setArchived(quint32 spaceID, quint32 versionID, qint64 archiveSize)
{
    const QDateTime archiveTime = currentArchiveMinute();
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag = getPreparedSetVersionEntryFlagByIDQuery();
        flag->bindValue(QStringLiteral(":vID"), versionID);
        flag->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        flag->bindValue(QStringLiteral(":vFlags"), s_ArchivedFlag);
        flag->bindValue(QStringLiteral(":vFlags_1"), s_ArchivedFlag);
        if (!m_Connection.executeQuery(*flag))
            return false;
        if (!m_Connection.checkRowsAffected(*flag, CDBConnection::eExactlyOneRow))
            raiseOperationFailure("setArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        QSqlQuery* size = getPreparedSetVersionEntryArchiveSizeByID();
        size->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        size->bindValue(QStringLiteral(":vID"), versionID);
        size->bindValue(QStringLiteral(":vArchiveSize"), archiveSize);
        size->bindValue(QStringLiteral(":vArchiveSize_1"), archiveSize);
        if (!m_Connection.executeQuery(*size))
            return false;
        if (m_Connection.numRowsAffected(*size) > 1) {
            KL_DEBUG << m_Connection.numRowsAffected(*size);
            raiseOperationFailure("setArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        }
        QSqlQuery* time = getPreparedUpdateArchiveTimeByID();
        time->bindValue(QStringLiteral(":vID"), versionID);
        time->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        time->bindValue(QStringLiteral(":vArchiveTime"), archiveTime);
        if (!m_Connection.executeQuery(*time))
            return false;
        if (!m_Connection.checkRowsAffected(*time, CDBConnection::eExactlyOneRow))
            raiseOperationFailure("setArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        return true;
    });
}

// ---- not archived --------------------------------------------------------------------------------

bool CDBAPI::unsetArchived(quint32 spaceID, const QByteArray& versionGlobalID)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag = getPreparedUnSetVersionEntryFlagByGlobalIDQuery();
        flag->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        flag->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
        flag->bindValue(QStringLiteral(":vFlags"), s_ArchivedFlag);
        flag->bindValue(QStringLiteral(":vFlags_1"), s_ArchivedFlag);
        if (!m_Connection.executeQuery(*flag))
            return false;
        if (!m_Connection.checkRowsAffected(*flag, CDBConnection::eExactlyOneRow))
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        QSqlQuery* time = getPreparedUpdateArchiveTimeByGlobalID();
        time->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
        time->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        time->bindValue(QStringLiteral(":vArchiveTime"), QVariant(QVariant::DateTime));
        if (!m_Connection.executeQuery(*time))
            return false;
        if (!m_Connection.checkRowsAffected(*time, CDBConnection::eExactlyOneRow))
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        return true;
    });
}

bool CDBAPI::unsetArchived(quint32 spaceID, quint32 versionID)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag = getPreparedUnSetVersionEntryFlagByIDQuery();
        flag->bindValue(QStringLiteral(":vID"), versionID);
        flag->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        flag->bindValue(QStringLiteral(":vFlags"), s_ArchivedFlag);
        flag->bindValue(QStringLiteral(":vFlags_1"), s_ArchivedFlag);
        if (!m_Connection.executeQuery(*flag))
            return false;
        if (!m_Connection.checkRowsAffected(*flag, CDBConnection::eExactlyOneRow))
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        QSqlQuery* time = getPreparedUpdateArchiveTimeByID();
        time->bindValue(QStringLiteral(":vID"), versionID);
        time->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        time->bindValue(QStringLiteral(":vArchiveTime"), QVariant(QVariant::DateTime));
        if (!m_Connection.executeQuery(*time))
            return false;
        if (!m_Connection.checkRowsAffected(*time, CDBConnection::eExactlyOneRow))
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        return true;
    });
}

bool CDBAPI::unsetArchived(quint32 spaceID)
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag = getPreparedUnSetVersionFlagBySpaceIDQuery();
        flag->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        flag->bindValue(QStringLiteral(":vFlags"), s_ArchivedFlag);
        flag->bindValue(QStringLiteral(":vFlags_1"), s_ArchivedFlag);
        if (!m_Connection.executeQuery(*flag))
            return false;
        // Any number of rows, none included; only a count that cannot be read fails.
        if (m_Connection.numRowsAffected(*flag) < 0)
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        QSqlQuery* time = getPreparedUpdateArchiveTimeBySpaceID();
        time->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        time->bindValue(QStringLiteral(":vArchiveTime"), QVariant(QVariant::DateTime));
        if (!m_Connection.executeQuery(*time))
            return false;
        if (m_Connection.numRowsAffected(*time) < 0)
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        return true;
    });
}

bool CDBAPI::unsetArchived()
{
    return runInTransaction(m_Connection, [&]() {
        QSqlQuery* flag = getPreparedUnSetVersionFlagAllQuery();
        flag->bindValue(QStringLiteral(":vFlags"), s_ArchivedFlag);
        flag->bindValue(QStringLiteral(":vFlags_1"), s_ArchivedFlag);
        if (!m_Connection.executeQuery(*flag))
            return false;
        if (m_Connection.numRowsAffected(*flag) < 0)
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        QSqlQuery* time = getPreparedUpdateArchiveTime();
        time->bindValue(QStringLiteral(":vArchiveTime"), QVariant(QVariant::DateTime));
        if (!m_Connection.executeQuery(*time))
            return false;
        if (m_Connection.numRowsAffected(*time) < 0)
            raiseOperationFailure("unsetArchived", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
        return true;
    });
}
