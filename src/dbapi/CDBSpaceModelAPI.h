#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "dbapi/CDBAPI.h"

class CDBDownloadEntry;
class CDBNotificationMessageEntry;
class CDBTransferDeleteEntry;
class CDBTransferInInfo;
class CDeviceEntry;
class CFileEntry;
class CPathEntry;
class CSpaceEntry;
class CUserMetaEntry;
class CUserModelEntry;
class CVersionEntry;
class CVersionMetaEntry;

// The database access object of the views, the core, the transfer side and
// the log poller: spaces and depots, members, folders, files and versions,
// queues and counters, handed out as the space model's records. One object
// per component and thread.
//
// The list operations append records they allocate; the caller owns them.
// Database failures are the exceptions of the connection and pass to the
// caller unless an operation says otherwise. A list read whose statement did
// not run appends nothing and answers 0; a read whose answer is "none" (no
// such row, a count of 0) throws instead (10 / 104), so that a lost
// connection is never read as that answer.
class CDBSpaceModelAPI : public CDBAPI
{
public:
    // An empty database name selects the default schema.
    explicit CDBSpaceModelAPI(const QString& name, const QString& databaseName = QString());
    CDBSpaceModelAPI(const QString& name, const CDBConnectionSettings& settings);
    ~CDBSpaceModelAPI() override;

    // Never throws: a failure is only logged.
    void cleanUpRessources() override;

    // ---- spaces and depots --------------------------------------------------------------------------
    // Spaces with a root folder (and, for getSpaces, a member row of the local
    // user), lowest Priority first, then newest first. The space key and
    // password come plain through the one read path of space secrets, the
    // depot credentials decrypted. The number appended.
    int getSpaceIDs(QList<quint32>& spaceIDs);
    int getSpaces(QList<CSpaceEntry*>& spaces);
    int getSpacesWithoutUserInfo(QList<CSpaceEntry*>& spaces);
    // True when exactly one row matched (a row that already holds the value counts).
    bool setSpaceStatus(quint32 spaceID, quint32 status);
    bool setSpaceError(quint32 spaceID, quint32 error);
    // True when the statement ran.
    bool setSyncStatus(quint32 spaceID, quint32 syncStatus);
    bool setDownloadContent(quint32 spaceID, quint32 downloadContent);
    bool setTransferEnabled(quint32 spaceID, quint32 transferEnabled);
    // The stored version only ever rises.
    bool setSpaceVersion(quint32 spaceID, quint32 spaceVersion);
    // 0 when no version has that global id.
    quint32 getSpaceIDByVersionGlobalID(const QString& versionGlobalID);
    // The credentials are taken in their stored (encrypted) form. Each space
    // of the depot gets the depot URL followed by its own OriginalName and "/".
    bool updateDepotByGlobalDepotID(const QByteArray& depotGlobalID, const QString& depotURL, quint32 depotType,
                                    const QByteArray& depotUserName, const QByteArray& depotPassword);
    bool updateSpaceURL(const QByteArray& spaceGlobalID, quint32 depotType, const QString& url);
    bool updateSpaceDepot(const QByteArray& spaceGlobalID, const QString& depotURL, quint32 depotType,
                          const QByteArray& depotUserName, const QByteArray& depotPassword);

    // ---- members, devices and profile values -------------------------------------------------------
    // Every member not kicked, with all his devices and profile values.
    int getUserEntries(QList<CUserModelEntry>& users);
    // The member of that space (a kicked one too); `entry` is unchanged when there is none.
    bool getUserEntryByLocalID(quint32 spaceID, quint32 userID, CUserModelEntry& entry);
    int getUserMetaEntries(QList<CUserMetaEntry*>& metaEntries, quint32 spaceID, quint32 userID);
    // The member's active devices (DeviceStatus 0).
    int getDeviceEntries(QList<CDeviceEntry*>& devices, quint32 spaceID, quint32 userID);
    // Stores the member, his devices and profile values, and writes the row
    // ids back into the entry. A value whose store failed (and every later
    // one) leaves the entry's list and is deleted; values that updated an
    // existing row stay. True when every store succeeded.
    bool storeUserModelEntry(CUserModelEntry& entry, const QString& email, const QString& storeForwardToClear,
                             const QString& storeForwardEmail);

