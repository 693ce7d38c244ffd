#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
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
        // Whether the space's changes are sent to its depot.
        bool transferEnabled = true;
    };

    static CExternalSpaceController* instance()
    {
        static CExternalSpaceController controller;
        return &controller;
    }

    void setSpace(quint32 spaceID, const TSpaceData& data)
    {
        QMutexLocker locker(&m_Mutex);
        m_Spaces.insert(spaceID, data);
    }

    void removeSpace(quint32 spaceID)
    {
        QMutexLocker locker(&m_Mutex);
        m_Spaces.remove(spaceID);
    }

    // The space's global id; for a space it does not know, the text becomes
    // empty and the answer is false.
    bool getGlobalIDForSpace(quint32 spaceID, QString& globalID) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        if (it == m_Spaces.constEnd() || it->globalID.isEmpty()) {
            globalID.clear();
            return false;
        }
        globalID = it->globalID;
        return true;
    }

    // The local id of the space with that global id, compared without regard
    // to case (ids arrive in events written by other clients); the out
    // argument is written only when one is found.
    bool getSpaceIDByGlobalID(const QString& globalID, quint32& spaceID) const
    {
        if (globalID.isEmpty())
            return false;
        QMutexLocker locker(&m_Mutex);
        for (auto it = m_Spaces.constBegin(); it != m_Spaces.constEnd(); ++it) {
            if (it->globalID.compare(globalID, Qt::CaseInsensitive) == 0) {
                spaceID = it.key();
                return true;
            }
        }
        return false;
    }

    // True when the space is known; the out value tells whether its changes
    // are sent to its depot.
    bool getTransferEnabledForSpace(quint32 spaceID, bool& transferEnabled) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        transferEnabled = it != m_Spaces.constEnd() && it->transferEnabled;
        return it != m_Spaces.constEnd();
    }

    // The space's root folder; an empty text when the space is unknown.
    bool getSpaceRootPathForSpace(quint32 spaceID, QString& rootPath) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        rootPath = it == m_Spaces.constEnd() ? QString() : it->rootPath;
        return it != m_Spaces.constEnd();
    }

    bool getSpaceURLForSpace(quint32 spaceID, QString& url) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        url = it == m_Spaces.constEnd() ? QString() : it->spaceURL;
        return it != m_Spaces.constEnd() && !url.isEmpty();
    }

    bool isWebDavSpace(quint32 spaceID) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        return it != m_Spaces.constEnd() && (it->depotType == 3 || it->depotType == 4);
    }

    bool getGlobalDepotIDForSpace(quint32 spaceID, QString& globalDepotID) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        if (it == m_Spaces.constEnd())
            return false;
        globalDepotID = it->globalDepotID;
        return true;
    }

    bool getSpaceKeyForSpace(quint32 spaceID, QByteArray& spaceKey) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        if (it == m_Spaces.constEnd() || it->spaceKey.isEmpty())
            return false;
        spaceKey = it->spaceKey;
        return true;
    }

    bool getDownloadContentForSpace(quint32 spaceID, quint32& downloadContent) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        if (it == m_Spaces.constEnd())
            return false;
        downloadContent = it->downloadContent;
        return true;
    }

    bool getSpaceSyncStateForSpace(quint32 spaceID, quint32& syncState) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        if (it == m_Spaces.constEnd())
            return false;
        syncState = it->syncState;
        return true;
    }

    bool getRightsForSpace(quint32 spaceID, quint32& rights) const
    {
        QMutexLocker locker(&m_Mutex);
        const auto it = m_Spaces.constFind(spaceID);
        if (it == m_Spaces.constEnd())
            return false;
        rights = it->rights;
        return true;
    }

    // Appends the spaces that are neither deleted nor disabled nor in space
    // error 5 or 6, in id order, as three lists of one order.
    bool getActiveSpaces(QList<quint32>& spaceIDs, QStringList& rootPaths, QStringList& globalIDs) const
    {
        QMutexLocker locker(&m_Mutex);
        QList<quint32> ids = m_Spaces.keys();
        std::sort(ids.begin(), ids.end());
        for (const quint32 id : qAsConst(ids)) {
            const TSpaceData& data = m_Spaces[id];
            if (data.deleted || data.disabled || data.spaceError == 5 || data.spaceError == 6)
                continue;
            spaceIDs.append(id);
            rootPaths.append(data.rootPath);
            globalIDs.append(data.globalID);
        }
        return true;
    }

    // The spaces whose space error is 5.
    QSet<quint32> getExcludedSpaceIDs() const
    {
        QMutexLocker locker(&m_Mutex);
        QSet<quint32> excluded;
        for (auto it = m_Spaces.constBegin(); it != m_Spaces.constEnd(); ++it) {
            if (it->spaceError == 5)
                excluded.insert(it.key());
        }
        return excluded;
    }

private:
    CExternalSpaceController() = default;

    mutable QMutex m_Mutex;
    QHash<quint32, TSpaceData> m_Spaces;
};
