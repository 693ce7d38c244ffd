// CDBVersionTreeAPI: the version tree (tbl_parentversion), the meta rows of
// versions (tbl_versionmeta) and files (tbl_filemeta): parent links and their
// resolved mark, conflicted versions and leaves, comments and publications.
// The statement accessors.
#include "dbapi/CDBVersionTreeAPI.h"

#include "dbapi/CDBStatement.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
// The version-list statements log their text when they are built.
QString logged(const QString& text)
{
    KL_DEBUG << quoted(text);
    return text;
}

const char* const s_VersionMetaColumns =
    "ID, SpaceID, VersionID, FileID, Created, CreatorID, GlobalID, Type, Name, Value";

QString versionTreeLeafNodesText(bool forUpdate)
{
    const QString parents = CDBStatement::select("tbl_parentversion", "ParentID",
                                                 "SpaceID = :pvSpaceID_1 AND FileID = :pvFileID_1", "ParentID");
    const QString condition =
        QStringLiteral("SpaceID = :pvSpaceID AND FileID = :pvFileID AND Flags IN (0) AND VersionID NOT IN (%1) ")
            .arg(parents);
    return CDBStatement::select(QStringLiteral("tbl_parentversion"), QStringLiteral("VersionID"), condition, QString(),
                                QString(), QStringLiteral("VersionID ASC "), true, forUpdate);
}

QString conflictedVersionsText(bool forUpdate)
{
    const QString links =
        CDBStatement::select("tbl_parentversion", "VersionID , ParentID",
                             "SpaceID = :pvSpaceID_1 AND FileID = :pvFileID_1", nullptr, nullptr, nullptr, true);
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
    const QString parentsOfFile2 = CDBStatement::select("tbl_parentversion", "ParentID",
                                                        "SpaceID = :pvSpaceID_5 AND FileID = :pvFileID_5", "ParentID");
    const QString second = CDBStatement::select(
        counted, QStringLiteral("VersionID"),
        QStringLiteral("1 < X.C AND SpaceID = :pvSpaceID_4 AND FileID = :pvFileID_4 AND Flags IN (0) AND VersionID "
                       "NOT IN (%1)")
            .arg(parentsOfFile2),
        QString(), QString(), QString(), false, forUpdate);
    return CDBStatement::unionSelect(first, second, "VersionID ASC ");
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

QString insertVersionMetaEntryQueryText()
{
    const QString text = CDBStatement::insertInto(
        "tbl_versionmeta", "ID , SpaceID , VersionID , FileID , Type , Name , Value , Created , CreatorID ,GlobalID",
        ":vmID , :vmSpaceID , :vmVersionID , :vmFileID , :vmType , :vmName , :vmValue , :vmCreated , :vmCreatorID "
        ", :fmGlobalID");
    KL_DEBUG << quoted(text);
    return text;
}

QString versionMetaEntryQueryText()
{
    const QString text = CDBStatement::select(
        "tbl_versionmeta vm, tbl_device d, tbl_user u",
        "vm.ID , vm.SpaceID , vm.VersionID , vm.Type , vm.Name , vm.Value , vm.Created , vm.CreatorID , "
        "u.UserName , vm.GlobalID",
        "vm.VersionID = :vmVersionID AND vm.CreatorID = d.GlobalID AND d.SpaceID = vm.SpaceID AND d.UserID = u.ID",
        nullptr, nullptr,
        "vm.Created DESC ", true);
    KL_DEBUG << quoted(text);
    return text;
}
} // namespace

