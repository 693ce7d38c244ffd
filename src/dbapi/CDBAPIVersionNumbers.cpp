// CDBAPI: version numbers (negative until the server log confirms a version
// made here, positive after), the last versions of a file, the current version
// of a file and the global IDs of versions.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBSecretMask.h"
#include "dbapi/CDBStatement.h"
#include "threading/logging/quoted.h"
#include "dbapi/runInTransaction.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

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
} // namespace

// ---- statements ----------------------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedLastSynchronizedVersionByGlobalFileIDForUpdateQuery()
{
    return preparedQuery(eLastSynchronizedVersionByGlobalFileIDForUpdateQuery, []() -> QString {
        const QString largest =
            CDBStatement::subSelect("tbl_version v , tbl_file f", "MAX( v.VersionNo ) AS VNo",
                                    "f.SpaceID = :fSpaceID_1 AND f.GlobalID = :fGlobalID_1 AND f.ID = v.FileID");
        return CDBStatement::select(QStringLiteral("tbl_version v , tbl_file f , ") + largest + QStringLiteral(" AS X"),
                                    QStringLiteral("v.ID , v.VersionNo , v.Created , v.Size"),
                                    "f.SpaceID = :fSpaceID AND f.GlobalID = :fGlobalID AND f.ID = v.FileID AND "
                                    "v.VersionNo = X.VNo",
                                    nullptr, nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedLastVersionByFileIDForUpdateQuery()
{
    return preparedQuery(eLastVersionByFileIDForUpdateQuery, []() -> QString {
        const QString largest = CDBStatement::subSelect("tbl_version", "MAX( ABS(VersionNo) ) AS VNo",
                                                        "SpaceID = :vSpaceID_1 AND FileID = :vFileID_1");
        return CDBStatement::select(QStringLiteral("tbl_version , ") + largest + QStringLiteral(" AS X"),
                                    QStringLiteral("ID , VersionNo , Created , Size"),
                                    "SpaceID = :vSpaceID AND FileID = :vFileID AND ABS( VersionNo ) = X.VNo", nullptr,
                                    nullptr, nullptr, false, true);
    });
}

// ---- numbers -------------------------------------------------------------------------------------

bool CDBAPI::setVersionNumber(quint32 spaceID, const QByteArray& fileGlobalID, const QByteArray& versionGlobalID)
{
    return runInTransaction(m_Connection, [&]() {
        quint32 fileID = 0;
        bool isFolder = false;
        bool isTrashed = false;
        if (!globalFileIDExists(spaceID, fileGlobalID, fileID, isFolder, isTrashed, true))
            return false;
        quint32 versionID = 0;
        qint32 versionNo = 0;
        if (!globalVersionIDExistsEx(spaceID, versionGlobalID, versionID, versionNo, true))
            return false;
        if (versionNo >= 0) {
            KL_WARNING << "skipped, version for file allready synced (fid, vid, vno)"
                       << quoted(QString::fromLatin1(fileGlobalID)) << quoted(QString::fromLatin1(versionGlobalID))
                       << versionNo;
            return true;
        }
        // The file's largest signed number; the version's own negative number
        // stands when the file has no synchronized version.
        qint32 last = versionNo;
        quint32 lastID = 0;
        QDateTime created;
        qint64 size = 0;
        getLastSynchronizedVersion(spaceID, fileGlobalID, lastID, last, created, size);
        // A confirmed version is numbered 1 or more, whatever unconfirmed ones the file has.
        const qint32 number = last < 0 ? 1 : last + 1;
        const bool result = updateVersionNoByGlobalVersionID(spaceID, versionGlobalID, number);
        if (findMultipleVersionNumbers(spaceID, fileID))
            raiseOperationFailure("setVersionNumber", __FILE__, __LINE__, 30, 301, "Concurrent duplicate insertion.");
        return result;
    });
}

bool CDBAPI::updateVersionNoByGlobalVersionID(quint32 spaceID, const QByteArray& versionGlobalID, qint32 versionNo)
{
    QSqlQuery* query = getPreparedUpdateVersionNoByGlobalIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    query->bindValue(QStringLiteral(":vVersionNo"), versionNo);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateVersionNoByGlobalVersionID", __FILE__, __LINE__);
}

bool CDBAPI::updateVersionNoByID(quint32 spaceID, quint32 versionID, qint32 versionNo)
{
    QSqlQuery* query = getPreparedUpdateVersionNoByIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    query->bindValue(QStringLiteral(":vVersionNo"), versionNo);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "updateVersionNoByID", __FILE__, __LINE__);
}

bool CDBAPI::changeVersionNo(quint32 spaceID, quint32 versionID, qint32 versionNo)
{
    return runInTransaction(m_Connection, [&]() { return updateVersionNoByID(spaceID, versionID, versionNo); });
}

bool CDBAPI::renumberVersions(quint32 spaceID, quint32 fileID)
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

bool CDBAPI::assignNextLocalVersionNo(quint32 spaceID, quint32 fileID, quint32 versionID)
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

bool CDBAPI::getLastSynchronizedVersion(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID,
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

bool CDBAPI::getLastVersion(quint32 spaceID, quint32 fileID, quint32& versionID, qint32& versionNo,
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

bool CDBAPI::determineCurrentVersionID(quint32 spaceID, quint32 fileID, quint32& versionID, qint32& versionNo)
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

bool CDBAPI::setCurrentVersion(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedUpdateFileEntryCurrentVersionQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fCurrentVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow)) {
        KL_CRITICAL << "rows affected:" << m_Connection.numRowsAffected(*query);
        raiseOperationFailure("setCurrentVersion", __FILE__, __LINE__, 20, 203, "No or multiple entries found.");
    }
    return true;
}

// ---- global IDs ----------------------------------------------------------------------------------

bool CDBAPI::setVersionGlobalID(quint32 versionID, const QByteArray& globalID)
{
    QSqlQuery* query = getPreparedUpdateVersionGlobalIDByIDQuery();
    query->bindValue(QStringLiteral(":vID"), versionID);
    query->bindValue(QStringLiteral(":vGlobalID"), globalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setVersionGlobalID",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::getIDsByGlobalVersionID(quint32 spaceID, const QByteArray& versionGlobalID, quint32& fileID,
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
