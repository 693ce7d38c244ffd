// CDBAPI: the statements on file rows (tbl_file) that look entries up by path,
// list and change directory subtrees, and the operations on the current
// version of a file and the version on disk.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"

#define KL_STATEMENT(name, text)                                                                                   \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString { return text; });                                          \
    }

namespace
{
const char* const s_LivePathAndName =
    "SpaceID = :fSpaceID AND Path = :fPath AND Name = :fName AND Flags IN ( 0,1,4,5 )";
const char* const s_TrashedDirPathAndName =
    "SpaceID = :fSpaceID AND Path = :fPath AND Name = :fName AND Flags IN ( 3,7 )";
// Below a directory: the caller binds a LIKE pattern; entries directly below the root are left out.
const char* const s_LiveDirContent = "SpaceID = :fSpaceID AND Path LIKE :fPath AND Path != '/' AND Flags IN ( 0,1,4,5 )";
const char* const s_CurrentVersionByGlobalFileID = "SpaceID = :fSpaceID AND GlobalID = :fGlobalID";
} // namespace

// ---- one entry by path and name ------------------------------------------------------------------

KL_STATEMENT(PathExistingFileEntryFlagsQuery, CDBStatement::select("tbl_file", "ID,Flags,GlobalID", s_LivePathAndName))
KL_STATEMENT(PathExistingFileEntryFlagsForUpdateQuery,
             CDBStatement::select("tbl_file", "ID,Flags,GlobalID", s_LivePathAndName, nullptr, nullptr, nullptr, false,
                                  true))
KL_STATEMENT(PathExistsExQuery,
             CDBStatement::select("tbl_file", "ID,Flags,Name,FSID,CurrentVersionInFSID", s_LivePathAndName))
KL_STATEMENT(PathExistsExForUpdateQuery,
             CDBStatement::select("tbl_file", "ID,Flags,Name,FSID,CurrentVersionInFSID", s_LivePathAndName, nullptr,
                                  nullptr, nullptr, false, true))
KL_STATEMENT(DirDeletedFileIDsQuery, CDBStatement::select("tbl_file", "ID,GlobalID", s_TrashedDirPathAndName, nullptr,
                                                          nullptr, "TrashTime DESC LIMIT 1"))
KL_STATEMENT(DirDeletedFileIDsForUpdateQuery,
             CDBStatement::select("tbl_file", "ID,GlobalID", s_TrashedDirPathAndName, nullptr, nullptr,
                                  "TrashTime DESC LIMIT 1", false, true))
KL_STATEMENT(GetInvalidPathsQuery,
             CDBStatement::select("tbl_file", "ID , Path , Name",
                                  "SpaceID = :fSpaceID AND Flags IN (:fFlags) AND CHAR_LENGTH(Path) = 240 AND "
                                  "RIGHT(Path, 1) != '/'"))

// ---- contents below a directory ------------------------------------------------------------------

KL_STATEMENT(ExistingDirContentPathsQuery,
             CDBStatement::select("tbl_file", "Path", s_LiveDirContent, "Path", nullptr, "Path ASC "))
KL_STATEMENT(ExistingDirContentPathsForUpdateQuery,
             CDBStatement::select("tbl_file", "Path", s_LiveDirContent, "Path", nullptr, "Path ASC ", false, true))
KL_STATEMENT(ExistingDirContentIDsQuery,
             CDBStatement::select("tbl_file", "ID", s_LiveDirContent, nullptr, nullptr, "ID ASC "))
KL_STATEMENT(ExistingDirContentIDsForUpdateQuery,
             CDBStatement::select("tbl_file", "ID", s_LiveDirContent, nullptr, nullptr, "ID ASC ", false, true))
KL_STATEMENT(ExistingDirContentGlobalIDsQuery,
             CDBStatement::select("tbl_file", "GlobalID", s_LiveDirContent, nullptr, nullptr, "ID ASC "))
KL_STATEMENT(ExistingDirContentGlobalIDsForUpdateQuery,
             CDBStatement::select("tbl_file", "GlobalID", s_LiveDirContent, nullptr, nullptr, "ID ASC ", false, true))
KL_STATEMENT(TrashedFilesQuery, CDBStatement::select("tbl_file", "ID", "SpaceID = :fSpaceID AND Flags in (2,6)"))

// ---- changes and deletions of rows ---------------------------------------------------------------

KL_STATEMENT(UpdateFileEntriesPathQuery,
             CDBStatement::update("tbl_file", "Path = :fPath_1",
                                  "SpaceID = :fSpaceID AND Path = :fPath AND Flags IN ( 0,1,4,5 )"))
