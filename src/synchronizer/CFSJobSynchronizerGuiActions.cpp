#include "synchronizer/CFSJobSynchronizer.h"

#include <cxxabi.h>
#include <exception>

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

bool CFSJobSynchronizer::publishUserAction(AEvent* event, quint32 localID)
{
    AEvent* copy = event->clone();
    copy->setCreatorType(AEvent::eCreatorSynchronizer);
    if (localID != 0) {
        if (auto* fileEvent = dynamic_cast<CEventsFile*>(copy))
            fileEvent->setLocalID(localID);
    }
    IGuardedEmit::releaseConnection(event);
    const quint32 spaceID = copy->getSpaceID();
    // The action is applied here already: its outgoing event is kept until it
    // is stored, behind any kept before it, so that the others learn of the
    // user's actions in the order they were made.
    if (storeKeptUserActions(spaceID) && storeUserAction(copy))
        return true;
    if (!m_Synchronizer) {
        KL_CRITICAL << "failed to insert eventout, nowhere to keep it";
        cleanUpEventOut(copy, false);
        return false;
    }
    KL_CRITICAL << "outgoing event of the user's action kept for a later attempt:" << "SpaceID:" << spaceID
                << "ClassType:" << copy->getClassType();
    m_Synchronizer->keepUnstoredUserAction(copy);
    return false;
}

bool CFSJobSynchronizer::storeKeptUserActions(quint32 spaceID)
{
    if (!m_Synchronizer || !m_Synchronizer->hasUnstoredUserActions(spaceID))
        return true;
    QList<AEvent*> kept = m_Synchronizer->takeUnstoredUserActions(spaceID);
    while (!kept.isEmpty() && storeUserAction(kept.first())) {
        KL_DEBUG << "kept outgoing event of the user's action stored";
        kept.removeFirst();
    }
    const bool allStored = kept.isEmpty();
    m_Synchronizer->giveBackUnstoredUserActions(spaceID, kept);
    return allStored;
}

