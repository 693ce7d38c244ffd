// CDBFileChangesAPI: changes of file rows (tbl_file): insertion, the flag
// bits (conflict, trash), move and rename, the paths of a directory's content,
// the current version and the version on disk, the file-system identity, the
// name-confirmation counter and the final deletion of a row.
#include "dbapi/CDBFileChangesAPI.h"

#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBLikePattern.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
const quint32 s_ConflictedFlag = 4;

const quint32 s_TrashedFlag = 2;

// Trash times are stored as milliseconds since 1970-01-01 00:00 UTC.
double trashMilliseconds(const QDateTime& time)
{
    return static_cast<double>(time.toMSecsSinceEpoch());
}

QString textValue(const QVariant& value)
{
    const QString text = value.toString();
    return text.isNull() ? QString(QLatin1String("")) : text;
}

enum TRowChange
{
    eMove,
    eRename,
    eMoveAndRename
};
} // namespace

// The statement of a row change, bound: the row named by its local or its
// global ID within the entry's space, the new values from the target.
static QSqlQuery* boundRowChange(CDBFileChangesAPI& api, TRowChange change, const CDBFileEntryInfo& entry,
                                 const CDBFileEntryInfo& target, bool byLocalID)
{
    QSqlQuery* query = nullptr;
    switch (change) {
    case eMove:
        query = byLocalID ? api.getPreparedMoveFileEntryByIDQuery() : api.getPreparedMoveFileEntryByGlobalIDQuery();
        break;
    case eRename:
        query = byLocalID ? api.getPreparedRenameFileEntryByIDQuery() : api.getPreparedRenameFileEntryByGlobalIDQuery();
        break;
    case eMoveAndRename:
        query = byLocalID ? api.getPreparedMoveAndRenameFileEntryByIDQuery()
                          : api.getPreparedMoveAndRenameFileEntryByGlobalIDQuery();
        break;
    }
    query->bindValue(QStringLiteral(":fSpaceID"), entry.m_SpaceID);
    if (byLocalID)
        query->bindValue(QStringLiteral(":fID"), entry.m_ID);
    else
        query->bindValue(QStringLiteral(":fGlobalID"), entry.m_GlobalID);
    if (change != eRename)
        query->bindValue(QStringLiteral(":fPath_1"), textValue(target.m_Path));
    if (change != eMove)
        query->bindValue(QStringLiteral(":fName_1"), textValue(target.m_Name));
    return query;
}

CDBFileChangesAPI::CDBFileChangesAPI()
{
    registerStatements(m_Statements.data(), static_cast<int>(m_Statements.size()));
}

// ---- marks ---------------------------------------------------------------------------------------

bool CDBFileChangesAPI::setConflicted(quint32 spaceID, quint32 fileID)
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

bool CDBFileChangesAPI::unsetConflicted(quint32 spaceID, quint32 fileID)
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

// ---- trash ---------------------------------------------------------------------------------------

bool CDBFileChangesAPI::trashFileEntry(quint32 fileID, const QDateTime& trashTime)
{
    QSqlQuery* query = getPreparedSetTrashFlagFileEntryByIDQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fTrashTime"), trashMilliseconds(trashTime));
    query->bindValue(QStringLiteral(":fFlags"), s_TrashedFlag);
    query->bindValue(QStringLiteral(":fFlags_1"), s_TrashedFlag);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "trashFileEntry", __FILE__, __LINE__);
}

bool CDBFileChangesAPI::trashFileEntries(const QList<QVariant>& fileIDs, const QDateTime& trashTime)
{
    if (!((!fileIDs.isEmpty()) && (fileIDs.first().canConvert(QVariant::UInt))))
        klThrowAssert("((!fileIDs.isEmpty()) && (fileIDs.first().canConvert(QVariant::UInt)))", __FILE__, __LINE__);
    // Every element becomes an integer, or the list is refused before any statement runs.
    QList<QVariant> ids;
    ids.reserve(fileIDs.size());
    for (const QVariant& element : fileIDs) {
        bool ok = false;
        const quint32 id = element.toUInt(&ok);
        if (!ok)
            klThrowAssert("every file ID converts to an unsigned integer", __FILE__, __LINE__);
        ids.append(id);
    }
    CDBPreparedStatement* statement = getPreparedSetTrashFlagFileEntriesByIDQuery();
    statement->bindValue(QStringLiteral(":fID"), ids);
    statement->bindValue(QStringLiteral(":fTrashTime"), trashMilliseconds(trashTime));
    statement->bindValue(QStringLiteral(":fFlags"), s_TrashedFlag);
    statement->bindValue(QStringLiteral(":fFlags_1"), s_TrashedFlag);
    int rows = -1;
    if (!executeListStatement(*statement, rows))
        return false;
    if (rows <= 0)
        raiseOperationFailure("trashFileEntries", __FILE__, __LINE__, 20, 202, "Unexpected rows affected.");
    return true;
}

