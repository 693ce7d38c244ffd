#include "synchronizer/CFSJobSynchronizer.h"

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "fsapi/CPathOperations.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "threading/logging/createLogStream.h"

#include <type_traits>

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

// The restore conversions take the local file id too.
void copyRestore(const CEventsFile* from, CEventsFile* to)
{
    copyCommon(from, to);
    to->setLocalID(from->getLocalID());
}

// From a recovery: the first listed folder is where the file goes.
template <class TEvent>
void setRecoveryParents(CEventFileRecoveredFromTrash* from, TEvent* to, bool withTarget)
{
    const quint32 firstLocal = from->getLocalFileIDs().isEmpty() ? 0 : from->getLocalFileIDs().first();
    const QString firstGlobal = from->getGlobalFileIDs().isEmpty() ? QString() : from->getGlobalFileIDs().first();
    to->setParentLocalID(firstLocal);
    to->setParentId(firstGlobal);
    if constexpr (std::is_base_of_v<CEventFileMoved, TEvent>) {
        if (withTarget) {
            to->setTargetParentLocalID(firstLocal);
            to->setTargetParentFileId(firstGlobal);
        }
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

template <class TEvent>
static TEvent* storeConverted(CFSJobSynchronizer* job, TEvent* converted)
{
    if (!rewriteRow(job->getDBFileSystemAPI(), converted)) {
        KL_CRITICAL << "failed to update eventin";
        IGuardedEmit::releaseConnection(converted);
        return nullptr;
    }
    return converted;
}

CEventFileMovedAndRenamed* CFSJobSynchronizer::createFileMovedAndRenamedEvent(CEventFileRecoveredFromTrash* event)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFileMovedAndRenamed();
    copyRestore(event, converted);
    setRecoveryParents(event, converted, true);
    converted->setNewName(nameOf(event));
    converted->setNewPath(pathOf(event));
    return storeConverted(this, converted);
}

CEventFileMovedAndRenamed* CFSJobSynchronizer::createFileMovedAndRenamedEvent(CEventFileUndeleted* event)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFileMovedAndRenamed();
    copyRestore(event, converted);
    converted->setParentLocalID(event->getTargetParentLocalID());
    converted->setParentId(event->getTargetParentFileId());
    converted->setTargetParentLocalID(event->getTargetParentLocalID());
    converted->setTargetParentFileId(event->getTargetParentFileId());
    converted->setNewName(event->getNewName());
    converted->setNewPath(event->getNewPath());
    return storeConverted(this, converted);
}

CEventFileRenamed* CFSJobSynchronizer::createFileRenamedEvent(CEventFileRecoveredFromTrash* event)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFileRenamed();
    copyRestore(event, converted);
    setRecoveryParents(event, converted, false);
    converted->setNewFileName(nameOf(event));
    return storeConverted(this, converted);
}

CEventFileRenamed* CFSJobSynchronizer::createFileRenamedEvent(CEventFileUndeleted* event)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFileRenamed();
    copyRestore(event, converted);
    converted->setParentLocalID(event->getTargetParentLocalID());
    converted->setParentId(event->getTargetParentFileId());
    converted->setNewFileName(event->getNewName());
    return storeConverted(this, converted);
}

CEventFileMoved* CFSJobSynchronizer::createFileMovedEvent(CEventFileRecoveredFromTrash* event)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFileMoved();
    copyRestore(event, converted);
    setRecoveryParents(event, converted, true);
    converted->setNewPath(pathOf(event));
    return storeConverted(this, converted);
}

CEventFileMoved* CFSJobSynchronizer::createFileMovedEvent(CEventFileUndeleted* event)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFileMoved();
    copyRestore(event, converted);
    converted->setParentLocalID(event->getParentLocalID());
    converted->setParentId(event->getParentId());
    converted->setTargetParentLocalID(event->getTargetParentLocalID());
    converted->setTargetParentFileId(event->getTargetParentFileId());
    converted->setNewPath(event->getNewPath());
    return storeConverted(this, converted);
}

CEventFirstFileCreated* CFSJobSynchronizer::createFirstFileCreatedEvent(CEventVersionCreated* event)
{
    if (!event)
        return nullptr;
    auto* converted = new CEventFirstFileCreated();
    converted->setSpaceID(event->getSpaceID());
    converted->setEventID(event->getEventID());
    converted->setEventTimeStamp(event->getEventTimeStamp());
    converted->setCreatorDeviceId(event->getCreatorDeviceId());
    converted->setFileId(event->getFileId());
    converted->setGlobalSpaceID(event->getGlobalSpaceID());
    converted->setUserId(event->getUserId());
    converted->setLocalID(event->getLocalID());
    converted->setParentLocalID(event->getParentLocalID());
    converted->setParentId(event->getParentId());
    converted->setRelatedFileLocalID(event->getRelatedFileLocalID());
    converted->setFileGlobalID(event->getFileGlobalID());
    converted->setArchived(event->isArchived());
    if (event->getFileInfo())
        converted->setFileInfo(new CEventFileInfo(*event->getFileInfo()));

    if (event->getParentId() == event->getFileId()) {
        KL_WARNING << "found buggy event with wrong parent globalID";
        const QString folder = pathOf(event);
        QString parentPath;
        QString name;
        if (!CPathOperations::splitPath(folder, parentPath, name, false, true)) {
            KL_CRITICAL << "failed to split path" << folder;
            IGuardedEmit::releaseConnection(converted);
            return nullptr;
        }
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        quint32 folderID = 0;
        QByteArray folderGlobalID;
        try {
            if (!db->directoryExists(event->getSpaceID(), parentPath, name, folderID, false)) {
                KL_CRITICAL << "parent directory does not exist:" << folder;
                IGuardedEmit::releaseConnection(converted);
                return nullptr;
            }
            if (!db->getGlobalFileIDByID(event->getSpaceID(), folderID, folderGlobalID)) {
                KL_CRITICAL << "failed to get parentGlobID for version created";
                IGuardedEmit::releaseConnection(converted);
                return nullptr;
            }
        } catch (...) {
            IGuardedEmit::releaseConnection(converted);
            throw;
        }
        converted->setParentId(QString::fromLatin1(folderGlobalID));
        KL_WARNING << "repaired buggy event to globalparent for path" << folder << converted->getParentId();
    }
    return storeConverted(this, converted);
}