bool CFSJobSynchronizer::storeUserAction(AEvent* copy)
{
    try {
        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(copy, &bytes);
        quint32 rowID = 0;
        // An outgoing event that is only in memory is lost with the process:
        // without its row the action counts as not published.
        bool stored = getDBFileSystemAPI()->insertEventOut(copy->getSpaceID(), bytes, rowID, 1);
        if (!stored)
            stored = getDBFileSystemAPI()->insertEventOut(copy->getSpaceID(), bytes, rowID, 1);
        if (!stored) {
            KL_CRITICAL << "failed to insert eventout";
            return false;
        }
        bool transferEnabled = false;
        if (CExternalSpaceController::instance()->getTransferEnabledForSpace(copy->getSpaceID(), transferEnabled)
            && transferEnabled)
            emit eventOutStarted(copy->getClassType());
        copy->setEventID(rowID);
        emitNewEventCopy(copy);
        IGuardedEmit::releaseConnection(copy);
        return true;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (std::exception* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
    } catch (std::exception& exception) {
        KL_CRITICAL << exception.what();
    } catch (...) {
        KL_CRITICAL << "unknown exception ...";
    }
    return false;
}

bool CFSJobSynchronizer::runGuiAction(AEvent* event, const std::function<bool(quint32* localID)>& handler)
{
    KL_DEBUG << "start processing ...";
    bool result = false;
    if (event) {
        quint32 localID = 0;
        bool applied = false;
        // A throwing handler has ended the event itself; the dispatcher must
        // not see the exception a second time.
        try {
            applied = handler(&localID);
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (std::exception* exception) {
            KL_CRITICAL << exception->what();
            delete exception;
        } catch (std::exception& exception) {
            KL_CRITICAL << exception.what();
        } catch (...) {
            KL_CRITICAL << "unknown exception ...";
        }
        // On success the handler has deleted the row and kept the hold for us.
        if (applied)
            result = publishUserAction(event, localID);
    }
    KL_DEBUG << " finished processing ...";
    return result;
}

bool CFSJobSynchronizer::processGuiDeleteFileEvent(CEventFileDeleted* event)
{
    return runGuiAction(event, [this, event](quint32*) { return processDeleteFileEvent(event); });
}

bool CFSJobSynchronizer::processGuiRenameFileEvent(CEventFileRenamed* event)
{
    return runGuiAction(event, [this, event](quint32*) { return processRenameFileEvent(event); });
}

bool CFSJobSynchronizer::processGuiUndeleteFileEvent(CEventFileUndeleted* event)
{
    // The applying handler leaves the view to us for the user's own action;
    // the path is read while the event is still held.
    bool applied = false;
    QString refreshPath;
    const quint32 spaceID = event ? event->getSpaceID() : 0;
    const bool published = runGuiAction(event, [this, event, &applied, &refreshPath](quint32*) {
        applied = processUndeleteFileEvent(event);
        if (applied)
            refreshPath = event->getNewPath();
        return applied;
    });
    if (applied)
        emit refreshDBPathInfo(spaceID, refreshPath);
    return published;
}

bool CFSJobSynchronizer::processGuiMoveFileEvent(CEventFileMoved* event)
{
    return runGuiAction(event, [this, event](quint32*) { return processMoveFileEvent(event); });
}

bool CFSJobSynchronizer::processGuiMoveAndRenameFileEvent(CEventFileMovedAndRenamed* event)
{
    return runGuiAction(event,
                        [this, event](quint32*) { return processMoveAndRenameFileEvent(event); });
}

bool CFSJobSynchronizer::processGuiCreateDirectoryEvent(CEventFolderCreated* event)
{
    return runGuiAction(event, [this, event](quint32*) { return processCreateDirectoryEvent(event); });
}

bool CFSJobSynchronizer::processGuiDeleteDirectoryEvent(CEventFolderDeleted* event)
{
    return runGuiAction(event, [this, event](quint32*) { return processDeleteDirectoryEvent(event); });
}

bool CFSJobSynchronizer::processGuiRenameDirectoryEvent(CEventFolderRenamed* event)
{
    return runGuiAction(event, [this, event](quint32*) { return processRenameDirectoryEvent(event); });
}

bool CFSJobSynchronizer::processGuiMoveDirectoryEvent(CEventFolderMoved* event)
{
    return runGuiAction(event, [this, event](quint32*) { return processMoveDirectoryEvent(event); });
}

bool CFSJobSynchronizer::processGuiMoveAndRenameDirectoryEvent(CEventFolderMovedAndRenamed* event)
{
    return runGuiAction(event, [this, event](quint32*) {
        return processMoveAndRenameDirectoryEvent(event);
    });
}

bool CFSJobSynchronizer::processGuiDeleteFileFinallyEvent(CEventFileDeletedFinally* event)
{
    return runGuiAction(event,
                        [this, event](quint32*) { return processDeleteFileFinallyEvent(event); });
}

bool CFSJobSynchronizer::processGuiRecoverFileFromTrashEvent(CEventFileRecoveredFromTrash* event)
{
    bool applied = false;
    QString refreshPath;
    const quint32 spaceID = event ? event->getSpaceID() : 0;
    const bool published = runGuiAction(event, [this, event, &applied, &refreshPath](quint32*) {
        applied = processRecoverFileFromTrashEvent(event);
        if (applied && event->getFileInfo())
            refreshPath = event->getFileInfo()->getFilePath();
        return applied;
    });
    if (applied)
        emit refreshDBPathInfo(spaceID, refreshPath);
    return published;
}


bool CFSJobSynchronizer::processGuiVersionMakeCurrent(CEventVersionMakeCurrent* event)
{
    return runGuiAction(event,
                        [this, event](quint32* id) { return processVersionMakeCurrent(event, id); });
}

bool CFSJobSynchronizer::processGuiCreateVersionResolvingConflict(CEventVersionCreatedResolvingConflict* event)
{
    return runGuiAction(event, [this, event](quint32* id) {
        return processCreateVersionResolvingConflict(event, id);
    });
}

bool CFSJobSynchronizer::processGuiIgnoreVersionConflict(CEventVersionConflictIgnored* event)
{
    return runGuiAction(event,
                        [this, event](quint32*) { return processIgnoreVersionConflict(event); });
}