KL_STATEMENT(MoveFileEntryByGlobalIDQuery,
             CDBStatement::update("tbl_file", "Path = :fPath_1", "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))
KL_STATEMENT(MoveAndRenameFileEntryByGlobalIDQuery,
             CDBStatement::update("tbl_file", "Name = :fName_1 , Path = :fPath_1",
                                  "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))
KL_STATEMENT(SetFSIDByIDQuery, CDBStatement::update("tbl_file", "FSID = :fFSID", "ID = :fID"))
KL_STATEMENT(SetFSIDByGlobalIDQuery,
             CDBStatement::update("tbl_file", "FSID = :fFSID", "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))
KL_STATEMENT(DeleteFileEntryByFileIDQuery, CDBStatement::deleteFrom("tbl_file", "SpaceID = :fSpaceID AND ID = :fID"))
KL_STATEMENT(DeleteFileBySpaceIDEntryQuery, CDBStatement::deleteFrom("tbl_file", "SpaceID = :fSpaceID"))

// ---- current version and version on disk ---------------------------------------------------------

KL_STATEMENT(UpdateFileEntryCurrentVersionQuery,
             CDBStatement::update("tbl_file", "CurrentVersionID = :fCurrentVersionID", "SpaceID = :fSpaceID AND ID = :fID"))
KL_STATEMENT(GetCurrentVersionIDByGlobalFileIDQuery,
             CDBStatement::select("tbl_file", "CurrentVersionID", s_CurrentVersionByGlobalFileID))
KL_STATEMENT(GetCurrentVersionIDByGlobalFileIDForUpdateQuery,
             CDBStatement::select("tbl_file", "CurrentVersionID", s_CurrentVersionByGlobalFileID, nullptr, nullptr,
                                  nullptr, false, true))
KL_STATEMENT(UpdateFileEntryCurrentVersionInFSQuery,
             CDBStatement::update("tbl_file", "CurrentVersionInFSID = :fCurrentVersionInFSID",
                                  "SpaceID = :fSpaceID AND ID = :fID"))
KL_STATEMENT(UpdateFileEntryCurrentVersionInFSByGlobalIDQuery,
             CDBStatement::update("tbl_file f , tbl_version v", "f.CurrentVersionInFSID = v.ID",
                                  "f.SpaceID = :fSpaceID AND v.GlobalID = :vGlobalID AND v.FileID = f.ID"))
KL_STATEMENT(ResetFileEntryCurrentVersionInFSByGlobalIDQuery,
             CDBStatement::update("tbl_file", "CurrentVersionInFSID = NULL", "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))
// The directory itself (when marked) and everything below it, both within the one space.
KL_STATEMENT(ResetCurrentVersionInFSIDByPath,
             CDBStatement::update("tbl_file", "CurrentVersionInFSID = NULL",
                                  "SpaceID = :fSpaceID AND ( Path LIKE :fPath_1 OR ( Path = :fPath AND Name = :fName AND "
                                  "CurrentVersionInFSID IS NOT NULL ) )"))
KL_STATEMENT(GetNonCurrentDirContentInFSFiles,
             CDBStatement::select("tbl_file f, tbl_version v",
                                  "f.ID,f.Path,f.Name,f.Created,f.Flags,f.CurrentVersionID,v.Size,v.Created,v.Flags",
                                  "f.SpaceID = :fSpaceID AND f.SpaceID = v.SpaceID AND f.ID = v.FileID AND f.Path LIKE "
                                  ":fPath AND f.Flags IN (0,4) AND f.CurrentVersionInFSID IS NULL AND "
                                  "f.CurrentVersionID = v.ID",
                                  nullptr, nullptr, "f.Path"))
KL_STATEMENT(GetNonCurrentDirContentInFSDirs,
             CDBStatement::select("tbl_file", "ID,Path,Name,Created",
                                  "SpaceID = :fSpaceID AND Path LIKE :fPath AND Flags IN (1,5) AND CurrentVersionInFSID "
                                  "IS NULL",
                                  nullptr, nullptr, "Path"))

#undef KL_STATEMENT

// ---- operations ----------------------------------------------------------------------------------

bool CDBAPI::getTrashedFiles(quint32 spaceID, QList<quint32>& fileIDs)
{
    fileIDs.clear();
    QSqlQuery* query = getPreparedTrashedFilesQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    while (query->next())
        fileIDs.append(query->value(0).toUInt());
    return true;
}

bool CDBAPI::setCurrentVersionInFS(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedUpdateFileEntryCurrentVersionInFSQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    // No version on disk is NULL, never 0.
    query->bindValue(QStringLiteral(":fCurrentVersionInFSID"), versionID ? QVariant(versionID) : QVariant(QVariant::UInt));
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setCurrentVersionInFS",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::unsetCurrentVersionInFS(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedUpdateFileEntryCurrentVersionInFSQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fCurrentVersionInFSID"), QVariant(QVariant::UInt));
    return executeChange(*query, CDBConnection::eExactlyOneRow, "unsetCurrentVersionInFS",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::setCurrentVersionInFS(quint32 spaceID, const QByteArray& versionGlobalID)
{
    QSqlQuery* query = getPreparedUpdateFileEntryCurrentVersionInFSByGlobalIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setCurrentVersionInFS",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}

bool CDBAPI::getCurrentVersionID(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetCurrentVersionIDByGlobalFileIDForUpdateQuery() : getPreparedGetCurrentVersionIDByGlobalFileIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), fileGlobalID);
    if (!executeSingleRowSelect(*query, "getCurrentVersionID", __FILE__, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    return true;
}
