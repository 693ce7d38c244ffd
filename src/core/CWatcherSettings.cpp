#include "core/CWatcherSettings.h"

CWatcherSettings::CWatcherSettings(quint32 spaceID, const QByteArray& globalSpaceID, const QString& rootPath,
                                   const QString& watchPath, const QByteArray& data, quint32 options, qint32 mode)
    : m_SpaceID(spaceID)
    , m_GlobalSpaceID(globalSpaceID)
    , m_RootPath(rootPath)
    , m_WatchPath(watchPath)
    , m_Data(data)
    , m_Options(options)
    , m_Mode(mode)
{
}