    // ---- folders, files and versions ---------------------------------------------------------------
    // The live entries of a folder: conflicted folders, conflicted files,
    // folders, files, each group by name.
    int getPathEntries(const QString& path, quint32 spaceID, QList<CPathEntry*>& entries);
    int getTrashEntries(quint32 spaceID, QList<CPathEntry*>& entries);
    // A file with its current version, also a trashed one; `entry` is unchanged when there is none.
    bool getPathEntryByID(quint32 spaceID, quint32 fileID, CPathEntry& entry);
    void getFileNamesInPath(quint32 spaceID, const QString& path, QStringList& names);
    // Null when there is no such row; the caller deletes the record.
    CFileEntry* getFileByID(quint32 spaceID, quint32 fileID);
    // The versions of a file, highest absolute number first, with their
    // display parents and the version they were cloned from.
    int getVersionEntries(quint32 spaceID, quint32 fileID, QList<CVersionEntry*>& versions);
    int getVersionMetaEntries(quint32 versionID, QList<CVersionMetaEntry*>& metaEntries);
    // The files and version ids whose version global id begins with the
    // prefix, exactly: "%", "_" and "\" in the prefix stand for themselves.
    // Path + Name to Path; the number of rows read.
    int getPackageFiles(quint32 spaceID, const QString& prefix, QMap<QString, QString>& files);
    int getPackageGlobalVersionIDs(quint32 spaceID, const QString& prefix, QStringList& globalIDs);

    // ---- transfers, downloads, log positions, notifications ----------------------------------------
    // The position reached in the space's log and the row of the message read,
    // in one transaction; a message already recorded gets its row updated.
    bool updateLogForSpace(quint32 spaceID, const QByteArray& spaceLogPosition, const QByteArray& messageLogPosition,
                           const QByteArray& messageGlobalID, qint64 messageSize);
    // Queues the space's current versions and, unless the mode's bit 2 is set,
    // up to `versionCount` older versions of each file, newest first.
    bool makeDownloadEntries(quint32 spaceID, quint8 downloadMode, quint32 versionCount, bool checkMessageVersions);
    bool getAllDownloads(QList<CDBDownloadEntry*>& downloads);
    // Both empty the list first (without deleting what it pointed to).
    int getTransferDeleteEntries(QList<CDBTransferDeleteEntry*>& entries);
    int getNewMessagesDownload(QList<CDBTransferInInfo*>& downloads, quint32 status);
    bool getNotificationMessagesByTypeAndStatus(quint32 type, quint32 status,
                                                QList<CDBNotificationMessageEntry*>& messages);
    bool uploadPackageExists(quint32 spaceID, const QString& packageFile);
    // Pending work of a space; 0 when there is none.
    qint32 getPendingEventOutCount(quint32 spaceID);
    qint32 getMessageUploadCount(quint32 spaceID);
    qint32 getPendingUploadEventCount(quint32 spaceID);
    qint32 getIncomingEventCount(quint32 spaceID);

private:
    int readSpaces(QSqlQuery& query, QList<CSpaceEntry*>& spaces, bool withUserInfo);
    bool updateSpaceColumn(QSqlQuery* query, const QString& placeholder, quint32 spaceID, quint32 value);
    qint32 readCounter(QSqlQuery* query, const QString& placeholder, quint32 spaceID, const char* origin);
    bool queueDownload(quint32 spaceID, const QString& globalID, qint64 size);
    bool messageOfVersionIsLogged(quint32 spaceID, const QString& versionGlobalID);
    bool readPackageRows(QSqlQuery* query, quint32 spaceID, const QString& prefix);
};
