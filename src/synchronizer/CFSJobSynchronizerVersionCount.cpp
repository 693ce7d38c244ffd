#include "synchronizer/CFSJobSynchronizer.h"

#include <QDateTime>
#include <cxxabi.h>
#include <exception>

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSpaceUpdateVersion.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "dbapi/CDBVersionEntry.h"
#include "misc/dateTimeFromMSecs.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"

namespace
{
// Peers below this space version do not know version deletions.
constexpr quint32 kVersionDeletionSpaceVersion = 1001;
constexpr quint32 kVersionCountMode = 4;
} // namespace

bool CFSJobSynchronizer::checkAndHandleDownloadContentVersionCount(quint32 spaceID, quint32 fileID)
{
    quint32 mode = 0;
    QString globalSpaceID;
    if (!readDownloadContentMode(spaceID, fileID, mode, globalSpaceID))
        return false;
    if ((mode & kVersionCountMode) == 0)
        return true;

    QByteArray previous;
    for (;;) {
        QByteArray globalVersionID;
        try {
            if (!getDBFileSystemAPI()->getVersionToDeleteByVersionLimit(spaceID, fileID, globalVersionID))
                break;
        } catch (CException* exception) {
            // "No version beyond the limit" comes as an exception as well.
            KL_DEBUG << exception->what();
            delete exception;
            break;
        }
        // The database offers a version again when the last pass could not
        // delete it; going on would spin under the space's lock.
        if (globalVersionID == previous) {
            KL_CRITICAL << "version beyond the version count could not be deleted" << globalVersionID;
            break;
        }
        previous = globalVersionID;
        quint32 versionID = 0;
        if (!getDBFileSystemAPI()->globalVersionIDExists(spaceID, globalVersionID, versionID, false)) {
            KL_CRITICAL << "failed to get versionID by globalVersionID" << globalVersionID;
            return false;
        }
        if (CEventVersionDeleted* event = createVersionDeletedEvent(spaceID, fileID, versionID))
            processGuiDeleteVersionFinallyEvent(event);
    }
    return false;
}

CEventVersionDeleted* CFSJobSynchronizer::createVersionDeletedEvent(quint32 spaceID, quint32 fileID,
                                                                   quint32 versionID)
{
    auto* event = new CEventVersionDeleted();
    event->setCreatorType(AEvent::eCreatorUserInterface);
    event->setSpaceID(spaceID);
    event->setLocalID(fileID);
    event->setDeleteTimeStamp(QDateTime::currentDateTimeUtc());
    auto* info = new CEventFileInfo();
    try {
        QString globalSpaceID;
        if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalSpaceID)) {
            KL_CRITICAL << "Could not get GlobalID for Space " << spaceID;
            delete info;
            IGuardedEmit::releaseConnection(event);
            return nullptr;
        }
        KL_DEBUG << "globalSpaceID:" << globalSpaceID;
        CDBFileSystemAPI* db = getDBFileSystemAPI();
        CDBVersionEntry version;
        db->getVersionEntryByLocalID(spaceID, versionID, version);
        QByteArray globalFileID;
        db->getGlobalFileIDByID(spaceID, version.m_FileID.toUInt(), globalFileID);
        const QString globalVersionID = version.m_GlobalID.toString();
        // The receivers take path and name from their own records.
        KL_DEBUG << "path:" << QString() << "name:" << QString() << "globalVID:" << globalVersionID
                 << "globalParentFID" << globalFileID;
        info->setFilePath(QString());
        info->setFileName(QString());
        info->setFileTimeStamp(dateTimeFromMSecs(version.m_Created.toULongLong()));
        event->setGlobalSpaceID(globalSpaceID);
        event->setFileId(globalVersionID);
        event->setParentId(QString::fromLatin1(globalFileID));
        event->setFileInfo(info);
        info = nullptr;

        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        quint32 syncState = 0;
        const bool syncing =
            CExternalSpaceController::instance()->getSpaceSyncStateForSpace(spaceID, syncState) && syncState == 1;
        quint32 rowID = 0;
        if (!db->insertEventIn(spaceID, bytes, rowID, syncing ? 2 : 0, event->getCreatorDeviceId().toLatin1(), 1)) {
            KL_CRITICAL << "failed to insert event in";
            return event;
        }
        const bool otherDevice =
            !isThisDevice(event->getCreatorDeviceId());
        if (syncing || otherDevice)
            emit eventInStarted(event->getClassType());
        // The deletion ends by removing its own row; without the id that row
        // would wait and delete the version again at every start.
        event->setEventID(rowID);
        return event;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (CException* exception) {
        if (exception) {
            KL_CRITICAL << exception->what();
            delete exception;
        } else {
            KL_CRITICAL << "CException with null pointer";
        }
    } catch (...) {
        KL_CRITICAL << "Unkown exception";
    }
    delete info;
    cleanUpEventIn(event, event->getEventID() != 0, true);
    return nullptr;
}

bool CFSJobSynchronizer::forceUpdateSpaceVersion(quint32 spaceID, const QString& globalSpaceID)
{
    KL_DEBUG << "generating CEventSpaceUpdateVersion ...";
    auto* event = new CEventSpaceUpdateVersion();
    event->setSpaceID(spaceID);
    event->setGlobalSpaceID(globalSpaceID);
    event->setSpaceVersion(static_cast<qint32>(kVersionDeletionSpaceVersion));
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(event, &bytes);
    quint32 rowID = 0;
    bool stored = false;
    try {
        stored = getDBFileSystemAPI()->insertEventOut(spaceID, bytes, rowID, 1);
    } catch (CException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
    }
    if (!stored) {
        KL_CRITICAL << "failed to insert eventout";
        IGuardedEmit::releaseConnection(event);
        return false;
    }
    bool transferEnabled = false;
    if (CExternalSpaceController::instance()->getTransferEnabledForSpace(spaceID, transferEnabled) && transferEnabled)
        emit eventOutStarted(event->getClassType());
    emitNewEventCopy(event);
    IGuardedEmit::releaseConnection(event);
    return true;
}

bool CFSJobSynchronizer::processGuiDeleteVersionFinallyEvent(CEventVersionDeleted* event)
{
    if (!event) {
        KL_DEBUG << "start processing ...";
        KL_DEBUG << " finished processing ...";
        return false;
    }
    // The space version is raised before the deletion is applied: a deletion
    // done here but never published would leave the members apart.
    const quint32 spaceID = event->getSpaceID();
    quint32 spaceVersion = 0;
    bool versionKnown = false;
    try {
        versionKnown = getDBFileSystemAPI()->getSpaceVersion(spaceID, spaceVersion);
    } catch (CException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
    }
    if (!versionKnown || (spaceVersion < kVersionDeletionSpaceVersion
                          && !forceUpdateSpaceVersion(spaceID, event->getGlobalSpaceID()))) {
        // Nothing is done yet: the row stays waiting for a later start.
        KL_CRITICAL << "failed to generate update space version event ..." << "SpaceID:" << spaceID
                    << "EventID:" << event->getEventID();
        forgetEvent(event);
        IGuardedEmit::releaseConnection(event);
        return false;
    }
    return runGuiAction(event,
                        [this, event](quint32*) { return processDeleteVersionFinallyEvent(event); });
}
