#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "dbapi/CDBAPICompoundStatementList.h"
#include "dbapi/CDBAPIRowStatementList.h"
#include "dbapi/CDBAPIStatementList.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBPreparedStatement.h"
#include "dbapi/EInvitationType.h"
#include "dbapi/IDBConnectionUser.h"

class CDBApiConfigEntry;
class CDBApiFileEntryInfo;
class CDBApiVersionEntry;
class CDBEventInEntry;
class CDBEventOutEntry;
class CDBParentVersionEntry;
class CDBSpaceEntry;
class CDBUserMetaEntry;
class CDBFileEntryInfo;
class CDBNotificationMessageEntry;
class CDBSpaceMetaEntry;
class CDBUploadEntry;
class CDBUserEntry;
class CDBDeviceEntry;
class CDBVersionEntry;
class CDBVersionMetaEntry;
class CException;
class CInvitationEntry;

// The database access object of one owner (a module, worker thread, job,
// dialog or socket peer), used by the thread that made it: its own connection
// and one member per statement, prepared on the first call of its accessor
// and reused until it is cleared. Operations bind by placeholder name, run
// inside whatever transaction the owner has open, and report a wrong row
// count as Exceptions::CDBAPIException.
//
// The operations are defined in the source files named after their topic
// (CDBAPIFileRows.cpp, CDBAPIVersionRows.cpp, CDBAPIMembers.cpp,
// CDBAPIQueues.cpp, and for the statements of CDBAPIRowStatementList.h the
// files named there); the frame is in CDBAPI.cpp.
class CDBAPI : public IDBConnectionUser
{
public:
    // An empty database name selects the default schema kl2.
    CDBAPI(const QString& name, const QString& databaseName);
    // As above, on a connection with the given settings (another server, a test's socket).
    CDBAPI(const QString& name, const QString& databaseName, const CDBConnectionSettings& settings);
    ~CDBAPI() override;
    CDBAPI(const CDBAPI&) = delete;
    CDBAPI& operator=(const CDBAPI&) = delete;

    void cleanUpRessources() override;
    // The statement catalogue (CDBStatementCatalogue): one line per entry,
    // "label" + statement text + "\n", preparing every listed statement.
    QString listPreparedStatements() override;
    // The accessor names of every statement, in listing order.
    static QStringList statementNames();

    bool executeQuery(QSqlQuery* query);
    CDBConnection& getConnection() { return m_Connection; }

    // Statement accessors.
#define KL_DBAPI_DECLARE_PLAIN(name) QSqlQuery* getPrepared##name();
#define KL_DBAPI_DECLARE_LIST(name) CDBPreparedStatement* getPrepared##name();
    KL_DBAPI_PLAIN_STATEMENTS(KL_DBAPI_DECLARE_PLAIN)
    KL_DBAPI_ROW_STATEMENTS(KL_DBAPI_DECLARE_PLAIN)
    KL_DBAPI_COMPOUND_STATEMENTS(KL_DBAPI_DECLARE_PLAIN)
    KL_DBAPI_LIST_STATEMENTS(KL_DBAPI_DECLARE_LIST)
#undef KL_DBAPI_DECLARE_PLAIN
#undef KL_DBAPI_DECLARE_LIST

