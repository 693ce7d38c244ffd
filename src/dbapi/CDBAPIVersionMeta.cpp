// CDBAPI: the meta rows of versions (tbl_versionmeta): comments and
// publication records.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/CDBVersionMetaEntry.h"
#include "threading/logging/quoted.h"
#include "threading/logging/createLogStream.h"

QSqlQuery* CDBAPI::getPreparedInsertVersionMetaEntryQuery()
{
    return preparedQuery(eInsertVersionMetaEntryQuery, []() -> QString {
        const QString text = CDBStatement::insertInto(
            "tbl_versionmeta", "ID , SpaceID , VersionID , FileID , Type , Name , Value , Created , CreatorID ,GlobalID",
            ":vmID , :vmSpaceID , :vmVersionID , :vmFileID , :vmType , :vmName , :vmValue , :vmCreated , :vmCreatorID "
            ", :fmGlobalID");
        KL_DEBUG << quoted(text);
        return text;
    });
}

QSqlQuery* CDBAPI::getPreparedVersionMetaEntryQuery()
{
    return preparedQuery(eVersionMetaEntryQuery, []() -> QString {
        const QString text = CDBStatement::select(
            "tbl_versionmeta vm, tbl_device d, tbl_user u",
            "vm.ID , vm.SpaceID , vm.VersionID , vm.Type , vm.Name , vm.Value , vm.Created , vm.CreatorID , "
            "u.UserName , vm.GlobalID",
            "vm.VersionID = :vmVersionID AND vm.CreatorID = d.GlobalID AND d.UserID = u.ID", nullptr, nullptr,
            "vm.Created DESC ", true);
        KL_DEBUG << quoted(text);
        return text;
    });
}

bool CDBAPI::insertVersionMetaEntry(const CDBVersionMetaEntry& entry, quint32& newID)
{
    QSqlQuery* query = getPreparedInsertVersionMetaEntryQuery();
    // The ID stays NULL: the database assigns it.
    query->bindValue(QStringLiteral(":vmID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":vmSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":vmVersionID"), entry.m_VersionID);
    query->bindValue(QStringLiteral(":vmFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":vmType"), entry.m_Type);
    query->bindValue(QStringLiteral(":vmName"), entry.m_Name);
    query->bindValue(QStringLiteral(":vmValue"), entry.m_Value);
    query->bindValue(QStringLiteral(":vmCreated"), entry.m_Created);
    query->bindValue(QStringLiteral(":vmCreatorID"), entry.m_CreatorID);
    query->bindValue(QStringLiteral(":fmGlobalID"), entry.m_GlobalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    m_Connection.lastInsertID(*query, newID);
    return true;
}

bool CDBAPI::deleteVersionMetaEntryByGlobalID(quint32 spaceID, const QByteArray& globalID)
{
    QSqlQuery* query = getPreparedDeleteVersionMetaEntryByGlobalIDQuery();
    query->bindValue(QStringLiteral(":vmSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fmGlobalID"), globalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteVersionMetaEntryByGlobalID",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}
