// CDBAPI: the statements on version rows (tbl_version) for the archive data,
// the deletion of versions and the versions to download, and the statements
// and operations on parent versions (tbl_parentversion) and on file and
// version meta rows (tbl_filemeta, tbl_versionmeta).
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBParentVersionEntry.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/CDBSumValue.h"
#include "dbapi/CDBVersionEntry.h"
#include "dbapi/utcDateTime.h"

#define KL_STATEMENT(name, text)                                                                                   \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString { return text; });                                          \
    }

namespace
{
const char* const s_VersionsByGlobalIDPattern =
    "f.SpaceID = :fSpaceID AND v.SpaceID = f.SpaceID AND v.FileID = f.ID AND v.GlobalID LIKE :vGlobalID";
} // namespace

// ---- version rows --------------------------------------------------------------------------------

KL_STATEMENT(GetArchiveSize, CDBStatement::select("tbl_version", "SUM(ArchiveSize)", "ArchiveSize > 0 AND Flags IN(8,12)"))
KL_STATEMENT(GetVersionsWithoutArchiveSizeOrArchiveTime,
             CDBStatement::select("tbl_version", "SpaceID, FileID, ID, GlobalID, ArchiveSize, ArchiveTime",
                                  "Flags IN(8,12) AND (ArchiveSize = -1 OR ArchiveTime IS NULL)", nullptr, nullptr,
                                  "SpaceID"))
KL_STATEMENT(UpdateArchiveTimeByID,
             CDBStatement::update("tbl_version", "ArchiveTime = :vArchiveTime", "SpaceID = :vSpaceID AND ID = :vID"))
KL_STATEMENT(UpdateArchiveTimeBySpaceID,
             CDBStatement::update("tbl_version", "ArchiveTime = :vArchiveTime", "SpaceID = :vSpaceID"))
KL_STATEMENT(UpdateArchiveTime, CDBStatement::update("tbl_version", "ArchiveTime = :vArchiveTime"))
KL_STATEMENT(DeleteVersionEntryQuery,
             CDBStatement::deleteFrom("tbl_version", "SpaceID = :vSpaceID AND FileID = :vFileID AND ID = :vID"))
KL_STATEMENT(DeleteVersionEntriesByFileIDQuery,
             CDBStatement::deleteFrom("tbl_version", "SpaceID = :vSpaceID AND FileID = :vFileID"))
