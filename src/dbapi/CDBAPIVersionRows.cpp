// CDBAPI: the statements and operations on versions (tbl_version), their
// version tree (tbl_parentversion) and meta rows (tbl_versionmeta): existence
// checks, fingerprints, global-ID lookups, version lists, version numbering,
// pruning and the archive-cache choice.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "dbapi/CDBVersionEntry.h"
#include "dbapi/CDBVersionMetaEntry.h"
#include "dbapi/runWithFailureLog.h"
#include "dbapi/utcDateTime.h"
#include "threading/assertions/assertion.h"

namespace
{
const char* const s_VersionEntryColumns = "ID , SpaceID , FileID , Created , TrashTime , Size , ArchiveTime , "
                                          "ArchiveSize , VersionNo , Flags , AddedToSpace , Fingerprint , "
                                          "ArchiveFingerprint , CreatorID , GlobalID , DeleterID";
const char* const s_VersionMetaColumns =
    "ID, SpaceID, VersionID, FileID, Created, CreatorID, GlobalID, Type, Name, Value";

QString versionTreeLeafNodesText(bool forUpdate)
{
    const QString parents = CDBStatement::select("tbl_parentversion", "ParentID",
                                                 "SpaceID = :pvSpaceID_1 AND FileID = :pvFileID_1", "ParentID");
    const QString condition =
        QStringLiteral("SpaceID = :pvSpaceID AND FileID = :pvFileID AND Flags IN (0) AND VersionID NOT IN (%1) ")
            .arg(parents);
    return CDBStatement::select(QStringLiteral("tbl_parentversion"), QStringLiteral("VersionID"), condition,
                                QString(), QString(), QStringLiteral("VersionID ASC "), true, forUpdate);
}

QString conflictedVersionsText(bool forUpdate)
{
    const QString links = CDBStatement::select("tbl_parentversion", "VersionID , ParentID",
                                               "SpaceID = :pvSpaceID_1 AND FileID = :pvFileID_1", nullptr, nullptr,
                                               nullptr, true);
    const QString sharedParents =
        CDBStatement::select(QStringLiteral("(%1) AS Y").arg(links), QStringLiteral("Y.ParentID"), nullptr,
                             "Y.ParentID", "COUNT(Y.ParentID) >1");
    const QString first = CDBStatement::select(
        QStringLiteral("tbl_parentversion"), QStringLiteral("VersionID"),
        QStringLiteral("SpaceID = :pvSpaceID AND FileID = :pvFileID AND Flags IN (0) AND ParentID IN (%1)")
            .arg(sharedParents),
        QString(), QString(), QString(), false, forUpdate);

    const QString parentsOfFile = CDBStatement::select("tbl_parentversion", "ParentID",
                                                       "SpaceID = :pvSpaceID_3 AND FileID = :pvFileID_3", "ParentID");
    const QString count = CDBStatement::select(
        QStringLiteral("tbl_parentversion"), QStringLiteral("COUNT(DISTINCT VersionID) AS C"),
        QStringLiteral("SpaceID = :pvSpaceID_2 AND FileID = :pvFileID_2 AND Flags IN (0) AND ParentID NOT IN (%1)")
            .arg(parentsOfFile),
        QString(), QString(), QString());
    const QString counted = QStringLiteral("tbl_parentversion, (%1) AS X").arg(count);
    const QString parentsOfFile2 = CDBStatement::select(
        "tbl_parentversion", "ParentID", "SpaceID = :pvSpaceID_5 AND FileID = :pvFileID_5", "ParentID");
    const QString second = CDBStatement::select(
        counted, QStringLiteral("VersionID"),
        QStringLiteral("1 < X.C AND SpaceID = :pvSpaceID_4 AND FileID = :pvFileID_4 AND Flags IN (0) AND VersionID "
                       "NOT IN (%1)")
            .arg(parentsOfFile2),
        QString(), QString(), QString(), false, forUpdate);
    return CDBStatement::unionSelect(first, second, "VersionID ASC ");
}

QString versionToDeleteByVersionLimitText()
{
    const QString oldest =
        CDBStatement::select("tbl_version v, tbl_space s", "MIN(v.VersionNo) AS VNO, s.VersionCount",
                             "v.SpaceID = :vSpaceID_1 AND v.FileID = :vFileID_1 AND s.ID = v.SpaceID AND "
                             "v.Flags IN(0,4,8,12,16,20) AND v.VersionNo > 0",
                             "v.FileID", "COUNT(v.ID) > s.VersionCount");
    const QString tables = QStringLiteral("%1, %2, (%3) AS m")
                               .arg(QStringLiteral("tbl_version v"), QStringLiteral("tbl_file f"), oldest);
    return CDBStatement::select(tables, QStringLiteral("v.GlobalID"),
                                "v.SpaceID = :vSpaceID AND v.FileID = :vFileID AND v.VersionNo = m.VNO AND "
                                "f.SpaceID = v.SpaceID AND f.ID = v.FileID AND f.CurrentVersionID != v.ID");
}

QString versionsToDeleteFromArchiveCacheText()
{
    const QString batches = CDBStatement::select(
        "tbl_version", "SUM(ArchiveSize) AS SIZE, ArchiveTime AS TIME",
        "Flags IN (8,12) AND ArchiveSize > 0 AND NOT ArchiveTime IS NULL AND VersionNo > 0", "ArchiveTime", nullptr,
        "TIME ASC, SIZE DESC");
    const QString joined = QStringLiteral("(%1) AS x1 INNER JOIN (%2) AS x2 ON x1.TIME >= x2.TIME").arg(batches, batches);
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

QString conflictedGlobalVersionIDsText()
{
    const QString parents = CDBStatement::subSelect("tbl_parentversion", "ParentID",
                                                    "FileID = :pvFileID AND SpaceID = :pvSpaceID", "ParentID");
    const QString condition =
        QStringLiteral("f.ID = :fID AND f.ID = v.FileID AND pv.SpaceID = :pvSpaceID_1 AND pv.Flags IN (0) AND "
                       "pv.SpaceID = v.SpaceID AND pv.FileID = v.FileID AND pv.VersionID = v.ID AND pv.VersionID NOT "
                       "IN ") +
        parents;
    return CDBStatement::select(QStringLiteral("tbl_parentversion pv, tbl_version v, tbl_file f"),
                                QStringLiteral("v.GlobalID"), condition, QString(), QString(), QString(), true);
}
} // namespace

// ---- statements ----------------------------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedGetVersionIDFlagsByGlobalIDQuery()
{
    return preparedQuery(eGetVersionIDFlagsByGlobalIDQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "ID , Flags , VersionNo",
                                    "SpaceID = :vSpaceID AND GlobalID = :vGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionIDFlagsByGlobalIDForUpdateQuery()
{
    return preparedQuery(eGetVersionIDFlagsByGlobalIDForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "ID , Flags , VersionNo",
                                    "SpaceID = :vSpaceID AND GlobalID = :vGlobalID", nullptr, nullptr, nullptr, false,
                                    true);
    });
}

QSqlQuery* CDBAPI::getPreparedSetFingerprintByIDQuery()
{
    return preparedQuery(eSetFingerprintByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_version", "Fingerprint = :vFingerprint", "SpaceID = :vSpaceID AND ID = :vID");
    });
}

