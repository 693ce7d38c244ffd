// CDBFileRowsAPI: reads of file rows (tbl_file): the existence checks by
// global ID, the entries by local ID, path and global ID, the content below a
// directory, the equalize and waste-basket listings.
// The statement accessors.
#include "dbapi/CDBFileRowsAPI.h"

#include "dbapi/CDBStatement.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const char* const s_FileIDFlagsColumns =
    "ID , Flags , Path , Name , CurrentVersionID , CurrentVersionInFSID , Created , TrashTime , CreatorID";

const char* const s_FileEntryInfoColumns =
    "GlobalID , Path , Name , CreatorID , Created , CurrentVersionID , CurrentVersionInFSID";

const char* const s_FileEntryColumns =
    "ID , SpaceID , CurrentVersionID , CurrentVersionInFSID , Created , TrashTime , "
    "Flags , FSID , NameConfirmed , Permissions , CreatorID , GlobalID , Path , Name";

const char* const s_ExistingFileInfoColumns = "f.Created AS C, f.Name AS N, f.Path AS P, v.Size AS S, v.Created AS M, "
                                              "f.ID AS FID, v.ID AS VID, v.Flags AS VFlags ";

const char* const s_ExistingFileInfoCondition =
    "f.SpaceID = :fSpaceID AND f.Flags IN ( 0,4 ) AND f.Path LIKE :fPath AND f.SpaceID = v.SpaceID AND "
    "f.ID = v.FileID AND f.CurrentVersionInFSID = v.ID AND v.Flags IN ( 0,4,8,12,16,20 )";

const char* const s_ExistingDirInfoCondition =
    "SpaceID = :fSpaceID AND Flags IN ( 1,5 ) AND Path LIKE :fPath AND NOT ( Path = '' AND Name = '/' )";

// The file version list of a folder: its files with their current version and
// its folders, one row per entry.
QString fileVersionListText()
{
    const QString files = CDBStatement::select(
        "tbl_file f , tbl_version v , tbl_user u, tbl_device d",
        "f.ID , f.Name , f.Path , v.Created , v.Size , u.UserName , v.VersionNo AS VersionNo , f.Flags AS FileFlags , "
        "v.Flags AS VersionFlags , f.CurrentVersionID , f.CurrentVersionInFSID",
        "f.SpaceID = :fSpaceID_1 AND v.SpaceID = :vSpaceID AND f.ID = v.FileID AND f.CurrentVersionID = v.ID AND "
        "f.Path = :fPath_1 AND f.Flags IN (0,4)  AND v.CreatorID = d.GlobalID AND d.UserID = u.ID");
    const QString folders = CDBStatement::select(
        "tbl_file f , tbl_user u , tbl_device d",
        "f.ID , f.Name , f.Path , f.Created ,  0 AS Size , u.UserName , 0 AS VersionNo , f.Flags AS FileFlags , "
        "0 AS VersionFlags , f.CurrentVersionID , f.CurrentVersionInFSID",
        "f.SpaceID = :fSpaceID_2 AND f.Path = :fPath_2 AND f.Flags IN (1,5) AND f.CreatorID = d.GlobalID AND "
        "d.UserID = u.ID");
    const QString both = QLatin1Char('(') + CDBStatement::unionSelect(files, folders) + QStringLiteral(") AS y ");
    return CDBStatement::select(both,
                                QStringLiteral("y.ID , y.Name , y.Path , y.Created , y.Size , y.UserName , "
                                               "y.VersionNo , y.FileFlags , y.VersionFlags , y.CurrentVersionID , "
                                               "y.CurrentVersionInFSID"),
                                QString(), QStringLiteral(" y.ID "), QString(),
                                QStringLiteral("y.FileFlags DESC, y.Name"));
}

const char* const s_LivePathAndName =
    "SpaceID = :fSpaceID AND Path = :fPath AND Name = :fName AND Flags IN ( 0,1,4,5 )";

const char* const s_TrashedDirPathAndName =
    "SpaceID = :fSpaceID AND Path = :fPath AND Name = :fName AND Flags IN ( 3,7 )";

