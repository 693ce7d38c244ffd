#include "synchronizer/CFSJobSynchronizer.h"

#include "IniFile/CGlobalData.h"
#include "app/spaces/CFSSpaceObserver.h"
#include "archiver/CFileSystemScanJob.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSkippedError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"
#include "dbapi/CDBFileEntryInfo.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CPathOperations.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

namespace
{
quint32 syncStateOf(quint32 spaceID, bool* known = nullptr)
{
    quint32 state = 0;
    const bool found = CExternalSpaceController::instance()->getSpaceSyncStateForSpace(spaceID, state);
    if (known)
        *known = found;
    return found ? state : 0;
}

void logEventLines(const AEvent* event, const QString& path, const QString& name)
{
    KL_DEBUG << "spaceID:" << event->getSpaceID() << "eventID:" << event->getEventID()
             << "eventType:" << event->getClassType();
    KL_DEBUG << "path:" << path << "name:" << name;
}
} // namespace

bool CFSJobSynchronizer::lookUpParentFolder(quint32 spaceID, const QString& path, quint32& parentID,
                                            QByteArray& parentGlobalID, QString& parentPath, QString& parentName)
{
    if (!CPathOperations::splitPath(path, parentPath, parentName, false, true)) {
        KL_CRITICAL << "could not split path for parent!" << quoted(path);
        return false;
    }
    CDBFileSystemAPI* db = getDBFileSystemAPI();
    if (!db->directoryExists(spaceID, parentPath, parentName, parentID, false)
        || !db->getGlobalFileIDByID(spaceID, parentID, parentGlobalID)) {
        KL_CRITICAL << "no parent file information found in db -> SKIP!!";
        return false;
    }
    return true;
}

bool CFSJobSynchronizer::readEventRow(AEvent* event, const QString& globalID, TRowKind kind, CDBFileEntryInfo& row)
{
    if (!getDBFileSystemAPI()->getFileEntryByGlobalID(event->getSpaceID(), globalID.toLatin1(), row)) {
        KL_CRITICAL << "no file information found in db -> SKIP!!";
        cleanUpEventIn(event, true, true);
        return false;
    }
    const bool isFolder = (row.m_Flags.toUInt() & 1u) != 0;
    if (isFolder != (kind == eFolderRow)) {
        KL_CRITICAL << (isFolder ? "file is directory?" : "directory is file?");
        cleanUpEventIn(event, true, true);
        return false;
    }
    return true;
}

bool CFSJobSynchronizer::recordParentFolder(CEventsFile* event, const QString& path, QString& parentPath,
                                            QString& parentName)
{
    quint32 parentID = 0;
    QByteArray parentGlobalID;
    if (!lookUpParentFolder(event->getSpaceID(), path, parentID, parentGlobalID, parentPath, parentName))
        return false;
    event->setParentId(QString::fromLatin1(parentGlobalID));
    event->setParentLocalID(parentID);
    return true;
}

bool CFSJobSynchronizer::isThisDevice(const QString& deviceID)
{
    return deviceID.compare(CGlobalData::instance()->getGlobalDeviceID(), Qt::CaseInsensitive) == 0;
}

bool CFSJobSynchronizer::madeByThisDevice(const QString& deviceID)
{
    return deviceID == CGlobalData::instance()->getGlobalDeviceID();
}

void CFSJobSynchronizer::emitHistoryCopy(AEvent* event)
{
    emitHistoryOf(event);
    IGuardedEmit::releaseConnection(event);
}

void CFSJobSynchronizer::emitHistoryOf(AEvent* event)
{
    AEvent* copy = event->clone();
    copy->addConnections(receivers(SIGNAL(newHistoryEvent(AEvent*))));
    emit newHistoryEvent(copy);
    IGuardedEmit::releaseConnection(copy);
}

void CFSJobSynchronizer::emitNewEventCopy(AEvent* event)
{
    AEvent* copy = event->clone();
    copy->addConnections(receivers(SIGNAL(newEvent(AEvent*))));
    emit newEvent(copy);
    IGuardedEmit::releaseConnection(copy);
}