QSqlQuery* CDBAPI::getPreparedSetArchiveFingerprintByIDQuery()
{
    return preparedQuery(eSetArchiveFingerprintByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_version", "ArchiveFingerprint = :vArchiveFingerprint",
                                    "SpaceID = :vSpaceID AND ID = :vID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFingerprintByIDQuery()
{
    return preparedQuery(eGetFingerprintByIDQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "Fingerprint", "SpaceID = :vSpaceID AND ID = :vID", nullptr,
                                    nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileGlobalIDByGlobalVersionIDQuery()
{
    return preparedQuery(eGetFileGlobalIDByGlobalVersionIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file f , tbl_version v", "f.GlobalID",
                                    "v.SpaceID = :vSpaceID AND f.SpaceID = v.SpaceID AND f.ID = v.FileID AND "
                                    "v.GlobalID = :vGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetFileGlobalIDByVersionIDQuery()
{
    return preparedQuery(eGetFileGlobalIDByVersionIDQuery, []() -> QString {
        return CDBStatement::select("tbl_file f , tbl_version v", "f.GlobalID",
                                    "v.SpaceID = :vSpaceID AND f.SpaceID = v.SpaceID AND f.ID = v.FileID AND "
                                    "v.ID = :vID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionGlobalIDByIDQuery()
{
    return preparedQuery(eGetVersionGlobalIDByIDQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "GlobalID", "SpaceID = :vSpaceID AND ID = :vID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionGlobalIDByIDForUpdateQuery()
{
    return preparedQuery(eGetVersionGlobalIDByIDForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "GlobalID", "SpaceID = :vSpaceID AND ID = :vID", nullptr, nullptr,
                                    nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionFlagsByIDQuery()
{
    return preparedQuery(eGetVersionFlagsByIDQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "Flags", "SpaceID = :vSpaceID AND ID = :vID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionFlagsByIDForUpdateQuery()
{
    return preparedQuery(eGetVersionFlagsByIDForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "Flags", "SpaceID = :vSpaceID AND ID = :vID", nullptr, nullptr,
                                    nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetAllParentVersionEntryInfoByIDForCopyQuery()
{
    return preparedQuery(eGetAllParentVersionEntryInfoByIDForCopyQuery, []() -> QString {
        return CDBStatement::select("tbl_parentversion", "VersionID , ParentID , Flags",
                                    "SpaceID = :pvSpaceID AND FileID = :pvFileID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetAllVersionEntryInfoByFileIDForCopyQuery()
{
    return preparedQuery(eGetAllVersionEntryInfoByFileIDForCopyQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "ID , GlobalID , Created , Size , VersionNo , Flags",
                                    "SpaceID = :vSpaceID AND FileID = :vFileID", nullptr, nullptr,
                                    "ABS ( VersionNo ) ASC ");
    });
}

#define KL_VERSION_LIST_STATEMENT(name, columns, condition, order, lock)                                            \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name, []() -> QString {                                                             \
            return CDBStatement::select("tbl_version", columns, condition, nullptr, nullptr, order, false, lock);   \
        });                                                                                                         \
    }

KL_VERSION_LIST_STATEMENT(GetAllDeletedVersionGlobalIDsByFileIDQuery, "GlobalID",
                          "SpaceID = :vSpaceID AND FileID = :vFileID AND Flags IN (2)", "GlobalID ASC", false)
KL_VERSION_LIST_STATEMENT(GetAllDeletedVersionGlobalIDsByFileIDForUpdateQuery, "GlobalID",
                          "SpaceID = :vSpaceID AND FileID = :vFileID AND Flags IN (2)", "GlobalID ASC", true)
KL_VERSION_LIST_STATEMENT(GetAllVersionGlobalIDsByFileIDQuery, "GlobalID", "SpaceID = :vSpaceID AND FileID = :vFileID",
                          "GlobalID ASC", false)
KL_VERSION_LIST_STATEMENT(GetAllVersionGlobalIDsByFileIDForUpdateQuery, "GlobalID",
                          "SpaceID = :vSpaceID AND FileID = :vFileID", "GlobalID ASC", true)
KL_VERSION_LIST_STATEMENT(GetAllUnarchivedVersionGlobalIDsByFileIDQuery, "GlobalID",
                          "SpaceID = :vSpaceID AND FileID = :vFileID AND Flags IN (0,4,16,20)", "GlobalID ASC", false)
KL_VERSION_LIST_STATEMENT(GetAllUnarchivedVersionGlobalIDsByFileIDForUpdateQuery, "GlobalID",
                          "SpaceID = :vSpaceID AND FileID = :vFileID AND Flags IN (0,4,16,20)", "GlobalID ASC", true)
KL_VERSION_LIST_STATEMENT(GetAllVersionIDsAndVersionNumbersQuery, "ID , VersionNo",
                          "SpaceID = :vSpaceID AND FileID = :vFileID", "ABS(VersionNo)  ASC", false)
KL_VERSION_LIST_STATEMENT(GetAllVersionIDsAndVersionNumbersForUpdateQuery, "ID , VersionNo",
                          "SpaceID = :vSpaceID AND FileID = :vFileID", "ABS(VersionNo)  ASC", true)
#undef KL_VERSION_LIST_STATEMENT

QSqlQuery* CDBAPI::getPreparedGetNonCurrentVersionsToDeleteFromArchive()
{
    return preparedQuery(eGetNonCurrentVersionsToDeleteFromArchive, []() -> QString {
        return CDBStatement::select("tbl_version v, tbl_file f", "v.GlobalID",
                                    "v.SpaceID = :vSpaceID AND v.FileID = :vFileID AND v.Flags IN(8,12) AND "
                                    "v.VersionNo > 0 AND f.SpaceID = v.SpaceID AND f.ID = v.FileID AND NOT f.Flags IN "
                                    "(4) AND f.CurrentVersionID != v.ID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetIDsByGlobalFileIDQuery()
{
    return preparedQuery(eGetIDsByGlobalFileIDQuery, []() -> QString {
        return CDBStatement::select("tbl_version v, tbl_file f", "v.ID , v.FileID , v.GlobalID",
                                    "v.SpaceID = :vSpaceID AND f.GlobalID = :fGlobalID AND v.FileID = f.ID AND "
                                    "v.ID = f.CurrentVersionID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetIDsByGlobalVersionIDQuery()
{
    return preparedQuery(eGetIDsByGlobalVersionIDQuery, []() -> QString {
        return CDBStatement::select("tbl_version v, tbl_file f", "v.ID , v.FileID , f.GlobalID",
                                    "v.SpaceID = :vSpaceID AND v.GlobalID = :vGlobalID AND v.FileID = f.ID");
    });
}

QSqlQuery* CDBAPI::getPreparedSetParentVersionEntryFlagByIDQuery()
{
    return preparedQuery(eSetParentVersionEntryFlagByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_parentversion", "Flags = Flags | :pvFlags",
                                    "SpaceID = :pvSpaceID AND FileID = :pvFileID AND VersionID = :pvVersionID AND "
                                    "Flags & :pvFlags_1 = 0");
    });
}

QSqlQuery* CDBAPI::getPreparedUnSetParentVersionEntryFlagByIDQuery()
{
    return preparedQuery(eUnSetParentVersionEntryFlagByIDQuery, []() -> QString {
        return CDBStatement::update("tbl_parentversion", "Flags = Flags & ( ~:pvFlags )",
                                    "SpaceID = :pvSpaceID AND FileID = :pvID AND VersionID = :pvVersionID AND "
                                    "Flags & :pvFlags_1 = 1");
    });
}

QSqlQuery* CDBAPI::getPreparedSetVersionDeleterByID()
{
    return preparedQuery(eSetVersionDeleterByID, []() -> QString {
        return CDBStatement::update("tbl_version", "DeleterID = :vDeleterID", "SpaceID = :vSpaceID AND ID = :vID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateArchiveSizeByGlobalID()
{
    return preparedQuery(eUpdateArchiveSizeByGlobalID, []() -> QString {
        return CDBStatement::update("tbl_version", "ArchiveSize = :vArchiveSize",
                                    "SpaceID = :vSpaceID AND GlobalID = :vGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedUpdateArchiveTimeByGlobalID()
{
    return preparedQuery(eUpdateArchiveTimeByGlobalID, []() -> QString {
        return CDBStatement::update("tbl_version", "ArchiveTime = :vArchiveTime",
                                    "SpaceID = :vSpaceID AND GlobalID = :vGlobalID");
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionEntryByLocalIDQuery()
{
    return preparedQuery(eGetVersionEntryByLocalIDQuery, []() -> QString {
        return CDBStatement::select("tbl_version", s_VersionEntryColumns, "ID = :vID AND SpaceID = :vSpaceID", nullptr,
                                    nullptr, nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionEntryByGlobalIDQuery()
{
    return preparedQuery(eGetVersionEntryByGlobalIDQuery, []() -> QString {
        return CDBStatement::select("tbl_version", s_VersionEntryColumns,
                                    "GlobalID = :vGlobalID AND SpaceID = :vSpaceID", nullptr, nullptr, nullptr, false,
                                    true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionMetaEntryByGlobalID()
{
    return preparedQuery(eGetVersionMetaEntryByGlobalID, []() -> QString {
        return CDBStatement::select("tbl_versionmeta", s_VersionMetaColumns,
                                    "GlobalID = :fmGlobalID AND CreatorID IS NOT NULL ", nullptr, nullptr, nullptr,
                                    true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetPublishedVersionMetaEntryByFileAndSpaceID()
{
    return preparedQuery(eGetPublishedVersionMetaEntryByFileAndSpaceID, []() -> QString {
        return CDBStatement::select("tbl_versionmeta", "ID, SpaceID, VersionID, FileID",
                                    "SpaceID = :vmSpaceID AND FileID = :vmFileID AND Type = :vmType AND Name = :vmName",
                                    nullptr, nullptr, nullptr, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionMetaEntrysByGlobalID()
{
    return preparedQuery(eGetVersionMetaEntrysByGlobalID, []() -> QString {
        return CDBStatement::select(
            "tbl_versionmeta vm LEFT JOIN tbl_version v ON v.ID = vm.VersionID AND v.FileID = vm.FileID AND "
            "v.SpaceID = vm.SpaceID",
            "vm.ID, vm.SpaceID, vm.VersionID, vm.FileID, vm.Created, vm.CreatorID, vm.GlobalID, vm.Type, vm.Name, "
            "vm.Value",
            "v.GlobalID = :vGlobalID AND vm.CreatorID IS NOT NULL AND v.CreatorID IS NOT NULL", nullptr, nullptr,
            nullptr, true);
    });
}

QSqlQuery* CDBAPI::getPreparedGetConflictedGlobalVersionIDsByID()
{
    return preparedQuery(eGetConflictedGlobalVersionIDsByID, &conflictedGlobalVersionIDsText);
}

QSqlQuery* CDBAPI::getPreparedGetVersionTreeLeafNodesQuery()
{
    return preparedQuery(eGetVersionTreeLeafNodesQuery, []() -> QString { return versionTreeLeafNodesText(false); });
}

QSqlQuery* CDBAPI::getPreparedGetVersionTreeLeafNodesForUpdateQuery()
{
    return preparedQuery(eGetVersionTreeLeafNodesForUpdateQuery,
                         []() -> QString { return versionTreeLeafNodesText(true); });
}

QSqlQuery* CDBAPI::getPreparedGetConflictedVersionsQuery()
{
    return preparedQuery(eGetConflictedVersionsQuery, []() -> QString { return conflictedVersionsText(false); });
}

QSqlQuery* CDBAPI::getPreparedGetConflictedVersionsForUpdateQuery()
{
    return preparedQuery(eGetConflictedVersionsForUpdateQuery, []() -> QString { return conflictedVersionsText(true); });
}

QSqlQuery* CDBAPI::getPreparedInsertVersionEntryQuery()
{
    return preparedQuery(eInsertVersionEntryQuery, []() -> QString {
        return CDBStatement::insertInto(
            "tbl_version",
            "ID,SpaceID,FileID,CreatorID,GlobalID,DeleterID,Created,TrashTime,ArchiveTime,Size,ArchiveSize,VersionNo,"
            "Flags,AddedToSpace, Fingerprint",
            ":vID,:vSpaceID,:vFileID,:vCreatorID,:vGlobalID,:vDeleterID,:vCreated,:vTrashTime,:vArchiveTime,:vSize,"
            ":vArchiveSize,:vVersionNo,:vFlags,:vAddedToSpace, :vFingerprint");
    });
}

#define KL_VERSION_UPDATE_STATEMENT(name, changes, condition)                                                      \
    QSqlQuery* CDBAPI::getPrepared##name()                                                                          \
    {                                                                                                               \
        return preparedQuery(e##name,                                                                               \
                             []() -> QString { return CDBStatement::update("tbl_version", changes, condition); }); \
    }

KL_VERSION_UPDATE_STATEMENT(SetVersionEntryArchiveSizeByGlobalID, "ArchiveSize = :vArchiveSize",
                            "SpaceID = :vSpaceID AND GlobalID = :vGlobalID AND ArchiveSize != :vArchiveSize_1")
KL_VERSION_UPDATE_STATEMENT(SetVersionEntryArchiveSizeByID, "ArchiveSize = :vArchiveSize",
                            "SpaceID = :vSpaceID AND ID = :vID AND ArchiveSize != :vArchiveSize_1")
KL_VERSION_UPDATE_STATEMENT(SetVersionEntryFlagByGlobalIDQuery, "Flags = Flags | :vFlags",
                            "SpaceID = :vSpaceID AND GlobalID = :vGlobalID AND Flags & :vFlags_1 = 0")
KL_VERSION_UPDATE_STATEMENT(SetVersionEntryFlagByIDQuery, "Flags = Flags | :vFlags",
                            "SpaceID = :vSpaceID AND ID = :vID AND Flags & :vFlags_1 = 0")
KL_VERSION_UPDATE_STATEMENT(UnSetVersionEntryFlagByGlobalIDQuery, "Flags = Flags & ( ~:vFlags )",
                            "SpaceID = :vSpaceID AND GlobalID = :vGlobalID AND Flags & :vFlags_1 != 0")
KL_VERSION_UPDATE_STATEMENT(UnSetVersionEntryFlagByIDQuery, "Flags = Flags & ( ~:vFlags )",
                            "SpaceID = :vSpaceID AND ID = :vID AND Flags & :vFlags_1 != 0")
KL_VERSION_UPDATE_STATEMENT(UnSetVersionFlagBySpaceIDQuery, "Flags = Flags & ( ~:vFlags )",
                            "SpaceID = :vSpaceID AND Flags & :vFlags_1 != 0")
KL_VERSION_UPDATE_STATEMENT(UnSetVersionFlagAllQuery, "Flags = Flags & ( ~:vFlags )", "Flags & :vFlags_1 != 0")
KL_VERSION_UPDATE_STATEMENT(SetVersionFlagsByIDQuery, "Flags = :vFlags",
                            "SpaceID = :vSpaceID AND ID = :vID AND Flags & :vFlags_1 = 0")
KL_VERSION_UPDATE_STATEMENT(UpdateVersionFlagByIDQuery, "Flags = :vFlags",
                            "SpaceID = :vSpaceID AND ID = :vID AND Flags != :vFlags_1")
KL_VERSION_UPDATE_STATEMENT(SetVersionTrashTimeByIDQuery, "TrashTime = :vTrashTime", "SpaceID = :vSpaceID AND ID = :vID")
KL_VERSION_UPDATE_STATEMENT(UpdateVersionGlobalIDByIDQuery, "GlobalID = :vGlobalID", "ID = :vID")
KL_VERSION_UPDATE_STATEMENT(UpdateVersionNoByGlobalIDQuery, "VersionNo = :vVersionNo",
                            "SpaceID = :vSpaceID AND GlobalID = :vGlobalID")
KL_VERSION_UPDATE_STATEMENT(UpdateVersionNoByIDQuery, "VersionNo = :vVersionNo", "SpaceID = :vSpaceID AND ID = :vID")
#undef KL_VERSION_UPDATE_STATEMENT

QSqlQuery* CDBAPI::getPreparedFindMultipleVersionNumbersForUpdateQuery()
{
    return preparedQuery(eFindMultipleVersionNumbersForUpdateQuery, []() -> QString {
        return CDBStatement::select("tbl_version", "VersionNo", "SpaceID = :vSpaceID AND FileID = :vFileID",
                                    "VersionNo", "COUNT( VersionNo ) > 1", nullptr, false, true);
    });
}

QSqlQuery* CDBAPI::getPreparedDetermineCurrentVersionIDQuery()
{
    return preparedQuery(eDetermineCurrentVersionIDQuery, []() -> QString {
        return QStringLiteral(
            "(SELECT ID, VersionNo FROM tbl_version WHERE SpaceID = :vSpaceID_1 AND FileID = :vFileID_1 AND VersionNo "
            "IN (SELECT MIN(VersionNo) FROM tbl_version WHERE SpaceID = :vSpaceID_2 AND FileID = :vFileID_2 AND "
            "VersionNo < 0)) UNION (SELECT ID, VersionNo FROM tbl_version WHERE SpaceID = :vSpaceID_3 AND FileID = "
            ":vFileID_3 AND VersionNo IN (SELECT MAX(VersionNo) FROM tbl_version WHERE SpaceID = :vSpaceID_4 AND "
            "FileID = :vFileID_4 AND VersionNo > 0)) ORDER BY VersionNo ASC ");
    });
}

QSqlQuery* CDBAPI::getPreparedGetVersionToDeleteByVersionLimit()
{
    return preparedQuery(eGetVersionToDeleteByVersionLimit, &versionToDeleteByVersionLimitText);
}

QSqlQuery* CDBAPI::getPreparedGetVersionsToDeleteFromArchiveCache()
{
    return preparedQuery(eGetVersionsToDeleteFromArchiveCache, &versionsToDeleteFromArchiveCacheText);
}

// ---- existence checks ----------------------------------------------------------------------------

bool CDBAPI::readVersionIDFlags(const char* origin, quint32 spaceID, const QByteArray& globalID, quint32& versionID,
                                quint32& flags, qint32& versionNo, bool forUpdate)
{
    QSqlQuery* query = forUpdate ? getPreparedGetVersionIDFlagsByGlobalIDForUpdateQuery()
                                 : getPreparedGetVersionIDFlagsByGlobalIDQuery();
    CDBVersionEntry entry;
    entry.m_SpaceID = spaceID;
    entry.m_GlobalID = globalID;
    query->bindValue(QStringLiteral(":vSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), entry.m_GlobalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!checkSingleRowByCount(*query, origin, __LINE__))
        return false;
    versionID = query->value(0).toUInt();
    flags = query->value(1).toUInt();
    versionNo = query->value(2).toInt();
    return true;
}

bool CDBAPI::globalVersionIDExists(quint32 spaceID, const QByteArray& globalID, quint32& versionID, bool forUpdate)
{
    quint32 id = 0;
    quint32 flags = 0;
    qint32 number = 0;
    if (!readVersionIDFlags("globalVersionIDExists", spaceID, globalID, id, flags, number, forUpdate))
        return false;
    versionID = id;
    return true;
}

bool CDBAPI::globalVersionIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& versionID,
                                     qint32& versionNo, bool forUpdate)
{
    quint32 id = 0;
    quint32 flags = 0;
    qint32 number = 0;
    if (!readVersionIDFlags("globalVersionIDExistsEx", spaceID, globalID, id, flags, number, forUpdate))
        return false;
    versionID = id;
    versionNo = number;
    return true;
}

bool CDBAPI::globalVersionIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& versionID,
                                     bool& isDeleted, bool& isCompressed, bool& isArchived, bool forUpdate)
{
    quint32 id = 0;
    quint32 flags = 0;
    qint32 number = 0;
    if (!readVersionIDFlags("globalVersionIDExistsEx", spaceID, globalID, id, flags, number, forUpdate))
        return false;
    versionID = id;
    isDeleted = ((flags >> 1) & 1u) != 0;
    isCompressed = ((flags >> 2) & 1u) != 0;
    isArchived = ((flags >> 3) & 1u) != 0;
    return true;
}

// ---- fingerprints and global IDs ----------------------------------------------------------------

bool CDBAPI::getFingerprintByID(quint32 spaceID, quint32 versionID, QByteArray& fingerprint)
{
    QSqlQuery* query = getPreparedGetFingerprintByIDQuery();
    query->bindValue(QStringLiteral(":vID"), versionID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
        return false;
    fingerprint = query->value(0).toByteArray();
    return true;
}

bool CDBAPI::getGlobalFileIDByGlobalVersionID(quint32 spaceID, const QByteArray& globalVersionID,
                                              QByteArray& globalFileID)
{
    QSqlQuery* query = getPreparedGetFileGlobalIDByGlobalVersionIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), globalVersionID);
    if (!executeSingleRowSelect(*query, "getGlobalFileIDByGlobalVersionID", __FILE__, __LINE__))
        return false;
    const QVariant fileGlobalID = query->value(0);
    if (fileGlobalID.isNull())
        klThrowAssert("!fileEntry.getVariantGlobalID().isNull()", __FILE__, __LINE__);
    globalFileID = fileGlobalID.toByteArray();
    return true;
}

bool CDBAPI::getGlobalFileIDByVersionID(quint32 spaceID, quint32 versionID, QByteArray& globalFileID)
{
    QSqlQuery* query = getPreparedGetFileGlobalIDByVersionIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    if (!executeSingleRowSelect(*query, "getGlobalFileIDByVersionID", __FILE__, __LINE__))
        return false;
    const QVariant fileGlobalID = query->value(0);
    if (fileGlobalID.isNull())
        klThrowAssert("!fileEntry.getVariantGlobalID().isNull()", __FILE__, __LINE__);
    globalFileID = fileGlobalID.toByteArray();
    return true;
}

bool CDBAPI::getGlobalFileIDByID(quint32 spaceID, quint32 fileID, QByteArray& globalFileID)
{
    QSqlQuery* query = getPreparedGetFileGlobalIDByIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!executeSingleRowSelect(*query, "getGlobalFileIDByID", __FILE__, __LINE__))
        return false;
    globalFileID = query->value(0).toByteArray();
    return true;
}

bool CDBAPI::getGlobalVersionIDByID(quint32 spaceID, quint32 versionID, QByteArray& globalID, bool forUpdate)
{
    QSqlQuery* query =
        forUpdate ? getPreparedGetVersionGlobalIDByIDForUpdateQuery() : getPreparedGetVersionGlobalIDByIDQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vID"), versionID);
    if (!executeSingleRowSelect(*query, "getGlobalVersionIDByID", __FILE__, __LINE__))
        return false;
    globalID = query->value(0).toByteArray();
    return true;
}

// ---- version lists of a file ---------------------------------------------------------------------

bool CDBAPI::readVersionGlobalIDs(QSqlQuery* query, quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs)
{
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    if (!executeSelect(*query, CDBConnection::eAtLeastOneRow))
        return false;
    do {
        globalIDs.append(query->value(0).toByteArray());
    } while (query->next());
    return true;
}

bool CDBAPI::getAllDeletedVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                                   bool forUpdate)
{
    return readVersionGlobalIDs(forUpdate ? getPreparedGetAllDeletedVersionGlobalIDsByFileIDForUpdateQuery()
                                          : getPreparedGetAllDeletedVersionGlobalIDsByFileIDQuery(),
                                spaceID, fileID, globalIDs);
}

bool CDBAPI::getAllVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                            bool forUpdate)
{
    return readVersionGlobalIDs(forUpdate ? getPreparedGetAllVersionGlobalIDsByFileIDForUpdateQuery()
                                          : getPreparedGetAllVersionGlobalIDsByFileIDQuery(),
                                spaceID, fileID, globalIDs);
}

bool CDBAPI::getAllUnarchivedVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                                      bool forUpdate)
{
    return readVersionGlobalIDs(forUpdate ? getPreparedGetAllUnarchivedVersionGlobalIDsByFileIDForUpdateQuery()
                                          : getPreparedGetAllUnarchivedVersionGlobalIDsByFileIDQuery(),
                                spaceID, fileID, globalIDs);
}

bool CDBAPI::getAllVersionIDsAndVersionNumbers(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs,
                                               QList<qint32>& versionNumbers, bool forUpdate)
{
    QSqlQuery* query = forUpdate ? getPreparedGetAllVersionIDsAndVersionNumbersForUpdateQuery()
                                 : getPreparedGetAllVersionIDsAndVersionNumbersQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    if (!executeSelect(*query, CDBConnection::eAtLeastOneRow))
        return false;
    do {
        versionIDs.append(query->value(0).toUInt());
        versionNumbers.append(query->value(1).toInt());
    } while (query->next());
    return true;
}

bool CDBAPI::getNonCurrentVersionsToDeleteFromArchive(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs)
{
    QSqlQuery* query = getPreparedGetNonCurrentVersionsToDeleteFromArchive();
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eAtLeastOneRow)) {
        globalIDs.clear();
        do {
            globalIDs.append(query->value(0).toByteArray());
        } while (query->next());
    }
    return true;
}

// ---- version rows --------------------------------------------------------------------------------

namespace
{
void readVersionEntry(const QSqlQuery& query, CDBVersionEntry& entry)
{
    entry.m_ID = query.value(0);
    entry.m_SpaceID = query.value(1);
    entry.m_FileID = query.value(2);
    entry.m_Created = query.value(3);
    entry.m_TrashTime = query.value(4);
    entry.m_Size = query.value(5);
    entry.m_ArchiveTime = utcDateTime(query.value(6));
    entry.m_ArchiveSize = query.value(7);
    entry.m_VersionNo = query.value(8);
    entry.m_Flags = query.value(9);
    entry.m_AddedToSpace = query.value(10);
    entry.m_Fingerprint = query.value(11);
    entry.m_ArchiveFingerprint = query.value(12);
    entry.m_CreatorID = query.value(13);
    entry.m_GlobalID = query.value(14);
    entry.m_DeleterID = query.value(15);
}

void readVersionMetaEntry(const QSqlQuery& query, CDBVersionMetaEntry& entry)
{
    entry.m_ID = query.value(0);
    entry.m_SpaceID = query.value(1);
    entry.m_VersionID = query.value(2);
    entry.m_FileID = query.value(3);
    entry.m_Created = query.value(4);
    entry.m_CreatorID = query.value(5);
    entry.m_GlobalID = query.value(6);
    entry.m_Type = query.value(7);
    entry.m_Name = query.value(8);
    entry.m_Value = query.value(9);
}
} // namespace

bool CDBAPI::getVersionEntryByLocalID(quint32 spaceID, quint32 versionID, CDBVersionEntry& entry)
{
    return runWithFailureLog("getVersionEntryByLocalID", [&]() {
        QSqlQuery* query = getPreparedGetVersionEntryByLocalIDQuery();
        query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":vID"), versionID);
        if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
            return false;
        readVersionEntry(*query, entry);
        return true;
    });
}

bool CDBAPI::getVersionEntryByGlobalID(quint32 spaceID, const QByteArray& globalID, CDBVersionEntry& entry)
{
    return runWithFailureLog("getVersionEntryByGlobalID", [&]() {
        QSqlQuery* query = getPreparedGetVersionEntryByGlobalIDQuery();
        query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
        query->bindValue(QStringLiteral(":vGlobalID"), globalID);
        if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
            return false;
        readVersionEntry(*query, entry);
        return true;
    });
}

bool CDBAPI::insertVersionEntry(const CDBVersionEntry& entry, quint32& newVersionID)
{
    QSqlQuery* query = getPreparedInsertVersionEntryQuery();
    // The row's ID comes from the server: NULL goes in.
    query->bindValue(QStringLiteral(":vID"), QVariant(QVariant::UInt));
    query->bindValue(QStringLiteral(":vSpaceID"), entry.m_SpaceID);
    query->bindValue(QStringLiteral(":vFileID"), entry.m_FileID);
    query->bindValue(QStringLiteral(":vCreatorID"), entry.m_CreatorID);
    query->bindValue(QStringLiteral(":vGlobalID"), entry.m_GlobalID);
    query->bindValue(QStringLiteral(":vDeleterID"), entry.m_DeleterID);
    query->bindValue(QStringLiteral(":vCreated"), entry.m_Created);
    query->bindValue(QStringLiteral(":vTrashTime"), entry.m_TrashTime);
    query->bindValue(QStringLiteral(":vArchiveTime"), entry.m_ArchiveTime);
    query->bindValue(QStringLiteral(":vSize"), entry.m_Size);
    query->bindValue(QStringLiteral(":vArchiveSize"), entry.m_ArchiveSize);
    query->bindValue(QStringLiteral(":vVersionNo"), entry.m_VersionNo);
    query->bindValue(QStringLiteral(":vFlags"), entry.m_Flags);
    query->bindValue(QStringLiteral(":vAddedToSpace"), entry.m_AddedToSpace);
    query->bindValue(QStringLiteral(":vFingerprint"), entry.m_Fingerprint);
    if (!m_Connection.executeQuery(*query))
        return false;
    // An insert without a new ID is no success: the caller would name a row that is not there.
    return m_Connection.lastInsertID(*query, newVersionID);
}

bool CDBAPI::getVersionMetaEntryByGlobalID(const QByteArray& globalID, CDBVersionMetaEntry& entry)
{
    QSqlQuery* query = getPreparedGetVersionMetaEntryByGlobalID();
    query->bindValue(QStringLiteral(":fmGlobalID"), globalID);
    if (!executeSelect(*query, CDBConnection::eExactlyOneRow))
        return false;
    readVersionMetaEntry(*query, entry);
    return true;
}

bool CDBAPI::versionMetaEntryExists(const QByteArray& globalID)
{
    QSqlQuery* query = getPreparedGetVersionMetaEntryByGlobalID();
    query->bindValue(QStringLiteral(":fmGlobalID"), globalID);
    return executeSelect(*query, CDBConnection::eExactlyOneRow);
}

bool CDBAPI::getPublishedVersionMetaEntryByFileAndSpaceID(const CDBVersionMetaEntry& probe,
                                                          QList<CDBVersionMetaEntry>& entries)
{
    QSqlQuery* query = getPreparedGetPublishedVersionMetaEntryByFileAndSpaceID();
    query->bindValue(QStringLiteral(":vmSpaceID"), probe.m_SpaceID);
    query->bindValue(QStringLiteral(":vmFileID"), probe.m_FileID);
    query->bindValue(QStringLiteral(":vmType"), probe.m_Type);
    query->bindValue(QStringLiteral(":vmName"), probe.m_Name);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return true;
    entries.clear();
    do {
        CDBVersionMetaEntry entry;
        entry.m_ID = query->value(0);
        entry.m_SpaceID = query->value(1);
        entry.m_VersionID = query->value(2);
        entry.m_FileID = query->value(3);
        entries.append(entry);
    } while (query->next());
    return true;
}

bool CDBAPI::getVersionMetaEntrysByGlobalID(const QByteArray& versionGlobalID, QList<CDBVersionMetaEntry>& entries)
{
    QSqlQuery* query = getPreparedGetVersionMetaEntrysByGlobalID();
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return true;
    entries.clear();
    do {
        CDBVersionMetaEntry entry;
        readVersionMetaEntry(*query, entry);
        entries.append(entry);
    } while (query->next());
    return true;
}

// ---- version tree --------------------------------------------------------------------------------

bool CDBAPI::getConflictedGlobalVersionIDsByID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs)
{
    QSqlQuery* query = getPreparedGetConflictedGlobalVersionIDsByID();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":pvFileID"), fileID);
    query->bindValue(QStringLiteral(":pvSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":pvSpaceID_1"), spaceID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return true;
    globalIDs.clear();
    do {
        globalIDs.append(query->value(0).toByteArray());
    } while (query->next());
    return true;
}

bool CDBAPI::readVersionIDList(QSqlQuery* query, quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs)
{
    static const char* const suffixes[] = {"", "_1", "_2", "_3", "_4", "_5"};
    for (const char* suffix : suffixes) {
        query->bindValue(QStringLiteral(":pvSpaceID") + QLatin1String(suffix), spaceID);
        query->bindValue(QStringLiteral(":pvFileID") + QLatin1String(suffix), fileID);
    }
    if (!executeSelect(*query, CDBConnection::eAtLeastOneRow))
        return false;
    do {
        const quint32 id = query->value(0).toUInt();
        if (!versionIDs.contains(id))
            versionIDs.append(id);
    } while (query->next());
    return true;
}

bool CDBAPI::getConflictedVersions(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs, bool plainRead)
{
    return readVersionIDList(plainRead ? getPreparedGetConflictedVersionsQuery()
                                       : getPreparedGetConflictedVersionsForUpdateQuery(),
                             spaceID, fileID, versionIDs);
}

bool CDBAPI::getVersionTreeLeafNodes(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs, bool forUpdate)
{
    return readVersionIDList(forUpdate ? getPreparedGetVersionTreeLeafNodesForUpdateQuery()
                                       : getPreparedGetVersionTreeLeafNodesQuery(),
                             spaceID, fileID, versionIDs);
}

// ---- numbering and archive cache -----------------------------------------------------------------

bool CDBAPI::findMultipleVersionNumbers(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedFindMultipleVersionNumbersForUpdateQuery();
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    return executeSelect(*query, CDBConnection::eAtLeastOneRow);
}

bool CDBAPI::getVersionsToDeleteFromArchiveCache(qint64 archiveSize, qint64 archiveCacheSize,
                                                 QList<CDBVersionEntry>& entries)
{
    if (archiveSize <= archiveCacheSize)
        return false;
    QSqlQuery* query = getPreparedGetVersionsToDeleteFromArchiveCache();
    query->bindValue(QStringLiteral(":vArchiveSize"), qint64(archiveSize - archiveCacheSize));
    if (!executeSelect(*query, CDBConnection::eAtLeastOneRow))
        return false;
    entries.clear();
    do {
        CDBVersionEntry entry;
        entry.m_SpaceID = query->value(0);
        entry.m_FileID = query->value(1);
        entry.m_ID = query->value(2);
        entry.m_GlobalID = query->value(3);
        entry.m_ArchiveSize = query->value(4);
        entry.m_ArchiveTime = utcDateTime(query->value(5));
        entries.append(entry);
    } while (query->next());
    return true;
}