// Below a directory: the caller binds a LIKE pattern; entries directly below the root are left out.
const char* const s_LiveDirContent =
    "SpaceID = :fSpaceID AND Path LIKE :fPath AND Path != '/' AND Flags IN ( 0,1,4,5 )";

const char* const s_CurrentVersionByGlobalFileID = "SpaceID = :fSpaceID AND GlobalID = :fGlobalID";

QString wasteBasketEntriesText()
{
    const QString inner = CDBStatement::select(
        QStringLiteral("tbl_file f , tbl_version v LEFT JOIN (tbl_device d ) ON ( v.CreatorID = d.GlobalID AND "
                       "v.SpaceID = d.SpaceID )  LEFT JOIN (tbl_user u ) ON ( d.UserID = u.ID AND d.SpaceID= "
                       "u.SpaceID)"),
        QStringLiteral("f.ID , f.Name , f.Path , v.Created , v.Size , u.UserName , v.VersionNo AS VersionNo , "
                       "f.Flags AS FileFlags , v.Flags AS VersionFlags"),
        "f.SpaceID = :fSpaceID_1 AND v.SpaceID = :vSpaceID AND f.ID = v.FileID AND f.CurrentVersionID = v.ID AND "
        "f.Flags IN (2,6)");
    return CDBStatement::select(QLatin1Char('(') + inner + QStringLiteral(") AS y "),
                                QStringLiteral("y.ID , y.Name , y.Path , y.Created , y.Size , y.UserName , "
                                               "y.VersionNo , y.FileFlags , y.VersionFlags"),
                                QString(), QStringLiteral(" y.ID "), QString(),
                                QStringLiteral("y.FileFlags DESC, y.Name"));
}
} // namespace

