#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "app/spaces/CSpaceData.h"

class CDBAPI;

// A worker's table of the space data it needed during one processing pass,
// filled from the space model on the first request for a space. Every
// request that hands out a root path first makes sure, through the space root
// observer, that the root is still there: a job on a lost root fails instead
// of reading the missing files as deleted.
//
// It has no lock: each instance belongs to one worker. Out values are written
// as they become known, so after a false result they may hold what was read
// before the failing step. Exceptions of the space model and the database
// pass to the caller.
class CSpaceDataCache
{
public:
    CSpaceDataCache() = default;
    virtual ~CSpaceDataCache() = default;

    bool getSpacePath(quint32 spaceID, QString& spaceRootPath, CDBAPI* dbapi);
    bool getSpaceKey(quint32 spaceID, QByteArray& spaceKey, CDBAPI* dbapi);
    bool getSpaceData(quint32 spaceID, QString& spaceRootPath, QByteArray& spaceKey, bool& isFat32, CDBAPI* dbapi);
    bool isFat32(quint32 spaceID, bool& isFat32, CDBAPI* dbapi);
    // Called by the owner after each pass and when processing stops.
    void reset();

private:
    // A miss: reads the space model and inserts the entry; keyMessage names
    // the request in the line of a missing key.
    bool fill(quint32 spaceID, const char* keyMessage, QString* spaceRootPath, QByteArray* spaceKey, bool* isFat32,
              CDBAPI* dbapi);
    // A hit: the cached root must still exist or be found again.
    bool checkRoot(quint32 spaceID, QString& spaceRootPath, CDBAPI* dbapi);

    QHash<quint32, CSpaceData> m_SpaceData;
};
