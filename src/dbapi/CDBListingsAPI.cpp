// CDBListingsAPI: the file, directory and version listings of the local
// socket API, which name everything by global IDs and paths, and the reads of
// a file, of a version's parent links and of the version that a file's
// version limit removes.
#include "dbapi/CDBListingsAPI.h"

#include "dbapi/CDBApiFileEntryInfo.h"
#include "dbapi/CDBApiVersionEntry.h"
#include "dbapi/CDBSecretMask.h"
#include "dbapi/CDBStatement.h"
#include "dbapi/utcDateTime.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const char* const s_VersionListColumns =
    "v.GlobalID, s.GlobalID, f.GlobalID, v.CreatorID, v.Created, v.TrashTime, v.AddedToSpace, v.Size, v.VersionNo, "
    "v.Fingerprint, v.ArchiveTime, v.Flags, v2.VersionNo AS DisplayParentVersionNo, v2.GlobalID AS "
    "DisplayParentGLobalID , pv.ClonedVersionID";

// Every version of a file with each of its parent links and, where there is one, the link's display parent.
const char* const s_VersionJoin =
    "tbl_file f LEFT JOIN tbl_version v LEFT JOIN tbl_parentversion pv LEFT JOIN tbl_version v2 ON v2.ID = "
    "pv.DisplayParentID AND v2.SpaceID = pv.SpaceID AND v2.FileID = pv.FileID ON pv.VersionID = v.ID AND "
    "pv.SpaceID = v.SpaceID AND pv.FileID = v.FileID ON f.ID = v.FileID AND f.SpaceID = v.SpaceID , tbl_space s";

// The same, for the current version alone.
const char* const s_CurrentVersionJoin =
    "tbl_file f LEFT JOIN tbl_version v LEFT JOIN tbl_parentversion pv LEFT JOIN tbl_version v2 ON v2.ID = "
    "pv.DisplayParentID AND v2.SpaceID = pv.SpaceID AND v2.FileID = pv.FileID ON pv.VersionID = v.ID AND "
    "pv.SpaceID = v.SpaceID AND pv.FileID = v.FileID ON f.ID = v.FileID AND f.SpaceID = v.SpaceID AND "
    "f.CurrentVersionID = v.ID , tbl_space s";

const char* const s_VersionsByPathCondition =
    "s.GlobalID = :sGlobalID AND f.Path = :fPath AND f.SpaceID = s.ID AND f.Flags IN ( 0,4 ) AND f.GlobalID IS NOT "
    "NULL AND s.GlobalID IS NOT NULL AND v.GlobalID IS NOT NULL AND v.CreatorID IS NOT NULL";

const char* const s_DirColumns = "f.GlobalID, s.GlobalID, f.Path, f.Name, f.CreatorID, f.Created, f.TrashTime, f.Flags";

void readVersionColumns(const QSqlQuery& query, CDBApiVersionEntry& version)
{
    version.m_GlobalID = query.value(0);
    version.m_SpaceGlobalID = query.value(1);
    version.m_FileGlobalID = query.value(2);
    version.m_CreatorID = query.value(3);
    version.m_Created = query.value(4);
    version.m_TrashTime = query.value(5);
    version.m_AddedToSpace = query.value(6);
    version.m_Size = query.value(7);
    version.m_VersionNo = query.value(8);
    version.m_Fingerprint = query.value(9);
    version.m_ArchiveTime = utcDateTime(query.value(10));
    version.m_Flags = query.value(11);
}

// Folds the rows of one version, starting at the positioned row, into one
// record with one list element per parent link. True while rows are left,
// the query then standing on the first row of the next version.
bool foldVersion(QSqlQuery& query, CDBApiVersionEntry& version)
{
    readVersionColumns(query, version);
    do {
        version.m_DisplayParentVersionNos.append(query.value(12));
        version.m_DisplayParentGlobalIDs.append(query.value(13));
        if (!query.next())
            return false;
    } while (query.value(0) == version.m_GlobalID);
    return true;
}

void readVersionList(QSqlQuery& query, QList<CDBApiVersionEntry>& versions)
{
    versions.clear();
    bool more = true;
    while (more) {
        // Filled in place: a copy would turn the NULL of a missing display parent into 0.
        versions.append(CDBApiVersionEntry());
        more = foldVersion(query, versions.last());
    }
}

void readDirColumns(const QSqlQuery& query, CDBApiFileEntryInfo& dir)
{
    dir.m_GlobalID = query.value(0);
    dir.m_GlobalSpaceID = query.value(1);
    dir.m_Path = query.value(2);
    dir.m_Name = query.value(3);
    dir.m_CreatorID = query.value(4);
    dir.m_Created = query.value(5);
    dir.m_TrashTime = query.value(6);
    dir.m_Flags = query.value(7);
}

