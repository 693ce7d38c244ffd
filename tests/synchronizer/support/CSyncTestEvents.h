#pragma once

#include <QString>
#include <QtGlobal>

class CEventFileDeleted;

// Events as they reach the synchronizer: a file deletion in the space's root
// folder with its row id, made by the given device.
namespace CSyncTestEvents
{
constexpr const char* kMemberDevice = "DEV0001";
CEventFileDeleted* fileDeleted(quint32 spaceID, quint32 eventID, const QString& name,
                               quint8 creatorType = 0, const QString& device = QLatin1String(kMemberDevice));
} // namespace CSyncTestEvents
