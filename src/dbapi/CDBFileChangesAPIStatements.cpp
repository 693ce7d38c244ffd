// CDBFileChangesAPI: changes of file rows (tbl_file): insertion, the flag
// bits (conflict, trash), move and rename, the paths of a directory's content,
// the current version and the version on disk, the file-system identity, the
// name-confirmation counter and the final deletion of a row.
// The statement accessors.
#include "dbapi/CDBFileChangesAPI.h"

#include "dbapi/CDBStatement.h"

KL_DBAPI_STATEMENT(CDBFileChangesAPI, IncNameConfirmedCountQuery,
                   CDBStatement::update("tbl_file", "NameConfirmed = (NameConfirmed + 1)",
                                        "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, DecNameConfirmedCountQuery,
                   CDBStatement::update("tbl_file", "NameConfirmed = (NameConfirmed - 1)",
                                        "SpaceID = :fSpaceID AND ID = :fID AND NameConfirmed > 0"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, SetFileEntryFlagByIDQuery,
                   CDBStatement::update("tbl_file", "Flags = Flags | :fFlags",
                                        "SpaceID = :fSpaceID AND ID = :fID AND Flags & :fFlags_1 = 0"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, SetFileEntryFlagByGlobalIDQuery,
                   CDBStatement::update("tbl_file", "Flags = Flags | :fFlags",
                                        "SpaceID = :fSpaceID AND GlobalID = :fGlobalID AND Flags & :fFlags_1 = 0"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, UnSetFileEntryFlagByIDQuery,
                   CDBStatement::update("tbl_file", "Flags = Flags & ( ~:fFlags )",
                                        "SpaceID = :fSpaceID AND ID = :fID AND Flags & :fFlags_1 != 0"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, UnSetFileEntryFlagByGlobalIDQuery,
                   CDBStatement::update("tbl_file", "Flags = Flags & ( ~:fFlags )",
                                        "SpaceID = :fSpaceID AND GlobalID = :fGlobalID AND Flags & :fFlags_1 != 0"))

KL_DBAPI_STATEMENT(
    CDBFileChangesAPI, SetTrashFlagFileEntryByIDQuery,
    CDBStatement::update("tbl_file", "Flags = Flags | :fFlags , TrashTime = :fTrashTime , CurrentVersionInFSID = NULL",
                         "ID = :fID AND Flags & :fFlags_1 = 0 "))

KL_DBAPI_LIST_STATEMENT(
    CDBFileChangesAPI, SetTrashFlagFileEntriesByIDQuery,
    CDBStatement::update("tbl_file", "Flags = Flags | :fFlags , TrashTime = :fTrashTime , CurrentVersionInFSID = NULL",
                         "ID IN ( :fID ) AND Flags & :fFlags_1 = 0 "))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, UnSetTrashFlagFileEntryByIDQuery,
                   CDBStatement::update("tbl_file", "Flags = Flags & ( ~:fFlags) , TrashTime = :fTrashTime",
                                        "ID = :fID AND Flags & :fFlags_1 != 0 "))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, MoveFileEntryByIDQuery,
                   CDBStatement::update("tbl_file", "Path = :fPath_1", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, RenameFileEntryByIDQuery,
                   CDBStatement::update("tbl_file", "Name = :fName_1", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, MoveAndRenameFileEntryByIDQuery,
                   CDBStatement::update("tbl_file", "Name = :fName_1 , Path = :fPath_1",
                                        "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, RenameFileEntryByGlobalIDQuery,
                   CDBStatement::update("tbl_file", "Name = :fName_1", "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, UpdateFileGlobalIDByIDQuery,
                   CDBStatement::update("tbl_file", "GlobalID = :fGlobalID", "ID = :fID"))

KL_DBAPI_STATEMENT(
    CDBFileChangesAPI, InsertFileEntryQuery,
    CDBStatement::insertInto(
        "tbl_file",
        "ID,SpaceID,CreatorID,Name,Path,FSID,GlobalID,Created,TrashTime,Flags,NameConfirmed,CurrentVersionID,"
        "CurrentVersionInFSID,Permissions",
        ":fID,:fSpaceID,:fCreatorID,:fName,:fPath,:fFSID,:fGlobalID,:fCreated,:fTrashTime,:fFlags,"
        ":fNameConfirmed,:fCurrentVersionID,:fCurrentVersionInFSID,:fPermissions"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, UpdateFileEntriesPathQuery,
                   CDBStatement::update("tbl_file", "Path = :fPath_1",
                                        "SpaceID = :fSpaceID AND Path = :fPath AND Flags IN ( 0,1,4,5 )"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, MoveFileEntryByGlobalIDQuery,
                   CDBStatement::update("tbl_file", "Path = :fPath_1", "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, MoveAndRenameFileEntryByGlobalIDQuery,
                   CDBStatement::update("tbl_file", "Name = :fName_1 , Path = :fPath_1",
                                        "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, SetFSIDByIDQuery, CDBStatement::update("tbl_file", "FSID = :fFSID", "ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, SetFSIDByGlobalIDQuery,
                   CDBStatement::update("tbl_file", "FSID = :fFSID", "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, DeleteFileEntryByFileIDQuery,
                   CDBStatement::deleteFrom("tbl_file", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, DeleteFileBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_file", "SpaceID = :fSpaceID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, UpdateFileEntryCurrentVersionQuery,
                   CDBStatement::update("tbl_file", "CurrentVersionID = :fCurrentVersionID",
                                        "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, UpdateFileEntryCurrentVersionInFSQuery,
                   CDBStatement::update("tbl_file", "CurrentVersionInFSID = :fCurrentVersionInFSID",
                                        "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, UpdateFileEntryCurrentVersionInFSByGlobalIDQuery,
                   CDBStatement::update("tbl_file f , tbl_version v", "f.CurrentVersionInFSID = v.ID",
                                        "f.SpaceID = :fSpaceID AND v.SpaceID = f.SpaceID AND v.GlobalID = :vGlobalID AND "
                                        "v.FileID = f.ID"))

KL_DBAPI_STATEMENT(CDBFileChangesAPI, ResetFileEntryCurrentVersionInFSByGlobalIDQuery,
                   CDBStatement::update("tbl_file", "CurrentVersionInFSID = NULL",
                                        "SpaceID = :fSpaceID AND GlobalID = :fGlobalID"))

// The directory itself (when marked) and everything below it, both within the one space.
KL_DBAPI_STATEMENT(
    CDBFileChangesAPI, ResetCurrentVersionInFSIDByPath,
    CDBStatement::update("tbl_file", "CurrentVersionInFSID = NULL",
                         "SpaceID = :fSpaceID AND ( Path LIKE :fPath_1 OR ( Path = :fPath AND Name = :fName AND "
                         "CurrentVersionInFSID IS NOT NULL ) )"))
