#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "dbapi/CDBAPIFrame.h"

class CDBApiFileEntryInfo;
class CDBFileEntryInfo;

// The statements of CDBFileRowsAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_FILE_ROW_STATEMENTS(X)                                                                                \
    X(FileEntryQuery)                                                                                                  \
    X(GetTimeStampsForDirQuery)                                                                                        \
    X(GetTimeStampsForFileQuery)                                                                                       \
    X(WasteBasketEntries)                                                                                              \
    X(GetFileIDFlagsByGlobalIDQuery)                                                                                   \
    X(GetFileIDFlagsByGlobalIDForUpdateQuery)                                                                          \
    X(GetRootFileEntryInfoQuery)                                                                                       \
    X(GetRootFileEntryInfoForUpdateQuery)                                                                              \
    X(GetFileFlagsByIDQuery)                                                                                           \
    X(GetFileFlagsByIDForUpdateQuery)                                                                                  \
    X(GetFileEntryInfoByIDQuery)                                                                                       \
    X(GetFileEntryInfoByIDForUpdateQuery)                                                                              \
    X(GetFileEntryInfoByGlobalIDQuery)                                                                                 \
    X(GetNameConfirmedCountQuery)                                                                                      \
    X(GetAllFilesForEqualize)                                                                                          \
    X(GetAllDirectoriesForEqualize)                                                                                    \
    X(GetDirContentCurrentVersionInFsFileInfos)                                                                        \
    X(GetExistingDirContentFileInfosQuery)                                                                             \
    X(GetExistingDirContentFileInfosForUpdateQuery)                                                                    \
    X(GetExistingDirContentDirInfosQuery)                                                                              \
    X(GetExistingDirContentDirInfosForUpdateQuery)                                                                     \
    X(GetFileEntryInfoByIDForCopyQuery)                                                                                \
    X(GetFileEntryInfoByIDForCopyForUpdateQuery)                                                                       \
    X(GetFileEntryByLocalIDQuery)                                                                                      \
    X(GetFileEntryByGlobalIDQuery)                                                                                     \
    X(GetCurrentVersionIDByFileIDQuery)                                                                                \
    X(GetCurrentVersionIDByFileIDForUpdateQuery)                                                                       \
    X(GetCurrentVersionInFSEntryInfoForUpdateQuery)                                                                    \
    X(IsIdenticFileEntry)                                                                                              \
    X(GetEntriesByPathQuery)                                                                                           \
    X(GetFileCurrentVersionInfoQuery)                                                                                  \
    X(GetDirContentFilesByPath)                                                                                        \
    X(GetFileVersionListQuery)                                                                                         \
    X(GetAllFilesByGlobalSpaceID)                                                                                      \
    X(PathExistingFileEntryFlagsQuery)                                                                                 \
    X(PathExistingFileEntryFlagsForUpdateQuery)                                                                        \
    X(PathExistsExQuery)                                                                                               \
    X(PathExistsExForUpdateQuery)                                                                                      \
    X(DirDeletedFileIDsQuery)                                                                                          \
    X(DirDeletedFileIDsForUpdateQuery)                                                                                 \
    X(GetInvalidPathsQuery)                                                                                            \
    X(ExistingDirContentPathsQuery)                                                                                    \
    X(ExistingDirContentPathsForUpdateQuery)                                                                           \
    X(ExistingDirContentIDsQuery)                                                                                      \
    X(ExistingDirContentIDsForUpdateQuery)                                                                             \
    X(ExistingDirContentGlobalIDsQuery)                                                                                \
    X(ExistingDirContentGlobalIDsForUpdateQuery)                                                                       \
    X(TrashedFilesQuery)                                                                                               \
    X(GetCurrentVersionIDByGlobalFileIDQuery)                                                                          \
    X(GetCurrentVersionIDByGlobalFileIDForUpdateQuery)                                                                 \
    X(GetNonCurrentDirContentInFSFiles)                                                                                \
    X(GetNonCurrentDirContentInFSDirs)                                                                                 \
    X(GetIDsByGlobalFileIDQuery)

