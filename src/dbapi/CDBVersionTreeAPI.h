#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlQuery>

#include "dbapi/CDBAPIFrame.h"

class CDBParentVersionEntry;
class CDBVersionMetaEntry;

// The statements of CDBVersionTreeAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_VERSION_TREE_STATEMENTS(X)                                                                            \
    X(VersionEntryQuery)                                                                                               \
    X(ParentVersionsQuery)                                                                                             \
    X(ClonedVersionsQuery)                                                                                             \
    X(InsertVersionMetaEntryQuery)                                                                                     \
    X(VersionMetaEntryQuery)                                                                                           \
    X(GetAllParentVersionEntryInfoByIDForCopyQuery)                                                                    \
    X(SetParentVersionEntryFlagByIDQuery)                                                                              \
    X(UnSetParentVersionEntryFlagByIDQuery)                                                                            \
    X(GetVersionMetaEntryByGlobalID)                                                                                   \
    X(GetPublishedVersionMetaEntryByFileAndSpaceID)                                                                    \
    X(GetVersionMetaEntrysByGlobalID)                                                                                  \
    X(GetConflictedGlobalVersionIDsByID)                                                                               \
    X(GetVersionTreeLeafNodesQuery)                                                                                    \
    X(GetVersionTreeLeafNodesForUpdateQuery)                                                                           \
    X(GetConflictedVersionsQuery)                                                                                      \
    X(GetConflictedVersionsForUpdateQuery)                                                                             \
    X(InsertParentVersionEntryQuery)                                                                                   \
    X(DeleteParentVersionEntryQuery)                                                                                   \
    X(DeleteParentVersionEntriesByFileIDQuery)                                                                         \
    X(DeleteParentVersionBySpaceIDEntryQuery)                                                                          \
    X(DeleteVersionMetaEntriesQuery)                                                                                   \
    X(DeleteVersionMetaEntriesByFileIDQuery)                                                                           \
    X(DeleteAllVersionMetaEntriesQuery)                                                                                \
    X(DeleteVersionMetaEntryByGlobalIDQuery)                                                                           \
    X(DeleteFileMetaEntriesByFileIDQuery)                                                                              \
    X(DeleteAllFileMetaEntriesQuery)

// The version tree of a file (tbl_parentversion) with the meta rows of its
// versions (tbl_versionmeta) and of the file (tbl_filemeta): the parent links,
// the conflicted versions and leaves, comments and publication records.
class CDBVersionTreeAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_VERSION_TREE_STATEMENTS)

    bool getVersionMetaEntryByGlobalID(const QByteArray& globalID, CDBVersionMetaEntry& entry);
    bool versionMetaEntryExists(const QByteArray& globalID);
    bool getPublishedVersionMetaEntryByFileAndSpaceID(const CDBVersionMetaEntry& probe,
                                                      QList<CDBVersionMetaEntry>& entries);
    bool getVersionMetaEntrysByGlobalID(const QByteArray& versionGlobalID, QList<CDBVersionMetaEntry>& entries);
    bool getConflictedGlobalVersionIDsByID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs);
    // A set flag takes the plain statement, a clear flag the locking one.
    bool getConflictedVersions(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs, bool plainRead);
    bool getVersionTreeLeafNodes(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs, bool forUpdate);

    // ---- parent versions, file and version meta ------------------------------------------------------
    bool insertParentVersionEntry(const CDBParentVersionEntry& entry, quint32& newID);
    bool deleteParentVersionEntry(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool deleteParentVersionEntry(const CDBParentVersionEntry& entry, qint32& rowsAffected);
    bool deleteParentVersionEntriesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteVersionMetaEntries(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool deleteVersionMetaEntriesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteFileMetaEntriesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteAllVersionMetaEntries(quint32 spaceID);
    bool deleteAllFileMetaEntries(quint32 spaceID);

    // ---- resolved mark -------------------------------------------------------------------------------
    bool setParentVersionEntryResolved(quint32 spaceID, quint32 fileID, quint32 versionID);

    // ---- version meta rows ---------------------------------------------------------------------------
    bool insertVersionMetaEntry(const CDBVersionMetaEntry& entry, quint32& newID);
    bool deleteVersionMetaEntryByGlobalID(quint32 spaceID, const QByteArray& globalID);

protected:
    CDBVersionTreeAPI();

private:
    bool readVersionIDList(QSqlQuery* query, quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs);
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_VERSION_TREE_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
