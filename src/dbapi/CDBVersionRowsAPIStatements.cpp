// CDBVersionRowsAPI: version rows (tbl_version): the existence checks by
// global ID, fingerprints, global-ID lookups, the version lists of a file,
// version numbers and the current version.
// The statement accessors.
#include "dbapi/CDBVersionRowsAPI.h"

#include "dbapi/CDBStatement.h"

namespace
{
const char* const s_VersionEntryColumns = "ID , SpaceID , FileID , Created , TrashTime , Size , ArchiveTime , "
                                          "ArchiveSize , VersionNo , Flags , AddedToSpace , Fingerprint , "
                                          "ArchiveFingerprint , CreatorID , GlobalID , DeleterID";

const char* const s_VersionsByGlobalIDPattern =
    "f.SpaceID = :fSpaceID AND v.SpaceID = f.SpaceID AND v.FileID = f.ID AND v.GlobalID LIKE :vGlobalID";

// Runs once per incoming event. The version rows are joined on their space as
// well as their file: only then can the server reach them through the
// (SpaceID, FileID, VersionNo) index instead of reading every version row of
// every space, twice. A version's file is always of its own space, so the
// rows found are the same.
QString lastSynchronizedVersionByGlobalFileIDForUpdateQueryText()
{
    const QString largest = CDBStatement::subSelect(
        "tbl_version v , tbl_file f", "MAX( v.VersionNo ) AS VNo",
        "f.SpaceID = :fSpaceID_1 AND f.GlobalID = :fGlobalID_1 AND v.SpaceID = f.SpaceID AND f.ID = v.FileID");
    return CDBStatement::selectForUpdate(QStringLiteral("tbl_version v , tbl_file f , ") + largest +
                                             QStringLiteral(" AS X"),
                                         QStringLiteral("v.ID , v.VersionNo , v.Created , v.Size"),
                                         "f.SpaceID = :fSpaceID AND f.GlobalID = :fGlobalID AND v.SpaceID = f.SpaceID "
                                         "AND f.ID = v.FileID AND v.VersionNo = X.VNo");
}

QString lastVersionByFileIDForUpdateQueryText()
{
    const QString largest = CDBStatement::subSelect("tbl_version", "MAX( ABS(VersionNo) ) AS VNo",
                                                    "SpaceID = :vSpaceID_1 AND FileID = :vFileID_1");
    return CDBStatement::selectForUpdate(QStringLiteral("tbl_version , ") + largest + QStringLiteral(" AS X"),
                                         QStringLiteral("ID , VersionNo , Created , Size"),
                                         "SpaceID = :vSpaceID AND FileID = :vFileID AND ABS( VersionNo ) = X.VNo");
}
} // namespace

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetFileGlobalIDByIDQuery,
                   CDBStatement::select("tbl_file", "GlobalID", "SpaceID = :fSpaceID AND ID = :fID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, LastSynchronizedVersionByGlobalFileIDForUpdateQuery,
                   lastSynchronizedVersionByGlobalFileIDForUpdateQueryText())

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, LastVersionByFileIDForUpdateQuery, lastVersionByFileIDForUpdateQueryText())

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionIDFlagsByGlobalIDQuery,
                   CDBStatement::select("tbl_version", "ID , Flags , VersionNo",
                                        "SpaceID = :vSpaceID AND GlobalID = :vGlobalID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionIDFlagsByGlobalIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_version", "ID , Flags , VersionNo",
                                                 "SpaceID = :vSpaceID AND GlobalID = :vGlobalID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetFingerprintByIDQuery,
                   CDBStatement::selectForUpdate("tbl_version", "Fingerprint", "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetFileGlobalIDByGlobalVersionIDQuery,
                   CDBStatement::select("tbl_file f , tbl_version v", "f.GlobalID",
                                        "v.SpaceID = :vSpaceID AND f.SpaceID = v.SpaceID AND f.ID = v.FileID AND "
                                        "v.GlobalID = :vGlobalID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetFileGlobalIDByVersionIDQuery,
                   CDBStatement::select("tbl_file f , tbl_version v", "f.GlobalID",
                                        "v.SpaceID = :vSpaceID AND f.SpaceID = v.SpaceID AND f.ID = v.FileID AND "
                                        "v.ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionGlobalIDByIDQuery,
                   CDBStatement::select("tbl_version", "GlobalID", "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionGlobalIDByIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_version", "GlobalID", "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionFlagsByIDQuery,
                   CDBStatement::select("tbl_version", "Flags", "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionFlagsByIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_version", "Flags", "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllVersionEntryInfoByFileIDForCopyQuery,
                   CDBStatement::select("tbl_version", "ID , GlobalID , Created , Size , VersionNo , Flags",
                                        "SpaceID = :vSpaceID AND FileID = :vFileID", nullptr, nullptr,
                                        "ABS ( VersionNo ) ASC "))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllDeletedVersionGlobalIDsByFileIDQuery,
                   CDBStatement::select("tbl_version", "GlobalID",
                                        "SpaceID = :vSpaceID AND FileID = :vFileID AND Flags IN (2)", nullptr, nullptr,
                                        "GlobalID ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllDeletedVersionGlobalIDsByFileIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_version", "GlobalID",
                                                 "SpaceID = :vSpaceID AND FileID = :vFileID AND Flags IN (2)", nullptr,
                                                 nullptr, "GlobalID ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllVersionGlobalIDsByFileIDQuery,
                   CDBStatement::select("tbl_version", "GlobalID", "SpaceID = :vSpaceID AND FileID = :vFileID", nullptr,
                                        nullptr, "GlobalID ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllVersionGlobalIDsByFileIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_version", "GlobalID", "SpaceID = :vSpaceID AND FileID = :vFileID",
                                                 nullptr, nullptr, "GlobalID ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllUnarchivedVersionGlobalIDsByFileIDQuery,
                   CDBStatement::select("tbl_version", "GlobalID",
                                        "SpaceID = :vSpaceID AND FileID = :vFileID AND Flags IN (0,4,16,20)", nullptr,
                                        nullptr, "GlobalID ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllUnarchivedVersionGlobalIDsByFileIDForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_version", "GlobalID",
                                                 "SpaceID = :vSpaceID AND FileID = :vFileID AND Flags IN (0,4,16,20)",
                                                 nullptr, nullptr, "GlobalID ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllVersionIDsAndVersionNumbersQuery,
                   CDBStatement::select("tbl_version", "ID , VersionNo", "SpaceID = :vSpaceID AND FileID = :vFileID",
                                        nullptr, nullptr, "ABS(VersionNo)  ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetAllVersionIDsAndVersionNumbersForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_version", "ID , VersionNo",
                                                 "SpaceID = :vSpaceID AND FileID = :vFileID", nullptr, nullptr,
                                                 "ABS(VersionNo)  ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetIDsByGlobalVersionIDQuery,
                   CDBStatement::select("tbl_version v, tbl_file f", "v.ID , v.FileID , f.GlobalID",
                                        "v.SpaceID = :vSpaceID AND v.GlobalID = :vGlobalID AND v.FileID = f.ID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionEntryByLocalIDQuery,
                   CDBStatement::selectForUpdate("tbl_version", s_VersionEntryColumns,
                                                 "ID = :vID AND SpaceID = :vSpaceID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionEntryByGlobalIDQuery,
                   CDBStatement::selectForUpdate("tbl_version", s_VersionEntryColumns,
                                                 "GlobalID = :vGlobalID AND SpaceID = :vSpaceID"))

KL_DBAPI_STATEMENT(
    CDBVersionRowsAPI, InsertVersionEntryQuery,
    CDBStatement::insertInto(
        "tbl_version",
        "ID,SpaceID,FileID,CreatorID,GlobalID,DeleterID,Created,TrashTime,ArchiveTime,Size,ArchiveSize,VersionNo,"
        "Flags,AddedToSpace, Fingerprint",
        ":vID,:vSpaceID,:vFileID,:vCreatorID,:vGlobalID,:vDeleterID,:vCreated,:vTrashTime,:vArchiveTime,:vSize,"
        ":vArchiveSize,:vVersionNo,:vFlags,:vAddedToSpace, :vFingerprint"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, UpdateVersionGlobalIDByIDQuery,
                   CDBStatement::update("tbl_version", "GlobalID = :vGlobalID", "ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, UpdateVersionNoByGlobalIDQuery,
                   CDBStatement::update("tbl_version", "VersionNo = :vVersionNo",
                                        "SpaceID = :vSpaceID AND GlobalID = :vGlobalID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, UpdateVersionNoByIDQuery,
                   CDBStatement::update("tbl_version", "VersionNo = :vVersionNo", "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, FindMultipleVersionNumbersForUpdateQuery,
                   CDBStatement::selectForUpdate("tbl_version", "VersionNo",
                                                 "SpaceID = :vSpaceID AND FileID = :vFileID", "VersionNo",
                                                 "COUNT( VersionNo ) > 1"))

KL_DBAPI_STATEMENT(
    CDBVersionRowsAPI, DetermineCurrentVersionIDQuery,
    QStringLiteral(
        "(SELECT ID, VersionNo FROM tbl_version WHERE SpaceID = :vSpaceID_1 AND FileID = :vFileID_1 AND VersionNo "
        "IN (SELECT MIN(VersionNo) FROM tbl_version WHERE SpaceID = :vSpaceID_2 AND FileID = :vFileID_2 AND "
        "VersionNo < 0)) UNION (SELECT ID, VersionNo FROM tbl_version WHERE SpaceID = :vSpaceID_3 AND FileID = "
        ":vFileID_3 AND VersionNo IN (SELECT MAX(VersionNo) FROM tbl_version WHERE SpaceID = :vSpaceID_4 AND "
        "FileID = :vFileID_4 AND VersionNo > 0)) ORDER BY VersionNo ASC "))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionSpaceByGlobalIDQuery,
                   CDBStatement::select("tbl_version", "SpaceID", "GlobalID = :vGlobalID"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetVersionsByGlobalIDPatternQuery,
                   CDBStatement::select("tbl_file f , tbl_version v", "v.GlobalID", s_VersionsByGlobalIDPattern,
                                        nullptr, nullptr, "f.Path ASC"))

KL_DBAPI_STATEMENT(CDBVersionRowsAPI, GetPathsByVersionGlobalIDPatternQuery,
                   CDBStatement::select("tbl_file f , tbl_version v", "f.Path , f.Name", s_VersionsByGlobalIDPattern,
                                        nullptr, nullptr, "f.Path ASC"))
