#include "CSyncTestEvents.h"

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"

CEventFileDeleted* CSyncTestEvents::fileDeleted(quint32 spaceID, quint32 eventID, const QString& name,
                                                quint8 creatorType, const QString& device)
{
    auto* event = new CEventFileDeleted();
    auto* info = new CEventFileInfo();
    info->setFilePath(QStringLiteral("/"));
    info->setFileName(name);
    event->setFileInfo(info);
    event->setSpaceID(spaceID);
    event->setEventID(eventID);
    event->setCreatorType(creatorType);
    event->setCreatorDeviceId(device);
    event->setFileId(QStringLiteral("F%1").arg(eventID));
    return event;
}
