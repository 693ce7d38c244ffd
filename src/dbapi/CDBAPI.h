#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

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

    // ---- queue rows of the transfer side (CDBAPITransferRowOperations.cpp) ------------------------
    // Exactly one row, else Exceptions::CDBAPIException (20/203).
    bool updateTransferInState(quint32 spaceID, quint32 rowID, int status);
    // False when the statement did not run; not exactly one row deleted throws (20/203).
    bool deleteTransferIn(quint32 spaceID, quint32 rowID);
    bool deleteTransferOut(quint32 spaceID, quint32 rowID);
    // The space's marker id of a pending join; empty when there is none.
    QString getSpaceDataForTransfer(quint32 spaceID);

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

    // Every statement of the object with its text, catalogue or not (diagnostics).
    QString listAllStatements();

protected:
    enum TStatement
    {
#define KL_DBAPI_ENUM(name) e##name,
        KL_DBAPI_PLAIN_STATEMENTS(KL_DBAPI_ENUM) KL_DBAPI_ROW_STATEMENTS(KL_DBAPI_ENUM) eStatementCount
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

    QSqlQuery m_Prepared[eStatementCount];
    CDBPreparedStatement m_PreparedLists[eListStatementCount];
};
