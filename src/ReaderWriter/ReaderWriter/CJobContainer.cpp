#include "ReaderWriter/ReaderWriter/CJobContainer.h"

#include <QMutexLocker>

#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/HostServerCom/CSlotManager.h"
#include "threading/logging/createLogStream.h"

CJobContainer::~CJobContainer() = default;

CTransferCommandsList& CJobContainer::uploadList(quint32 spaceID)
{
    return m_UploadLists[spaceID];
}

void CJobContainer::addJob(const TTransferCommandPtr& command)
{
    if (!command)
        return;
    QMutexLocker lock(&m_Mutex);
    switch (command->getCommandType()) {
    case ATransferCommand::eUploadBlob:
    case ATransferCommand::eSendMessages:
        uploadList(command->getSpaceID()).append(command);
        break;
    case ATransferCommand::eDownload:
        m_DownloadList.append(command);
        break;
    case ATransferCommand::eDeleteBlob:
        m_DeleteList.append(command);
        break;
    default:
        KL_CRITICAL << "Unknown Command-Type!";
        break;
    }
}

void CJobContainer::addAborted(const TTransferCommandPtr& command)
{
    QMutexLocker lock(&m_Mutex);
    m_AbortedList.append(command);
}

TTransferCommandPtr CJobContainer::getUpload()
{
    QMutexLocker lock(&m_Mutex);
    TTransferCommandPtr found;
    for (auto it = m_UploadLists.begin(); !found && it != m_UploadLists.end(); ++it)
        found = it->getFirstNotCanceled();
    if (!found) {
        for (auto it = m_UploadLists.begin(); !found && it != m_UploadLists.end(); ++it)
            found = it->getFirstNotFailed();
        if (found)
            KL_DEBUG << "getFirstNotFailed";
    }
    if (!found) {
        for (auto it = m_UploadLists.begin(); !found && it != m_UploadLists.end(); ++it)
            found = it->getFirstNotInTransfer();
        if (found)
            KL_DEBUG << "getFirstNotInTransfer";
    }
    if (!found || m_StoppedSpaces.contains(found->getSpaceID()))
        return {};
    if (found->getCommandType() == ATransferCommand::eSendMessages)
        KL_DEBUG << "Verarbeite Message: " << QString::number(found->getTransferID()) << found->getGlobalID();
    return found;
}

TTransferCommandPtr CJobContainer::getNextDownload()
{
    QMutexLocker lock(&m_Mutex);
    return m_DownloadList.getFirstNotInTransfer();
}

TTransferCommandPtr CJobContainer::getNextDelete()
{
    QMutexLocker lock(&m_Mutex);
    return m_DeleteList.getFirstNotInTransfer();
}

TTransferCommandPtr CJobContainer::getDownloadByJobID(quint64 jobID) const
{
    QMutexLocker lock(&m_Mutex);
    return m_DownloadList.getCommandByJobID(jobID);
}

TTransferCommandPtr CJobContainer::getDeleteByJobID(quint64 jobID) const
{
    QMutexLocker lock(&m_Mutex);
    return m_DeleteList.getCommandByJobID(jobID);
}

TTransferCommandPtr CJobContainer::getUploadByJobID(quint64 jobID) const
{
    QMutexLocker lock(&m_Mutex);
    for (const CTransferCommandsList& list : m_UploadLists)
        if (TTransferCommandPtr command = list.getCommandByJobID(jobID))
            return command;
    return {};
}

TTransferCommandPtr CJobContainer::getUploadByGlobalID(const QString& globalID) const
{
    QMutexLocker lock(&m_Mutex);
    for (const CTransferCommandsList& list : m_UploadLists)
        if (TTransferCommandPtr command = list.findByGlobalID(globalID))
            return command;
    return {};
}

TTransferCommandPtr CJobContainer::takeDownloadByJobID(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    return m_DownloadList.takeCommandByJobID(jobID);
}

TTransferCommandPtr CJobContainer::takeDeleteByJobID(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    return m_DeleteList.takeCommandByJobID(jobID);
}

TTransferCommandPtr CJobContainer::takeUploadByJobID(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    for (auto it = m_UploadLists.begin(); it != m_UploadLists.end(); ++it)
        if (TTransferCommandPtr command = it->takeCommandByJobID(jobID))
            return command;
    return {};
}

bool CJobContainer::takeAbortedByJobID(quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    return !m_AbortedList.takeCommandByJobID(jobID).isNull();
}

void CJobContainer::parkAborted(const QList<TTransferCommandPtr>& aborted)
{
    for (const TTransferCommandPtr& command : aborted) {
        CSlotManager::instance()->releaseSlot(command->getJobID());
        m_AbortedList.append(command);
    }
}

void CJobContainer::removeByGlobalID(const QString& globalID)
{
    QMutexLocker lock(&m_Mutex);
    parkAborted(m_DownloadList.takeCommandsByGlobalID(globalID));
    for (auto it = m_UploadLists.begin(); it != m_UploadLists.end(); ++it)
        parkAborted(it->takeCommandsByGlobalID(globalID));
}

