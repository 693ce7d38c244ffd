// CTransferManager: failed transfers, and the spaces whose transfers wait
// after a failure.
#include "ReaderWriter/ReaderWriter/CTransferManager.h"

#include <QMutexLocker>

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/CTransferFailurePolicy.h"
#include "ReaderWriter/ReaderWriter/transferNames.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "fsapi/CFSOperations.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"


namespace {
constexpr quint32 kStatusRetriesUsedUp = 43;

qint16 uploadKind(const ATransferCommand& command)
{
    return command.getCommandType() == ATransferCommand::eSendMessages ? 4 : 1;
}
}

void CTransferManager::onUploadFailed(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Upload failed " << jobID;
    const QSharedPointer<ATransferCommand> command = CJobContainer::instance()->getUploadByJobID(jobID);
    if (command) {
        markFailed(command.data());
        if (command->getRetries() == 0)
            catchAndLog("updateTransferOutState failed.", [&] {
                getDBAPI()->updateTransferOutState(kStatusRetriesUsedUp, command->getTransferID());
            });
        emit doTransferMessage(eUnknownNetworkError, command->getGlobalID(), 0, retryNumber(*command), kMaxRetries);
    }
    finishAttempt(jobID);
}

void CTransferManager::onDownloadFailed(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Download failed " << jobID;
    const QSharedPointer<ATransferCommand> command = CJobContainer::instance()->takeDownloadByJobID(jobID);
    if (command) {
        markFailed(command.data());
        CJobContainer::instance()->addJob(command);
        emit doTransferMessage(eUnknownNetworkError, command->getGlobalID(), 0, retryNumber(*command), kMaxRetries);
    }
    finishAttempt(jobID);
}

void CTransferManager::onUploadFailedInternal(quint64 jobID, AProtocol::TInternalErrorType type)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onUploadFailedInternal " << jobID << type;
    catchAndLog("onUploadFailedInternal failed.", [&] {
        const QSharedPointer<ATransferCommand> command = CJobContainer::instance()->getUploadByJobID(jobID);
        if (!command)
            return;
        markFailed(command.data());
        const quint32 spaceID = command->getSpaceID();
        const QString globalID = command->getGlobalID();
        if (type == AProtocol::eFatalServerError && command->getCommandType() == ATransferCommand::eUploadBlob
            && command->getSize() == 0) {
            dropEmptyBlobUpload(command, jobID);
            return;
        }
        const CTransferFailurePolicy::TDecision decision = CTransferFailurePolicy::forUpload(type);
        if (type == AProtocol::eExpectationFailed) {
            // The depot holds something else than we sent: start over.
            getDBAPI()->updateTransferOutPosition(0, command->getTransferID());
            command->setPosition(0);
            command->reset();
        } else if (type == AProtocol::eSpaceDeleted) {
            KL_DEBUG << "Loesche Transfer...";
            getDBAPI()->deleteTransferOut(spaceID, quint32(command->getTransferID()));
            // Its row is gone: kept, a later reset would run it again and
            // count its end a second time.
            CJobContainer::instance()->takeUploadByJobID(jobID);
            emit doNewTransferCount(uploadKind(*command), false, jobID);
        }
        if (decision.stopRetrying)
            command->setRetries(0);
        emit doTransferMessage(decision.message, globalID, spaceID, decision.counted ? retryNumber(*command) : 0,
                               decision.counted ? kMaxRetries : 0);
        if (type == AProtocol::eFatalServerError) {
            quint32 fileID = 0;
            quint32 versionID = 0;
            QByteArray fileGlobalID;
            QString path;
            QString name;
            QByteArray creator;
            QDateTime created;
            QByteArray rowGlobalID;
            quint32 current = 0;
            quint32 currentInFS = 0;
            if (getDBAPI()->getIDsByGlobalVersionID(spaceID, globalID.toLatin1(), fileID, versionID, fileGlobalID)
                && getDBAPI()->getFileEntryInfoByID(spaceID, fileID, path, name, creator, created, rowGlobalID,
                                                    current, currentInFS, false))
                reportBlobError(spaceID, globalID, path, name, QStringLiteral("Fatal Upload-Error."));
            else
                KL_CRITICAL << "Failed to send Blob Error.";
        }
        if (decision.hold != CTransferFailurePolicy::eNoHold)
            handleErrorAndInformOtherTransfer(true, spaceID, decision.message,
                                              decision.hold == CTransferFailurePolicy::eHoldKeepRunning, globalID);
    });
    finishAttempt(jobID);
}