void readDirList(QSqlQuery& query, QList<CDBApiFileEntryInfo>& dirs)
{
    dirs.clear();
    do {
        CDBApiFileEntryInfo dir;
        readDirColumns(query, dir);
        dirs.append(dir);
    } while (query.next());
}

QString fileByGlobalIDText()
{
    const QString current = CDBStatement::subSelect("tbl_version v , tbl_file f", "v.ID, v.GlobalID",
                                                    "v.FileID = f.ID AND f.GlobalID = :fGlobalID");
    const QString inFileSystem = CDBStatement::subSelect("tbl_version v , tbl_file f", "v.ID, v.GlobalID",
                                                         "v.FileID = f.ID AND f.GlobalID = :fGlobalID_1");
    const QString tables = QStringLiteral("tbl_file f, tbl_space s, ") + current + QStringLiteral(" AS X, ") +
                           inFileSystem + QStringLiteral(" AS Y ");
    return CDBStatement::select(
        tables,
        QStringLiteral(
            "f.ID, f.SpaceID, f.GlobalID, s.GlobalID AS GlobalSpaceID, X.GlobalID AS CurrentVersionGlobalID, "
            "Y.GlobalID AS CurrentVersionInFSID, f.Path, f.Name, f.CreatorID, f.Created, f.TrashTime, "
            "f.Flags"),
        "s.GlobalID = :sGlobalID AND f.SpaceID = s.ID AND f.GlobalID = :fGlobalID_2 AND f.Flags IN ( 0,4) AND "
        "f.CurrentVersionID = X.ID AND f.CurrentVersionInFSID = Y.ID AND f.GlobalID IS NOT NULL AND s.GlobalID IS NOT "
        "NULL AND f.CreatorID IS NOT NULL AND X.GlobalID IS NOT NULL AND Y.GlobalID IS NOT NULL");
}

QString versionToDeleteByVersionLimitText()
{
    const QString oldest =
        CDBStatement::select("tbl_version v, tbl_space s", "MIN(v.VersionNo) AS VNO, s.VersionCount",
                             "v.SpaceID = :vSpaceID_1 AND v.FileID = :vFileID_1 AND s.ID = v.SpaceID AND "
                             "v.Flags IN(0,4,8,12,16,20) AND v.VersionNo > 0",
                             "v.FileID", "COUNT(v.ID) > s.VersionCount");
    const QString tables =
        QStringLiteral("%1, %2, (%3) AS m").arg(QStringLiteral("tbl_version v"), QStringLiteral("tbl_file f"), oldest);
    return CDBStatement::select(tables, QStringLiteral("v.GlobalID"),
                                "v.SpaceID = :vSpaceID AND v.FileID = :vFileID AND v.VersionNo = m.VNO AND "
                                "f.SpaceID = v.SpaceID AND f.ID = v.FileID AND f.CurrentVersionID != v.ID");
}
} // namespace

CDBListingsAPI::CDBListingsAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- statements ----------------------------------------------------------------------------------

KL_DBAPI_STATEMENT(
    CDBListingsAPI, GetFileVersionsByGlobalID,
    CDBStatement::select(s_VersionJoin, s_VersionListColumns,
                         "s.GlobalID = :sGlobalID AND f.GlobalID = :fGlobalID AND f.SpaceID = s.ID AND f.Flags "
                         "IN ( 0,4 ) AND f.GlobalID IS NOT NULL AND s.GlobalID IS NOT NULL AND v.GlobalID IS NOT "
                         "NULL AND v.CreatorID IS NOT NULL",
                         nullptr, nullptr, "abs(v.VersionNo) ASC"))

// A parent link is joined only together with its display parent.
KL_DBAPI_STATEMENT(
    CDBListingsAPI, GetFileVersionByGlobalID,
    CDBStatement::select("tbl_file f, tbl_space s, tbl_version v LEFT JOIN (tbl_parentversion pv, tbl_version "
                         "v2) ON v.ID = pv.VersionID AND pv.SpaceID = v.SpaceID AND pv.FileID = v.FileID AND "
                         "v2.ID = pv.DisplayParentID AND v2.SpaceID = v.SpaceID AND v2.FileID = v.FileID",
                         s_VersionListColumns,
                         "s.GlobalID = :sGlobalID AND f.GlobalID = :fGlobalID AND v.GlobalID = :vGlobalID AND "
                         "f.ID = v.FileID AND s.ID = v.SpaceID AND f.Flags IN ( 0,4) AND f.GlobalID IS NOT NULL "
                         "AND s.GlobalID IS NOT NULL AND v.GlobalID IS NOT NULL AND v.CreatorID IS NOT NULL",
                         nullptr, nullptr, "abs(v.VersionNo) ASC"))