void CFSJobSynchronizer::cleanUpEventIn(AEvent* event, bool deleteRow, bool release)
{
    if (!event) {
        KL_CRITICAL << "event pointer is null";
        return;
    }
    const quint32 eventID = event->getEventID();
    const quint32 spaceID = event->getSpaceID();
    bool known = false;
    const quint32 syncState = syncStateOf(spaceID, &known);
    if (!known) {
        KL_CRITICAL << "Could not get SyncState " << spaceID;
    }
    if (deleteRow) {
        if (!getDBFileSystemAPI()->deleteEventIn(spaceID, eventID)) {
            KL_CRITICAL << "failed to delete event in db" << eventID;
        } else {
            if (m_Synchronizer)
                m_Synchronizer->removeEventIDFromList(eventID);
            if (!(syncState != 1 && event->getClassType() != 59 && isThisDevice(event->getCreatorDeviceId())))
                emit eventInFinished(event->getClassType());
        }
    }
    if (release)
        IGuardedEmit::releaseConnection(event);
}

void CFSJobSynchronizer::cleanUpEventOut(AEvent* event, bool deleteRow)
{
    if (!event) {
        KL_CRITICAL << "event pointer is null";
        return;
    }
    if (deleteRow && !getDBFileSystemAPI()->deleteEventOut(event->getSpaceID(), event->getEventID())) {
        KL_CRITICAL << "failed to delete event in db" << event->getEventID();
    }
    IGuardedEmit::releaseConnection(event);
}

void CFSJobSynchronizer::delayFileEvent(AEvent* event, const QString& path, const QString& name,
                                        CBlobConverter::TConvertError error, bool report, bool force)
{
    if (!event) {
        KL_CRITICAL << "event pointer is null";
        return;
    }
    const quint32 spaceID = event->getSpaceID();
    if (syncStateOf(spaceID) != 0) {
        KL_WARNING << "SpaceSyncStatus != 0. Can not delay file Event, skipping ...";
        skipFileEvent(event, path, name, error, report);
        return;
    }
    if (!force && m_SyncStopOnFailure) {
        skipFileEvent(event, path, name, error, report);
        return;
    }
    KL_DEBUG << "delaying file event ...";
    logEventLines(event, path, name);
    if (!getDBFileSystemAPI()->updateEventStatusIn(spaceID, kStatusDelayed)) {
        KL_CRITICAL << "failed to update eventIn state in db" << event->getEventID();
    }
    if (report) {
        if (m_Synchronizer)
            m_Synchronizer->deactivateSpace(spaceID);
        emit fileEventDelayed(spaceID, event->getEventID(), event->getClassType(), path, name, error);
        emit eventInFinished(event->getClassType());
    }
    // The row comes back through the retry; it must not read as a repeat then.
    forgetEvent(event);
    IGuardedEmit::releaseConnection(event);
}

void CFSJobSynchronizer::delayBlobExchange(AEvent* event, const QString& path, const QString& name,
                                           CBlobConverter::TConvertError error, bool emitSignals)
{
    if (!event) {
        KL_CRITICAL << "event pointer is null";
        return;
    }
    KL_DEBUG << "delaying blob exchange ...";
    logEventLines(event, path, name);
    try {
        if (!getDBFileSystemAPI()->updateEventInState(event->getSpaceID(), event->getEventID(),
                                                      kStatusDelayedBlobExchange)) {
            KL_CRITICAL << "failed to update eventIn state in db" << event->getEventID();
        }
    } catch (CException* exception) {
        // A row already waiting for its exchange is just what this step wants;
        // a row that is gone cannot be delayed. Neither keeps the event alive.
        KL_WARNING << "eventIn row not changed (already delayed or gone):" << event->getEventID()
                   << exception->what();
        delete exception;
    }
    if (emitSignals) {
        emit blobExchangeDelayed(event->getSpaceID(), event->getEventID(), event->getClassType(), path, name, error);
        emit eventInFinished(event->getClassType());
    }
    forgetEvent(event);
    IGuardedEmit::releaseConnection(event);
}

