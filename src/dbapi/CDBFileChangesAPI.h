#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include "dbapi/CDBAPIFrame.h"
#include "dbapi/CDBFileRowsAPI.h"

class CDBFileEntryInfo;

// The statements of CDBFileChangesAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_FILE_CHANGE_STATEMENTS(X)                                                                             \
    X(IncNameConfirmedCountQuery)                                                                                      \
    X(DecNameConfirmedCountQuery)                                                                                      \
    X(SetFileEntryFlagByIDQuery)                                                                                       \
    X(SetFileEntryFlagByGlobalIDQuery)                                                                                 \
    X(UnSetFileEntryFlagByIDQuery)                                                                                     \
    X(UnSetFileEntryFlagByGlobalIDQuery)                                                                               \
    X(SetTrashFlagFileEntryByIDQuery)                                                                                  \
    X(UnSetTrashFlagFileEntryByIDQuery)                                                                                \
    X(MoveFileEntryByIDQuery)                                                                                          \
    X(RenameFileEntryByIDQuery)                                                                                        \
    X(MoveAndRenameFileEntryByIDQuery)                                                                                 \
    X(RenameFileEntryByGlobalIDQuery)                                                                                  \
    X(UpdateFileGlobalIDByIDQuery)                                                                                     \
    X(InsertFileEntryQuery)                                                                                            \
    X(UpdateFileEntriesPathQuery)                                                                                      \
    X(MoveFileEntryByGlobalIDQuery)                                                                                    \
    X(MoveAndRenameFileEntryByGlobalIDQuery)                                                                           \
    X(SetFSIDByIDQuery)                                                                                                \
    X(SetFSIDByGlobalIDQuery)                                                                                          \
    X(DeleteFileEntryByFileIDQuery)                                                                                    \
    X(DeleteFileBySpaceIDEntryQuery)                                                                                   \
    X(UpdateFileEntryCurrentVersionQuery)                                                                              \
    X(UpdateFileEntryCurrentVersionInFSQuery)                                                                          \
    X(UpdateFileEntryCurrentVersionInFSByGlobalIDQuery)                                                                \
    X(ResetFileEntryCurrentVersionInFSByGlobalIDQuery)                                                                 \
    X(ResetCurrentVersionInFSIDByPath)

// Its statements on value lists (CDBPreparedStatement).
#define KL_DBAPI_FILE_CHANGE_LIST_STATEMENTS(X) X(SetTrashFlagFileEntriesByIDQuery)

// The changes of file rows (tbl_file). Each changes the rows one statement
// touches and checks the count of rows it changed as its comment says; the
// operations of several statements are in CDBAPI.
class CDBFileChangesAPI : public virtual CDBFileRowsAPI
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_FILE_CHANGE_STATEMENTS)
    KL_DBAPI_DECLARE_LIST_STATEMENTS(KL_DBAPI_FILE_CHANGE_LIST_STATEMENTS)

    // False, without a new ID, when the row was not inserted.
    bool insertFileEntry(const CDBFileEntryInfo& entry, quint32& newFileID);
    bool setFileGlobalID(quint32 fileID, const QByteArray& globalID);

    // ---- current version and version on disk ---------------------------------------------------------
    // Version 0 marks the file as not on disk (NULL); 4294967295 marks a directory as present.
    bool setCurrentVersionInFS(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool unsetCurrentVersionInFS(quint32 spaceID, quint32 fileID);
    bool setCurrentVersionInFS(quint32 spaceID, const QByteArray& versionGlobalID);

    // ---- trash, move, rename, identity ---------------------------------------------------------------
    bool trashFileEntry(quint32 fileID, const QDateTime& trashTime);
    // One statement, one trash time; the IDs are bound as integers.
    bool trashFileEntries(const QList<QVariant>& fileIDs, const QDateTime& trashTime);
    bool untrashFileEntry(quint32 fileID);
    bool moveFileEntry(const CDBFileEntryInfo& entry, const CDBFileEntryInfo& target, bool byLocalID);
    bool renameFileEntry(const CDBFileEntryInfo& entry, const CDBFileEntryInfo& target, bool byLocalID);
    bool moveAndRenameFileEntry(const CDBFileEntryInfo& entry, const CDBFileEntryInfo& target, bool byLocalID);
    bool updateFileEntriesPath(quint32 spaceID, const QString& oldPath, const QString& newPath);
    // The content rows below a directory that moves or gets a new name: every live row
    // whose Path begins with the old directory path gets that beginning replaced by the new
    // one, and no other row changes. Both paths are full directory paths with their
    // trailing "/". Locks the content first; one transaction (its own or the caller's).
    bool updateDirContentPaths(quint32 spaceID, const QString& oldDirectoryPath, const QString& newDirectoryPath);
    bool resetCurrentVersionInFSForDir(quint32 spaceID, const QString& path, const QString& name);
    bool setFSID(quint32 spaceID, quint32 fileID, quint64 fsID);
    bool setFSID(quint32 spaceID, const QByteArray& globalID, quint64 fsID);
    bool incNameConfirmed(quint32 spaceID, quint32 fileID);
    bool decNameConfirmed(quint32 spaceID, quint32 fileID);
    bool deleteFileEntryByFileID(quint32 spaceID, quint32 fileID);

    // ---- current version -----------------------------------------------------------------------------
    bool setCurrentVersion(quint32 spaceID, quint32 fileID, quint32 versionID);

    // ---- conflict mark -------------------------------------------------------------------------------
    bool setConflicted(quint32 spaceID, quint32 fileID);
    bool unsetConflicted(quint32 spaceID, quint32 fileID);

protected:
    CDBFileChangesAPI();

private:
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_FILE_CHANGE_STATEMENTS, KL_DBAPI_FILE_CHANGE_LIST_STATEMENTS)
};