KL_DBAPI_STATEMENT(CDBListingsAPI, GetFileVersionsByPath,
                   CDBStatement::select(s_VersionJoin, s_VersionListColumns, s_VersionsByPathCondition, nullptr,
                                        nullptr, "f.Path , f.Name , abs(v.VersionNo) ASC"))

KL_DBAPI_STATEMENT(CDBListingsAPI, GetCurrentFileVersionByPath,
                   CDBStatement::select(s_CurrentVersionJoin, s_VersionListColumns, s_VersionsByPathCondition, nullptr,
                                        nullptr, "f.Path , f.Name , abs(v.VersionNo) ASC"))

KL_DBAPI_STATEMENT(
    CDBListingsAPI, GetDirContentDirByPath,
    CDBStatement::select("tbl_file f, tbl_space s", s_DirColumns,
                         "s.GlobalID = :sGlobalID AND f.Path = :fPath AND f.SpaceID = s.ID AND f.Flags IN ( 1,5) "
                         "AND f.GlobalID IS NOT NULL AND s.GlobalID IS NOT NULL AND f.CreatorID IS NOT NULL",
                         nullptr, nullptr, "f.Path ASC , f.Name ASC "))

KL_DBAPI_STATEMENT(
    CDBListingsAPI, GetDirByGlobalID,
    CDBStatement::select("tbl_file f, tbl_space s", s_DirColumns,
                         "s.GlobalID = :sGlobalID AND f.GlobalID = :fGlobalID AND f.SpaceID = s.ID AND f.Flags IN "
                         "( 1,5) AND f.GlobalID IS NOT NULL AND s.GlobalID IS NOT NULL AND f.CreatorID IS NOT "
                         "NULL"))

KL_DBAPI_STATEMENT(
    CDBListingsAPI, GetALLDirsByGlobalSpaceID,
    CDBStatement::select("tbl_file f, tbl_space s", s_DirColumns,
                         "s.GlobalID = :sGlobalID AND f.SpaceID = s.ID AND f.Flags IN ( 1,5) AND f.GlobalID IS "
                         "NOT NULL AND s.GlobalID IS NOT NULL AND f.CreatorID IS NOT NULL",
                         nullptr, nullptr, "f.Path ASC , f.Name ASC "))

KL_DBAPI_STATEMENT(CDBListingsAPI, GetFileByGlobalID, fileByGlobalIDText())

KL_DBAPI_STATEMENT(CDBListingsAPI, GetParentVersionEntryInfoByVersionID,
                   CDBStatement::select("tbl_parentversion", "ParentID , DisplayParentID , ClonedVersionID",
                                        "SpaceID = :pvSpaceID AND FileID = :pvFileID AND VersionID = :pvVersionID"))

KL_DBAPI_STATEMENT(CDBListingsAPI, GetVersionToDeleteByVersionLimit, versionToDeleteByVersionLimitText())

// ---- listings ------------------------------------------------------------------------------------

bool CDBListingsAPI::getFileVersionsByGlobalID(const QByteArray& fileGlobalID, const QByteArray& spaceGlobalID,
                                               QList<CDBApiVersionEntry>& versions)
{
    QSqlQuery* query = getPreparedGetFileVersionsByGlobalID();
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    query->bindValue(QStringLiteral(":fGlobalID"), fileGlobalID);
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getFileVersionsByGlobalID", __FILE__, __LINE__))
        return false;
    readVersionList(*query, versions);
    return true;
}

bool CDBListingsAPI::getFileVersionByGlobalID(const QByteArray& versionGlobalID, const QByteArray& fileGlobalID,
                                              const QByteArray& spaceGlobalID, CDBApiVersionEntry& version)
{
    QSqlQuery* query = getPreparedGetFileVersionByGlobalID();
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    query->bindValue(QStringLiteral(":fGlobalID"), fileGlobalID);
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (m_Connection.checkSelectResult(*query, CDBConnection::eNoRow))
        return false;
    query->first();
    foldVersion(*query, version);
    return true;
}

bool CDBListingsAPI::getFileVersionsByPath(const QByteArray& spaceGlobalID, const QString& path, bool currentOnly,
                                           QList<CDBApiVersionEntry>& versions)
{
    QSqlQuery* query = currentOnly ? getPreparedGetCurrentFileVersionByPath() : getPreparedGetFileVersionsByPath();
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    query->bindValue(QStringLiteral(":fPath"), path);
    if (!m_Connection.executeQuery(*query))
        return false;
    // Nothing in the folder is an answer too.
    if (!m_Connection.checkSelectResult(*query, CDBConnection::eAtLeastOneRow))
        return true;
    readVersionList(*query, versions);
    return true;
}