KL_DBAPI_STATEMENT(
    CDBVersionTreeAPI, VersionEntryQuery,
    logged(CDBStatement::select(
        "tbl_version v , tbl_device d , tbl_user u , tbl_file f",
        "v.ID , v.SpaceID , v.FileID , v.CreatorID , v.GlobalID , v.Created , v.Size ,  abs(v.VersionNo) , "
        "v.Flags , v.AddedToSpace , u.UserName , f.CurrentVersionID , f.CurrentVersionInFSID",
        "v.FileID = :vFileID AND v.SpaceID = :vSpaceID AND v.CreatorID = d.GlobalID AND d.SpaceID = v.SpaceID AND "
        "d.UserID = u.ID AND f.ID = v.FileID",
        nullptr, nullptr, " abs(v.VersionNo) DESC ", true)))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, ParentVersionsQuery,
                   logged(CDBStatement::select("tbl_version v , tbl_version v2 , tbl_parentversion pv",
                                               "pv.VersionID ,  abs(v.VersionNo) ",
                                               "pv.DisplayParentID = v.ID AND pv.VersionID = v2.ID AND pv.SpaceID = "
                                               ":vSpaceID AND pv.FileID = :pvFileID",
                                               nullptr, nullptr, "abs (v2.VersionNo) DESC, abs(v.VersionNo) DESC ")))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, ClonedVersionsQuery,
                   logged(CDBStatement::select("tbl_version v , tbl_version v2 , tbl_parentversion pv",
                                               "pv.VersionID ,  abs(v.VersionNo) ",
                                               "pv.ClonedVersionID = v.ID AND pv.VersionID = v2.ID AND pv.SpaceID = "
                                               ":vSpaceID AND pv.FileID = :pvFileID",
                                               nullptr, nullptr, "abs (v2.VersionNo) DESC", true)))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, InsertVersionMetaEntryQuery, insertVersionMetaEntryQueryText())

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, VersionMetaEntryQuery, versionMetaEntryQueryText())

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, GetAllParentVersionEntryInfoByIDForCopyQuery,
                   CDBStatement::select("tbl_parentversion", "VersionID , ParentID , Flags",
                                        "SpaceID = :pvSpaceID AND FileID = :pvFileID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, SetParentVersionEntryFlagByIDQuery,
                   CDBStatement::update("tbl_parentversion", "Flags = Flags | :pvFlags",
                                        "SpaceID = :pvSpaceID AND FileID = :pvFileID AND VersionID = :pvVersionID AND "
                                        "Flags & :pvFlags_1 = 0"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, UnSetParentVersionEntryFlagByIDQuery,
                   CDBStatement::update("tbl_parentversion", "Flags = Flags & ( ~:pvFlags )",
                                        "SpaceID = :pvSpaceID AND FileID = :pvID AND VersionID = :pvVersionID AND "
                                        "Flags & :pvFlags_1 = 1"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, GetVersionMetaEntryByGlobalID,
                   CDBStatement::select("tbl_versionmeta", s_VersionMetaColumns,
                                        "GlobalID = :fmGlobalID AND CreatorID IS NOT NULL ", nullptr, nullptr, nullptr,
                                        true))

KL_DBAPI_STATEMENT(
    CDBVersionTreeAPI, GetPublishedVersionMetaEntryByFileAndSpaceID,
    CDBStatement::select("tbl_versionmeta", "ID, SpaceID, VersionID, FileID",
                         "SpaceID = :vmSpaceID AND FileID = :vmFileID AND Type = :vmType AND Name = :vmName", nullptr,
                         nullptr, nullptr, true))

KL_DBAPI_STATEMENT(
    CDBVersionTreeAPI, GetVersionMetaEntrysByGlobalID,
    CDBStatement::select(
        "tbl_versionmeta vm LEFT JOIN tbl_version v ON v.ID = vm.VersionID AND v.FileID = vm.FileID AND "
        "v.SpaceID = vm.SpaceID",
        "vm.ID, vm.SpaceID, vm.VersionID, vm.FileID, vm.Created, vm.CreatorID, vm.GlobalID, vm.Type, vm.Name, "
        "vm.Value",
        "v.GlobalID = :vGlobalID AND vm.CreatorID IS NOT NULL AND v.CreatorID IS NOT NULL", nullptr, nullptr, nullptr,
        true))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, GetConflictedGlobalVersionIDsByID, conflictedGlobalVersionIDsText())

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, GetVersionTreeLeafNodesQuery, versionTreeLeafNodesText(false))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, GetVersionTreeLeafNodesForUpdateQuery, versionTreeLeafNodesText(true))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, GetConflictedVersionsQuery, conflictedVersionsText(false))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, GetConflictedVersionsForUpdateQuery, conflictedVersionsText(true))

KL_DBAPI_STATEMENT(
    CDBVersionTreeAPI, InsertParentVersionEntryQuery,
    CDBStatement::insertInto("tbl_parentversion",
                             "ID,SpaceID,FileID,VersionID,ParentID,Flags,DisplayParentID,ClonedVersionID",
                             ":pvID,:pvSpaceID,:pvFileID,:pvVersionID,:pvParentID,:pvFlags,:pvDisplayParentID,"
                             ":pvClonedVersionID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteParentVersionEntryQuery,
                   CDBStatement::deleteFrom("tbl_parentversion",
                                            "SpaceID = :pvSpaceID AND FileID = :pvFileID AND VersionID = :pvVersionID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteParentVersionEntriesByFileIDQuery,
                   CDBStatement::deleteFrom("tbl_parentversion", "SpaceID = :pvSpaceID AND FileID = :pvFileID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteParentVersionBySpaceIDEntryQuery,
                   CDBStatement::deleteFrom("tbl_parentversion", "SpaceID = :pvSpaceID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteVersionMetaEntriesQuery,
                   CDBStatement::deleteFrom("tbl_versionmeta",
                                            "SpaceID = :vmSpaceID AND FileID = :vmFileID AND VersionID = :vmVersionID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteVersionMetaEntriesByFileIDQuery,
                   CDBStatement::deleteFrom("tbl_versionmeta", "SpaceID = :vmSpaceID AND FileID = :vmFileID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteAllVersionMetaEntriesQuery,
                   CDBStatement::deleteFrom("tbl_versionmeta", "SpaceID = :vmSpaceID"))

// The meta value's own global ID is bound as ":fmGlobalID".
KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteVersionMetaEntryByGlobalIDQuery,
                   CDBStatement::deleteFrom("tbl_versionmeta", "SpaceID = :vmSpaceID AND GlobalID = :fmGlobalID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteFileMetaEntriesByFileIDQuery,
                   CDBStatement::deleteFrom("tbl_filemeta", "SpaceID = :fmSpaceID AND FileID = :fmFileID"))

KL_DBAPI_STATEMENT(CDBVersionTreeAPI, DeleteAllFileMetaEntriesQuery,
                   CDBStatement::deleteFrom("tbl_filemeta", "SpaceID = :fmSpaceID"))