bool CDBFileChangesAPI::untrashFileEntry(quint32 fileID)
{
    QSqlQuery* query = getPreparedUnSetTrashFlagFileEntryByIDQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fTrashTime"), QVariant(QVariant::Double));
    query->bindValue(QStringLiteral(":fFlags"), s_TrashedFlag);
    query->bindValue(QStringLiteral(":fFlags_1"), s_TrashedFlag);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "untrashFileEntry", __FILE__, __LINE__);
}

// ---- move and rename -----------------------------------------------------------------------------

bool CDBFileChangesAPI::moveFileEntry(const CDBFileEntryInfo& entry, const CDBFileEntryInfo& target, bool byLocalID)
{
    QSqlQuery* query = boundRowChange(*this, eMove, entry, target, byLocalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "moveFileEntry", __FILE__, __LINE__);
}

bool CDBFileChangesAPI::renameFileEntry(const CDBFileEntryInfo& entry, const CDBFileEntryInfo& target, bool byLocalID)
{
    QSqlQuery* query = boundRowChange(*this, eRename, entry, target, byLocalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "renameFileEntry", __FILE__, __LINE__);
}

bool CDBFileChangesAPI::moveAndRenameFileEntry(const CDBFileEntryInfo& entry, const CDBFileEntryInfo& target,
                                               bool byLocalID)
{
    QSqlQuery* query = boundRowChange(*this, eMoveAndRename, entry, target, byLocalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "moveAndRenameFileEntry", __FILE__, __LINE__);
}

// ---- directory content ---------------------------------------------------------------------------

bool CDBFileChangesAPI::updateFileEntriesPath(quint32 spaceID, const QString& oldPath, const QString& newPath)
{
    QSqlQuery* query = getPreparedUpdateFileEntriesPathQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fPath"), textValue(oldPath));
    query->bindValue(QStringLiteral(":fPath_1"), textValue(newPath));
    return executeChange(*query, CDBConnection::eAtLeastOneRow, "updateFileEntriesPath", __FILE__, __LINE__);
}

bool CDBFileChangesAPI::updateDirContentPaths(quint32 spaceID, const QString& oldDirectoryPath,
                                              const QString& newDirectoryPath)
{
    return runInTransaction(m_Connection, [&]() {
        QStringList paths;
        // Locked until the end of the transaction, so that the content cannot change in between.
        if (!getExistingDirContentPaths(spaceID, oldDirectoryPath, true, paths))
            return true; // an empty directory has no content to move
        bool result = true;
        for (const QString& path : qAsConst(paths)) {
            // Only the beginning is the directory's path: "/a/x/a/" moved from
            // "/a/" to "/b/" is "/b/x/a/". The collation matches names regardless
            // of letter case and normalisation, and so does this test.
            const int matched = CDBLikePattern::matchedLength(path, oldDirectoryPath);
            if (matched < 0) {
                KL_WARNING << "content path does not begin with the directory path:" << path << oldDirectoryPath;
                continue;
            }
            result = updateFileEntriesPath(spaceID, path, newDirectoryPath + path.mid(matched));
            if (!result)
                break;
        }
        return result;
    });
}

bool CDBFileChangesAPI::resetCurrentVersionInFSForDir(quint32 spaceID, const QString& path, const QString& name)
{
    QSqlQuery* query = getPreparedResetCurrentVersionInFSIDByPath();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fPath"), textValue(path));
    query->bindValue(QStringLiteral(":fName"), textValue(name));
    query->bindValue(QStringLiteral(":fPath_1"), CDBLikePattern::prefix(CDBLikePattern::directoryPath(path, name)));
    if (!m_Connection.executeQuery(*query))
        return false;
    return m_Connection.checkRowsAffected(*query, CDBConnection::eAtLeastOneRow);
}

