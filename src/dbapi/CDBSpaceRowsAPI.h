#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "dbapi/CDBAPIFrame.h"

class CDBSpaceEntry;
class CDBSpaceMetaEntry;

// The statements of CDBSpaceRowsAPI, one entry each: X(name) gives the accessor
// getPrepared<name>, its member and its entry in the statement listing.
#define KL_DBAPI_SPACE_ROW_STATEMENTS(X)                                                                               \
    X(DeleteSpaceMetaEntryByNameQuery)                                                                                 \
    X(SetSpaceRootByID)                                                                                                \
    X(SetSpaceLocalNameQuery)                                                                                          \
    X(UpdateSpaceURLAndDepotQuery)                                                                                     \
    X(UpdateSpaceURLByGlobalIDQuery)                                                                                   \
    X(UpdateSpacePollInterval)                                                                                         \
    X(UpdateUserInTblSpaceQuery)                                                                                       \
    X(UpdateOwnerInTblSpaceQuery)                                                                                      \
    X(SpaceIDsEntryQuery)                                                                                              \
    X(SpacesEntryQuery)                                                                                                \
    X(DeleteMarker)                                                                                                    \
    X(UpdateSpaceURLForUpdate)                                                                                         \
    X(SetRestoreIDQuery)                                                                                               \
    X(SetSpaceDeleteEntryQuery)                                                                                        \
    X(SetSpaceErrorQuery)                                                                                              \
    X(SetSpaceStatusQuery)                                                                                             \
    X(SetSpaceDownloadContentQuery)                                                                                    \
    X(SetSpaceVersionQuery)                                                                                            \
    X(SetSpaceTransferEnabledQuery)                                                                                    \
    X(SetSpaceSyncStatusQuery)                                                                                         \
    X(UpdateSpaceSyncState)                                                                                            \
    X(SetSpaceLogPositionQuery)                                                                                        \
    X(UpdateSpaceURLAndDepotByGlobalIDQuery)                                                                           \
    X(UpdateSpaceDepotDataQuery)                                                                                       \
    X(InsertSpace)                                                                                                     \
    X(DeleteSpaceEntryQuery)                                                                                           \
    X(SpaceDataForTransfer)                                                                                            \
    X(ReadInSpaceOrder)                                                                                                \
    X(OwnerExistsQuery)                                                                                                \
    X(SpaceExistsForUpdate)                                                                                            \
    X(SpaceExists)                                                                                                     \
    X(GetSpaceLogPositionQuery)                                                                                        \
    X(GetSpaceVersionQuery)                                                                                            \
    X(GlobalUserIDBySpaceIDQuery)                                                                                      \
    X(InsertSpaceMetaEntryQuery)                                                                                       \
    X(UpdateSpaceMetaEntryQuery)                                                                                       \
    X(ExistsSpaceMetaEntryQuery)                                                                                       \
    X(SpaceMetaEntryValueExistsQuery)                                                                                  \
    X(DeleteAllSpaceMetaEntriesByTypeQuery)                                                                            \
    X(DeleteSpaceMetaEntriesByValueQuery)                                                                              \
    X(DeleteSpaceMetaBySpaceIDEntryQuery)                                                                              \
    X(DeleteAllSpaceMetaEntriesQuery)                                                                                  \
    X(GetSpacesWithRootQuery)

// The space rows (tbl_space) and the space meta values (tbl_spacemeta). The
// space key and password are stored encrypted for the account
// (CDBSpaceSecrets) and handed out plain through one read path
// (CDBSpaceSecrets::readRow): the rows of the statements that select them are
// read through getSpacesWithRoot, getSpacesEntries and getSpaceDataForTransfer.
// OriginalName is stored as one URL path segment (CDBOriginalName).
class CDBSpaceRowsAPI : public virtual CDBAPIFrame
{
public:
    KL_DBAPI_DECLARE_STATEMENTS(KL_DBAPI_SPACE_ROW_STATEMENTS)

    bool deleteSpaceMetaEntryByName(const CDBSpaceMetaEntry& entry);
    bool setPollInterval(quint32 pollInterval);