void CFSJobSynchronizer::skipFileEvent(AEvent* event, const QString& path, const QString& name,
                                       CBlobConverter::TConvertError error, bool emitSignals)
{
    if (!event) {
        KL_CRITICAL << "event pointer is null";
        return;
    }
    KL_DEBUG << "skipping file event ...";
    logEventLines(event, path, name);
    createSkippedErrorEvent(event);
    if (!getDBFileSystemAPI()->updateEventStatusIn(event->getSpaceID(), kStatusSkipped)) {
        KL_CRITICAL << "failed to update eventIn state in db" << event->getEventID();
    }
    if (emitSignals) {
        emit fileEventSkipped(event->getSpaceID(), event->getEventID(), event->getClassType(), path, name, error);
        emit eventInFinished(event->getClassType());
    }
    forgetEvent(event);
    IGuardedEmit::releaseConnection(event);
}

QString CFSJobSynchronizer::skippedActionText(const AEvent* event)
{
    if (!event)
        return QString();
    const CEventFileInfo* info = event->getFileInfo();
    const QString name = info ? info->getFileName() : QString();
    // A file and a folder are renamed or moved in the same words; an event of
    // another class than its type says has no text.
    auto renamed = [&](const auto* e) { return e ? tr("Rename %1 to %2").arg(name, e->getNewFileName()) : QString(); };
    auto moved = [&](const auto* e) { return e ? tr("Move %1 to %2").arg(name, e->getNewPath()) : QString(); };
    auto movedAndRenamed = [&](const auto* e) {
        return e ? tr("Move %1 to %2 and rename to %3").arg(name, e->getNewPath(), e->getNewName()) : QString();
    };
    switch (event->getClassType()) {
    case 2:
    case 9:
        return tr("Delete %1").arg(name);
    case 4:
        return renamed(dynamic_cast<const CEventFileRenamed*>(event));
    case 5:
        return tr("Undelete %1").arg(name);
    case 6:
        return moved(dynamic_cast<const CEventFileMoved*>(event));
    case 7:
        return movedAndRenamed(dynamic_cast<const CEventFileMovedAndRenamed*>(event));
    case 8:
    case 23:
        return tr("Create %1").arg(name);
    case 10:
        return renamed(dynamic_cast<const CEventFolderRenamed*>(event));
    case 11:
        return moved(dynamic_cast<const CEventFolderMoved*>(event));
    case 12:
        return movedAndRenamed(dynamic_cast<const CEventFolderMovedAndRenamed*>(event));
    case 20:
        return tr("Create version of %1").arg(name);
    case 22:
        return tr("Delete %1 conclusive").arg(name);
    case 69:
        return tr("Restore %1").arg(name);
    default:
        break;
    }
    return QString();
}

void CFSJobSynchronizer::createSkippedErrorEvent(AEvent* event)
{
    if (!event || event->getCreatorType() == AEvent::eCreatorUserInterface)
        return;
    const QString action = skippedActionText(event);
    if (action.isEmpty())
        return;
    auto* note = new CEventSkippedError();
    note->setCreatorType(AEvent::eCreatorSynchronizer);
    note->setSpaceID(event->getSpaceID());
    note->setCreatorDeviceId(event->getCreatorDeviceId());
    note->setErrorText(action + tr(" skipped."));
    emitHistoryCopy(note);
}

void CFSJobSynchronizer::createDownloadFinishedEvent(quint32 spaceID, const QString& versionID,
                                                     const QString& filePath, const QString& fileName,
                                                     const QString& creatorDeviceID)
{
    auto* event = new CEventDownloadFinished();
    auto* info = new CEventFileInfo();
    info->setFileName(fileName);
    info->setFilePath(filePath);
    event->setFileInfo(info);
    event->setCreatorType(AEvent::eCreatorSynchronizer);
    event->setCreatorDeviceId(creatorDeviceID);
    event->setSpaceID(spaceID);
    event->setVersionId(versionID);
    emitHistoryCopy(event);
}

void CFSJobSynchronizer::createBlobErrorEvent(quint32 spaceID, const QString& blobID, const QString& filePath,
                                              const QString& fileName, const QString& creatorDeviceID,
                                              const QString& errorText)
{
    auto* event = new CEventBlobError();
    auto* info = new CEventFileInfo();
    info->setFileName(fileName);
    info->setFilePath(filePath);
    event->setFileInfo(info);
    event->setCreatorType(AEvent::eCreatorSynchronizer);
    event->setCreatorDeviceId(creatorDeviceID);
    event->setSpaceID(spaceID);
    event->setBlobGlobalID(blobID);
    event->setErrorText(errorText);
    emitHistoryCopy(event);
}

