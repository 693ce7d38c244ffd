// CDBSpaceCountsAPI: the counts of files and directories and the sums of
// version sizes of a space.
#include "dbapi/CDBSpaceCountsAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/CDBSumValue.h"

namespace
{
// Runs an aggregate bound with the space ID (none when the placeholder is
// null); the value of its one row, or a null value when it did not run.
QVariant aggregate(CDBConnection& connection, QSqlQuery* query, const char* placeholder, quint32 spaceID)
{
    query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (placeholder)
        query->bindValue(QLatin1String(placeholder), spaceID);
    if (!connection.executeQuery(*query) || !query->first())
        return QVariant();
    return query->value(0);
}
} // namespace

CDBSpaceCountsAPI::CDBSpaceCountsAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- statements ----------------------------------------------------------------------------------

KL_DBAPI_STATEMENT(CDBSpaceCountsAPI, SpaceFileCountQuery,
                   CDBStatement::select("tbl_file", "count(ID)", "SpaceID = :fSpaceID AND Flags IN ( 0,4 ) "))

KL_DBAPI_STATEMENT(CDBSpaceCountsAPI, SpaceDirCountQuery,
                   CDBStatement::select("tbl_file", "count(ID)", "SpaceID = :fSpaceID AND Flags IN ( 1,5 ) "))

KL_DBAPI_STATEMENT(CDBSpaceCountsAPI, SpaceDeletedFileCountQuery,
                   CDBStatement::select("tbl_file", "count(ID)", "SpaceID = :fSpaceID AND Flags IN ( 2,6 ) "))

KL_DBAPI_STATEMENT(CDBSpaceCountsAPI, SumSpaceDeletedFileSizeQuery,
                   CDBStatement::select("tbl_version v, tbl_file f", "sum(v.Size)",
                                        "v.SpaceID = :vSpaceID AND v.FileID = f.ID AND f.Flags IN ( 2,6 ) "))

KL_DBAPI_STATEMENT(CDBSpaceCountsAPI, SumSpaceSizeQuery,
                   CDBStatement::select("tbl_version", "sum(Size)",
                                        "SpaceID = :vSpaceID AND Flags IN ( 0,4,8,12,16,20 ) "))

KL_DBAPI_STATEMENT(CDBSpaceCountsAPI, SumAllSpaceSizeQuery,
                   CDBStatement::select("tbl_version", "sum(Size)", "Flags IN ( 0,4,8,12,16,20 ) "))

KL_DBAPI_STATEMENT(CDBSpaceCountsAPI, SumFileSystemSizeQuery,
                   CDBStatement::select("tbl_version v, tbl_file f", "sum(v.Size)",
                                        "v.SpaceID = :vSpaceID AND v.ID = f.CurrentVersionID AND f.Flags IN ( 0,4 ) "))

// ---- invitations, API configurations and history -------------------------------------------------

bool CDBSpaceCountsAPI::getSpaceCountsAndSizes(quint32 spaceID, qint32& dirCount, qint32& fileCount, quint64& spaceSize,
                                               quint64& fileSystemSize)
{
    dirCount = getSpaceDirCount(spaceID);
    fileCount = getSpaceFileCount(spaceID);
    spaceSize = sumSpaceSize(spaceID);
    fileSystemSize = sumFileSystemSize(spaceID);
    return true;
}

// ---- counts and sizes ----------------------------------------------------------------------------

qint32 CDBSpaceCountsAPI::getSpaceFileCount(quint32 spaceID)
{
    return aggregate(m_Connection, getPreparedSpaceFileCountQuery(), ":fSpaceID", spaceID).toInt();
}

qint32 CDBSpaceCountsAPI::getSpaceDirCount(quint32 spaceID)
{
    return aggregate(m_Connection, getPreparedSpaceDirCountQuery(), ":fSpaceID", spaceID).toInt();
}

qint32 CDBSpaceCountsAPI::getSpaceDeletedFileCount(quint32 spaceID)
{
    return aggregate(m_Connection, getPreparedSpaceDeletedFileCountQuery(), ":fSpaceID", spaceID).toInt();
}

quint64 CDBSpaceCountsAPI::sumSpaceDeletedFileSize(quint32 spaceID)
{
    return CDBSumValue::toUInt64(
        aggregate(m_Connection, getPreparedSumSpaceDeletedFileSizeQuery(), ":vSpaceID", spaceID));
}

quint64 CDBSpaceCountsAPI::sumSpaceSize(quint32 spaceID)
{
    return CDBSumValue::toUInt64(aggregate(m_Connection, getPreparedSumSpaceSizeQuery(), ":vSpaceID", spaceID));
}

quint64 CDBSpaceCountsAPI::sumAllSpaceSize()
{
    return CDBSumValue::toUInt64(aggregate(m_Connection, getPreparedSumAllSpaceSizeQuery(), nullptr, 0));
}

quint64 CDBSpaceCountsAPI::sumFileSystemSize(quint32 spaceID)
{
    return CDBSumValue::toUInt64(aggregate(m_Connection, getPreparedSumFileSystemSizeQuery(), ":vSpaceID", spaceID));
}
