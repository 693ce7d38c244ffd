// CDBAPI: the counts of files and directories and the sums of version sizes
// of a space.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/CDBSumValue.h"

#define KL_STATEMENT(name, text)                                                                                   \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString { return text; });                                          \
    }

KL_STATEMENT(SpaceFileCountQuery, CDBStatement::select("tbl_file", "count(ID)", "SpaceID = :fSpaceID AND Flags IN ( 0,4 ) "))
KL_STATEMENT(SpaceDirCountQuery, CDBStatement::select("tbl_file", "count(ID)", "SpaceID = :fSpaceID AND Flags IN ( 1,5 ) "))
KL_STATEMENT(SpaceDeletedFileCountQuery,
             CDBStatement::select("tbl_file", "count(ID)", "SpaceID = :fSpaceID AND Flags IN ( 2,6 ) "))
KL_STATEMENT(SumSpaceDeletedFileSizeQuery,
             CDBStatement::select("tbl_version v, tbl_file f", "sum(v.Size)",
                                  "v.SpaceID = :vSpaceID AND v.FileID = f.ID AND f.Flags IN ( 2,6 ) "))
KL_STATEMENT(SumSpaceSizeQuery,
             CDBStatement::select("tbl_version", "sum(Size)", "SpaceID = :vSpaceID AND Flags IN ( 0,4,8,12,16,20 ) "))
KL_STATEMENT(SumAllSpaceSizeQuery, CDBStatement::select("tbl_version", "sum(Size)", "Flags IN ( 0,4,8,12,16,20 ) "))
KL_STATEMENT(SumFileSystemSizeQuery,
             CDBStatement::select("tbl_version v, tbl_file f", "sum(v.Size)",
                                  "v.SpaceID = :vSpaceID AND v.ID = f.CurrentVersionID AND f.Flags IN ( 0,4 ) "))

#undef KL_STATEMENT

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

qint32 CDBAPI::getSpaceFileCount(quint32 spaceID)
{
    return aggregate(m_Connection, getPreparedSpaceFileCountQuery(), ":fSpaceID", spaceID).toInt();
}

qint32 CDBAPI::getSpaceDirCount(quint32 spaceID)
{
    return aggregate(m_Connection, getPreparedSpaceDirCountQuery(), ":fSpaceID", spaceID).toInt();
}

qint32 CDBAPI::getSpaceDeletedFileCount(quint32 spaceID)
{
    return aggregate(m_Connection, getPreparedSpaceDeletedFileCountQuery(), ":fSpaceID", spaceID).toInt();
}

quint64 CDBAPI::sumSpaceDeletedFileSize(quint32 spaceID)
{
    return CDBSumValue::toUInt64(aggregate(m_Connection, getPreparedSumSpaceDeletedFileSizeQuery(), ":vSpaceID", spaceID));
}

quint64 CDBAPI::sumSpaceSize(quint32 spaceID)
{
    return CDBSumValue::toUInt64(aggregate(m_Connection, getPreparedSumSpaceSizeQuery(), ":vSpaceID", spaceID));
}

quint64 CDBAPI::sumAllSpaceSize()
{
    return CDBSumValue::toUInt64(aggregate(m_Connection, getPreparedSumAllSpaceSizeQuery(), nullptr, 0));
}

quint64 CDBAPI::sumFileSystemSize(quint32 spaceID)
{
    return CDBSumValue::toUInt64(aggregate(m_Connection, getPreparedSumFileSystemSizeQuery(), ":vSpaceID", spaceID));
}
