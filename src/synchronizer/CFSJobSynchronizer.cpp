#include "synchronizer/CFSJobSynchronizer.h"

#include <QThread>
#include <cxxabi.h>
#include <exception>

#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "cryptography/CEncryptionSettings.h"
#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventSkippedError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedLocally.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRecoveredFromTrash.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMovedAndRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFolderRenamed.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionMakeCurrent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventVersionNewMeta.h"
#include "core/CWatchDogSpaceLocker.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/raiseDBExceptions.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CFSOperations.h"
#include "synchronizer/CSynchronizer.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/CException.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
// Sends ready for a space on every way out of an event that sent busy, so
// that the supervisor never keeps the space marked busy.
class CBusyGuard
{
public:
    CBusyGuard(CSynchronizer* synchronizer, quint32 spaceID)
        : m_Synchronizer(synchronizer)
        , m_SpaceID(spaceID)
    {
        m_Synchronizer->reportBusy(m_SpaceID);
    }
    ~CBusyGuard()
    {
        if (m_SpaceID != 0)
            m_Synchronizer->reportReady(m_SpaceID);
    }
    CBusyGuard(const CBusyGuard&) = delete;
    CBusyGuard& operator=(const CBusyGuard&) = delete;

private:
    CSynchronizer* m_Synchronizer;
    quint32 m_SpaceID;
};

template <class TEvent>
TEvent* as(AEvent* event)
{
    return dynamic_cast<TEvent*>(event);
}
} // namespace

CFSJobSynchronizer::CFSJobSynchronizer(QObject* parent, CSynchronizer* synchronizer)
    : QObject(parent)
    , m_Synchronizer(synchronizer)
    , m_BlobConverter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                      CEncryptionSettings(), CBlobConverter::kStandardHashMode)
    , m_DBFileSystemAPI(nullptr)
    , m_FSOperations(nullptr)
    , m_ScanOnFailure(true)
    , m_SyncStopOnFailure(true)
{
}

CFSJobSynchronizer::~CFSJobSynchronizer()
{
    delete m_DBFileSystemAPI;
    m_DBFileSystemAPI = nullptr;
    delete m_FSOperations;
    m_FSOperations = nullptr;
}

CFSOperations* CFSJobSynchronizer::getFSOperations()
{
    if (!m_FSOperations)
        m_FSOperations = new CFSOperations();
    return m_FSOperations;
}

CDBFileSystemAPI* CFSJobSynchronizer::getDBFileSystemAPI()
{
    if (!m_DBFileSystemAPI) {
        m_DBFileSystemAPI = new CDBFileSystemAPI(CDBConnection::currentThreadConnectionName());
    }
    return m_DBFileSystemAPI;
}

