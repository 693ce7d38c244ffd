// CDBAPI: the conflict mark of a file, the resolved mark of the links from a
// version to its parents, the resolution of a conflict, and the statements of
// a file's version list.
#include "dbapi/CDBAPI.h"

#include "dbapi/CDBStatement.h"
#include "threading/logging/quoted.h"
#include "dbapi/runInTransaction.h"
#include "threading/logging/createLogStream.h"

namespace
{
const quint32 s_ConflictedFlag = 4;
const quint32 s_ResolvedFlag = 1;

// The version-list statements log their text when they are built.
QString logged(const QString& text)
{
    KL_DEBUG << quoted(text);
    return text;
}
} // namespace

// ---- statements of the version list --------------------------------------------------------------

QSqlQuery* CDBAPI::getPreparedVersionEntryQuery()
{
    return preparedQuery(eVersionEntryQuery, []() -> QString {
        return logged(CDBStatement::select(
            "tbl_version v , tbl_device d , tbl_user u , tbl_file f",
            "v.ID , v.SpaceID , v.FileID , v.CreatorID , v.GlobalID , v.Created , v.Size ,  abs(v.VersionNo) , "
            "v.Flags , v.AddedToSpace , u.UserName , f.CurrentVersionID , f.CurrentVersionInFSID",
            "v.FileID = :vFileID AND v.SpaceID = :vSpaceID AND v.CreatorID = d.GlobalID AND d.UserID = u.ID AND "
            "f.ID = v.FileID",
            nullptr, nullptr, " abs(v.VersionNo) DESC ", true));
    });
}

QSqlQuery* CDBAPI::getPreparedParentVersionsQuery()
{
    return preparedQuery(eParentVersionsQuery, []() -> QString {
        return logged(CDBStatement::select("tbl_version v , tbl_version v2 , tbl_parentversion pv",
                                           "pv.VersionID ,  abs(v.VersionNo) ",
                                           "pv.DisplayParentID = v.ID AND pv.VersionID = v2.ID AND pv.SpaceID = "
                                           ":vSpaceID AND pv.FileID = :pvFileID",
                                           nullptr, nullptr, "abs (v2.VersionNo) DESC, abs(v.VersionNo) DESC "));
    });
}

QSqlQuery* CDBAPI::getPreparedClonedVersionsQuery()
{
    return preparedQuery(eClonedVersionsQuery, []() -> QString {
        return logged(CDBStatement::select("tbl_version v , tbl_version v2 , tbl_parentversion pv",
                                           "pv.VersionID ,  abs(v.VersionNo) ",
                                           "pv.ClonedVersionID = v.ID AND pv.VersionID = v2.ID AND pv.SpaceID = "
                                           ":vSpaceID AND pv.FileID = :pvFileID",
                                           nullptr, nullptr, "abs (v2.VersionNo) DESC", true));
    });
}

// ---- marks ---------------------------------------------------------------------------------------

bool CDBAPI::setConflicted(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedSetFileEntryFlagByIDQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fFlags"), s_ConflictedFlag);
    query->bindValue(QStringLiteral(":fFlags_1"), s_ConflictedFlag);
    if (!m_Connection.executeQuery(*query))
        return false;
    KL_WARNING << quoted(query->lastQuery());
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseOperationFailure("setConflicted", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
    return true;
}

bool CDBAPI::unsetConflicted(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedUnSetFileEntryFlagByIDQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fFlags"), s_ConflictedFlag);
    query->bindValue(QStringLiteral(":fFlags_1"), s_ConflictedFlag);
    if (!m_Connection.executeQuery(*query))
        return false;
    KL_WARNING << quoted(query->lastQuery());
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow))
        raiseUnexpectedRows(*query, "unsetConflicted", __FILE__, __LINE__);
    return true;
}

bool CDBAPI::setParentVersionEntryResolved(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedSetParentVersionEntryFlagByIDQuery();
    query->bindValue(QStringLiteral(":pvSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":pvFileID"), fileID);
    query->bindValue(QStringLiteral(":pvVersionID"), versionID);
    query->bindValue(QStringLiteral(":pvFlags"), s_ResolvedFlag);
    query->bindValue(QStringLiteral(":pvFlags_1"), s_ResolvedFlag);
    return executeChange(*query, CDBConnection::eAtLeastOneRow, "setParentVersionEntryResolved", __FILE__, __LINE__);
}

bool CDBAPI::resolveConflict(quint32 spaceID, quint32 fileID, const QList<quint32>& versionIDs)
{
    return runInTransaction(m_Connection, [&]() {
        if (!isFileConflicted(spaceID, fileID, true))
            return false;
        QList<quint32> conflicted;
        if (!getConflictedVersions(spaceID, fileID, conflicted, true))
            return true;
        bool result = true;
        for (const quint32 versionID : versionIDs) {
            if (!conflicted.contains(versionID))
                continue;
            result = setParentVersionEntryResolved(spaceID, fileID, versionID);
            conflicted.removeAll(versionID);
        }
        QList<quint32> remaining;
        if (getConflictedVersions(spaceID, fileID, remaining, true)) {
            QStringList ids;
            for (const quint32 id : qAsConst(remaining))
                ids << QString::number(id);
            KL_WARNING << "still existing conflicts" << QStringLiteral("(%1)").arg(ids.join(QStringLiteral(", ")));
            return result;
        }
        result = unsetConflicted(spaceID, fileID);
        KL_WARNING << "unsetConflicted:" << (result ? "true" : "false");
        return result;
    });
}