void CTransferManager::dropEmptyBlobUpload(const QSharedPointer<ATransferCommand>& command, quint64 jobID)
{
    const quint32 spaceID = command->getSpaceID();
    KL_CRITICAL << "SpaceID:" << spaceID << "GlobalID:" << command->getGlobalID()
                << "TransferID:" << command->getTransferID()
                << "received fatal server error for 0-byte external blob upload !!!!!" << "removing transfer entry ...";
    emit doRemoveTransferEntry(command->getGlobalID());
    getDBAPI()->deleteTransferOut(spaceID, quint32(command->getTransferID()));
    if (!command->getLocalPath().isEmpty())
        CFSOperations().deleteFile(command->getLocalPath(), false);
    CJobContainer::instance()->takeUploadByJobID(jobID);
    emit doNewTransferCount(1, false, jobID);
}

void CTransferManager::reportBlobError(quint32 spaceID, const QString& globalID, const QString& path,
                                       const QString& name, const QString& text)
{
    auto* event = new CEventBlobError;
    auto* info = new CEventFileInfo;
    info->setFilePath(path);
    info->setFileName(name);
    event->setFileInfo(info);
    event->setBlobGlobalID(globalID);
    event->setSpaceID(spaceID);
    event->setErrorText(text);
    QString spaceGlobalID;
    if (CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, spaceGlobalID))
        event->setGlobalSpaceID(spaceGlobalID);
    event->addConnections(receivers(SIGNAL(doNewEventForHistory(AEvent*))));
    emit doNewEventForHistory(event);
    IGuardedEmit::releaseConnection(event);
}

void CTransferManager::onDownloadFailedInternal(quint64 jobID, AProtocol::TInternalErrorType type)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onDownloadFailedInternal " << jobID << type;
    QSharedPointer<ATransferCommand> command;
    bool requeue = true;
    catchAndLog("onDownloadFailedInternal failed.", [&] {
        command = CJobContainer::instance()->takeDownloadByJobID(jobID);
        if (!command)
            return;
        markFailed(command.data());
        const quint32 spaceID = command->getSpaceID();
        const QString globalID = command->getGlobalID();
        if (type == AProtocol::eNotFound) {
            handleMissingDownload(command, jobID, requeue);
            return;
        }
        const CTransferFailurePolicy::TDecision decision = CTransferFailurePolicy::forDownload(type);
        if (type == AProtocol::eSpaceDeleted) {
            KL_DEBUG << "Loesche Transfer...";
            getDBAPI()->deleteTransferLoadEntry(spaceID, globalID.toLatin1());
            emit doNewTransferCount(2, false, jobID);
            requeue = false;
        }
        if (decision.stopRetrying)
            command->setRetries(0);
        emit doTransferMessage(decision.message, globalID, spaceID, decision.counted ? retryNumber(*command) : 0,
                               decision.counted ? kMaxRetries : 0);
        // Back in the queue before the hold, which only reaches queued commands.
        if (requeue) {
            CJobContainer::instance()->addJob(command);
            requeue = false;
        }
        if (decision.hold != CTransferFailurePolicy::eNoHold)
            handleErrorAndInformOtherTransfer(false, spaceID, decision.message,
                                              decision.hold == CTransferFailurePolicy::eHoldKeepRunning, globalID);
    });
    // Not lost on any path: a download that is not done goes back to the queue.
    if (command && requeue)
        CJobContainer::instance()->addJob(command);
    finishAttempt(jobID);
}

void CTransferManager::handleMissingDownload(const QSharedPointer<ATransferCommand>& command, quint64 jobID,
                                             bool& requeue)
{
    auto* download = static_cast<CTransferCommandDownloadBlob*>(command.data());
    const quint32 spaceID = download->getSpaceID();
    const QString globalID = download->getGlobalID();
    if (download->isMessage()) {
        if (!download->isChangedToLastLog()) {
            download->setChangedToLastLog(true);
            download->changeToLastLog();
            return;
        }
        getDBAPI()->deleteTransferLoadEntry(spaceID, globalID.toLatin1());
        emit doTransferMessage(eLogReadFinished, globalID, spaceID, 0, 0);
        emit doNewTransferCount(2, false, jobID);
        requeue = false;
        return;
    }
    download->setRetries(0);
    QString spaceGlobalID;
    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, spaceGlobalID)) {
        // Without the space nobody could be told; the row stays for later.
        KL_CRITICAL << "Could not get GlobalID " << spaceID;
        return;
    }
    getDBAPI()->deleteTransferLoadEntry(spaceID, globalID.toLatin1());
    emit doTransferMessage(eRemoveTransfer, globalID, 0, 0, 0);
    reportBlobError(spaceID, globalID, QString(), download->getFileName(), QStringLiteral("File not found on Server."));
    emit doNewTransferCount(2, false, jobID);
    requeue = false;
}

