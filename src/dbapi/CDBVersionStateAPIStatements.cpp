// CDBVersionStateAPI: the state columns of version rows (tbl_version): flag
// bits, trash time, deleter, fingerprints, the archive state (archived bit,
// archive size and time), the versions still to download and the deletion of
// version rows.
// The statement accessors.
#include "dbapi/CDBVersionStateAPI.h"

#include "dbapi/CDBStatement.h"

namespace
{
QString downloadEntriesRemainingText()
{
    const QString files = CDBStatement::subSelect("tbl_version v , tbl_file f", "v.FileID AS FID ",
                                                  "v.SpaceID = :vSpaceID_1 AND v.FileID = f.ID AND f.Flags IN ( 0,4)",
                                                  "v.FileID", "COUNT( v.FileID ) > 0");
    return CDBStatement::selectForUpdate(
        QStringLiteral("tbl_file f, tbl_version v , ") + files + QStringLiteral(" AS X"),
        QStringLiteral("v.ID , v.FileID , v.GlobalID , v.VersionNo , f.CurrentVersionID , "
                       "v.ArchiveSize"),
        "X.FID = v.FileID AND f.ID = v.FileID AND f.CurrentVersionID != v.ID AND v.Flags IN ( "
        "0,4,16,20)",
        nullptr, nullptr, "v.FileID ASC, v.VersionNo DESC ");
}

QString versionsToDeleteFromArchiveCacheText()
{
    const QString batches =
        CDBStatement::select("tbl_version", "SUM(ArchiveSize) AS SIZE, ArchiveTime AS TIME",
                             "Flags IN (8,12) AND ArchiveSize > 0 AND NOT ArchiveTime IS NULL AND VersionNo > 0",
                             "ArchiveTime", nullptr, "TIME ASC, SIZE DESC");
    const QString joined =
        QStringLiteral("(%1) AS x1 INNER JOIN (%2) AS x2 ON x1.TIME >= x2.TIME").arg(batches, batches);
    const QString totals =
        CDBStatement::select(joined,
                             QStringLiteral("x1.SIZE AS SIZE, x1.TIME AS TIME, SUM(x2.SIZE) AS ARCHIVESIZETOTAL , "
                                            "(SUM(x2.SIZE)- x1.SIZE) AS DIFF"),
                             nullptr, "x1.TIME", "DIFF < :vArchiveSize", "ARCHIVESIZETOTAL ASC");
    const QString tables = QStringLiteral("%1, (%2) AS x3").arg(QStringLiteral("tbl_version v"), totals);
    return CDBStatement::select(tables,
                                QStringLiteral("v.SpaceID, v.FileID, v.ID, v.GlobalID, v.ArchiveSize, v.ArchiveTime"),
                                "v.ArchiveTime = x3.TIME AND v.Flags IN (8,12) AND v.ArchiveSize > 0 AND NOT "
                                "v.ArchiveTime IS NULL AND v.VersionNo > 0");
}
} // namespace

KL_DBAPI_REPORTED_STATEMENT(CDBVersionStateAPI, GetDownloadEntriesRemaining, downloadEntriesRemainingText())