    // Existence checks by global ID: true when exactly one row is in the space.
    bool globalVersionIDExists(quint32 spaceID, const QByteArray& globalID, quint32& versionID, bool forUpdate);
    bool globalVersionIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& versionID, qint32& versionNo,
                                 bool forUpdate);
    bool globalVersionIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& versionID, bool& isDeleted,
                                 bool& isCompressed, bool& isArchived, bool forUpdate);
    bool globalFileIDExists(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                            bool& isTrashed, bool forUpdate);
    bool globalFileIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                              bool& isTrashed, QString& path, QString& name, bool forUpdate);
    bool globalFileIDExistsEx(quint32 spaceID, const QByteArray& globalID, quint32& fileID, bool& isFolder,
                              bool& isTrashed, QString& path, QString& name, quint32& currentVersionID,
                              quint32& currentVersionInFSID, bool forUpdate);

    // File rows.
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
    // False, without a new ID, when the row was not inserted.
    bool insertFileEntry(const CDBFileEntryInfo& entry, quint32& newFileID);
    bool setFileGlobalID(quint32 fileID, const QByteArray& globalID);

    // Version rows, fingerprints and global IDs.
    bool getFingerprintByID(quint32 spaceID, quint32 versionID, QByteArray& fingerprint);
    bool getGlobalFileIDByGlobalVersionID(quint32 spaceID, const QByteArray& globalVersionID,
                                          QByteArray& globalFileID);
    bool getGlobalFileIDByVersionID(quint32 spaceID, quint32 versionID, QByteArray& globalFileID);
    bool getGlobalFileIDByID(quint32 spaceID, quint32 fileID, QByteArray& globalFileID);
    bool getGlobalVersionIDByID(quint32 spaceID, quint32 versionID, QByteArray& globalID, bool forUpdate);
    bool getAllDeletedVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                               bool forUpdate);
    bool getAllVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                        bool forUpdate);
    bool getAllUnarchivedVersionGlobalIDsByFileID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs,
                                                  bool forUpdate);
    bool getAllVersionIDsAndVersionNumbers(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs,
                                           QList<qint32>& versionNumbers, bool forUpdate);
    bool getNonCurrentVersionsToDeleteFromArchive(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs);
    bool getVersionEntryByLocalID(quint32 spaceID, quint32 versionID, CDBVersionEntry& entry);
    bool getVersionEntryByGlobalID(quint32 spaceID, const QByteArray& globalID, CDBVersionEntry& entry);
    // False, without a new ID, when the row was not inserted.
    bool insertVersionEntry(const CDBVersionEntry& entry, quint32& newVersionID);
    bool getVersionMetaEntryByGlobalID(const QByteArray& globalID, CDBVersionMetaEntry& entry);
    bool versionMetaEntryExists(const QByteArray& globalID);
    bool getPublishedVersionMetaEntryByFileAndSpaceID(const CDBVersionMetaEntry& probe,
                                                      QList<CDBVersionMetaEntry>& entries);
    bool getVersionMetaEntrysByGlobalID(const QByteArray& versionGlobalID, QList<CDBVersionMetaEntry>& entries);
    bool getConflictedGlobalVersionIDsByID(quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs);
    // A set flag takes the plain statement, a clear flag the locking one.
    bool getConflictedVersions(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs, bool plainRead);
    bool getVersionTreeLeafNodes(quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs, bool forUpdate);
    bool findMultipleVersionNumbers(quint32 spaceID, quint32 fileID);
    bool getVersionsToDeleteFromArchiveCache(qint64 archiveSize, qint64 archiveCacheSize,
                                             QList<CDBVersionEntry>& entries);

    // Members, devices and keys.
    bool keyExists(const QString& deviceName);
    bool userExistsInAllSpaces(const CDBUserEntry& user, const QString& email);
    bool updateUserStatusByUserNameExceptActive(const CDBUserEntry& user);
    bool deleteUserMetaEntry(quint32 userID, quint32 spaceID, const QString& type, const QString& name);
    bool deleteZeroSpaceUsers(const CDBUserEntry& user);
    bool updateUserStatusByGlobalID(const CDBUserEntry& user);
    bool updateUserStatusByUserName(const CDBUserEntry& user);
    bool updateUserEntry(const CDBUserEntry& user, quint32 userID);
    bool getSpacesWithoutDevice(const QString& deviceGlobalID, QList<quint32>& spaceIDs,
                                QList<quint32>& localUserIDs);
    bool getSpacesWithLocalUser(QList<quint32>& spaceIDs, QStringList& spaceNames, QStringList& regServerNames,
                                QStringList& userNames);
    bool updateDeviceStatusByGlobalID(const CDBDeviceEntry& device);
    bool updateDeviceStatusByUserID(const CDBDeviceEntry& device);
    bool migrateUserProfiles();

    // Event queues, history, notifications, space meta, API configurations, invitations.
    bool deleteEventOut(quint32 spaceID, quint32 eventID);
    // True when every listed row was deleted; an empty list deletes nothing and is true.
    bool deleteEventsOut(const QList<QVariant>& eventIDs);
    bool deleteEventsInByState(quint32 spaceID, quint32 eventStatus);
    bool updateEventStatusIn(quint32 spaceID, quint32 eventStatus);
    bool getEventsInBySpaceAndStatus(quint32 spaceID, QList<CDBEventInEntry>& events);
    bool getAllEventsIn(QList<CDBEventInEntry>& events);
    bool deleteNotificationMessagesBySpaceID(quint32 spaceID);
    bool deleteNotificationMessagesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteNotificationMessagesByVersionID(quint32 spaceID, quint32 versionID);
    bool deleteSpaceMetaEntryByName(const CDBSpaceMetaEntry& entry);
    bool deleteApiConfigEntryByID(quint32 configID);
    // False, without a new ID, when the row was not inserted.
    bool insertNotificationMessageEntry(const CDBNotificationMessageEntry& entry, quint32& newID);
    bool resetHistoryEntriesByVersionID(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool resetHistoryEntriesByFileID(quint32 spaceID, quint32 fileID);
    // The caller owns the records appended to the list.
    bool getInvitations(QList<CInvitationEntry*>& invitations, const QList<EInvitationType>& types);
    bool setPollInterval(quint32 pollInterval);

    // ---- event queues -----------------------------------------------------------------------------
    // Every queued event starts in state 1; the new row's ID is handed back.
    bool insertEventIn(quint32 spaceID, const QByteArray& event, quint32& eventID, quint32 flags,
                       const QByteArray& creatorID, quint32 eventStatus);
    bool updateEventInStatusBySpace(quint32 spaceID, quint32 newStatus, quint32 oldStatus);
    // Appends the rows of one state in ID order; true when the list is not empty afterwards.
    bool getEventsInByStatus(QList<CDBEventInEntry>& events, quint32 status);
    bool insertEventOut(quint32 spaceID, const QByteArray& event, quint32& eventID, quint32 eventStatus);
    // Marks at most 500 waiting (state 1) events of the space, lowest ID first.
    bool updateEventStatusOut(quint32 spaceID, quint32 status);
    // Every outgoing event back to state 1.
    bool updateEventStatusAllOut();
    // Appends the space's events in state 2 in ID order; true when the list is not empty afterwards.
    bool getNewEventsOut(QList<CDBEventOutEntry>& events, quint32 spaceID);

    // ---- transfer queues and server log positions ------------------------------------------------
    bool resetTransferIn();
    bool resetTransferInStatus(quint32 spaceID);
    bool resetTransferOutStatus();
    bool insertTransferOut(const QString& parentGlobalID, quint32 spaceID, quint32 type, quint32 status,
                           const QString& file, quint64 position, bool flag, quint32 eventCount, quint32& id);
    bool deleteTransferOutEntry(quint32 spaceID, const QByteArray& file);
    // Run before the file's version rows go: the uploads are found through them.
    bool deleteTransferOutEntriesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteTransferLoadEntry(quint32 spaceID, const QByteArray& globalID);
    bool deleteTransferLoadEntriesByFileID(quint32 spaceID, quint32 fileID);
    // A global ID ending in "M" names a message file: nothing is queued and the result is true.
    bool addTransferDelete(quint32 spaceID, const QByteArray& globalID, bool flag);
    bool deleteTransferDeleteEntry(quint32 spaceID, const QByteArray& globalID);
    // The position is stored with every ":" replaced by "_".
    bool insertLogPosition(quint32 spaceID, const QByteArray& logPosition, const QByteArray& globalID,
                           quint64 msgSize);
    bool updateLogPosition(quint32 spaceID, const QByteArray& logPosition, const QByteArray& globalID,
                           quint64 msgSize);
    bool getLogPositionEntry(quint32 spaceID, const QByteArray& globalID, QByteArray& logPosition,
                             quint64& msgSize);

    // ---- space rows and space meta values --------------------------------------------------------
    // The space key and password are stored encrypted for the account
    // (CDBSpaceSecrets); OriginalName is stored as one URL path segment
    // (CDBOriginalName): a name that cannot be one is refused with
    // Exceptions::CDBAPIException, and so is a secret that cannot be encrypted.
    bool insertSpace(const CDBSpaceEntry& space, quint32& newSpaceID);
    // The spaces with their root entry, priority ascending, then ID descending,
    // with the space key and password decrypted; rootIDs holds each one's root
    // entry ID. False when the statement did not run or a secret did not decrypt.
    bool getSpacesWithRoot(QList<CDBSpaceEntry>& spaces, QList<quint32>& rootIDs);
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

    // ---- members, devices and member meta --------------------------------------------------------
    bool insertUserEntry(const CDBUserEntry& user, quint32& newUserID);
    bool insertUserMetaEntry(const CDBUserMetaEntry& entry, quint32& newID);
    bool deleteAllUserMetaEntriesBySpaceID(quint32 spaceID);
    bool globalDeviceIDExists(quint32 spaceID, const QByteArray& globalDeviceID, quint32& deviceID);
    // Updates the space's device of that global ID or inserts it; one
    // transaction of its own unless the caller has one open.
    bool insertOrUpdateDeviceEntry(const CDBDeviceEntry& device, quint32& deviceID);

    // ---- invitations, API configurations, history and keys ---------------------------------------
    // Replaces the space's earlier invitations (all but those of type 2).
    bool insertInvitation(quint32 serverMessageID, const QString& regServerName, const QString& messageText,
                          quint32 type, const QString& spaceName, const QString& inviter,
                          const QString& globalSpaceID, const QDateTime& time, quint32& newID);
    bool getAllApiConfigs(QList<CDBApiConfigEntry>& configs);
    bool insertApiConfigEntry(const CDBApiConfigEntry& config, quint32& newID);
    bool historyMetaExists(quint32 spaceID, quint32 historyType, const QString& name, const QString& value);
    bool getSpaceCountsAndSizes(quint32 spaceID, qint32& dirCount, qint32& fileCount, quint64& spaceSize,
                                quint64& fileSystemSize);
    bool insertKeyEntry(const QString& deviceName, const QDateTime& creationTime, const QByteArray& data);

    // ---- file rows, current version and version on disk ------------------------------------------
    bool getTrashedFiles(quint32 spaceID, QList<quint32>& fileIDs);
    // Version 0 marks the file as not on disk (NULL); 4294967295 marks a directory as present.
    bool setCurrentVersionInFS(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool unsetCurrentVersionInFS(quint32 spaceID, quint32 fileID);
    bool setCurrentVersionInFS(quint32 spaceID, const QByteArray& versionGlobalID);
    bool getCurrentVersionID(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID, bool forUpdate);

    // ---- version rows, parent versions, file and version meta ------------------------------------
    bool getArchiveSize(qint64& archiveSize);
    bool getVersionsWithoutArchiveSizeOrArchiveTime(QList<CDBVersionEntry>& versions);
    bool insertParentVersionEntry(const CDBParentVersionEntry& entry, quint32& newID);
    bool deleteParentVersionEntry(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool deleteParentVersionEntry(const CDBParentVersionEntry& entry, qint32& rowsAffected);
    bool deleteParentVersionEntriesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteVersionMetaEntries(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool deleteVersionMetaEntriesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteFileMetaEntriesByFileID(quint32 spaceID, quint32 fileID);
    bool deleteAllVersionMetaEntries(quint32 spaceID);
    bool deleteAllFileMetaEntries(quint32 spaceID);

    // ---- listings for the local API, file and version reads --------------------------------------
    bool getFileVersionsByGlobalID(const QByteArray& fileGlobalID, const QByteArray& spaceGlobalID,
                                   QList<CDBApiVersionEntry>& versions);
    bool getFileVersionByGlobalID(const QByteArray& versionGlobalID, const QByteArray& fileGlobalID,
                                  const QByteArray& spaceGlobalID, CDBApiVersionEntry& version);
    bool getFileVersionsByPath(const QByteArray& spaceGlobalID, const QString& path, bool currentOnly,
                               QList<CDBApiVersionEntry>& versions);
    bool getDirContentDirsByPath(const QByteArray& spaceGlobalID, const QString& path,
                                 QList<CDBApiFileEntryInfo>& dirs);
    bool getDirByGlobalID(const QByteArray& spaceGlobalID, const QByteArray& dirGlobalID, CDBApiFileEntryInfo& dir);
    bool getAllDirsByGlobalSpaceID(const QByteArray& spaceGlobalID, QList<CDBApiFileEntryInfo>& dirs);
    bool getFileByGlobalID(const QByteArray& fileGlobalID, const QByteArray& spaceGlobalID,
                           CDBApiFileEntryInfo& file);
    bool getParentVersionEntryInfoByVersionID(quint32 spaceID, quint32 fileID, quint32 versionID,
                                              quint32& clonedVersionID, QList<quint32>& parentIDs,
                                              QList<quint32>& displayParentIDs);
    bool getVersionToDeleteByVersionLimit(quint32 spaceID, quint32 fileID, QByteArray& versionGlobalID);

    // ---- counts and sizes of a space -------------------------------------------------------------
    qint32 getSpaceFileCount(quint32 spaceID);
    qint32 getSpaceDirCount(quint32 spaceID);
    qint32 getSpaceDeletedFileCount(quint32 spaceID);
    quint64 sumSpaceDeletedFileSize(quint32 spaceID);
    quint64 sumSpaceSize(quint32 spaceID);
    quint64 sumAllSpaceSize();
    quint64 sumFileSystemSize(quint32 spaceID);

    // ---- deletion of a space ---------------------------------------------------------------------
    // Every row of the space, in one transaction (its own unless the caller has
    // one open); members known from no other space stay, without a space.
    bool deleteSpace(quint32 spaceID);

    // ---- schema upgrade ----------------------------------------------------------------------------
    // Each runs one ALTER IGNORE statement built from the caller's own names
    // (never outside input); false when it could not be prepared or did not run.
    bool alterTable(const QString& table, const QString& clauses);
    bool alterTableChangeColumnAfterColumn(const QString& table, const QString& column, const QString& newName,
                                           const QString& definition, const QString& afterColumn);
    bool alterTableAlterColumn(const QString& table, const QString& column, const QString& alteration);
    bool alterTableChangeColumn(const QString& table, const QString& column, const QString& newName,
                                const QString& definition);
    bool alterTableDropColumn(const QString& table, const QString& column);
    bool alterTableAddColumnAfterColumn(const QString& table, const QString& column, const QString& definition,
                                        const QString& afterColumn);
    bool alterTableAddColumn(const QString& table, const QString& column, const QString& definition);
    // The system's engine name "VXXT" stands for the server's transactional engine.
    bool alterTableChangeEngine(const QString& table, const QString& engine);
    // Every table of the schema; false, or the first exception, when any table failed.
    bool alterAllTablesEngine();

    // ==== compound operations ======================================================================
    // Operations of several statements join the transaction open on the
    // connection or run in one of their own (runInTransaction.h): all their
    // changes take effect, or, on an exception, none of the ones they began.

    // ---- space row creation (CDBAPISpaceCreation.cpp) --------------------------------------------
    // The space row and its root entry, both or neither.
    bool createSpaceWithRoot(const QString& spaceName, const QString& originalName, const QString& localName,
                             const QString& url, const QByteArray& globalID, const QString& spaceRoot,
                             const QByteArray& rootGlobalID, const QByteArray& spaceKey, quint32 depotType,
                             const QByteArray& depotGlobalID, const QByteArray& depotUserName,
                             const QByteArray& depotPassword, quint32& spaceID, quint32& rootFileID,
                             quint32 spaceVersion, quint32 syncStatus, quint32 pollInterval, qint32 priority,
                             const QString& markerID, quint32 versionCount, quint32 downloadContent);
    // Refuses ("Space already exists in Database") a space whose name and root, or global ID, are known.
    bool createSpace(quint32& spaceID, const QString& spaceName, const QString& originalName,
                     const QString& localName, const QString& url, const QByteArray& globalID, quint32 localUser,
                     const QString& spaceRoot, quint32 spaceOwner, quint32 pollInterval, qint32 priority,
                     const QByteArray& spaceKey, quint32 spaceVersion, const QDateTime& lastSuccess,
                     const QDateTime& lastFailure, quint32 depotType, quint64 restoreID,
                     const QByteArray& depotGlobalID, const QByteArray& depotUserName,
                     const QByteArray& depotPassword, quint32 transferEnabled, quint32 downloadContent,
                     quint32 syncStatus, quint32 spaceStatus, quint32 spaceError, quint32 deleted,
                     const QString& markerID, quint32 versionCount);
    // A second root entry made meanwhile by another writer is 30 / 301.
    bool createRoot(quint32 spaceID, const QByteArray& rootGlobalID, const QDateTime& created, quint32& rootFileID);
    bool spaceExists(const QString& spaceName, const QString& spaceRoot, const QString& url,
                     const QByteArray& globalID, quint32& spaceID, bool locking);

    // ---- space counters (CDBAPISpaceCounters.cpp) ------------------------------------------------
    // Number and size of the live (trashed) files, the size recomputed when the number changed.
    bool getSpaceDetails(quint32 spaceID, quint32& fileCount, quint64& size);
    bool getSpaceTrashDetails(quint32 spaceID, quint32& fileCount, quint64& size);

    // ---- notification messages and invitations (CDBAPINotifications.cpp) -------------------------
    bool getNotificationMessageByID(quint32 spaceID, quint32 messageID, CDBNotificationMessageEntry& entry);
    bool deleteNotificationMessageByID(quint32 spaceID, quint32 messageID);
    bool updateNotificationMessageEntryReceivers(quint32 spaceID, quint32 messageID, const QString& receivers);
    bool updateNotificationMessageEntryStatus(quint32 spaceID, quint32 messageID, quint32 status);
    bool updateInvitationSetPutOnHold(quint32 invitationID, const QDateTime& time);
    bool deleteInvitation(quint32 invitationID);

    // ---- history messages (CDBAPIHistoryQueries.cpp) ---------------------------------------------
    bool fsErrorMsgExistsInHistory(quint32 spaceID, quint32 type, const QString& name, const QString& value,
                                   const QString& secondName, const QString& secondValue);
    // The limit becomes part of the text at the first call; later calls get that statement.
    QSqlQuery* getPreparedHistoryMessages(quint32 limit);

    // ---- space attributes and single reads (CDBAPISpaceAttributes.cpp) ---------------------------
    void setSpaceRootPath(quint32 spaceID, const QString& rootPath);
    void setSpaceLocalName(quint32 spaceID, const QString& localName);
    // The member row of the space with that global ID; an unknown member is 20 / 202.
    bool updateUserInTblSpace(quint32 spaceID, const QString& userGlobalID);
    // Only while the space has no owner; otherwise 20 / 202 and the first owner stays.
    bool updateOwnerInTblSpace(quint32 spaceID, const QString& userGlobalID);
    bool updateSpaceDepotData(quint32 spaceID, const QString& url, quint32 depotType,
                              const QByteArray& depotUserName, const QByteArray& depotPassword,
                              const QByteArray& depotGlobalID);
    bool getLogPosition(quint32 spaceID, QString& logPosition);
    QString getGlobalUserIDBySpaceID(quint32 spaceID);
    // The space's marker ID; empty when the space has none or no row.
    QString getSpaceDataForTransfer(quint32 spaceID);

    // ---- file row lookups (CDBAPIFileLookups.cpp) ------------------------------------------------
    // Whether the live entry at the path is the object the disk shows; no entry is
    // Exceptions::CDBFileSystemException.
    bool isIdenticFileEntry(quint32 spaceID, const QString& path, const QString& name, quint64 fsID,
                            bool expectDirectory, quint64& fsIDInDB);
    bool directoryExists(quint32 spaceID, const QString& path, const QString& name, bool locking, quint32& id,
                         QByteArray& globalID);
    bool getDeletedDirEntryIDs(quint32 spaceID, const QString& path, const QString& name, bool locking,
                               quint32& id, QByteArray& globalID);
    bool getIDsByGlobalFileID(quint32 spaceID, const QByteArray& fileGlobalID, quint32& versionID, quint32& fileID,
                              QByteArray& versionGlobalID);
    // True when no name change of the entry waits for its confirmation.
    bool isNameConfirmed(quint32 spaceID, quint32 fileID, quint32& counter);
    // The live entries below a directory, given as its full path with the trailing "/",
    // at any depth; appended to the list.
    bool getExistingDirContentIDs(quint32 spaceID, const QString& directoryPath, bool locking,
                                  QList<quint32>& ids);
    bool getExistingDirContentGlobalIDs(quint32 spaceID, const QString& directoryPath, bool locking,
                                        QStringList& globalIDs);
    // Each distinct Path once, ascending.
    bool getExistingDirContentPaths(quint32 spaceID, const QString& directoryPath, bool locking,
                                    QStringList& paths);
    bool getTimeStampsForDir(quint32 spaceID, quint32 directoryID, QDateTime& created);
    bool getTimeStampsForFile(quint32 spaceID, quint32 fileID, quint32 versionID, QDateTime& created,
                              QDateTime& modified);

    // ---- file row changes (CDBAPIFileChanges.cpp) ------------------------------------------------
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

    // ---- version numbers and current version (CDBAPIVersionNumbers.cpp) --------------------------
    // The client's own version came back through the server log: the next positive number.
    bool setVersionNumber(quint32 spaceID, const QByteArray& fileGlobalID, const QByteArray& versionGlobalID);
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
    bool setCurrentVersion(quint32 spaceID, quint32 fileID, quint32 versionID);
    bool setVersionGlobalID(quint32 versionID, const QByteArray& globalID);
    bool getIDsByGlobalVersionID(quint32 spaceID, const QByteArray& versionGlobalID, quint32& fileID,
                                 quint32& versionID, QByteArray& fileGlobalID);

    // ---- conflicts (CDBAPIConflicts.cpp) ---------------------------------------------------------
    bool setConflicted(quint32 spaceID, quint32 fileID);
    bool unsetConflicted(quint32 spaceID, quint32 fileID);
    bool setParentVersionEntryResolved(quint32 spaceID, quint32 fileID, quint32 versionID);
    // Resolves the listed versions; the file's mark goes when no conflicted version is left.
    bool resolveConflict(quint32 spaceID, quint32 fileID, const QList<quint32>& versionIDs);

    // ---- archive state (CDBAPIArchiveState.cpp) --------------------------------------------------
    // Flag, size and the current minute (UTC) as archive time; false when a statement did not run.
    bool setArchived(quint32 spaceID, const QByteArray& versionGlobalID, qint64 archiveSize);
    bool setArchived(quint32 spaceID, quint32 versionID, qint64 archiveSize);
    bool unsetArchived(quint32 spaceID, const QByteArray& versionGlobalID);
    bool unsetArchived(quint32 spaceID, quint32 versionID);
    bool unsetArchived(quint32 spaceID);
    bool unsetArchived();

    // ---- version flags and attributes (CDBAPIVersionFlags.cpp) -----------------------------------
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

    // ---- version meta rows (CDBAPIVersionMeta.cpp) -----------------------------------------------
    bool insertVersionMetaEntry(const CDBVersionMetaEntry& entry, quint32& newID);
    bool deleteVersionMetaEntryByGlobalID(quint32 spaceID, const QByteArray& globalID);

    // ---- members and devices (CDBAPIMemberDevices.cpp) -------------------------------------------
    bool getUserNameByGlobalDeviceID(quint32 spaceID, const QByteArray& globalDeviceID, QString& userName);
    bool updateUserEntryUserType(quint32 userID, quint32 spaceID, quint32 userType);
    bool getUserInfoBySpaceIDAndUserID(quint32 spaceID, quint32 userID, QString& userName, QString& regServerName,
                                       QString& userGlobalID, QString& spaceGlobalID);
    int getAllActiveDeviceStatusByUserID(const CDBDeviceEntry& device, bool locking);
    // The device (or, with status 5, every device of the member) and, when no active
    // device is left or the member was removed, the member's status.
    bool updateUserDataOnLeave(const CDBUserEntry& user, const CDBDeviceEntry& device, int& activeDevices);
    bool hasActiveAdminsForSpaceLeave(quint32 spaceID, quint32 userType, quint32& adminCount,
                                      quint32& localUserType, quint32& syncStatus);
    bool hasActiveAdmins(quint32 spaceID, quint32 userType, quint32& adminCount, quint32& localUserType,
                         quint32& syncStatus);
    bool deleteAllUserMetaEntriesByUserIDSpaceID(quint32 userID, quint32 spaceID);
    bool deleteInactiveUser(quint32 spaceID, quint32 userID);

    // ---- member lookup, meta and profile (CDBAPIMemberLookup.cpp) --------------------------------
    bool userExists(const CDBUserEntry& user, const QString& email, const QString& storeForwardEmail,
                    const QString& secondStoreForwardEmail, quint32& userID, bool locking);
    // An empty value deletes the key's row.
    bool setUserMetaEntry(quint32 userID, quint32 spaceID, const QString& type, const QString& name,
                          const QString& value, quint32& metaID);
    // Ends with false at the first step that did not succeed.
    bool storeUserData(const CDBUserEntry& user, const QString& email, const QString& storeForwardToClear,
                       const QString& storeForwardToStore, bool ownerIsSet, quint32& userID);
    bool inviteUserByRegServer(quint32 spaceID, const QString& userName, const QString& regServerName,
                               quint32 userType, quint32& userID);
    bool inviteUserByEmail(quint32 spaceID, const QString& email, const QString& regServerName, quint32 userType,
                           quint32& userID);
    bool getUserMetaEntriesBySpaceID(quint32 userID, quint32 spaceID, QList<CDBUserMetaEntry>& entries);

    // ---- schema checks and repair (CDBAPISchemaChecks.cpp) ---------------------------------------
    // The caller's own table, column and index names; never outside input.
    bool tableExists(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    bool indexExists(const QString& table, const QString& index);
    bool defaultExists(const QString& table, const QString& column);
    bool createIndex(const QString& index, const QString& table, const QString& columns);
    bool copyColumnValues(const QString& table, const QString& targetColumn, const QString& source,
                          const QString& condition);
    bool updateTable(const QString& table, const QString& column, const QString& value);
    bool updateTableWithCondition(const QString& table, const QString& column, const QString& value,
                                  const QString& condition);
    // Never throws: a failure is logged and false.
    bool repairTable(const QString& table);
    bool repairTables();
    bool engineTypeVXXT();

    // ---- transfer and event queue rows (CDBAPIQueueRows.cpp) -------------------------------------
    quint32 insertTransferIn(quint32 spaceID, const QString& file, quint32 status);
    // A blob already queued is 0 without an exception unless reportDuplicate is set.
    quint32 insertTransferLoad(quint32 spaceID, const QString& globalID, quint32 priority, const QString& fileName,
                               qint64 size, bool reportDuplicate);
    bool updateTransferInState(quint32 spaceID, quint32 id, quint32 status);
    bool deleteTransferIn(quint32 spaceID, quint32 id);
    bool updateTransferOutState(quint64 status, quint64 id);
    bool updateTransferOutPosition(quint64 position, quint64 id);
    bool deleteTransferOut(quint32 spaceID, quint32 id);
    // Appends new records, which the caller owns.
    bool getAllUploads(QList<CDBUploadEntry*>& uploads);
    bool updateEventIn(quint32 spaceID, quint32 id, const QByteArray& event, quint32 status);
    bool updateEventInState(quint32 spaceID, quint32 id, quint32 status);
    // A row that is gone already is logged, not an error.
    bool deleteEventIn(quint32 spaceID, quint32 id);

    // Every statement of the object with its text, catalogue or not (diagnostics).
    QString listAllStatements();

protected:
    enum TStatement
    {
#define KL_DBAPI_ENUM(name) e##name,
        KL_DBAPI_PLAIN_STATEMENTS(KL_DBAPI_ENUM) KL_DBAPI_ROW_STATEMENTS(KL_DBAPI_ENUM)
            KL_DBAPI_COMPOUND_STATEMENTS(KL_DBAPI_ENUM) KL_DBAPI_COMPOUND_ARGUMENT_STATEMENTS(KL_DBAPI_ENUM)
                eStatementCount
    };
    enum TListStatement
    {
        KL_DBAPI_LIST_STATEMENTS(KL_DBAPI_ENUM) eListStatementCount
#undef KL_DBAPI_ENUM
    };

    // The accessor pattern: returns the member, preparing it from the text on first use.
    QSqlQuery* preparedQuery(TStatement statement, QString (*buildText)());
    // The same for the statements whose failed prepare is reported as
    // Exceptions::CDBAPIException 40 / 401 "Failed to prepare Statement."
    // (the SQL text as details, the accessor's name as origin); nothing is kept then.
    QSqlQuery* preparedReportedQuery(TStatement statement, QString (*buildText)(), const char* origin);
    CDBPreparedStatement* preparedList(TListStatement statement, QString (*buildText)());
    // Runs a list statement on a query of its own; false when it did not run.
    bool executeListStatement(CDBPreparedStatement& statement, int& rowsAffected);

    // Throws the failure report of an operation: details "[connection]\nQuery: last statement".
    [[noreturn]] void raiseOperationFailure(const char* origin, const char* file, int line, int primaryCode,
                                            int secondaryCode, const char* subException,
                                            const CException* cause = nullptr) const;
    // The existence check by row count: false for none, true for one, throws otherwise.
    bool checkSingleRowByCount(QSqlQuery& query, const char* origin, int line);
    // Runs a bound change; false when it did not run. When the rows it changed
    // do not fit `mode` (CDBConnection::TCheckMode), throws the operation's
    // failure report 20 / secondaryCode, placed at the operation's file and line.
    bool executeChange(QSqlQuery& query, int mode, const char* origin, const char* file, int line,
                       int secondaryCode = 202, const char* subException = "Unexpected rows affected.");
    // Runs a bound select that must give exactly one row, the row current;
    // false when it did not run. Any other count of rows throws the
    // operation's failure report 20 / secondaryCode "No or multiple entries found.".
    bool executeSingleRowSelect(QSqlQuery& query, const char* origin, const char* file, int line,
                                int secondaryCode = 203);
    // Logs the count of rows a change affected and its statement at critical
    // level, as lines of the operation `origin` at `file`:`line`, then throws
    // its failure report 20 / 202 "Unexpected rows affected.".
    [[noreturn]] void raiseUnexpectedRows(QSqlQuery& query, const char* origin, const char* file, int line);
    // Runs a bound select; true when it ran and its rows fit `mode`
    // (CDBConnection::TCheckMode), the first row current.
    bool executeSelect(QSqlQuery& query, int mode);

    CDBConnection m_Connection;

private:
    bool runAlterStatement(const QString& text);
    bool readFileIDFlags(const char* origin, quint32 spaceID, const QByteArray& globalID, quint32& fileID,
                         bool& isFolder, bool& isTrashed, QString& path, QString& name, quint32& currentVersionID,
                         quint32& currentVersionInFSID, bool forUpdate);
    bool readVersionIDFlags(const char* origin, quint32 spaceID, const QByteArray& globalID, quint32& versionID,
                            quint32& flags, qint32& versionNo, bool forUpdate);
    bool readVersionGlobalIDs(QSqlQuery* query, quint32 spaceID, quint32 fileID, QList<QByteArray>& globalIDs);
    bool readVersionIDList(QSqlQuery* query, quint32 spaceID, quint32 fileID, QList<quint32>& versionIDs);
    // The archive state of one version: `version` is its global ID (a byte
    // array) or its local ID (an unsigned integer).
    bool setArchivedVersion(quint32 spaceID, const QVariant& version, qint64 archiveSize);
    bool unsetArchivedVersion(quint32 spaceID, const QVariant& version);
    // The archive state of every version of a space, or of all spaces where `spaceID` is null.
    bool unsetArchivedRows(const QVariant& spaceID);

    QSqlQuery m_Prepared[eStatementCount];
    CDBPreparedStatement m_PreparedLists[eListStatementCount];
};