    // ---- space rows and space meta values ------------------------------------------------------------
    // The space key and password are stored encrypted for the account
    // (CDBSpaceSecrets); OriginalName is stored as one URL path segment
    // (CDBOriginalName): a name that cannot be one is refused with
    // Exceptions::CDBAPIException, and so is a secret that cannot be encrypted.
    bool insertSpace(const CDBSpaceEntry& space, quint32& newSpaceID);
    // The spaces with their root entry, priority ascending, then ID descending,
    // with the space key and password plain (CDBSpaceSecrets::readRow); a
    // space whose secrets do not decrypt is listed without them (logged).
    // rootIDs holds each one's root entry ID. False when the statement did not run.
    bool getSpacesWithRoot(QList<CDBSpaceEntry>& spaces, QList<quint32>& rootIDs);
    // The rows of getPreparedSpacesEntryQuery in its column order, the space
    // key and password plain (CDBSpaceSecrets::readRow), appended; false when
    // the statement did not run.
    bool getSpacesEntries(QList<QVariantList>& rows);
    // The row of getPreparedSpaceDataForTransfer in its column order, the
    // space key plain; false when the space has no row.
    bool getSpaceDataForTransfer(quint32 spaceID, QVariantList& values);
    bool setSpaceDeleted(quint32 spaceID, quint32 deleted);
    bool setRestoreID(quint32 spaceID, quint64 restoreID);
    bool deleteMarker(quint32 spaceID);
    bool updateSpaceSyncState(quint32 spaceID, quint32 syncStatus);
    bool setSpaceLogPosition(quint32 spaceID, const QString& logPosition);
    bool ownerExists(quint32 spaceID);
    bool insertSpaceMetaEntry(const CDBSpaceMetaEntry& entry);
    // Updates the value of the key, inserting it when no row has the key.
    bool updateSpaceMetaEntry(const CDBSpaceMetaEntry& entry);
    bool deleteAllSpaceMetaEntriesByType(const QString& type);
    bool deleteSpaceMetaEntriesByValue(const QString& value);
    bool spaceMetaEntryValueExists(const CDBSpaceMetaEntry& entry);
    bool existsSpaceMetaEntry(const CDBSpaceMetaEntry& entry);
    bool getSpaceMetaEntryValue(quint32 spaceID, const QString& type, const QString& name, QString& value);
    bool getSpaceFileSystemType(quint32 spaceID, QString& value);

    // ---- existing spaces -----------------------------------------------------------------------------
    bool spaceExists(const QString& spaceName, const QString& spaceRoot, const QString& url, const QByteArray& globalID,
                     quint32& spaceID, bool locking);

    // ---- space attributes and single reads -----------------------------------------------------------
    void setSpaceRootPath(quint32 spaceID, const QString& rootPath);
    void setSpaceLocalName(quint32 spaceID, const QString& localName);
    // The member row of the space with that global ID; an unknown member is 20 / 202.
    bool updateUserInTblSpace(quint32 spaceID, const QString& userGlobalID);
    // Only while the space has no owner; otherwise 20 / 202 and the first owner stays.
    bool updateOwnerInTblSpace(quint32 spaceID, const QString& userGlobalID);
    bool updateSpaceDepotData(quint32 spaceID, const QString& url, quint32 depotType, const QByteArray& depotUserName,
                              const QByteArray& depotPassword, const QByteArray& depotGlobalID);
    bool getLogPosition(quint32 spaceID, QString& logPosition);
    // False when the space has no row.
    bool getSpaceVersion(quint32 spaceID, quint32& spaceVersion);
    QString getGlobalUserIDBySpaceID(quint32 spaceID);
    // The space's marker ID; empty when the space has none or no row.
    QString getSpaceDataForTransfer(quint32 spaceID);

protected:
    CDBSpaceRowsAPI();

private:
    KL_DBAPI_STATEMENT_MEMBERS(KL_DBAPI_SPACE_ROW_STATEMENTS, KL_DBAPI_NO_STATEMENTS)
};