void CFSJobSynchronizer::createDownloadFinishedEventAndDelay(const QString& globalSpaceID,
                                                             const QString& versionGlobalID, quint32 spaceID)
{
    auto* event = new CEventDownloadFinished();
    event->setGlobalSpaceID(globalSpaceID);
    event->setSpaceID(spaceID);
    event->setVersionId(versionGlobalID);
    event->setCreatorType(AEvent::eCreatorSynchronizer);
    try {
        QByteArray bytes;
        ASerializeFactory().serializeToByteArray(event, &bytes);
        bool known = false;
        const quint32 syncState = syncStateOf(spaceID, &known);
        quint32 rowID = 0;
        if (!getDBFileSystemAPI()->insertEventIn(spaceID, bytes, rowID, known && syncState == 1 ? 2 : 0,
                                                 event->getCreatorDeviceId().toLatin1(), 1)) {
            KL_CRITICAL << "failed to insert event in";
            IGuardedEmit::releaseConnection(event);
            return;
        }
        if ((known && syncState == 1) || !isThisDevice(event->getCreatorDeviceId()))
            emit eventInStarted(event->getClassType());
        event->setEventID(rowID);
    } catch (CException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
        IGuardedEmit::releaseConnection(event);
        return;
    }
    // The queue owns the event from here on; nothing below may touch it.
    if (m_Synchronizer)
        m_Synchronizer->onNewEvent(event);
    else
        IGuardedEmit::releaseConnection(event);
}

void CFSJobSynchronizer::createDownloadFinishedEventAndDelay(const QString& globalSpaceID, quint32 localVersionID,
                                                             quint32 spaceID)
{
    try {
        QByteArray globalVersionID;
        if (!getDBFileSystemAPI()->getGlobalVersionIDByID(spaceID, localVersionID, globalVersionID, false)) {
            KL_CRITICAL << "could not get globalVersionID by currentVersionID" << spaceID << localVersionID;
            return;
        }
        createDownloadFinishedEventAndDelay(globalSpaceID, QString::fromLatin1(globalVersionID), spaceID);
    } catch (CException* exception) {
        KL_CRITICAL << exception->what();
        delete exception;
    }
}

bool CFSJobSynchronizer::processActivateSpace(AEvent* event)
{
    KL_DEBUG << "processing CEventUserMarker ...";
    emit doActivateSpace(event->getSpaceID());
    cleanUpEventIn(event, true, true);
    KL_DEBUG << "finished CEventUserMarker ...";
    return false;
}

void CFSJobSynchronizer::generateScanJob(quint32 spaceID, const QByteArray& spaceGlobalID,
                                         const QString& spaceRootPath, const QString& scanDir, bool afterFailure)
{
    // A space that is being set up or removed is no place for a compare: it
    // would read the half-made tree as the user's changes.
    if (syncStateOf(spaceID) != 0) {
        KL_WARNING << "SpaceSyncStatus != 0. Skipping scan for space:" << spaceID;
        return;
    }
    if (afterFailure && !m_ScanOnFailure) {
        KL_WARNING << "skipping scan after failure (scanOnFailure disabled) ...";
        return;
    }
    QString rootPath = spaceRootPath;
    CFSSpaceObserver* observer = CFSSpaceObserver::instance();
    if (!observer->spaceRootPathExists(spaceID)) {
        // A compare on a lost root would read every file as deleted.
        KL_WARNING << "lost space root path - searching ..." << spaceID << quoted(rootPath);
        if (!observer->refreshSpaceRootPath(spaceID, rootPath, getDBFileSystemAPI())) {
            KL_CRITICAL << "failed to find space space root path" << spaceID << quoted(rootPath);
            return;
        }
    }
    KL_DEBUG << "producing scanjob for Space:" << rootPath << "with ID:" << spaceID << "to scan directory:" << scanDir;
    auto* job = new CFileSystemScanJob(1, CFileSystemScanJob::eEqualize, CFileSystemScanJob::eSynchronizer, scanDir,
                                       rootPath, spaceGlobalID, spaceID, afterFailure);
    CFileSystemScanJob* copy = job->clone();
    copy->addConnections(receivers(SIGNAL(newFileSystemScanJob(CFileSystemScanJob*))));
    emit newFileSystemScanJob(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(job);
}
