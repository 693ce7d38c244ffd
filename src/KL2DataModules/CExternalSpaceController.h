#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The process-wide, locked query object over the known spaces, asked from any
// thread. Each query answers false when it knows nothing of the space. The
// space model keeps the entries current (setSpace, removeSpace).
class CExternalSpaceController
{
public:
    struct TSpaceData
    {
        QString globalID;
        // The name the space list shows.
        QString spaceName;
        QByteArray spaceKey;
        quint32 downloadContent = 0;
        quint32 syncState = 0;
        quint32 spaceError = 0;
        QString rootPath;
        // The depot's protocol type (3 dav, 4 davs) and its global id (empty
        // for a depot of another member).
        int depotType = 0;
        QString globalDepotID;
        // The server URL of the space's depot ("dav://" or "davs://" for WebDAV).
        QString spaceURL;
        // The local user's rights in the space (CRightMap flags).
        quint32 rights = 0;
        bool deleted = false;
        bool disabled = false;
        bool transferEnabled = true;
        // The space's status (0 usable) and whether its transfers are on.
        int spaceStatus = 0;
        quint64 restoreID = 0;
        // How many versions of each file are kept downloaded.
        quint32 versionCount = 1;
    };

    static CExternalSpaceController* instance();

    void setSpace(quint32 spaceID, const TSpaceData& data);
    void removeSpace(quint32 spaceID);

    bool getSpaceNameForSpace(quint32 spaceID, QString& spaceName) const;

    // The space's global id; for a space it does not know, the text becomes
    // empty and the answer is false.
    bool getGlobalIDForSpace(quint32 spaceID, QString& globalID) const;
    // The space's root folder; an empty text when the space is unknown.
    bool getSpaceRootPathForSpace(quint32 spaceID, QString& rootPath) const;
    bool getSpaceURLForSpace(quint32 spaceID, QString& url) const;
    // The local id of the space with that global id, compared without regard
    // to case (ids arrive in events written by other clients); the out
    // argument is written only when one is found.
    bool getSpaceIDByGlobalID(const QString& globalID, quint32& spaceID) const;
    bool isWebDavSpace(quint32 spaceID) const;
    bool getGlobalDepotIDForSpace(quint32 spaceID, QString& globalDepotID) const;
    bool getSpaceKeyForSpace(quint32 spaceID, QByteArray& spaceKey) const;
    bool getDownloadContentForSpace(quint32 spaceID, quint32& downloadContent) const;
    bool getSpaceSyncStateForSpace(quint32 spaceID, quint32& syncState) const;
    // 1 for a space marked deleted, else 0.
    bool getDeletedForSpace(quint32 spaceID, quint32& deleted) const;
    bool getRightsForSpace(quint32 spaceID, quint32& rights) const;
    // Appends the spaces that are neither deleted nor disabled nor in space
    // error 5 or 6, in id order, as three lists of one order.
    bool getActiveSpaces(QList<quint32>& spaceIDs, QStringList& rootPaths, QStringList& globalIDs) const;
    // Every space known, in ascending order of id.
    QList<quint32> getAllSpaceIDs() const;
    // Whether the space's changes are sent to its depot.
    bool getTransferEnabledForSpace(quint32 spaceID, bool& transferEnabled) const;
    bool getSpaceStatusForSpace(quint32 spaceID, int& status) const;
    bool getRestoreIDForSpace(quint32 spaceID, quint64& restoreID) const;
    bool getVersionCountForSpace(quint32 spaceID, quint32& versionCount) const;
    // The spaces whose space error is 5.
    QSet<quint32> getExcludedSpaceIDs() const;

private:
    CExternalSpaceController() = default;

    mutable QMutex m_Mutex;
    QHash<quint32, TSpaceData> m_Spaces;
};