KL_STATEMENT(DeleteVersionBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_version", "SpaceID = :vSpaceID"))
KL_STATEMENT(GetVersionSpaceByGlobalIDQuery, CDBStatement::select("tbl_version", "SpaceID", "GlobalID = :vGlobalID"))
KL_STATEMENT(GetVersionsByGlobalIDPatternQuery,
             CDBStatement::select("tbl_file f , tbl_version v", "v.GlobalID", s_VersionsByGlobalIDPattern, nullptr,
                                  nullptr, "f.Path ASC"))
KL_STATEMENT(GetPathsByVersionGlobalIDPatternQuery,
             CDBStatement::select("tbl_file f , tbl_version v", "f.Path , f.Name", s_VersionsByGlobalIDPattern, nullptr,
                                  nullptr, "f.Path ASC"))

QSqlQuery* CDBAPI::getPreparedGetDownloadEntriesCurrent()
{
    return preparedReportedQuery(
        eGetDownloadEntriesCurrent,
        []() -> QString {
            return CDBStatement::select("tbl_file f, tbl_version v", "v.ID, v.GlobalID, v.ArchiveSize",
                                        "f.SpaceID = :fSpaceID AND v.Flags IN ( 0,4,16,20 ) AND v.ID = "
                                        "f.CurrentVersionID AND f.Flags IN ( 0,4)");
        },
        "getPreparedGetDownloadEntriesCurrent");
}

// ---- parent versions, file and version meta rows -------------------------------------------------

KL_STATEMENT(InsertParentVersionEntryQuery,
             CDBStatement::insertInto("tbl_parentversion",
                                      "ID,SpaceID,FileID,VersionID,ParentID,Flags,DisplayParentID,ClonedVersionID",
                                      ":pvID,:pvSpaceID,:pvFileID,:pvVersionID,:pvParentID,:pvFlags,:pvDisplayParentID,"
                                      ":pvClonedVersionID"))
KL_STATEMENT(DeleteParentVersionEntryQuery,
             CDBStatement::deleteFrom("tbl_parentversion",
                                      "SpaceID = :pvSpaceID AND FileID = :pvFileID AND VersionID = :pvVersionID"))
KL_STATEMENT(DeleteParentVersionEntriesByFileIDQuery,
             CDBStatement::deleteFrom("tbl_parentversion", "SpaceID = :pvSpaceID AND FileID = :pvFileID"))
KL_STATEMENT(DeleteParentVersionBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_parentversion", "SpaceID = :pvSpaceID"))
KL_STATEMENT(DeleteVersionMetaEntriesQuery,
             CDBStatement::deleteFrom("tbl_versionmeta",
                                      "SpaceID = :vmSpaceID AND FileID = :vmFileID AND VersionID = :vmVersionID"))
KL_STATEMENT(DeleteVersionMetaEntriesByFileIDQuery,
             CDBStatement::deleteFrom("tbl_versionmeta", "SpaceID = :vmSpaceID AND FileID = :vmFileID"))
KL_STATEMENT(DeleteAllVersionMetaEntriesQuery, CDBStatement::deleteFrom("tbl_versionmeta", "SpaceID = :vmSpaceID"))
// The meta value's own global ID is bound as ":fmGlobalID".
KL_STATEMENT(DeleteVersionMetaEntryByGlobalIDQuery,
             CDBStatement::deleteFrom("tbl_versionmeta", "SpaceID = :vmSpaceID AND GlobalID = :fmGlobalID"))
KL_STATEMENT(DeleteFileMetaEntriesByFileIDQuery,
             CDBStatement::deleteFrom("tbl_filemeta", "SpaceID = :fmSpaceID AND FileID = :fmFileID"))
KL_STATEMENT(DeleteAllFileMetaEntriesQuery, CDBStatement::deleteFrom("tbl_filemeta", "SpaceID = :fmSpaceID"))

#undef KL_STATEMENT

// ---- operations on version rows ------------------------------------------------------------------

bool CDBAPI::getArchiveSize(qint64& archiveSize)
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

bool CDBAPI::getVersionsWithoutArchiveSizeOrArchiveTime(QList<CDBVersionEntry>& versions)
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

// ---- operations on parent versions and meta rows -------------------------------------------------

namespace
{
bool deleteByFile(CDBConnection& connection, QSqlQuery* query, const char* spacePlaceholder, quint32 spaceID,
                  const char* filePlaceholder, quint32 fileID)
{
    query->bindValue(QLatin1String(spacePlaceholder), spaceID);
    if (filePlaceholder)
        query->bindValue(QLatin1String(filePlaceholder), fileID);
    if (!connection.executeQuery(*query))
        return false;
    return connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}
} // namespace

bool CDBAPI::insertParentVersionEntry(const CDBParentVersionEntry& entry, quint32& newID)
{
    QSqlQuery* query = getPreparedInsertParentVersionEntryQuery();
    query->bindValue(QStringLiteral(":pvID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":pvSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":pvFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":pvVersionID"), entry.m_VersionID);
    query->bindValue(QStringLiteral(":pvParentID"), entry.m_ParentID);
    query->bindValue(QStringLiteral(":pvFlags"), entry.m_Flags);
    query->bindValue(QStringLiteral(":pvDisplayParentID"), entry.m_DisplayParentID);
    query->bindValue(QStringLiteral(":pvClonedVersionID"), entry.m_ClonedVersionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    m_Connection.lastInsertID(*query, newID);
    return true;
}

bool CDBAPI::deleteParentVersionEntry(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedDeleteParentVersionEntryQuery();
    query->bindValue(QStringLiteral(":pvSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":pvFileID"), fileID);
    query->bindValue(QStringLiteral(":pvVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow);
}

bool CDBAPI::deleteParentVersionEntry(const CDBParentVersionEntry& entry, qint32& rowsAffected)
{
    QSqlQuery* query = getPreparedDeleteParentVersionEntryQuery();
    query->bindValue(QStringLiteral(":pvSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":pvFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":pvVersionID"), entry.m_VersionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    rowsAffected = m_Connection.numRowsAffected(*query);
    return true;
}

bool CDBAPI::deleteParentVersionEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByFile(m_Connection, getPreparedDeleteParentVersionEntriesByFileIDQuery(), ":pvSpaceID", spaceID,
                        ":pvFileID", fileID);
}

bool CDBAPI::deleteVersionMetaEntries(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedDeleteVersionMetaEntriesQuery();
    query->bindValue(QStringLiteral(":vmVersionID"), versionID);
    return deleteByFile(m_Connection, query, ":vmSpaceID", spaceID, ":vmFileID", fileID);
}

bool CDBAPI::deleteVersionMetaEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByFile(m_Connection, getPreparedDeleteVersionMetaEntriesByFileIDQuery(), ":vmSpaceID", spaceID,
                        ":vmFileID", fileID);
}

bool CDBAPI::deleteFileMetaEntriesByFileID(quint32 spaceID, quint32 fileID)
{
    return deleteByFile(m_Connection, getPreparedDeleteFileMetaEntriesByFileIDQuery(), ":fmSpaceID", spaceID,
                        ":fmFileID", fileID);
}

bool CDBAPI::deleteAllVersionMetaEntries(quint32 spaceID)
{
    return deleteByFile(m_Connection, getPreparedDeleteAllVersionMetaEntriesQuery(), ":vmSpaceID", spaceID, nullptr, 0);
}

bool CDBAPI::deleteAllFileMetaEntries(quint32 spaceID)
{
    return deleteByFile(m_Connection, getPreparedDeleteAllFileMetaEntriesQuery(), ":fmSpaceID", spaceID, nullptr, 0);
}