KL_DBAPI_STATEMENT(CDBVersionStateAPI, SetFingerprintByIDQuery,
                   CDBStatement::update("tbl_version", "Fingerprint = :vFingerprint",
                                        "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, SetArchiveFingerprintByIDQuery,
                   CDBStatement::update("tbl_version", "ArchiveFingerprint = :vArchiveFingerprint",
                                        "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(
    CDBVersionStateAPI, GetNonCurrentVersionsToDeleteFromArchive,
    CDBStatement::select("tbl_version v, tbl_file f", "v.GlobalID",
                         "v.SpaceID = :vSpaceID AND v.FileID = :vFileID AND v.Flags IN(8,12) AND "
                         "v.VersionNo > 0 AND f.SpaceID = v.SpaceID AND f.ID = v.FileID AND NOT f.Flags IN "
                         "(4) AND f.CurrentVersionID != v.ID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, SetVersionDeleterByID,
                   CDBStatement::update("tbl_version", "DeleterID = :vDeleterID", "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UpdateArchiveSizeByGlobalID,
                   CDBStatement::update("tbl_version", "ArchiveSize = :vArchiveSize",
                                        "SpaceID = :vSpaceID AND GlobalID = :vGlobalID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UpdateArchiveTimeByGlobalID,
                   CDBStatement::update("tbl_version", "ArchiveTime = :vArchiveTime",
                                        "SpaceID = :vSpaceID AND GlobalID = :vGlobalID"))

KL_DBAPI_STATEMENT(
    CDBVersionStateAPI, SetVersionEntryArchiveSizeByGlobalID,
    CDBStatement::update("tbl_version", "ArchiveSize = :vArchiveSize",
                         "SpaceID = :vSpaceID AND GlobalID = :vGlobalID AND ArchiveSize != :vArchiveSize_1"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, SetVersionEntryArchiveSizeByID,
                   CDBStatement::update("tbl_version", "ArchiveSize = :vArchiveSize",
                                        "SpaceID = :vSpaceID AND ID = :vID AND ArchiveSize != :vArchiveSize_1"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, SetVersionEntryFlagByGlobalIDQuery,
                   CDBStatement::update("tbl_version", "Flags = Flags | :vFlags",
                                        "SpaceID = :vSpaceID AND GlobalID = :vGlobalID AND Flags & :vFlags_1 = 0"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, SetVersionEntryFlagByIDQuery,
                   CDBStatement::update("tbl_version", "Flags = Flags | :vFlags",
                                        "SpaceID = :vSpaceID AND ID = :vID AND Flags & :vFlags_1 = 0"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UnSetVersionEntryFlagByGlobalIDQuery,
                   CDBStatement::update("tbl_version", "Flags = Flags & ( ~:vFlags )",
                                        "SpaceID = :vSpaceID AND GlobalID = :vGlobalID AND Flags & :vFlags_1 != 0"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UnSetVersionEntryFlagByIDQuery,
                   CDBStatement::update("tbl_version", "Flags = Flags & ( ~:vFlags )",
                                        "SpaceID = :vSpaceID AND ID = :vID AND Flags & :vFlags_1 != 0"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UnSetVersionFlagBySpaceIDQuery,
                   CDBStatement::update("tbl_version", "Flags = Flags & ( ~:vFlags )",
                                        "SpaceID = :vSpaceID AND Flags & :vFlags_1 != 0"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UnSetVersionFlagAllQuery,
                   CDBStatement::update("tbl_version", "Flags = Flags & ( ~:vFlags )", "Flags & :vFlags_1 != 0"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, SetVersionFlagsByIDQuery,
                   CDBStatement::update("tbl_version", "Flags = :vFlags",
                                        "SpaceID = :vSpaceID AND ID = :vID AND Flags & :vFlags_1 = 0"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UpdateVersionFlagByIDQuery,
                   CDBStatement::update("tbl_version", "Flags = :vFlags",
                                        "SpaceID = :vSpaceID AND ID = :vID AND Flags != :vFlags_1"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, SetVersionTrashTimeByIDQuery,
                   CDBStatement::update("tbl_version", "TrashTime = :vTrashTime", "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, GetVersionsToDeleteFromArchiveCache, versionsToDeleteFromArchiveCacheText())

KL_DBAPI_STATEMENT(CDBVersionStateAPI, GetArchiveSize,
                   CDBStatement::select("tbl_version", "SUM(ArchiveSize)", "ArchiveSize > 0 AND Flags IN(8,12)"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, GetVersionsWithoutArchiveSizeOrArchiveTime,
                   CDBStatement::select("tbl_version", "SpaceID, FileID, ID, GlobalID, ArchiveSize, ArchiveTime",
                                        "Flags IN(8,12) AND (ArchiveSize = -1 OR ArchiveTime IS NULL)", nullptr,
                                        nullptr, "SpaceID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UpdateArchiveTimeByID,
                   CDBStatement::update("tbl_version", "ArchiveTime = :vArchiveTime",
                                        "SpaceID = :vSpaceID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UpdateArchiveTimeBySpaceID,
                   CDBStatement::update("tbl_version", "ArchiveTime = :vArchiveTime", "SpaceID = :vSpaceID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, UpdateArchiveTime,
                   CDBStatement::update("tbl_version", "ArchiveTime = :vArchiveTime"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, DeleteVersionEntryQuery,
                   CDBStatement::deleteFrom("tbl_version", "SpaceID = :vSpaceID AND FileID = :vFileID AND ID = :vID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, DeleteVersionEntriesByFileIDQuery,
                   CDBStatement::deleteFrom("tbl_version", "SpaceID = :vSpaceID AND FileID = :vFileID"))

KL_DBAPI_STATEMENT(CDBVersionStateAPI, DeleteVersionBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_version", "SpaceID = :vSpaceID"))

KL_DBAPI_REPORTED_STATEMENT(CDBVersionStateAPI, GetDownloadEntriesCurrent,
                            CDBStatement::select("tbl_file f, tbl_version v", "v.ID, v.GlobalID, v.ArchiveSize",
                                                 "f.SpaceID = :fSpaceID AND v.Flags IN ( 0,4,16,20 ) AND v.ID = "
                                                 "f.CurrentVersionID AND f.Flags IN ( 0,4)"))
