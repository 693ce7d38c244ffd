#include "synchronizer/CFSJobSynchronizer.h"

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "threading/logging/createLogStream.h"

namespace
{
// What a converted event takes over from the one it replaces; local ids are
// left out, the handler finds them again.
void copyCommon(const CEventsFile* from, CEventsFile* to)
{
    to->setSpaceID(from->getSpaceID());
    to->setEventID(from->getEventID());
    to->setCreatorType(from->getCreatorType());
    to->setEventTimeStamp(from->getEventTimeStamp());
    to->setCreatorDeviceId(from->getCreatorDeviceId());
    to->setFileId(from->getFileId());
    to->setParentId(from->getParentId());
    to->setGlobalSpaceID(from->getGlobalSpaceID());
    to->setUserId(from->getUserId());
    if (from->getFileInfo())
        to->setFileInfo(new CEventFileInfo(*from->getFileInfo()));
}

// A database exception passes on to the handler, without the new event.
template <class TEvent>
bool rewriteRow(CDBFileSystemAPI* db, TEvent* event)
{
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(event, &bytes);
    try {
        return db->updateEventIn(event->getSpaceID(), event->getEventID(), bytes, 1);
    } catch (...) {
        IGuardedEmit::releaseConnection(event);
        throw;
    }
}

QString pathOf(const AEvent* event)
{
    return event->getFileInfo() ? event->getFileInfo()->getFilePath() : QString();
}

QString nameOf(const AEvent* event)
{
    return event->getFileInfo() ? event->getFileInfo()->getFileName() : QString();
}
} // namespace

CEventFileMovedAndRenamed* CFSJobSynchronizer::createFileMovedAndRenamedEvent(CEventFileMoved* event,
                                                                             const QString& newName)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFileMovedAndRenamed();
    copyCommon(event, converted);
    converted->setNewPath(event->getNewPath());
    converted->setTargetParentFileId(event->getTargetParentFileId());
    converted->setNewName(newName);
    KL_DEBUG << "converted FileMovedEvent to FileMovedAndRenamedEvent:" << event->getEventID() << pathOf(event)
             << event->getNewPath() << nameOf(event) << newName;
    if (!rewriteRow(getDBFileSystemAPI(), converted)) {
        KL_CRITICAL << "failed to update eventin";
        IGuardedEmit::releaseConnection(converted);
        return nullptr;
    }
    return converted;
}

CEventFolderMovedAndRenamed* CFSJobSynchronizer::createFolderMovedAndRenamedEvent(CEventFolderMoved* event,
                                                                                 const QString& newName)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFolderMovedAndRenamed();
    copyCommon(event, converted);
    converted->setNewPath(event->getNewPath());
    converted->getGlobalFileIDs() = event->getGlobalFileIDs();
    converted->setTargetParentFileId(event->getTargetParentFileId());
    converted->setNewName(newName);
    KL_DEBUG << "converted FolderMovedEvent to FolderMovedAndRenamedEvent:" << event->getEventID() << pathOf(event)
             << event->getNewPath() << nameOf(event) << newName;
    if (!rewriteRow(getDBFileSystemAPI(), converted)) {
        KL_CRITICAL << "failed to insert eventin";
        IGuardedEmit::releaseConnection(converted);
        return nullptr;
    }
    return converted;
}
