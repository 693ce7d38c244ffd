#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QVariant>

#include "dbapi/CDBAPIFrame.h"

class CDBVersionEntry;

// The statements of CDBVersionStateAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_VERSION_STATE_STATEMENTS(X)                                                                           \
    X(GetDownloadEntriesRemaining)                                                                                     \
    X(SetFingerprintByIDQuery)                                                                                         \
    X(SetArchiveFingerprintByIDQuery)                                                                                  \
    X(GetNonCurrentVersionsToDeleteFromArchive)                                                                        \
    X(SetVersionDeleterByID)                                                                                           \
    X(UpdateArchiveSizeByGlobalID)                                                                                     \
    X(UpdateArchiveTimeByGlobalID)                                                                                     \
    X(SetVersionEntryArchiveSizeByGlobalID)                                                                            \
    X(SetVersionEntryArchiveSizeByID)                                                                                  \
    X(SetVersionEntryFlagByGlobalIDQuery)                                                                              \
    X(SetVersionEntryFlagByIDQuery)                                                                                    \
    X(UnSetVersionEntryFlagByGlobalIDQuery)                                                                            \
    X(UnSetVersionEntryFlagByIDQuery)                                                                                  \
    X(UnSetVersionFlagBySpaceIDQuery)                                                                                  \
    X(UnSetVersionFlagAllQuery)                                                                                        \
    X(SetVersionFlagsByIDQuery)                                                                                        \
    X(UpdateVersionFlagByIDQuery)                                                                                      \
    X(SetVersionTrashTimeByIDQuery)                                                                                    \
    X(GetVersionsToDeleteFromArchiveCache)                                                                             \
    X(GetArchiveSize)                                                                                                  \
    X(GetVersionsWithoutArchiveSizeOrArchiveTime)                                                                      \
    X(UpdateArchiveTimeByID)                                                                                           \
    X(UpdateArchiveTimeBySpaceID)                                                                                      \
    X(UpdateArchiveTime)                                                                                               \
    X(DeleteVersionEntryQuery)                                                                                         \
    X(DeleteVersionEntriesByFileIDQuery)                                                                               \
    X(DeleteVersionBySpaceIDEntryQuery)                                                                                \
    X(GetDownloadEntriesCurrent)

// The state of version rows (tbl_version): flag bits, fingerprints, the
// archive state of a version's blob and the choice of what to download or
// remove from the archive, and the deletion of version rows.
class CDBVersionStateAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_VERSION_STATE_STATEMENTS)

    bool getNonCurrentVersionsToDeleteFromArchive(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs);
    bool getVersionsToDeleteFromArchiveCache(qint64 archiveSize, qint64 archiveCacheSize,
                                             QList<CDBVersionEntry>& entries);

    // ---- archive size --------------------------------------------------------------------------------
    bool getArchiveSize(qint64& archiveSize);
    bool getVersionsWithoutArchiveSizeOrArchiveTime(QList<CDBVersionEntry>& versions);

    // ---- archive state -------------------------------------------------------------------------------
    // Flag, size and the current minute (UTC) as archive time; false when a statement did not run.
    bool setArchived(quint32 spaceID, const QByteArray& versionGlobalID, qint64 archiveSize);
    bool setArchived(quint32 spaceID, quint32 versionID, qint64 archiveSize);
    bool unsetArchived(quint32 spaceID, const QByteArray& versionGlobalID);
    bool unsetArchived(quint32 spaceID, quint32 versionID);
    bool unsetArchived(quint32 spaceID);
    bool unsetArchived();

    // ---- version flags and attributes ----------------------------------------------------------------
    // A non-zero selector writes 2 (deleted) as the whole of Flags, zero writes 0.
    bool setVersionFlags(quint32 spaceID, quint32 versionID, quint32 flagSelector);
    bool setDeleted(quint32 spaceID, quint32 versionID);
    bool setCorrupted(quint32 spaceID, quint32 versionID);
    bool setCorrupted(quint32 spaceID, const QByteArray& versionGlobalID);
    bool unsetCompressed(quint32 spaceID, quint32 versionID);
    bool setVersionTrashTime(quint32 spaceID, quint32 versionID, const QDateTime& trashTime);
    bool setVersionDeleterID(quint32 spaceID, quint32 versionID, const QByteArray& deleterID);
    bool setFingerprint(quint32 spaceID, quint32 versionID, const QByteArray& fingerprint);
    bool setArchiveFingerprint(quint32 spaceID, quint32 versionID, const QByteArray& archiveFingerprint);
    bool setFingerprints(quint32 spaceID, quint32 versionID, const QByteArray& fingerprint,
                         const QByteArray& archiveFingerprint);
    bool setArchiveSizeByGlobalID(quint32 spaceID, const QByteArray& versionGlobalID, qint64 archiveSize);
    bool setArchiveTimeByGlobalID(quint32 spaceID, const QByteArray& versionGlobalID, const QDateTime& archiveTime);
    bool deleteVersionEntry(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool deleteVersionEntriesByFileID(quint32 spaceID, quint32 fileID);

protected:
    CDBVersionStateAPI();

private:
    // The archive state of one version: `version` is its global ID (a byte
    // array) or its local ID (an unsigned integer).
    bool setArchivedVersion(quint32 spaceID, const QVariant& version, qint64 archiveSize);
    bool unsetArchivedVersion(quint32 spaceID, const QVariant& version);
    // The archive state of every version of a space, or of all spaces where `spaceID` is null.
    bool unsetArchivedRows(const QVariant& spaceID);
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_VERSION_STATE_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