bool CDBListingsAPI::getDirContentDirsByPath(const QByteArray& spaceGlobalID, const QString& path,
                                             QList<CDBApiFileEntryInfo>& dirs)
{
    QSqlQuery* query = getPreparedGetDirContentDirByPath();
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    query->bindValue(QStringLiteral(":fPath"), path);
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getDirContentDirsByPath", __FILE__, __LINE__))
        return false;
    readDirList(*query, dirs);
    return true;
}

bool CDBListingsAPI::getDirByGlobalID(const QByteArray& spaceGlobalID, const QByteArray& dirGlobalID,
                                      CDBApiFileEntryInfo& dir)
{
    QSqlQuery* query = getPreparedGetDirByGlobalID();
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    query->bindValue(QStringLiteral(":fGlobalID"), dirGlobalID);
    if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getDirByGlobalID", __FILE__, __LINE__))
        return false;
    readDirColumns(*query, dir);
    return true;
}

bool CDBListingsAPI::getAllDirsByGlobalSpaceID(const QByteArray& spaceGlobalID, QList<CDBApiFileEntryInfo>& dirs)
{
    QSqlQuery* query = getPreparedGetALLDirsByGlobalSpaceID();
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getAllDirsByGlobalSpaceID", __FILE__, __LINE__))
        return false;
    readDirList(*query, dirs);
    return true;
}

bool CDBListingsAPI::getFileByGlobalID(const QByteArray& fileGlobalID, const QByteArray& spaceGlobalID,
                                       CDBApiFileEntryInfo& file)
{
    QSqlQuery* query = getPreparedGetFileByGlobalID();
    query->bindValue(QStringLiteral(":fGlobalID"), fileGlobalID);
    query->bindValue(QStringLiteral(":fGlobalID_1"), fileGlobalID);
    query->bindValue(QStringLiteral(":fGlobalID_2"), fileGlobalID);
    query->bindValue(QStringLiteral(":sGlobalID"), spaceGlobalID);
    KL_DEBUG << quoted(query->lastQuery());
    KL_DEBUG << CDBSecretMask::boundValuesText(*query);
    if (!executeYesNoSelect(*query, CDBConnection::eExactlyOneRow, "getFileByGlobalID", __FILE__, __LINE__))
        return false;
    file.m_ID = query->value(0);
    file.m_SpaceID = query->value(1);
    file.m_GlobalID = query->value(2);
    file.m_GlobalSpaceID = query->value(3);
    file.m_CurrentVersionGlobalID = query->value(4);
    file.m_CurrentVersionInFSGlobalID = query->value(5);
    file.m_Path = query->value(6);
    file.m_Name = query->value(7);
    file.m_CreatorID = query->value(8);
    file.m_Created = query->value(9);
    file.m_TrashTime = query->value(10);
    file.m_Flags = query->value(11);
    return true;
}

bool CDBListingsAPI::getParentVersionEntryInfoByVersionID(quint32 spaceID, quint32 fileID, quint32 versionID,
                                                          quint32& clonedVersionID, QList<quint32>& parentIDs,
                                                          QList<quint32>& displayParentIDs)
{
    QSqlQuery* query = getPreparedGetParentVersionEntryInfoByVersionID();
    query->bindValue(QStringLiteral(":pvSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":pvFileID"), fileID);
    query->bindValue(QStringLiteral(":pvVersionID"), versionID);
    if (!executeYesNoSelect(*query, CDBConnection::eAtLeastOneRow, "getParentVersionEntryInfoByVersionID",
                            __FILE__, __LINE__))
        return false;
    quint32 cloned = 0;
    do {
        parentIDs.append(query->value(0).toUInt());
        displayParentIDs.append(query->value(1).toUInt());
        cloned = query->value(2).toUInt();
    } while (query->next());
    clonedVersionID = cloned;
    return true;
}

bool CDBListingsAPI::getVersionToDeleteByVersionLimit(quint32 spaceID, quint32 fileID, QByteArray& versionGlobalID)
{
    QSqlQuery* query = getPreparedGetVersionToDeleteByVersionLimit();
    query->bindValue(QStringLiteral(":vFileID"), fileID);
    query->bindValue(QStringLiteral(":vFileID_1"), fileID);
    query->bindValue(QStringLiteral(":vSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vSpaceID_1"), spaceID);
    KL_DEBUG << quoted(query->lastQuery());
    KL_DEBUG << CDBSecretMask::boundValuesText(*query);
    if (!m_Connection.executeQuery(*query))
        return false;
    KL_DEBUG << m_Connection.rowCount(*query);
    if (!m_Connection.checkSelectResult(*query, CDBConnection::eExactlyOneRow))
        return false;
    versionGlobalID = query->value(0).toByteArray();
    return true;
}
