#pragma once

#include <QMap>
#include <QMutex>

#include "core/ISpaceQuery.h"

// A space model of a few spaces, as the supervisor asks it.
class CStandInSpaceQuery : public ISpaceQuery
{
public:
    struct TSpace
    {
        QString rootPath;
        QString globalID;
        qint32 rights = CRightMap::eFileChange;
        quint32 syncState = 0;
        quint32 deleted = 0;
        bool active = true;
        bool hasRootPath = true;
        // False: the model cannot tell the space's sync state.
        bool hasSyncState = true;
    };

    void setSpace(quint32 spaceID, const TSpace& space);
    void removeSpace(quint32 spaceID);
    TSpace& space(quint32 spaceID);
    // Makes every query fail (the model cannot answer).
    void setFailing(bool failing);
    void clear();

    QList<quint32> getAllSpaceIDs() override;
    bool getActiveSpaces(QList<quint32>& spaceIDs, QStringList& rootPaths, QStringList& globalIDs) override;
    bool getSpaceRootPathForSpace(quint32 spaceID, QString& rootPath) override;
    bool getGlobalIDForSpace(quint32 spaceID, QString& globalID) override;
    bool getRightsForSpace(quint32 spaceID, CRightMap::ERightFlags& rights) override;
    bool getSpaceSyncStateForSpace(quint32 spaceID, quint32& syncState) override;
    bool getDeletedForSpace(quint32 spaceID, quint32& deleted) override;

private:
    QMutex m_Mutex;
    QMap<quint32, TSpace> m_Spaces;
    bool m_Failing = false;
};