void CTransferManager::onDeleteFailedInternal(quint64 jobID, AProtocol::TInternalErrorType type)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onDeleteFailedInternal " << jobID << type;
    catchAndLog("onDeleteFailedInternal failed.", [&] {
        const QSharedPointer<ATransferCommand> command = CJobContainer::instance()->getDeleteByJobID(jobID);
        if (!command)
            return;
        if (type == AProtocol::eNotFound) {
            // Already gone on the depot: the delete has done its work.
            getDBAPI()->deleteTransferDeleteEntry(command->getSpaceID(), command->getGlobalID().toLatin1());
            emit doNewTransferCount(16, false, jobID);
            return;
        }
        markFailed(command.data());
        KL_WARNING << "delete failed, retried later:" << quoted(command->getGlobalID()) << type;
    });
    finishAttempt(jobID);
}

void CTransferManager::onTimeOut(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "TimeOut " << jobID;
    CJobContainer* jobs = CJobContainer::instance();
    QSharedPointer<ATransferCommand> command = jobs->takeDownloadByJobID(jobID);
    bool requeue = bool(command);
    if (!command)
        command = jobs->getUploadByJobID(jobID);
    if (!command) {
        command = jobs->takeDeleteByJobID(jobID);
        requeue = bool(command);
    }
    if (!command)
        return;
    markFailed(command.data());
    emit doTransferMessage(eTimeout, command->getGlobalID(), 0, retryNumber(*command), kMaxRetries);
    if (requeue)
        jobs->addJob(command);
    KL_DEBUG << "Aborting...";
    command->abort();
    finishAttempt(jobID);
}

// ---- held spaces ----------------------------------------------------------------------------------------

void CTransferManager::handleErrorAndInformOtherTransfer(bool upload, quint32 spaceID, TTransferMessage message,
                                                         bool keepActive, const QString& globalID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << (upload ? "true" : "false") << spaceID << (keepActive ? "true" : "false") << quoted(globalID);
    addHeldSpace(spaceID);
    QStringList& active = upload ? m_UploadKeepActive[spaceID] : m_DownloadKeepActive[spaceID];
    if (keepActive) {
        if (!active.contains(globalID))
            active << globalID;
    } else {
        active.removeAll(globalID);
    }
    CJobContainer* jobs = CJobContainer::instance();
    QStringList keep = m_UploadKeepActive.value(spaceID);
    keep << m_DownloadKeepActive.value(spaceID);
    jobs->setOnHoldForSpace(spaceID, true, keep);
    QStringList queued;
    if (upload)
        jobs->getUploadGlobalIDsForSpace(spaceID, queued);
    else
        jobs->getDownloadGlobalIDsForSpace(spaceID, queued);
    for (const QString& other : queued) {
        if (!other.contains(globalID))
            emit doTransferMessage(message, other, spaceID, 0, 0);
    }
}

void CTransferManager::addHeldSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    if (!m_HeldSpaces.contains(spaceID))
        m_HeldSpaces << spaceID;
}

bool CTransferManager::removeHeldSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    return m_HeldSpaces.removeAll(spaceID) > 0;
}

bool CTransferManager::releaseHeldSpaces(QList<quint32>& released)
{
    QMutexLocker lock(&m_Mutex);
    bool any = false;
    const QList<quint32> held = m_HeldSpaces;
    for (quint32 spaceID : held) {
        any = m_HeldSpaces.removeAll(spaceID) > 0 || any;
        if (!released.contains(spaceID))
            released << spaceID;
        CJobContainer::instance()->setOnHoldForSpace(spaceID, false, {});
    }
    return any;
}

void CTransferManager::reportQueuedTransfers(quint32 spaceID)
{
    QStringList queued;
    CJobContainer::instance()->getUploadGlobalIDsForSpace(spaceID, queued);
    CJobContainer::instance()->getDownloadGlobalIDsForSpace(spaceID, queued);
    for (const QString& globalID : queued)
        emit doTransferMessage(eTransferStarting, globalID, spaceID, 0, 0);
}

void CTransferManager::releaseAndReportHeldSpaces()
{
    QList<quint32> released;
    if (!releaseHeldSpaces(released))
        return;
    for (quint32 spaceID : released)
        reportQueuedTransfers(spaceID);
    m_UploadKeepActive.clear();
    m_DownloadKeepActive.clear();
}
