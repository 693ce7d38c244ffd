#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "dbapi/CDBAPIStatementList.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBPreparedStatement.h"
#include "dbapi/EInvitationType.h"
#include "dbapi/IDBConnectionUser.h"

class CDBApiFileEntryInfo;
class CDBEventInEntry;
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
// CDBAPIQueues.cpp); the frame is in CDBAPI.cpp.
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
    QString listPreparedStatements() override;
    // The accessor names of every statement, in listing order.
    static QStringList statementNames();

    bool executeQuery(QSqlQuery* query);
    CDBConnection& getConnection() { return m_Connection; }

    // Statement accessors.
#define KL_DBAPI_DECLARE_PLAIN(name) QSqlQuery* getPrepared##name();
#define KL_DBAPI_DECLARE_LIST(name) CDBPreparedStatement* getPrepared##name();
    KL_DBAPI_PLAIN_STATEMENTS(KL_DBAPI_DECLARE_PLAIN)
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

protected:
    enum TStatement
    {
#define KL_DBAPI_ENUM(name) e##name,
        KL_DBAPI_PLAIN_STATEMENTS(KL_DBAPI_ENUM) eStatementCount
    };
    enum TListStatement
    {
        KL_DBAPI_LIST_STATEMENTS(KL_DBAPI_ENUM) eListStatementCount
#undef KL_DBAPI_ENUM
    };

    // The accessor pattern: returns the member, preparing it from the text on first use.
    QSqlQuery* preparedQuery(TStatement statement, QString (*buildText)());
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
