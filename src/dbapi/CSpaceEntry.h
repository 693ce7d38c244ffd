#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "KL2DataModules/CRightMap.h"
#include "dbapi/CFileTreeEntry.h"

// One space as the space model reads it: the tbl_space columns, its root
// folder's row id, the local user's rights and the host server's statistics.
// The space key, the space password and the depot credentials are held plain;
// they never appear in the text form.
class CSpaceEntry : public CFileTreeEntry
{
public:
    CSpaceEntry();

    QString toString() const override;

    quint32 getLocalUser() const { return m_LocalUser; }
    void setLocalUser(quint32 value) { m_LocalUser = value; }
    quint32 getSpaceOwner() const { return m_SpaceOwner; }
    void setSpaceOwner(quint32 value) { m_SpaceOwner = value; }
    quint32 getPollInterval() const { return m_PollInterval; }
    void setPollInterval(quint32 value) { m_PollInterval = value; }
    qint32 getPriority() const { return m_Priority; }
    void setPriority(qint32 value) { m_Priority = value; }
    quint32 getSpaceVersion() const { return m_SpaceVersion; }
    void setSpaceVersion(quint32 value) { m_SpaceVersion = value; }
    quint32 getLastSuccess() const { return m_LastSuccess; }
    void setLastSuccess(quint32 value) { m_LastSuccess = value; }
    quint32 getLastFailure() const { return m_LastFailure; }
    void setLastFailure(quint32 value) { m_LastFailure = value; }
    // The switch, the joining state and the deleted mark are 8-bit values
    // stored widened.
    quint32 getTransferEnabled() const { return m_TransferEnabled; }
    void setTransferEnabled(quint8 value) { m_TransferEnabled = value; }
    // Bit 1: nothing is queued for download on activation; bit 2: current versions only.
    quint32 getDownloadContent() const { return m_DownloadContent; }
    void setDownloadContent(quint32 value) { m_DownloadContent = value; }
    quint32 getSyncStatus() const { return m_SyncStatus; }
    void setSyncStatus(quint8 value) { m_SyncStatus = value; }
    quint32 getSpaceStatus() const { return m_SpaceStatus; }
    void setSpaceStatus(quint32 value) { m_SpaceStatus = value; }
    quint32 getSpaceError() const { return m_SpaceError; }
    void setSpaceError(quint32 value) { m_SpaceError = value; }
    quint32 getDeleted() const { return m_Deleted; }
    void setDeleted(quint8 value) { m_Deleted = value; }
    quint64 getRestoreID() const { return m_RestoreID; }
    void setRestoreID(quint64 value) { m_RestoreID = value; }
    quint32 getVersionCount() const { return m_VersionCount; }
    void setVersionCount(quint32 value) { m_VersionCount = value; }
    quint32 getDepotType() const { return m_DepotType; }
    void setDepotType(quint32 value) { m_DepotType = value; }
    QString getSpaceType() const { return m_SpaceType; }
    void setSpaceType(const QString& value) { m_SpaceType = value; }
    QString getSpacePassword() const { return m_SpacePassword; }
    void setSpacePassword(const QString& value) { m_SpacePassword = value; }
    QString getGlobalID() const { return m_GlobalID; }
    void setGlobalID(const QString& value) { m_GlobalID = value; }
    QString getDepotGlobalID() const { return m_DepotGlobalID; }
    void setDepotGlobalID(const QString& value) { m_DepotGlobalID = value; }
    QString getURL() const { return m_URL; }
    void setURL(const QString& value) { m_URL = value; }
    QString getSpaceName() const { return m_SpaceName; }
    void setSpaceName(const QString& value) { m_SpaceName = value; }
    QString getOriginalName() const { return m_OriginalName; }
    void setOriginalName(const QString& value) { m_OriginalName = value; }
    QString getLocalName() const { return m_LocalName; }
    void setLocalName(const QString& value) { m_LocalName = value; }
    QString getSpaceRoot() const { return m_SpaceRoot; }
    void setSpaceRoot(const QString& value) { m_SpaceRoot = value; }
    // The bytes up to the first zero byte, read as Latin-1.
    QString getSpaceKey() const;
    void setSpaceKey(const QByteArray& value) { m_SpaceKey = value; }
    QString getDepotUserName() const;
    QString getDepotPassword() const;
    // Take the stored (encrypted) form and keep the plain value; an empty
    // argument, or one that does not decrypt for the account, changes nothing.
    void setDepotUserName(const QByteArray& stored);
    void setDepotPassword(const QByteArray& stored);
    quint32 getRootFileID() const { return m_RootFileID; }
    void setRootFileID(quint32 value) { m_RootFileID = value; }
    CRightMap::ERightFlags getUserRights() const { return m_UserRights; }
    void setUserRights(CRightMap::ERightFlags value) { m_UserRights = value; }
    qint32 getServerSpaceStatus() const { return m_ServerSpaceStatus; }
    void setServerSpaceStatus(qint32 value) { m_ServerSpaceStatus = value; }
    quint64 getDepotTrafficLimit() const { return m_DepotTrafficLimit; }
    void setDepotTrafficLimit(quint64 value) { m_DepotTrafficLimit = value; }
    quint64 getDepotTrafficUsed() const { return m_DepotTrafficUsed; }
    void setDepotTrafficUsed(quint64 value) { m_DepotTrafficUsed = value; }
    quint64 getDepotDiscLimit() const { return m_DepotDiscLimit; }
    void setDepotDiscLimit(quint64 value) { m_DepotDiscLimit = value; }
    quint64 getDepotDiscUsed() const { return m_DepotDiscUsed; }
    void setDepotDiscUsed(quint64 value) { m_DepotDiscUsed = value; }
    QString getOwnerName() const { return m_OwnerName; }
    void setOwnerName(const QString& value) { m_OwnerName = value; }
    bool isActive() const { return m_Active; }
    void activate() { m_Active = true; }
    void deactivate() { m_Active = false; }
    // Work in progress: 1 archiving, 2 scanning, 4 syncing, 8 recovering, 16 deleting, 32 joining.
    quint32 getSpaceState() const { return m_SpaceState; }
    void setSpaceState(quint32 value) { m_SpaceState = value; }