// The file rows (tbl_file) as they are read: whether a file or directory is
// known by its global ID or path, its row and its current versions, the
// content below a directory. The statements of the changes are in
// CDBFileChangesAPI.
class CDBFileRowsAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_FILE_ROW_STATEMENTS)

    bool globalFileIDExists(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                            bool& isTrashed, bool forUpdate);
    bool globalFileIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                              bool& isTrashed, QString& path, QString& name, bool forUpdate);
    bool globalFileIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                              bool& isTrashed, QString& path, QString& name, quint32& currentVersionID,
                              quint32& currentVersionInFSID, bool forUpdate);
    bool getRootFileEntryInfo(quint32 spaceID, quint32& rootID, QByteArray& rootGlobalID, bool forUpdate);
    bool getFileEntryInfoByID(quint32 spaceID, quint32 fileID, QString& path, QString& name, QByteArray& creatorID,
                              QDateTime& created, QByteArray& globalID, quint32& currentVersionID,
                              quint32& currentVersionInFSID, bool forUpdate);
    bool getFileNameByGlobalFileID(quint32 spaceID, const QByteArray& globalFileID, QString& name);
    bool isFileConflicted(quint32 spaceID, quint32 fileID, bool forUpdate);
    bool getFileEntryByLocalID(quint32 spaceID, quint32 fileID, CDBFileEntryInfo& entry);
    bool getFileEntryByGlobalID(quint32 spaceID, const QByteArray& globalID, CDBFileEntryInfo& entry);
    bool getCurrentVersionInFSEntryInfo(quint32 spaceID, quint32 fileID, quint32& versionID, qint64& size,
                                        QDateTime& created, QByteArray& creatorID, QByteArray& globalID,
                                        QByteArray& fingerprint);
    bool getCurrentVersionID(quint32 spaceID, quint32 fileID, quint32& versionID, bool forUpdate);
    bool getDirContentFilesByPath(const QByteArray& spaceGlobalID, const QString& path,
                                  QList<CDBApiFileEntryInfo>& entries);

    // ---- trash and current version -------------------------------------------------------------------
    bool getTrashedFiles(quint32 spaceID, QList<quint32>& fileIDs);
    bool getCurrentVersionID(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID, bool forUpdate);

    // ---- lookups -------------------------------------------------------------------------------------
    // Whether the live entry at the path is the object the disk shows; no entry is
    // Exceptions::CDBFileSystemException.
    bool isIdenticFileEntry(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                            bool expectDirectory, quint64& fsIDInDB);
    bool directoryExists(quint32 spaceID, const QString& path, const QString& name, bool locking, quint32& id,
                         QByteArray& globalID);
    bool getDeletedDirEntryIDs(quint32 spaceID, const QString& path, const QString& name, bool locking, quint32& id,
                               QByteArray& globalID);
    bool getIDsByGlobalFileID(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID, quint32& fileID,
                              QByteArray& versionGlobalID);
    // True when no name change of the entry waits for its confirmation.
    bool isNameConfirmed(quint32 spaceID, quint32 fileID, quint32& counter);
    // The live entries below a directory, given as its full path with the trailing "/",
    // at any depth; appended to the list.
    bool getExistingDirContentIDs(quint32 spaceID, const QString& directoryPath, bool locking, QList<quint32>& ids);
    bool getExistingDirContentGlobalIDs(quint32 spaceID, const QString& directoryPath, bool locking,
                                        QStringList& globalIDs);
    // Each distinct Path once, ascending.
    bool getExistingDirContentPaths(quint32 spaceID, const QString& directoryPath, bool locking, QStringList& paths);
    bool getTimeStampsForDir(quint32 spaceID, quint32 directoryID, QDateTime& created);
    bool getTimeStampsForFile(quint32 spaceID, quint32 fileID, quint32 versionID, QDateTime& created,
                              QDateTime& modified);

protected:
    CDBFileRowsAPI();

private:
    bool readFileIDFlags(const char* origin, quint32 spaceID, const QByteArray& globalID, quint32& fileID,
                         bool& isFolder, bool& isTrashed, QString& path, QString& name, quint32& currentVersionID,
                         quint32& currentVersionInFSID, bool forUpdate);
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_FILE_ROW_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