// ---- identity and name confirmation --------------------------------------------------------------

bool CDBFileChangesAPI::setFSID(quint32 spaceID, quint32 fileID, quint64 fsID)
{
    Q_UNUSED(spaceID) // local IDs are unique over all spaces
    QSqlQuery* query = getPreparedSetFSIDByIDQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fFSID"), fsID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setFSID", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBFileChangesAPI::setFSID(quint32 spaceID, const QByteArray& globalID, quint64 fsID)
{
    // A global ID names one row per space only: the space is part of the condition.
    QSqlQuery* query = getPreparedSetFSIDByGlobalIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fGlobalID"), globalID);
    query->bindValue(QStringLiteral(":fFSID"), fsID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setFSID", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBFileChangesAPI::incNameConfirmed(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedIncNameConfirmedCountQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "incNameConfirmed", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBFileChangesAPI::decNameConfirmed(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedDecNameConfirmedCountQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    if (!m_Connection.executeQuery(*query))
        return false;
    // The counter never goes below 0, and a row that is gone is no error.
    if (m_Connection.numRowsAffected(*query) > 1)
        raiseOperationFailure("decNameConfirmed", __FILE__, __LINE__, 20, 203, "No or multiple entries found.");
    return true;
}

bool CDBFileChangesAPI::deleteFileEntryByFileID(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedDeleteFileEntryByFileIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fID"), fileID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "deleteFileEntryByFileID", __FILE__, __LINE__);
}

// ---- writes --------------------------------------------------------------------------------------

bool CDBFileChangesAPI::insertFileEntry(const CDBFileEntryInfo& entry, quint32& newFileID)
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

bool CDBFileChangesAPI::setFileGlobalID(quint32 fileID, const QByteArray& globalID)
{
    QSqlQuery* query = getPreparedUpdateFileGlobalIDByIDQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fGlobalID"), globalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setFileGlobalID", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

// ---- current version and version on disk ---------------------------------------------------------

bool CDBFileChangesAPI::setCurrentVersionInFS(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedUpdateFileEntryCurrentVersionInFSQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    // No version on disk is NULL, never 0.
    query->bindValue(QStringLiteral(":fCurrentVersionInFSID"),
                     versionID ? QVariant(versionID) : QVariant(QVariant::UInt));
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setCurrentVersionInFS", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBFileChangesAPI::unsetCurrentVersionInFS(quint32 spaceID, quint32 fileID)
{
    QSqlQuery* query = getPreparedUpdateFileEntryCurrentVersionInFSQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fCurrentVersionInFSID"), QVariant(QVariant::UInt));
    return executeChange(*query, CDBConnection::eExactlyOneRow, "unsetCurrentVersionInFS", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

bool CDBFileChangesAPI::setCurrentVersionInFS(quint32 spaceID, const QByteArray& versionGlobalID)
{
    QSqlQuery* query = getPreparedUpdateFileEntryCurrentVersionInFSByGlobalIDQuery();
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":vGlobalID"), versionGlobalID);
    return executeChange(*query, CDBConnection::eExactlyOneRow, "setCurrentVersionInFS", __FILE__, __LINE__, 203,
                         "No or multiple entries found.");
}

// ---- current version -----------------------------------------------------------------------------

bool CDBFileChangesAPI::setCurrentVersion(quint32 spaceID, quint32 fileID, quint32 versionID)
{
    QSqlQuery* query = getPreparedUpdateFileEntryCurrentVersionQuery();
    query->bindValue(QStringLiteral(":fID"), fileID);
    query->bindValue(QStringLiteral(":fSpaceID"), spaceID);
    query->bindValue(QStringLiteral(":fCurrentVersionID"), versionID);
    if (!m_Connection.executeQuery(*query))
        return false;
    if (!m_Connection.checkRowsAffected(*query, CDBConnection::eExactlyOneRow)) {
        KL_CRITICAL << "rows affected:" << m_Connection.numRowsAffected(*query);
        raiseOperationFailure("setCurrentVersion", __FILE__, __LINE__, 20, 203, "No or multiple entries found.");
    }
    return true;
}
