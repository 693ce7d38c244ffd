#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlQuery>

#include "dbapi/CDBAPIFrame.h"

class CDBVersionEntry;

// The statements of CDBVersionRowsAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_VERSION_ROW_STATEMENTS(X)                                                                             \
    X(GetFileGlobalIDByIDQuery)                                                                                        \
    X(LastSynchronizedVersionByGlobalFileIDForUpdateQuery)                                                             \
    X(LastVersionByFileIDForUpdateQuery)                                                                               \
    X(GetVersionIDFlagsByGlobalIDQuery)                                                                                \
    X(GetVersionIDFlagsByGlobalIDForUpdateQuery)                                                                       \
    X(GetFingerprintByIDQuery)                                                                                         \
    X(GetFileGlobalIDByGlobalVersionIDQuery)                                                                           \
    X(GetFileGlobalIDByVersionIDQuery)                                                                                 \
    X(GetVersionGlobalIDByIDQuery)                                                                                     \
    X(GetVersionGlobalIDByIDForUpdateQuery)                                                                            \
    X(GetVersionFlagsByIDQuery)                                                                                        \
    X(GetVersionFlagsByIDForUpdateQuery)                                                                               \
    X(GetAllVersionEntryInfoByFileIDForCopyQuery)                                                                      \
    X(GetAllDeletedVersionGlobalIDsByFileIDQuery)                                                                      \
    X(GetAllDeletedVersionGlobalIDsByFileIDForUpdateQuery)                                                             \
    X(GetAllVersionGlobalIDsByFileIDQuery)                                                                             \
    X(GetAllVersionGlobalIDsByFileIDForUpdateQuery)                                                                    \
    X(GetAllUnarchivedVersionGlobalIDsByFileIDQuery)                                                                   \
    X(GetAllUnarchivedVersionGlobalIDsByFileIDForUpdateQuery)                                                          \
    X(GetAllVersionIDsAndVersionNumbersQuery)                                                                          \
    X(GetAllVersionIDsAndVersionNumbersForUpdateQuery)                                                                 \
    X(GetIDsByGlobalVersionIDQuery)                                                                                    \
    X(GetVersionEntryByLocalIDQuery)                                                                                   \
    X(GetVersionEntryByGlobalIDQuery)                                                                                  \
    X(InsertVersionEntryQuery)                                                                                         \
    X(UpdateVersionGlobalIDByIDQuery)                                                                                  \
    X(UpdateVersionNoByGlobalIDQuery)                                                                                  \
    X(UpdateVersionNoByIDQuery)                                                                                        \
    X(FindMultipleVersionNumbersForUpdateQuery)                                                                        \
    X(DetermineCurrentVersionIDQuery)                                                                                  \
    X(GetVersionSpaceByGlobalIDQuery)                                                                                  \
    X(GetVersionsByGlobalIDPatternQuery)                                                                               \
    X(GetPathsByVersionGlobalIDPatternQuery)

// The version rows (tbl_version) as they are read and numbered: whether a
// version is known by its global ID, its row, the lists of a file's versions,
// the version numbers (negative until the server log confirms a version made
// here) and the choice of a file's current version.
class CDBVersionRowsAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_VERSION_ROW_STATEMENTS)

    // Existence checks by global ID: true when exactly one row is in the space.
    bool globalVersionIDExists(quint32 spaceID, const QByteArray& globalID, quint32& versionID, bool forUpdate);
    bool globalVersionIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& versionID, qint32& versionNo,
                                 bool forUpdate);
    bool globalVersionIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& versionID, bool& isDeleted,
                                 bool& isCompressed, bool& isArchived, bool forUpdate);

    // ---- fingerprints, global IDs and version lists --------------------------------------------------
    bool getFingerprintByID(quint32 spaceID, quint32 versionID, QByteArray& fingerprint);
    bool getGlobalFileIDByGlobalVersionID(quint32 spaceID, const QByteArray& globalVersionID, QByteArray& globalFileID);
    bool getGlobalFileIDByVersionID(quint32 spaceID, quint32 versionID, QByteArray& globalFileID);
    bool getGlobalFileIDByID(quint32 spaceID, quint32 fileID, QByteArray& globalFileID);
    bool getGlobalVersionIDByID(quint32 spaceID, quint32 versionID, QByteArray& globalID, bool forUpdate);
    bool getAllDeletedVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                               bool forUpdate);
    bool getAllVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs, bool forUpdate);
    bool getAllUnarchivedVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                                  bool forUpdate);
    bool getAllVersionIDsAndVersionNumbers(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs,
                                           QList<qint32>& versionNumbers, bool forUpdate);
    bool getVersionEntryByLocalID(quint32 spaceID, quint32 versionID, CDBVersionEntry& entry);
    bool getVersionEntryByGlobalID(quint32 spaceID, const QByteArray& globalID, CDBVersionEntry& entry);
    // False, without a new ID, when the row was not inserted.
    bool insertVersionEntry(const CDBVersionEntry& entry, quint32& newVersionID);
    bool findMultipleVersionNumbers(quint32 spaceID, quint32 fileID);

    // ---- version numbers and current version ---------------------------------------------------------
    bool updateVersionNoByGlobalVersionID(quint32 spaceID, const QByteArray& versionGlobalID, qint32 versionNo);
    bool updateVersionNoByID(quint32 spaceID, quint32 versionID, qint32 versionNo);
    bool changeVersionNo(quint32 spaceID, quint32 versionID, qint32 versionNo);
    // Shifts the numbers down so that the smallest absolute number is 1; signs stay.
    bool renumberVersions(quint32 spaceID, quint32 fileID);
    bool assignNextLocalVersionNo(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool getLastSynchronizedVersion(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID,
                                    qint32& versionNo, QDateTime& created, qint64& size);
    bool getLastVersion(quint32 spaceID, quint32 fileID, quint32& versionID, qint32& versionNo, QDateTime& created,
                        qint64& size);
    // The newest unsynchronized version, else the newest synchronized one.
    bool determineCurrentVersionID(quint32 spaceID, quint32 fileID, quint32& versionID, qint32& versionNo);
    bool setVersionGlobalID(quint32 versionID, const QByteArray& globalID);
    bool getIDsByGlobalVersionID(quint32 spaceID, const QByteArray& versionGlobalID, quint32& fileID,
                                 quint32& versionID, QByteArray& fileGlobalID);

protected:
    CDBVersionRowsAPI();

private:
    bool readVersionIDFlags(const char* origin, quint32 spaceID, const QByteArray& globalID, quint32& versionID,
                            quint32& flags, qint32& versionNo, bool forUpdate);
    bool readVersionGlobalIDs(QSqlQuery* query, quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs);
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_VERSION_ROW_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
