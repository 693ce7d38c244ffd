#include "synchronizer/CFSJobSynchronizer.h"

#include <cxxabi.h>

#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

bool CFSJobSynchronizer::processIgnoreVersionConflict(CEventVersionConflictIgnored* event)
{
    KL_DEBUG << "processing CEventVersionConflictIgnored ...";
    if (!event) {
        KL_DEBUG << "finished CEventVersionCreated ...";
        return false;
    }
    const bool ownAction = event->getCreatorType() == AEvent::eCreatorUserInterface;
    bool result = false;
    try {
        const quint32 spaceID = event->getSpaceID();
        const QString globalFileID = event->getFileGlobalID();
        KL_DEBUG << "SpaceID:" << spaceID << "GlobalFileID:" << quoted(globalFileID);
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        quint32 fileID = 0;
        bool isFolder = false;
        bool trashed = false;
        QString path;
        QString name;
        if (!db->globalFileIDExistsEx(spaceID, globalFileID.toLatin1(), fileID, isFolder, trashed, path, name,
                                      false)) {
            KL_CRITICAL << "no file information found in db -> skip!!";
            cleanUpEventIn(event, true, true);
            return false;
        }
        KL_DEBUG << "Path:" << quoted(path) << "Name:" << quoted(name);

        if (ownAction) {
            if (!db->resolveConflict(spaceID, fileID, event->getConflictedVersionIDs())) {
                KL_CRITICAL << "failed to ignore conflict";
                cleanUpEventIn(event, true, true);
                return false;
            }
            result = true;
        } else {
            // Another member's local version ids mean nothing here; only
            // the versions this device also has can be resolved.
            if (db->isFileConflicted(spaceID, fileID, false)) {
                QList<quint32> versionIDs;
                for (const QString& globalVersionID : event->getConflictedGlobalVersionIDs()) {
                    quint32 versionID = 0;
                    if (db->globalVersionIDExists(spaceID, globalVersionID.toLatin1(), versionID, false))
                        versionIDs << versionID;
                }
                if (!db->resolveConflict(spaceID, fileID, versionIDs)) {
                    KL_CRITICAL << "failed to ignore conflict";
                    cleanUpEventIn(event, true, true);
                    return false;
                }
            }
            result = checkAndHandleDownloadContentOnlyCurrent(spaceID, fileID);
        }

        if (!trashed) {
            KL_DEBUG << "emit ..." << globalFileID;
            if (!ownAction) {
                AEvent* copy = event->clone();
                copy->addConnections(receivers(SIGNAL(newHistoryEvent(AEvent*))));
                emit newHistoryEvent(copy);
                IGuardedEmit::releaseConnection(copy);
                emit doUpdateVersionsByPath(spaceID, path);
            }
        }
        // The user's applied decision keeps its hold for publication.
        cleanUpEventIn(event, true, !(ownAction && result));
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (CException* exception) {
        KL_CRITICAL << exception->what();
        cleanUpEventIn(event, true, true);
        throw;
    }
    KL_DEBUG << "finished CEventVersionCreated ...";
    return result;
}