    // The depot URL with its credentials, as invitations carry it. User name
    // and password are percent-encoded, so that an "@", ":" or "/" in them
    // cannot move the host part a receiver parses.
    QString getDepotURL() const;

private:
    quint32 m_LocalUser = 0;
    quint32 m_SpaceOwner = 0;
    quint32 m_PollInterval = 30;
    qint32 m_Priority = 1;
    quint32 m_SpaceVersion = 1;
    quint32 m_LastSuccess = 0;
    quint32 m_LastFailure = 0;
    quint32 m_TransferEnabled = 1;
    quint32 m_DownloadContent = 4;
    quint32 m_SyncStatus = 1;
    quint32 m_SpaceStatus = 0;
    quint32 m_SpaceError = 0;
    quint32 m_Deleted = 0;
    quint64 m_RestoreID = 0;
    quint32 m_VersionCount = 4294967295u;
    quint32 m_DepotType = 0;
    QString m_SpaceType;
    QString m_SpacePassword;
    QString m_GlobalID;
    QString m_DepotGlobalID;
    QString m_URL;
    QString m_SpaceName;
    QString m_OriginalName;
    QString m_LocalName;
    QString m_SpaceRoot;
    QByteArray m_SpaceKey;
    QByteArray m_DepotUserName;
    QByteArray m_DepotPassword;
    quint32 m_RootFileID = 0;
    CRightMap::ERightFlags m_UserRights = CRightMap::eNoRights;
    qint32 m_ServerSpaceStatus = 0;
    quint64 m_DepotTrafficLimit = 0;
    quint64 m_DepotTrafficUsed = 0;
    quint64 m_DepotDiscLimit = 0;
    quint64 m_DepotDiscUsed = 0;
    QString m_OwnerName;
    bool m_Active = false;
    quint32 m_SpaceState = 0;
};
