// CDBAPI: the statements and operations on file rows (tbl_file), the file
// existence checks, the directory-content and equalize listings and the
// name-confirmation counter.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBApiFileEntryInfo.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/runWithFailureLog.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/assertions/assertion.h"

namespace
{
const char* const s_FileIDFlagsColumns =
    "ID , Flags , Path , Name , CurrentVersionID , CurrentVersionInFSID , Created , TrashTime , CreatorID";
const char* const s_FileEntryInfoColumns =
    "GlobalID , Path , Name , CreatorID , Created , CurrentVersionID , CurrentVersionInFSID";
const char* const s_FileEntryColumns = "ID , SpaceID , CurrentVersionID , CurrentVersionInFSID , Created , TrashTime , "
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
} // namespace

// ---- statements ----------------------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedGetFileIDFlagsByGlobalIDQuery()
{
    return preparedQuery(eGetFileIDFlagsByGlobalIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file", s_FileIDFlagsColumns, "SpaceID = :fSpaceID AND GlobalID = :fGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileIDFlagsByGlobalIDForUpdateQuery()
{
    return preparedQuery(eGetFileIDFlagsByGlobalIDForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file", s_FileIDFlagsColumns, "SpaceID = :fSpaceID AND GlobalID = :fGlobalID",
                                    nullptr, nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetRootFileEntryInfoQuery()
{
    return preparedQuery(eGetRootFileEntryInfoQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "ID ,GlobalID", "SpaceID = :fSpaceID AND Path = '' AND Name = '/'");
    });
}

QSqlQuery* CDBAPI::getPreparedGetRootFileEntryInfoForUpdateQuery()
{
    return preparedQuery(eGetRootFileEntryInfoForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "ID ,GlobalID", "SpaceID = :fSpaceID AND Path = '' AND Name = '/'",
                                    nullptr, nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileFlagsByIDQuery()
{
    return preparedQuery(eGetFileFlagsByIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "Flags", "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileFlagsByIDForUpdateQuery()
{
    return preparedQuery(eGetFileFlagsByIDForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "Flags", "SpaceID = :fSpaceID AND ID = :fID", nullptr, nullptr,
                                    nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileEntryInfoByIDQuery()
{
    return preparedQuery(eGetFileEntryInfoByIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file", s_FileEntryInfoColumns, "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileEntryInfoByIDForUpdateQuery()
{
    return preparedQuery(eGetFileEntryInfoByIDForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file", s_FileEntryInfoColumns, "SpaceID = :fSpaceID AND ID = :fID", nullptr,
                                    nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileEntryInfoByGlobalIDQuery()
{
    return preparedQuery(eGetFileEntryInfoByGlobalIDQuery, []() -> QString {
        return CDBStatement::select(
            "tbl_file", "ID , Path , Name , CreatorID , Created , CurrentVersionID , CurrentVersionInFSID , Flags",
            "SpaceID = :fSpaceID AND GlobalID = :fGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedIncNameConfirmedCountQuery()
{
    return preparedQuery(eIncNameConfirmedCountQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "NameConfirmed = (NameConfirmed + 1)",
                                    "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedDecNameConfirmedCountQuery()
{
    return preparedQuery(eDecNameConfirmedCountQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "NameConfirmed = (NameConfirmed - 1)",
                                    "SpaceID = :fSpaceID AND ID = :fID AND NameConfirmed > 0");
    });
}

QSqlQuery* CDBAPI::getPreparedGetNameConfirmedCountQuery()
{
    return preparedQuery(eGetNameConfirmedCountQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "NameConfirmed", "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileGlobalIDByIDQuery()
{
    return preparedQuery(eGetFileGlobalIDByIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "GlobalID", "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetAllFilesForEqualize()
{
    return preparedQuery(eGetAllFilesForEqualize, []() -> QString {
        return CDBStatement::select(
            "tbl_file f FORCE INDEX (IndFileSpaceIDCreatedPathNameFlags), tbl_version v",
            "f.Created AS C, f.Name AS N, f.Path AS P, v.Size AS S, v.Created AS M, f.ID AS FID, v.ID AS VID, "
            "v.Flags AS VFlags, v.Fingerprint AS FP, f.FSID AS FSID",
            "f.SpaceID = :fSpaceID AND f.Flags IN ( 0,4 ) AND f.Path LIKE '/%' AND f.SpaceID = v.SpaceID AND "
            "f.ID = v.FileID AND f.CurrentVersionInFSID = v.ID AND v.Flags IN ( 0,4,8,12,16,20 )",
            nullptr, nullptr, "FSID ASC, N ASC, P ASC");
    });
}

QSqlQuery* CDBAPI::getPreparedGetAllDirectoriesForEqualize()
{
    return preparedQuery(eGetAllDirectoriesForEqualize, []() -> QString {
        return CDBStatement::select("tbl_file", "Created , Name , Path , ID , FSID",
                                    "SpaceID = :fSpaceID AND Flags IN ( 1,5 ) AND NOT ( Path = '' AND Name = '/' ) "
                                    "AND CurrentVersionInFSID = 4294967295",
                                    nullptr, nullptr, "FSID ASC, Name ASC, Path ASC");
    });
}

QSqlQuery* CDBAPI::getPreparedGetDirContentCurrentVersionInFsFileInfos()
{
    return preparedQuery(eGetDirContentCurrentVersionInFsFileInfos, []() -> QString {
        return CDBStatement::select(
            "tbl_file f , tbl_version v",
            "f.Path , f.Name , f.Created , v.Size , v.Created , f.ID , v.ID , f.FSID", s_ExistingFileInfoCondition,
            nullptr, nullptr, "f.Path ASC, f.Name ASC ");
    });
}

QSqlQuery* CDBAPI::getPreparedGetExistingDirContentFileInfosQuery()
{
    return preparedQuery(eGetExistingDirContentFileInfosQuery, []() -> QString {
        return CDBStatement::select("tbl_file f , tbl_version v", s_ExistingFileInfoColumns,
                                    s_ExistingFileInfoCondition, nullptr, nullptr, "P ASC, N ASC");
    });
}

QSqlQuery* CDBAPI::getPreparedGetExistingDirContentFileInfosForUpdateQuery()
{
    // The same text as its plain twin: this listing takes no lock.
    return preparedQuery(eGetExistingDirContentFileInfosForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file f , tbl_version v", s_ExistingFileInfoColumns,
                                    s_ExistingFileInfoCondition, nullptr, nullptr, "P ASC, N ASC");
    });
}

QSqlQuery* CDBAPI::getPreparedGetExistingDirContentDirInfosQuery()
{
    return preparedQuery(eGetExistingDirContentDirInfosQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "Created , Name , Path , ID", s_ExistingDirInfoCondition, nullptr,
                                    nullptr, "Path ASC, Name ASC");
    });
}

QSqlQuery* CDBAPI::getPreparedGetExistingDirContentDirInfosForUpdateQuery()
{
    // The same text as its plain twin: this listing takes no lock.
    return preparedQuery(eGetExistingDirContentDirInfosForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "Created , Name , Path , ID", s_ExistingDirInfoCondition, nullptr,
                                    nullptr, "Path ASC, Name ASC");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileEntryInfoByIDForCopyQuery()
{
    return preparedQuery(eGetFileEntryInfoByIDForCopyQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "Name , Created , Flags", "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileEntryInfoByIDForCopyForUpdateQuery()
{
    return preparedQuery(eGetFileEntryInfoByIDForCopyForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "Name , Created , Flags", "SpaceID = :fSpaceID AND ID = :fID", nullptr,
                                    nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileEntryByLocalIDQuery()
{
    return preparedQuery(eGetFileEntryByLocalIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file", s_FileEntryColumns, "ID = :fID AND SpaceID = :fSpaceID", nullptr,
                                    nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileEntryByGlobalIDQuery()
{
    return preparedQuery(eGetFileEntryByGlobalIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file", s_FileEntryColumns, "GlobalID = :fGlobalID AND SpaceID = :fSpaceID",
                                    nullptr, nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetCurrentVersionIDByFileIDQuery()
{
    return preparedQuery(eGetCurrentVersionIDByFileIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "CurrentVersionID", "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetCurrentVersionIDByFileIDForUpdateQuery()
{
    return preparedQuery(eGetCurrentVersionIDByFileIDForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "CurrentVersionID", "SpaceID = :fSpaceID AND ID = :fID", nullptr,
                                    nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetCurrentVersionInFSEntryInfoForUpdateQuery()
{
    return preparedQuery(eGetCurrentVersionInFSEntryInfoForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_file f , tbl_version v",
                                    "v.ID , v.Size , v.Created , v.CreatorID , v.GlobalID , v.Fingerprint",
                                    "f.SpaceID = :fSpaceID AND f.ID = :fID AND v.ID = f.CurrentVersionInFSID AND "
                                    "v.Flags IN ( 0,4,8,12,16,20 ) ",
                                    nullptr, nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedIsIdenticFileEntry()
{
    return preparedQuery(eIsIdenticFileEntry, []() -> QString {
        return CDBStatement::select("tbl_file", "FSID , Flags , Name",
                                    "SpaceID = :fSpaceID AND Path = :fPath AND Name = :fName AND Flags IN (0,1,4,5)");
    });
}

QSqlQuery* CDBAPI::getPreparedGetEntriesByPathQuery()
{
    return preparedQuery(eGetEntriesByPathQuery, []() -> QString {
        return CDBStatement::select("tbl_file", "Name",
                                    "SpaceID = :fSpaceID AND Path = :fPath AND Flags IN (0,1,4,5)");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileCurrentVersionInfoQuery()
{
    return preparedQuery(eGetFileCurrentVersionInfoQuery, []() -> QString {
        return CDBStatement::select(
            "tbl_file f , tbl_version v , tbl_user u, tbl_device d",
            "f.ID , f.Name , f.Path , v.Created , v.Size , u.UserName , v.VersionNo AS VersionNo , f.Flags AS "
            "FileFlags , v.Flags AS VersionFlags , f.CurrentVersionID , f.CurrentVersionInFSID",
            "f.SpaceID = :fSpaceID AND v.SpaceID = :vSpaceID AND f.ID = :vFileID AND v.FileID = :vFileID_1 AND "
            "f.CurrentVersionID = v.ID AND v.CreatorID = d.GlobalID AND d.UserID = u.ID AND d.SpaceID = :dSpaceID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetDirContentFilesByPath()
{
    return preparedQuery(eGetDirContentFilesByPath, []() -> QString {
        return CDBStatement::select(
            "tbl_file f LEFT JOIN tbl_version X ON f.CurrentVersionID = X.ID AND f.ID = X.FileID LEFT JOIN "
            "tbl_version Y ON f.CurrentVersionInFSID = Y.ID AND f.ID = Y.FileID , tbl_space s",
            "f.ID, f.SpaceID, f.GlobalID, s.GlobalID AS GlobalSpaceID, X.GlobalID AS CurrentVersionGlobalID, "
            "Y.GlobalID AS CurrentVersionInFSID, f.Path, f.Name, f.CreatorID, f.Created, f.TrashTime, f.Flags",
            "s.GlobalID = :sGlobalID_2 AND f.SpaceID = s.ID AND f.Path = :fPath AND f.Flags IN ( 0,4) AND "
            "f.GlobalID IS NOT NULL AND s.GlobalID IS NOT NULL AND f.CreatorID IS NOT NULL AND X.GlobalID IS NOT "
            "NULL AND Y.GlobalID IS NOT NULL",
            nullptr, nullptr, "f.Path ASC , f.Name ASC ");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileVersionListQuery()
{
    return preparedQuery(eGetFileVersionListQuery, &fileVersionListText);
}

QSqlQuery* CDBAPI::getPreparedGetAllFilesByGlobalSpaceID()
{
    // Every listable file of a space given by its global ID: not trashed, known
    // to the server, with its current version and its version in the file system.
    return preparedQuery(eGetAllFilesByGlobalSpaceID, []() -> QString {
        return CDBStatement::select(
            "tbl_file f LEFT JOIN (SELECT ID, FileID, GlobalID FROM tbl_version) AS X ON f.CurrentVersionID = X.ID "
            "AND f.ID = X.FileID LEFT JOIN (SELECT ID, FileID, GlobalID FROM tbl_version) AS Y ON "
            "f.CurrentVersionInFSID = Y.ID AND f.ID = Y.FileID , tbl_space s",
            "f.GlobalID, s.GlobalID AS GlobalSpaceID, X.GlobalID AS CurrentVersionGlobalID, Y.GlobalID AS "
            "CurrentVersionInFSID, f.Path, f.Name, f.CreatorID, f.Created, f.TrashTime, f.Flags",
            "s.GlobalID = :sGlobalID_2 AND f.SpaceID = s.ID AND f.Flags IN ( 0,4) AND f.GlobalID IS NOT NULL AND "
            "s.GlobalID IS NOT NULL AND f.CreatorID IS NOT NULL AND X.GlobalID IS NOT NULL AND Y.GlobalID IS NOT "
            "NULL",
            nullptr, nullptr, "f.Path ASC , f.Name ASC ");
    });
}

QSqlQuery* CDBAPI::getPreparedSetFileEntryFlagByIDQuery()
{
    return preparedQuery(eSetFileEntryFlagByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Flags = Flags | :fFlags",
                                    "SpaceID = :fSpaceID AND ID = :fID AND Flags & :fFlags_1 = 0");
    });
}

QSqlQuery* CDBAPI::getPreparedSetFileEntryFlagByGlobalIDQuery()
{
    return preparedQuery(eSetFileEntryFlagByGlobalIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Flags = Flags | :fFlags",
                                    "SpaceID = :fSpaceID AND GlobalID = :fGlobalID AND Flags & :fFlags_1 = 0");
    });
}

QSqlQuery* CDBAPI::getPreparedUnSetFileEntryFlagByIDQuery()
{
    return preparedQuery(eUnSetFileEntryFlagByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Flags = Flags & ( ~:fFlags )",
                                    "SpaceID = :fSpaceID AND ID = :fID AND Flags & :fFlags_1 != 0");
    });
}

QSqlQuery* CDBAPI::getPreparedUnSetFileEntryFlagByGlobalIDQuery()
{
    return preparedQuery(eUnSetFileEntryFlagByGlobalIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Flags = Flags & ( ~:fFlags )",
                                    "SpaceID = :fSpaceID AND GlobalID = :fGlobalID AND Flags & :fFlags_1 != 0");
    });
}

QSqlQuery* CDBAPI::getPreparedSetTrashFlagFileEntryByIDQuery()
{
    return preparedQuery(eSetTrashFlagFileEntryByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file",
                                    "Flags = Flags | :fFlags , TrashTime = :fTrashTime , CurrentVersionInFSID = NULL",
                                    "ID = :fID AND Flags & :fFlags_1 = 0 ");
    });
}

CDBPreparedStatement* CDBAPI::getPreparedSetTrashFlagFileEntriesByIDQuery()
{
    return preparedList(eSetTrashFlagFileEntriesByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file",
                                    "Flags = Flags | :fFlags , TrashTime = :fTrashTime , CurrentVersionInFSID = NULL",
                                    "ID IN ( :fID ) AND Flags & :fFlags_1 = 0 ");
    });
}

QSqlQuery* CDBAPI::getPreparedUnSetTrashFlagFileEntryByIDQuery()
{
    return preparedQuery(eUnSetTrashFlagFileEntryByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Flags = Flags & ( ~:fFlags) , TrashTime = :fTrashTime",
                                    "ID = :fID AND Flags & :fFlags_1 != 0 ");
    });
}

QSqlQuery* CDBAPI::getPreparedMoveFileEntryByIDQuery()
{
    return preparedQuery(eMoveFileEntryByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Path = :fPath_1", "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedRenameFileEntryByIDQuery()
{
    return preparedQuery(eRenameFileEntryByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Name = :fName_1", "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedMoveAndRenameFileEntryByIDQuery()
{
    return preparedQuery(eMoveAndRenameFileEntryByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Name = :fName_1 , Path = :fPath_1",
                                    "SpaceID = :fSpaceID AND ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedRenameFileEntryByGlobalIDQuery()
{
    return preparedQuery(eRenameFileEntryByGlobalIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "Name = :fName_1", "SpaceID = :fSpaceID AND GlobalID = :fGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateFileGlobalIDByIDQuery()
{
    return preparedQuery(eUpdateFileGlobalIDByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_file", "GlobalID = :fGlobalID", "ID = :fID");
    });
}

QSqlQuery* CDBAPI::getPreparedInsertFileEntryQuery()
{
    return preparedQuery(eInsertFileEntryQuery, []() -> QString {
        return CDBStatement::insertInto(
            "tbl_file",
            "ID,SpaceID,CreatorID,Name,Path,FSID,GlobalID,Created,TrashTime,Flags,NameConfirmed,CurrentVersionID,"
            "CurrentVersionInFSID,Permissions",
            ":fID,:fSpaceID,:fCreatorID,:fName,:fPath,:fFSID,:fGlobalID,:fCreated,:fTrashTime,:fFlags,"
            ":fNameConfirmed,:fCurrentVersionID,:fCurrentVersionInFSID,:fPermissions");
    });
}

// ---- existence checks ----------------------------------------------------------------------------

bool CDBAPI::globalFileIDExists(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                                bool& isTrashed, bool forUpdate)
{
    QString path;
    QString name;
    quint32 currentVersionID = 0;
    quint32 currentVersionInFSID = 0;
    return readFileIDFlags("globalFileIDExists", spaceID, globalID, fileID, isFolder, isTrashed, path, name,
                           currentVersionID, currentVersionInFSID, forUpdate);
}

bool CDBAPI::globalFileIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                                  bool& isTrashed, QString& path, QString& name, bool forUpdate)
{
    quint32 currentVersionID = 0;
    quint32 currentVersionInFSID = 0;
    return readFileIDFlags("globalFileIDExistsEx", spaceID, globalID, fileID, isFolder, isTrashed, path, name,
                           currentVersionID, currentVersionInFSID, forUpdate);
}

bool CDBAPI::globalFileIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                                  bool& isTrashed, QString& path, QString& name, quint32& currentVersionID,
                                  quint32& currentVersionInFSID, bool forUpdate)
{
    return readFileIDFlags("globalFileIDExistsEx", spaceID, globalID, fileID, isFolder, isTrashed, path, name,
                           currentVersionID, currentVersionInFSID, forUpdate);
}

bool CDBAPI::readFileIDFlags(const char* origin, quint32 spaceID, const QByteArray& globalID, quint32& fileID,
                             bool& isFolder, bool& isTrashed, QString& path, QString& name,
                             quint32& currentVersionID, quint32& currentVersionInFSID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetFileIDFlagsByGlobalIDForUpdateQuery() : getPreparedGetFileIDFlagsByGlobalIDQuery();
    CDBFileEntryInfo entry;
    entry.m_SpaceID = spaceID;
    entry.m_GlobalID = globalID;
    query->bindValue(QStringLiteral(":fSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), entry.m_GlobalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!checkSingleRowByCount(*query, origin, __LINE__)) {
        isFolder = false;
        isTrashed = false;
        currentVersionID = 0;
        currentVersionInFSID = 0;
        return false;
    }
    const quint32 flags = query->value(1).toUInt();
    fileID = query->value(0).toUInt();
    isFolder = (flags & 1u) != 0;
    isTrashed = ((flags >> 1) & 1u) != 0;
    path = query->value(2).toString();
    name = query->value(3).toString();
    currentVersionID = query->value(4).toUInt();
    currentVersionInFSID = query->value(5).toUInt();
    return true;
}

// ---- single-row reads ----------------------------------------------------------------------------

bool CDBAPI::getRootFileEntryInfo(quint32 spaceID, quint32& rootID, QByteArray& rootGlobalID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetRootFileEntryInfoForUpdateQuery() : getPreparedGetRootFileEntryInfoQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    if (!executeSingleRowSelect(*query, "getRootFileEntryInfo", __FILE__, __LINE__))
        return false;
    rootID = query->value(0).toUInt();
    rootGlobalID = query->value(1).toByteArray();
    return true;
}

bool CDBAPI::getFileEntryInfoByID(quint32 spaceID, quint32 fileID, QString& path, QString& name,
                                  QByteArray& creatorID, QDateTime& created, QByteArray& globalID,
                                  quint32& currentVersionID, quint32& currentVersionInFSID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetFileEntryInfoByIDForUpdateQuery() : getPreparedGetFileEntryInfoByIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeSingleRowSelect(*query, "getFileEntryInfoByID", __FILE__, __LINE__))
        return false;
    globalID = query->value(0).toByteArray();
    path = query->value(1).toString();
    name = query->value(2).toString();
    creatorID = query->value(3).toByteArray();
    created = dateTimeFromMSecs(query->value(4).toDouble());
    currentVersionID = query->value(5).toUInt();
    currentVersionInFSID = query->value(6).toUInt();
    return true;
}

bool CDBAPI::getFileNameByGlobalFileID(quint32 spaceID, const QByteArray& globalFileID, QString& name)
{
    QSqlQuery* query = getPreparedGetFileEntryInfoByGlobalIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), globalFileID);
    if (!executeSingleRowSelect(*query, "getFileNameByGlobalFileID", __FILE__, __LINE__))
        return false;
    name = query->value(2).toString();
    return true;
}

bool CDBAPI::isFileConflicted(quint32 spaceID, quint32 fileID, bool forUpdate)
{
    QSqlQuery* query = forUpdate ? getPreparedGetFileFlagsByIDForUpdateQuery() : getPreparedGetFileFlagsByIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!checkSingleRowByCount(*query, "isFileConflicted", __LINE__))
        return false;
    return (query->value(0).toUInt() & 4u) != 0;
}

namespace
{
void readFileEntry(const QSqlQuery& query, CDBFileEntryInfo& entry)
{
    entry.m_ID = query.value(0);
    entry.m_SpaceID = query.value(1);
    entry.m_CurrentVersionID = query.value(2);
    entry.m_CurrentVersionInFSID = query.value(3);
    entry.m_Created = query.value(4);
    entry.m_TrashTime = query.value(5);
    entry.m_Flags = query.value(6);
    entry.m_FSID = query.value(7);
    entry.m_NameConfirmed = query.value(8);
    entry.m_Permissions = query.value(9);
    entry.m_CreatorID = query.value(10);
    entry.m_GlobalID = query.value(11);
    entry.m_Path = query.value(12);
    entry.m_Name = query.value(13);
}
} // namespace

bool CDBAPI::getFileEntryByLocalID(quint32 spaceID, quint32 fileID, CDBFileEntryInfo& entry)
{
    return runWithFailureLog("getFileEntryByLocalID", [&]() {
        QSqlQuery* query = getPreparedGetFileEntryByLocalIDQuery();
        query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":fID"), fileID);
        if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
            return false;
        readFileEntry(*query, entry);
        return true;
    });
}

bool CDBAPI::getFileEntryByGlobalID(quint32 spaceID, const QByteArray& globalID, CDBFileEntryInfo& entry)
{
    return runWithFailureLog("getFileEntryByGlobalID", [&]() {
        QSqlQuery* query = getPreparedGetFileEntryByGlobalIDQuery();
        query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":fGlobalID"), globalID);
        if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
            return false;
        readFileEntry(*query, entry);
        return true;
    });
}

bool CDBAPI::getCurrentVersionInFSEntryInfo(quint32 spaceID, quint32 fileID, quint32& versionID, qint64& size,
                                            QDateTime& created, QByteArray& creatorID, QByteArray& globalID,
                                            QByteArray& fingerprint)
{
    QSqlQuery* query = getPreparedGetCurrentVersionInFSEntryInfoForUpdateQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
        return false;
    versionID = query->value(0).toUInt();
    size = query->value(1).toLongLong();
    created = dateTimeFromMSecs(query->value(2).toDouble());
    creatorID = query->value(3).toByteArray();
    globalID = query->value(4).toByteArray();
    fingerprint = query->value(5).toByteArray();
    return true;
}

bool CDBAPI::getCurrentVersionID(quint32 spaceID, quint32 fileID, quint32& versionID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetCurrentVersionIDByFileIDForUpdateQuery() : getPreparedGetCurrentVersionIDByFileIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeSingleRowSelect(*query, "getCurrentVersionID", __FILE__, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    return true;
}

bool CDBAPI::getDirContentFilesByPath(const QByteArray& spaceGlobalID, const QString& path,
                                      QList<CDBApiFileEntryInfo>& entries)
{
    QSqlQuery* query = getPreparedGetDirContentFilesByPath();
    query->bindValue(QStringLiteral(":sGlobalID_2"), spaceGlobalID);
    query->bindValue(QStringLiteral(":fPath"), path);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return true;
    entries.clear();
    do {
        CDBApiFileEntryInfo entry;
        entry.m_ID = query->value(0);
        entry.m_SpaceID = query->value(1);
        entry.m_GlobalID = query->value(2);
        entry.m_GlobalSpaceID = query->value(3);
        entry.m_CurrentVersionGlobalID = query->value(4);
        entry.m_CurrentVersionInFSGlobalID = query->value(5);
        entry.m_Path = query->value(6);
        entry.m_Name = query->value(7);
        entry.m_CreatorID = query->value(8);
        entry.m_Created = query->value(9);
        entry.m_TrashTime = query->value(10);
        entry.m_Flags = query->value(11);
        entries.append(entry);
    } while (query->next());
    return true;
}

// ---- writes --------------------------------------------------------------------------------------

bool CDBAPI::insertFileEntry(const CDBFileEntryInfo& entry, quint32& newFileID)
{
    QSqlQuery* query = getPreparedInsertFileEntryQuery();
    // The row's ID comes from the server: NULL goes in.
    query->bindValue(QStringLiteral(":fID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":fSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":fCreatorID"), entry.m_CreatorID);
    query->bindValue(QStringLiteral(":fName"), entry.m_Name);
    query->bindValue(QStringLiteral(":fPath"), entry.m_Path);
    query->bindValue(QStringLiteral(":fFSID"), entry.m_FSID);
    query->bindValue(QStringLiteral(":fGlobalID"), entry.m_GlobalID);
    query->bindValue(QStringLiteral(":fCreated"), entry.m_Created);
    query->bindValue(QStringLiteral(":fTrashTime"), entry.m_TrashTime);
    query->bindValue(QStringLiteral(":fFlags"), entry.m_Flags);
    query->bindValue(QStringLiteral(":fNameConfirmed"), entry.m_NameConfirmed);
    query->bindValue(QStringLiteral(":fCurrentVersionID"), entry.m_CurrentVersionID);
    query->bindValue(QStringLiteral(":fCurrentVersionInFSID"), entry.m_CurrentVersionInFSID);
    query->bindValue(QStringLiteral(":fPermissions"), entry.m_Permissions);
    if (!m_Connection.executeQuery(*query))
        return false;
    // An insert without a new ID is no success: the caller would name a row that is not there.
    return m_Connection.lastInsertID(*query, newFileID);
}

bool CDBAPI::setFileGlobalID(quint32 fileID, const QByteArray& globalID)
{
    QSqlQuery* query = getPreparedUpdateFileGlobalIDByIDQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fGlobalID"), globalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setFileGlobalID",
                         __FILE__, __LINE__, 203, "No or multiple entries found.");
}
