#include "app/spaces/CSpaceData.h"

CSpaceData::CSpaceData(const QString& spaceRootPath, const QByteArray& spaceKey, bool isFat32)
    : m_SpaceRootPath(spaceRootPath)
    , m_SpaceKey(spaceKey)
    , m_IsFat32(isFat32)
{
}