QSqlQuery* CDBFileRowsAPI::getPreparedFileEntryQuery()
{
    // The one statement whose first prepare is logged with its text and size.
    const bool firstUse = m_Statements[eFileEntryQuery].lastQuery().isEmpty();
    QSqlQuery* query = preparedQuery(m_Statements[eFileEntryQuery], []() -> QString {
        const QString text = CDBStatement::select(
            "tbl_file",
            "ID , SpaceID , CreatorID , CurrentVersionID , Name , Path , GlobalID , Created , TrashTime , Flags",
            "ID = :fID AND SpaceID = :fSpaceID");
        KL_DEBUG << quoted(text);
        return text;
    });
    if (firstUse) {
        KL_DEBUG << query->size();
    }
    return query;
}

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetTimeStampsForDirQuery,
                   CDBStatement::select("tbl_file", "Created AS CREATED ",
                                        "ID = :fID AND SpaceID = :fSpaceID AND Flags IN (1, 3, 5, 7)"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetTimeStampsForFileQuery,
                   CDBStatement::select("tbl_file f, tbl_version v", "f.Created AS CREATED, v.Created AS MODIFIED",
                                        "f.ID = :fID AND f.SpaceID = :fSpaceID AND f.Flags IN (0, 2, 4, 6) AND f.ID = "
                                        "v.FileID AND v.ID = :vID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, WasteBasketEntries, wasteBasketEntriesText())

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileIDFlagsByGlobalIDQuery,
                   CDBStatement::select("tbl_file", s_FileIDFlagsColumns,
                                        "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileIDFlagsByGlobalIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", s_FileIDFlagsColumns,
                                                 "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetRootFileEntryInfoQuery,
                   CDBStatement::select("tbl_file", "ID ,GlobalID", "SpaceID = :fSpaceID AND Path = '' AND Name = '/'"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetRootFileEntryInfoForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "ID ,GlobalID",
                                                 "SpaceID = :fSpaceID AND Path = '' AND Name = '/'"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileFlagsByIDQuery,
                   CDBStatement::select("tbl_file", "Flags", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileFlagsByIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "Flags", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileEntryInfoByIDQuery,
                   CDBStatement::select("tbl_file", s_FileEntryInfoColumns, "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileEntryInfoByIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", s_FileEntryInfoColumns,
                                                 "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, GetFileEntryInfoByGlobalIDQuery,
    CDBStatement::select("tbl_file",
                         "ID , Path , Name , CreatorID , Created , CurrentVersionID , CurrentVersionInFSID , Flags",
                         "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetNameConfirmedCountQuery,
                   CDBStatement::select("tbl_file", "NameConfirmed", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, GetAllFilesForEqualize,
    CDBStatement::select(
        "tbl_file f FORCE INDEX (IndFileSpaceIDCreatedPathNameFlags), tbl_version v",
        "f.Created AS C, f.Name AS N, f.Path AS P, v.Size AS S, v.Created AS M, f.ID AS FID, v.ID AS VID, "
        "v.Flags AS VFlags, v.Fingerprint AS FP, f.FSID AS FSID",
        "f.SpaceID = :fSpaceID AND f.Flags IN ( 0,4 ) AND f.Path LIKE '/%' AND f.SpaceID = v.SpaceID AND "
        "f.ID = v.FileID AND f.CurrentVersionInFSID = v.ID AND v.Flags IN ( 0,4,8,12,16,20 )",
        nullptr, nullptr, "FSID ASC, N ASC, P ASC"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetAllDirectoriesForEqualize,
                   CDBStatement::select("tbl_file", "Created , Name , Path , ID , FSID",
                                        "SpaceID = :fSpaceID AND Flags IN ( 1,5 ) AND NOT ( Path = '' AND Name = '/' ) "
                                        "AND CurrentVersionInFSID = 4294967295",
                                        nullptr, nullptr, "FSID ASC, Name ASC, Path ASC"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetDirContentCurrentVersionInFsFileInfos,
                   CDBStatement::select("tbl_file f , tbl_version v",
                                        "f.Path , f.Name , f.Created , v.Size , v.Created , f.ID , v.ID , f.FSID",
                                        s_ExistingFileInfoCondition, nullptr, nullptr, "f.Path ASC, f.Name ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetExistingDirContentFileInfosQuery,
                   CDBStatement::select("tbl_file f , tbl_version v", s_ExistingFileInfoColumns,
                                        s_ExistingFileInfoCondition, nullptr, nullptr, "P ASC, N ASC"))

// The same text as its plain twin: this listing takes no lock.
KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetExistingDirContentFileInfosForUpdateQuery,
                   CDBStatement::select("tbl_file f , tbl_version v", s_ExistingFileInfoColumns,
                                        s_ExistingFileInfoCondition, nullptr, nullptr, "P ASC, N ASC"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetExistingDirContentDirInfosQuery,
                   CDBStatement::select("tbl_file", "Created , Name , Path , ID", s_ExistingDirInfoCondition, nullptr,
                                        nullptr, "Path ASC, Name ASC"))

// The same text as its plain twin: this listing takes no lock.
KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetExistingDirContentDirInfosForUpdateQuery,
                   CDBStatement::select("tbl_file", "Created , Name , Path , ID", s_ExistingDirInfoCondition, nullptr,
                                        nullptr, "Path ASC, Name ASC"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileEntryInfoByIDForCopyQuery,
                   CDBStatement::select("tbl_file", "Name , Created , Flags", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileEntryInfoByIDForCopyForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "Name , Created , Flags",
                                                 "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileEntryByLocalIDQuery,
                   CDBStatement::selectForUpdate("tbl_file", s_FileEntryColumns, "ID = :fID AND SpaceID = :fSpaceID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileEntryByGlobalIDQuery,
                   CDBStatement::selectForUpdate("tbl_file", s_FileEntryColumns,
                                                 "GlobalID = :fGlobalID AND SpaceID = :fSpaceID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetCurrentVersionIDByFileIDQuery,
                   CDBStatement::select("tbl_file", "CurrentVersionID", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetCurrentVersionIDByFileIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "CurrentVersionID", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, GetCurrentVersionInFSEntryInfoForUpdateQuery,
    CDBStatement::selectForUpdate("tbl_file f , tbl_version v",
                                  "v.ID , v.Size , v.Created , v.CreatorID , v.GlobalID , v.Fingerprint",
                                  "f.SpaceID = :fSpaceID AND f.ID = :fID AND v.ID = f.CurrentVersionInFSID AND "
                                  "v.Flags IN ( 0,4,8,12,16,20 ) "))

KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, IsIdenticFileEntry,
    CDBStatement::select("tbl_file", "FSID , Flags , Name",
                         "SpaceID = :fSpaceID AND Path = :fPath AND Name = :fName AND Flags IN (0,1,4,5)"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetEntriesByPathQuery,
                   CDBStatement::select("tbl_file", "Name",
                                        "SpaceID = :fSpaceID AND Path = :fPath AND Flags IN (0,1,4,5)"))

KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, GetFileCurrentVersionInfoQuery,
    CDBStatement::select(
        "tbl_file f , tbl_version v , tbl_user u, tbl_device d",
        "f.ID , f.Name , f.Path , v.Created , v.Size , u.UserName , v.VersionNo AS VersionNo , f.Flags AS "
        "FileFlags , v.Flags AS VersionFlags , f.CurrentVersionID , f.CurrentVersionInFSID",
        "f.SpaceID = :fSpaceID AND v.SpaceID = :vSpaceID AND f.ID = :vFileID AND v.FileID = :vFileID_1 AND "
        "f.CurrentVersionID = v.ID AND v.CreatorID = d.GlobalID AND d.UserID = u.ID AND d.SpaceID = :dSpaceID"))

KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, GetDirContentFilesByPath,
    CDBStatement::select(
        "tbl_file f LEFT JOIN tbl_version X ON f.CurrentVersionID = X.ID AND f.ID = X.FileID LEFT JOIN "
        "tbl_version Y ON f.CurrentVersionInFSID = Y.ID AND f.ID = Y.FileID , tbl_space s",
        "f.ID, f.SpaceID, f.GlobalID, s.GlobalID AS GlobalSpaceID, X.GlobalID AS CurrentVersionGlobalID, "
        "Y.GlobalID AS CurrentVersionInFSID, f.Path, f.Name, f.CreatorID, f.Created, f.TrashTime, f.Flags",
        "s.GlobalID = :sGlobalID_2 AND f.SpaceID = s.ID AND f.Path = :fPath AND f.Flags IN ( 0,4) AND "
        "f.GlobalID IS NOT NULL AND s.GlobalID IS NOT NULL AND f.CreatorID IS NOT NULL AND X.GlobalID IS NOT "
        "NULL AND Y.GlobalID IS NOT NULL",
        nullptr, nullptr, "f.Path ASC , f.Name ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetFileVersionListQuery, fileVersionListText())

// Every listable file of a space given by its global ID: not trashed, known
// to the server, with its current version and its version in the file system.
KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, GetAllFilesByGlobalSpaceID,
    CDBStatement::select(
        "tbl_file f LEFT JOIN (SELECT ID, FileID, GlobalID FROM tbl_version) AS X ON f.CurrentVersionID = X.ID "
        "AND f.ID = X.FileID LEFT JOIN (SELECT ID, FileID, GlobalID FROM tbl_version) AS Y ON "
        "f.CurrentVersionInFSID = Y.ID AND f.ID = Y.FileID , tbl_space s",
        "f.GlobalID, s.GlobalID AS GlobalSpaceID, X.GlobalID AS CurrentVersionGlobalID, Y.GlobalID AS "
        "CurrentVersionInFSID, f.Path, f.Name, f.CreatorID, f.Created, f.TrashTime, f.Flags",
        "s.GlobalID = :sGlobalID_2 AND f.SpaceID = s.ID AND f.Flags IN ( 0,4) AND f.GlobalID IS NOT NULL AND "
        "s.GlobalID IS NOT NULL AND f.CreatorID IS NOT NULL AND X.GlobalID IS NOT NULL AND Y.GlobalID IS NOT "
        "NULL",
        nullptr, nullptr, "f.Path ASC , f.Name ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, PathExistingFileEntryFlagsQuery,
                   CDBStatement::select("tbl_file", "ID,Flags,GlobalID", s_LivePathAndName))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, PathExistingFileEntryFlagsForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "ID,Flags,GlobalID", s_LivePathAndName))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, PathExistsExQuery,
                   CDBStatement::select("tbl_file", "ID,Flags,Name,FSID,CurrentVersionInFSID", s_LivePathAndName))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, PathExistsExForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "ID,Flags,Name,FSID,CurrentVersionInFSID",
                                                 s_LivePathAndName))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, DirDeletedFileIDsQuery,
                   CDBStatement::select("tbl_file", "ID,GlobalID", s_TrashedDirPathAndName, nullptr, nullptr,
                                        "TrashTime DESC LIMIT 1"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, DirDeletedFileIDsForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "ID,GlobalID", s_TrashedDirPathAndName, nullptr, nullptr,
                                                 "TrashTime DESC LIMIT 1"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetInvalidPathsQuery,
                   CDBStatement::select("tbl_file", "ID , Path , Name",
                                        "SpaceID = :fSpaceID AND Flags IN (:fFlags) AND CHAR_LENGTH(Path) = 240 AND "
                                        "RIGHT(Path, 1) != '/'"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, ExistingDirContentPathsQuery,
                   CDBStatement::select("tbl_file", "Path", s_LiveDirContent, "Path", nullptr, "Path ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, ExistingDirContentPathsForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "Path", s_LiveDirContent, "Path", nullptr, "Path ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, ExistingDirContentIDsQuery,
                   CDBStatement::select("tbl_file", "ID", s_LiveDirContent, nullptr, nullptr, "ID ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, ExistingDirContentIDsForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "ID", s_LiveDirContent, nullptr, nullptr, "ID ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, ExistingDirContentGlobalIDsQuery,
                   CDBStatement::select("tbl_file", "GlobalID", s_LiveDirContent, nullptr, nullptr, "ID ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, ExistingDirContentGlobalIDsForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "GlobalID", s_LiveDirContent, nullptr, nullptr, "ID ASC "))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, TrashedFilesQuery,
                   CDBStatement::select("tbl_file", "ID", "SpaceID = :fSpaceID AND Flags in (2,6)"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetCurrentVersionIDByGlobalFileIDQuery,
                   CDBStatement::select("tbl_file", "CurrentVersionID", s_CurrentVersionByGlobalFileID))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetCurrentVersionIDByGlobalFileIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_file", "CurrentVersionID", s_CurrentVersionByGlobalFileID))

KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, GetNonCurrentDirContentInFSFiles,
    CDBStatement::select("tbl_file f, tbl_version v",
                         "f.ID,f.Path,f.Name,f.Created,f.Flags,f.CurrentVersionID,v.Size,v.Created,v.Flags",
                         "f.SpaceID = :fSpaceID AND f.SpaceID = v.SpaceID AND f.ID = v.FileID AND f.Path LIKE "
                         ":fPath AND f.Flags IN (0,4) AND f.CurrentVersionInFSID IS NULL AND "
                         "f.CurrentVersionID = v.ID",
                         nullptr, nullptr, "f.Path"))

KL_DBAPI_STATEMENT(
    CDBFileRowsAPI, GetNonCurrentDirContentInFSDirs,
    CDBStatement::select("tbl_file", "ID,Path,Name,Created",
                         "SpaceID = :fSpaceID AND Path LIKE :fPath AND Flags IN (1,5) AND CurrentVersionInFSID "
                         "IS NULL",
                         nullptr, nullptr, "Path"))

KL_DBAPI_STATEMENT(CDBFileRowsAPI, GetIDsByGlobalFileIDQuery,
                   CDBStatement::select("tbl_version v, tbl_file f", "v.ID , v.FileID , v.GlobalID",
                                        "v.SpaceID = :vSpaceID AND f.SpaceID = v.SpaceID AND f.GlobalID = :fGlobalID AND "
                                        "v.FileID = f.ID AND v.ID = f.CurrentVersionID"))