void CJobContainer::removeTransfersForSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    parkAborted(m_DownloadList.takeCommandsForSpace(spaceID));
    parkAborted(uploadList(spaceID).takeCommandsForSpace(spaceID));
}

void CJobContainer::abortSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    QList<quint64> jobIDs = m_DownloadList.abortForSpace(spaceID);
    jobIDs += uploadList(spaceID).abortForSpace(spaceID);
    for (quint64 jobID : jobIDs)
        CSlotManager::instance()->releaseSlot(jobID);
    if (!m_StoppedSpaces.contains(spaceID))
        m_StoppedSpaces.append(spaceID);
}

void CJobContainer::resumeSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    m_DownloadList.resetForSpace(spaceID);
    uploadList(spaceID).resetForSpace(spaceID);
    m_StoppedSpaces.removeOne(spaceID);
}

void CJobContainer::setOnHoldForSpace(quint32 spaceID, bool hold, const QStringList& keepActive)
{
    QMutexLocker lock(&m_Mutex);
    m_DownloadList.setOnHoldForSpace(spaceID, hold, keepActive);
    uploadList(spaceID).setOnHoldForSpace(spaceID, hold, keepActive);
}

void CJobContainer::resetAll()
{
    QMutexLocker lock(&m_Mutex);
    m_DownloadList.resetAll();
    for (auto it = m_UploadLists.begin(); it != m_UploadLists.end(); ++it)
        it->resetAll();
}

void CJobContainer::endPauses()
{
    QMutexLocker lock(&m_Mutex);
    m_DownloadList.endPauses();
    m_DeleteList.endPauses();
    for (auto it = m_UploadLists.begin(); it != m_UploadLists.end(); ++it)
        it->endPauses();
}

qint64 CJobContainer::nextRetryAt() const
{
    QMutexLocker lock(&m_Mutex);
    qint64 next = 0;
    auto earlier = [&next](qint64 at) {
        if (at != 0 && (next == 0 || at < next))
            next = at;
    };
    earlier(m_DownloadList.nextRetryAt());
    earlier(m_DeleteList.nextRetryAt());
    for (const CTransferCommandsList& list : m_UploadLists)
        earlier(list.nextRetryAt());
    return next;
}

void CJobContainer::clearAll()
{
    QMutexLocker lock(&m_Mutex);
    m_DownloadList.clear();
    for (auto it = m_UploadLists.begin(); it != m_UploadLists.end(); ++it)
        it->clear();
    m_DeleteList.clear();
    m_AbortedList.clear();
}

quint64 CJobContainer::getDownloadCount() const
{
    QMutexLocker lock(&m_Mutex);
    return quint64(m_DownloadList.count());
}

quint64 CJobContainer::countUploadsOfType(int type) const
{
    quint64 count = 0;
    for (const CTransferCommandsList& list : m_UploadLists)
        for (const TTransferCommandPtr& command : list.commands())
            if (command->getCommandType() == type)
                ++count;
    return count;
}

quint64 CJobContainer::getBlobUploadCount() const
{
    QMutexLocker lock(&m_Mutex);
    return countUploadsOfType(ATransferCommand::eUploadBlob);
}

quint64 CJobContainer::getMessageUploadCount() const
{
    QMutexLocker lock(&m_Mutex);
    return countUploadsOfType(ATransferCommand::eSendMessages);
}

quint64 CJobContainer::getWebDAVMessageUploadCount() const
{
    QMutexLocker lock(&m_Mutex);
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    quint64 count = 0;
    for (auto it = m_UploadLists.constBegin(); it != m_UploadLists.constEnd(); ++it) {
        for (const TTransferCommandPtr& command : it->commands()) {
            if (command->getCommandType() != ATransferCommand::eSendMessages || !spaces->isWebDavSpace(it.key()))
                continue;
            quint32 syncState = 0;
            int status = -1;
            spaces->getSpaceSyncStateForSpace(it.key(), syncState);
            spaces->getSpaceStatusForSpace(it.key(), status);
            if (status == 0 && syncState != 0)
                ++count;
        }
    }
    return count;
}

quint64 CJobContainer::getJobCount() const
{
    QMutexLocker lock(&m_Mutex);
    quint64 count = quint64(m_DownloadList.count()) + quint64(m_DeleteList.count());
    for (const CTransferCommandsList& list : m_UploadLists)
        count += quint64(list.count());
    return count;
}

void CJobContainer::getDownloadGlobalIDsForSpace(quint32 spaceID, QStringList& out) const
{
    QMutexLocker lock(&m_Mutex);
    m_DownloadList.getGlobalIDsForSpace(spaceID, out);
}

void CJobContainer::getUploadGlobalIDsForSpace(quint32 spaceID, QStringList& out) const
{
    QMutexLocker lock(&m_Mutex);
    const auto it = m_UploadLists.constFind(spaceID);
    if (it != m_UploadLists.constEnd())
        it->getGlobalIDsForSpace(spaceID, out);
}