int CFSJobSynchronizer::startProcessing()
{
    KL_DEBUG << "entering startProcessing() ...";
    CIniFileSettings* settings = CIniFileSettings::instance();
    m_ScanOnFailure = settings->getScanOnFailure() != 0;
    m_SyncStopOnFailure = settings->getSyncStopOnFailure();

    bool leave = false;
    while (!leave && CBasicThread::isCurrentThreadRunning()) {
        AEvent* event = nullptr;
        if (!m_Synchronizer || !m_Synchronizer->getNextSynchronizerJob(&event))
            break;
        quint32 spaceID = 0;
        try {
            KL_THROW_ASSERT(event);
            spaceID = event->getSpaceID();
            // A space without space data has no lock to wait for either: its
            // events would come back for ever.
            if (spaceRootPath(spaceID).isEmpty()) {
                refuseEvent(event, CSyncEventEntryCheck::describe(CSyncEventEntryCheck::eUnknownSpaceRoot));
                continue;
            }
            CWatchDogSpaceLocker locker(CModuleTypes::eSynchronizer, spaceID, false);
            if (!locker.isLocked()) {
                KL_DEBUG << "space" << spaceID << "locked, reinserting job ...";
                m_Synchronizer->onReinsertSynchronizerJob(event);
                QThread::msleep(m_Synchronizer->getSynchronizerJobSpaceCount() <= 1 ? 500 : 200);
                continue;
            }
            CBusyGuard busy(m_Synchronizer, spaceID);
            KL_DEBUG << "EventID:" << event->getEventID() << "ClassType:" << event->getClassType();
            if (m_Synchronizer->isSpaceDeactivated(spaceID)) {
                delayFileEvent(event, QString(), QString(), CBlobConverter::TConvertError(0), false, true);
                continue;
            }
            storeKeptUserActions(spaceID);
            if (!acceptEvent(event))
                continue;
            if (!dispatch(event))
                rejectUnknownClass(event);
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (std::exception* exception) {
            KL_CRITICAL << exception->what();
            delete exception;
        } catch (std::exception& exception) {
            KL_CRITICAL << exception.what();
        } catch (...) {
            KL_CRITICAL << "exception catched ...";
            leave = true;
        }
    }

    delete m_DBFileSystemAPI;
    m_DBFileSystemAPI = nullptr;
    KL_DEBUG << "leaving startProcessing() ...";
    return 0;
}

bool CFSJobSynchronizer::dispatch(AEvent* event)
{
    const bool user = event->getCreatorType() == AEvent::eCreatorUserInterface;
    quint32 localVersionID = 0;
    switch (event->getClassType()) {
    case 2:
        if (auto* e = as<CEventFileDeleted>(event))
            return user ? processGuiDeleteFileEvent(e) : processDeleteFileEvent(e), true;
        break;
    case 4:
        if (auto* e = as<CEventFileRenamed>(event))
            return user ? processGuiRenameFileEvent(e) : processRenameFileEvent(e), true;
        break;
    case 5:
        if (auto* e = as<CEventFileUndeleted>(event))
            return user ? processGuiUndeleteFileEvent(e) : processUndeleteFileEvent(e), true;
        break;
    case 6:
        if (auto* e = as<CEventFileMoved>(event))
            return user ? processGuiMoveFileEvent(e) : processMoveFileEvent(e), true;
        break;
    case 7:
        if (auto* e = as<CEventFileMovedAndRenamed>(event))
            return user ? processGuiMoveAndRenameFileEvent(e) : processMoveAndRenameFileEvent(e), true;
        break;
    case 8:
        if (auto* e = as<CEventFolderCreated>(event))
            return user ? processGuiCreateDirectoryEvent(e) : processCreateDirectoryEvent(e), true;
        break;
    case 9:
        if (auto* e = as<CEventFolderDeleted>(event))
            return user ? processGuiDeleteDirectoryEvent(e) : processDeleteDirectoryEvent(e), true;
        break;
    case 10:
        if (auto* e = as<CEventFolderRenamed>(event))
            return user ? processGuiRenameDirectoryEvent(e) : processRenameDirectoryEvent(e), true;
        break;
    case 11:
        if (auto* e = as<CEventFolderMoved>(event))
            return user ? processGuiMoveDirectoryEvent(e) : processMoveDirectoryEvent(e), true;
        break;
    case 12:
        if (auto* e = as<CEventFolderMovedAndRenamed>(event))
            return user ? processGuiMoveAndRenameDirectoryEvent(e) : processMoveAndRenameDirectoryEvent(e), true;
        break;
    case 16:
        KL_DEBUG << "UserMarker received ...";
        processActivateSpace(event);
        return true;
    case 20:
        if (auto* e = as<CEventVersionCreated>(event))
            return processCreateVersionEvent(e), true;
        break;
    case 21:
        if (auto* e = as<CEventVersionDeleted>(event))
            return user ? processGuiDeleteVersionFinallyEvent(e) : processDeleteVersionFinallyEvent(e), true;
        break;
    case 22:
        if (auto* e = as<CEventFileDeletedFinally>(event))
            return user ? processGuiDeleteFileFinallyEvent(e) : processDeleteFileFinallyEvent(e), true;
        break;
    case 23:
        if (auto* e = as<CEventFirstFileCreated>(event))
            return processCreateFileEvent(e), true;
        break;
    case 24:
        if (auto* e = as<CEventVersionNewMeta>(event))
            return processCreateVersionMeta(e), true;
        break;
    case 25:
        if (auto* e = as<CEventVersionCreatedResolvingConflict>(event))
            return user ? processGuiCreateVersionResolvingConflict(e)
                        : processCreateVersionResolvingConflict(e, &localVersionID),
                   true;
        break;
    case 26:
        if (auto* e = as<CEventVersionConflictIgnored>(event))
            return user ? processGuiIgnoreVersionConflict(e) : processIgnoreVersionConflict(e), true;
        break;
    case 59:
        if (auto* e = as<CEventDownloadFinished>(event))
            return processDownloadFinishedEvent(e), true;
        break;
    case 62:
        if (auto* e = as<CEventVersionMakeCurrent>(event))
            return user ? processGuiVersionMakeCurrent(e) : processVersionMakeCurrent(e, &localVersionID), true;
        break;
    case 69:
        if (auto* e = as<CEventFileRecoveredFromTrash>(event))
            return user ? processGuiRecoverFileFromTrashEvent(e) : processRecoverFileFromTrashEvent(e), true;
        break;
    case 76:
        if (auto* e = as<CEventFileDeletedLocally>(event))
            return processPurgeFile(e), true;
        break;
    default:
        break;
    }
    return false;
}

void CFSJobSynchronizer::forgetEvent(const AEvent* event)
{
    if (m_Synchronizer && event && event->getEventID() != 0)
        m_Synchronizer->forgetEventID(event->getEventID());
}

void CFSJobSynchronizer::rejectUnknownClass(AEvent* event)
{
    // Replaying such a row at every start helps nobody: it is marked skipped
    // and stays for inspection.
    KL_CRITICAL << "Unknown Event ClassTypeID:" << event->getClassType();
    if (event->getEventID() != 0) {
        try {
            getDBFileSystemAPI()->updateEventInState(event->getSpaceID(), event->getEventID(), kStatusSkipped);
        } catch (CException* exception) {
            KL_CRITICAL << "failed to update eventIn state in db" << event->getEventID() << exception->what();
            delete exception;
        }
    }
    forgetEvent(event);
    IGuardedEmit::releaseConnection(event);
}

QString CFSJobSynchronizer::spaceRootPath(quint32 spaceID)
{
    QString root;
    if (!CExternalSpaceController::instance()->getSpaceRootPathForSpace(spaceID, root))
        return QString();
    return root;
}

bool CFSJobSynchronizer::isMemberDevice(const AEvent* event)
{
    QString userName;
    try {
        return getDBFileSystemAPI()->getUserNameByGlobalDeviceID(event->getSpaceID(),
                                                                 event->getCreatorDeviceId().toLatin1(), userName);
    } catch (CException* exception) {
        // No row is the answer "not a member's device"; a database that could
        // not be read gives no answer at all.
        if (isDatabaseUnreachable(exception))
            throw;
        KL_DEBUG << exception->what();
        delete exception;
    }
    return false;
}

bool CFSJobSynchronizer::acceptEvent(AEvent* event)
{
    const CSyncEventEntryCheck::TResult result = CSyncEventEntryCheck::check(event, spaceRootPath(event->getSpaceID()));
    if (result != CSyncEventEntryCheck::eAccepted) {
        refuseEvent(event, CSyncEventEntryCheck::describe(result));
        return false;
    }
    // The user's own actions are made on this device and need no sender check.
    if (event->getCreatorType() == AEvent::eCreatorUserInterface)
        return true;
    bool member = false;
    try {
        member = isMemberDevice(event);
    } catch (CException* exception) {
        KL_WARNING << "database not read, event" << event->getEventID() << "kept for a later run:"
                   << exception->what();
        delete exception;
        leaveRowWaiting(event);
        return false;
    }
    if (!member) {
        refuseEvent(event, QStringLiteral("creator device is no member's device of the space"));
        return false;
    }
    return true;
}

void CFSJobSynchronizer::refuseEvent(AEvent* event, const QString& reason)
{
    KL_CRITICAL << "refusing event, skipped:" << reason << "SpaceID:" << event->getSpaceID()
                << "EventID:" << event->getEventID() << "ClassType:" << event->getClassType()
                << "creator:" << event->getCreatorDeviceId();

    // The note names what was refused even where the regular skip note has
    // no text for the class.
    QString action = skippedActionText(event);
    if (action.isEmpty())
        action = tr("Change of class %1").arg(event->getClassType());
    auto* note = new CEventSkippedError();
    note->setCreatorType(AEvent::eCreatorSynchronizer);
    note->setSpaceID(event->getSpaceID());
    note->setCreatorDeviceId(event->getCreatorDeviceId());
    note->setErrorText(action + tr(" skipped.") + QLatin1Char(' ') + reason);
    emitHistoryCopy(note);

    if (event->getEventID() != 0) {
        try {
            getDBFileSystemAPI()->updateEventInState(event->getSpaceID(), event->getEventID(), kStatusSkipped);
        } catch (CException* exception) {
            KL_CRITICAL << "failed to update eventIn state in db" << event->getEventID() << exception->what();
            delete exception;
        }
    }
    const CEventFileInfo* info = event->getFileInfo();
    emit fileEventSkipped(event->getSpaceID(), event->getEventID(), event->getClassType(),
                          info ? info->getFilePath() : QString(), info ? info->getFileName() : QString(),
                          CBlobConverter::TConvertError(0));
    forgetEvent(event);
    IGuardedEmit::releaseConnection(event);
}

bool CFSJobSynchronizer::enterHandler(AEvent* event, const char* startLine, const char* endLine)
{
    KL_DEBUG << startLine;
    if (!event) {
        KL_DEBUG << endLine;
        return false;
    }
    return acceptEvent(event);
}

void CFSJobSynchronizer::leaveRowWaiting(AEvent* event)
{
    // Forgotten at once: the row comes back with the space's waiting events,
    // and its id must not read as a repeat then.
    forgetEvent(event);
    IGuardedEmit::releaseConnection(event);
}

