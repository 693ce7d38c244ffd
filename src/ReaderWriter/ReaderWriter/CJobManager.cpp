#include "ReaderWriter/ReaderWriter/CJobManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>

#include "IniFile/CGlobalData.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"
#include "ReaderWriter/ReaderWriter/CJobContainer.h"
#include "ReaderWriter/ReaderWriter/transferNames.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDeleteBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandDownloadBlob.h"
#include "ReaderWriter/TransferCommands/CTransferCommandSendMessages.h"
#include "ReaderWriter/TransferCommands/CTransferCommandUploadBlob.h"
#include "archiveManager/CArchiveManager.h"
#include "dbapi/CDBDownloadEntry.h"
#include "dbapi/CDBSpaceModelAPI.h"
#include "dbapi/CDBTransferDeleteEntry.h"
#include "dbapi/CDBTransferInInfo.h"
#include "dbapi/CDBUploadEntry.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"

namespace {
using transferNames::blobPrefix;
constexpr quint32 kStatusWaiting = 42;
constexpr quint32 kStatusMessageUploaded = 777;
constexpr quint32 kTransferOutType = 42;

// Byte columns hold ASCII text, possibly padded with zeros.
QString columnText(const QVariant& value)
{
    const QByteArray bytes = value.toByteArray();
    return QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

QString columnText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}


// Names from rows and requests become file names below our folders.
bool isSafeName(const QString& name, const char* what)
{
    if (CSafePathComponent::isSafe(name))
        return true;
    KL_CRITICAL << "refusing unsafe" << what << quoted(name);
    return false;
}

template <class T>
void deleteAll(QList<T*>& list)
{
    qDeleteAll(list);
    list.clear();
}

// The rows a loader read are deleted however the loader ends.
template <class T>
struct TRowsOwner
{
    QList<T*>& rows;
    ~TRowsOwner() { deleteAll(rows); }
};
}

CJobManager::CJobManager(QObject* parent)
    : QObject(parent)
{
    CNetworkState* state = CNetworkState::instance();
    m_SyncOn = state->getSyncState() != CNetworkState::eSyncOff;
    const bool connectRes =
        connect(state, &CNetworkState::doSyncStateChanged, this, &CJobManager::onSyncStateChanged);
    KL_THROW_ASSERT(connectRes);
}

CJobManager::~CJobManager()
{
    delete m_DBSpaceModelAPI;
    m_DBSpaceModelAPI = nullptr;
}

CDBSpaceModelAPI* CJobManager::getDBSpaceModelAPI()
{
    if (!m_DBSpaceModelAPI)
        m_DBSpaceModelAPI = m_ConnectionSettings
                                ? new CDBSpaceModelAPI(QStringLiteral("CJobManager"), *m_ConnectionSettings)
                                : new CDBSpaceModelAPI(QStringLiteral("CJobManager"));
    return m_DBSpaceModelAPI;
}

// ---- counters -----------------------------------------------------------------------------------------

void CJobManager::updateTransferFlags()
{
    CNetworkState::ETransferFlags flags;
    if (m_BlobUploadCount)
        flags |= CNetworkState::eBlobUpload;
    if (m_MessageUploadCount)
        flags |= CNetworkState::eMessageUpload;
    if (m_DownloadCount)
        flags |= CNetworkState::eDownload;
    if (m_LogRead)
        flags |= CNetworkState::eLogRead;
    CNetworkState::instance()->setTransferFlags(flags);
    emit doTransferCounts(quint32(m_MessageUploadCount + m_BlobUploadCount), quint32(m_LogRead + m_DownloadCount));
}

void CJobManager::resetCountersFromContainer()
{
    CJobContainer* jobs = CJobContainer::instance();
    m_DownloadCount = jobs->getDownloadCount();
    m_BlobUploadCount = jobs->getBlobUploadCount();
    m_MessageUploadCount = jobs->getMessageUploadCount();
}

void CJobManager::countLoaded(quint64& counter)
{
    if (++counter == kEarlyStartCount)
        emit doNewJobs();
}

void CJobManager::onNewTransferCount(qint16 kind, bool add, quint64 jobID)
{
    QMutexLocker lock(&m_Mutex);
    CJobContainer* jobs = CJobContainer::instance();
    // A finished transfer leaves the container as an aborted job if it was
    // aborted, else from the list of its kind; counted kinds also count down.
    const auto finish = [&](quint64* counter, TTransferCommandPtr (CJobContainer::*take)(quint64)) {
        if (add) {
            if (counter)
                ++*counter;
            return;
        }
        if (counter && *counter)
            --*counter;
        if (!jobs->takeAbortedByJobID(jobID))
            (jobs->*take)(jobID);
    };
    switch (quint16(kind)) {
    case 1:
        finish(&m_BlobUploadCount, &CJobContainer::takeUploadByJobID);
        break;
    case 2:
        finish(&m_DownloadCount, &CJobContainer::takeDownloadByJobID);
        break;
    case 4:
        finish(&m_MessageUploadCount, &CJobContainer::takeUploadByJobID);
        break;
    case 8:
        m_LogRead = add ? 1 : 0;
        break;
    case 16:
        finish(nullptr, &CJobContainer::takeDeleteByJobID);
        break;
    default:
        break;
    }
    updateTransferFlags();
    emit doNewJobs();
}

// ---- completing and queuing commands -----------------------------------------------------------------

bool CJobManager::getSpaceURL(ATransferCommand* command, CTransferUrl2& url)
{
    if (!command) {
        criticalAssert("command", __FILE__, __LINE__);
        return false;
    }
    const quint32 spaceID = command->getSpaceID();
    const auto cached = m_SpaceTransferInfos.constFind(spaceID);
    if (cached != m_SpaceTransferInfos.constEnd()) {
        url = cached->transferURL;
        if (!cached->transferEnabled) {
            CJobContainer::instance()->abortSpace(spaceID);
            command->setCanceled(true);
        }
        return true;
    }
    CExternalSpaceController* spaces = CExternalSpaceController::instance();
    QString urlText;
    QString globalID;
    bool enabled = false;
    if (!spaces->getSpaceURLForSpace(spaceID, urlText)) {
        KL_CRITICAL << "getSpaceURLForSpace failed. SpaceID:" << spaceID;
        return false;
    }
    if (!spaces->getGlobalIDForSpace(spaceID, globalID)) {
        KL_CRITICAL << "getGlobalIDForSpace failed. SpaceID:" << spaceID;
        return false;
    }
    if (!spaces->getTransferEnabledForSpace(spaceID, enabled)) {
        KL_CRITICAL << "getTransferEnabledForSpace failed. SpaceID:" << spaceID;
        return false;
    }
    if (!enabled) {
        CJobContainer::instance()->abortSpace(spaceID);
        command->setCanceled(true);
    }
    url.setUrl(urlText);
    if (!url.isValidSpaceUrl()) {
        criticalAssert("transferURL.isValidSpaceUrl()", __FILE__, __LINE__);
        return false;
    }
    if (url.getType() == CTransferUrl2::eKL2 || url.getType() == CTransferUrl2::eKLP) {
        quint64 restoreID = 0;
        if (spaces->getRestoreIDForSpace(spaceID, restoreID))
            url.setRestoreID(qint64(restoreID));
    }
    CSpaceTransferInfo info;
    info.spaceID = spaceID;
    info.transferURL = url;
    info.transferEnabled = enabled;
    info.globalID = globalID;
    m_SpaceTransferInfos.insert(spaceID, info);
    return true;
}

bool CJobManager::refreshPublicURL(ATransferCommand* command, CTransferUrl2& url, bool logURL)
{
    if (!command->isPublic() || command->getTransferURL().isValid())
        return true;
    QString urlText;
    if (!CExternalSpaceController::instance()->getSpaceURLForSpace(command->getSpaceID(), urlText))
        return true;
    url.setUrl(urlText);
    if (logURL)
        KL_DEBUG << url;
    if (!url.isValidSpaceUrl()) {
        criticalAssert("transferURL.isValidSpaceUrl()", __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool CJobManager::assignTransferURL(ATransferCommand* command, TPublicURL publicURL)
{
    CTransferUrl2 url;
    if (!getSpaceURL(command, url)) {
        KL_CRITICAL << "could not get SpaceURL";
        return false;
    }
    if (publicURL != eSpaceURLOnly && !refreshPublicURL(command, url, publicURL == eRefreshPublicURLLogged))
        return false;
    command->setTransferURL(url);
    return true;
}

void CJobManager::countRequested(bool added, ATransferCommand* command, quint64& counter, const char* refusal,
                                 const CFrameSite& site)
{
    if (!queuedOrReleased(added, command, refusal, site))
        return;
    ++counter;
    updateTransferFlags();
    emit doNewJobs();
}

bool CJobManager::queuedOrReleased(bool added, ATransferCommand* command, const char* refusal, const CFrameSite& site)
{
    if (added)
        return true;
    site.stream(eLogCritical) << refusal;
    delete command;
    return false;
}

bool CJobManager::queueJob(ATransferCommand* command)
{
    CJobContainer::instance()->addJob(TTransferCommandPtr(command));
    return true;
}

QString CJobManager::lookUpFileName(quint32 spaceID, const QByteArray& globalVersionID, const char* failureText,
                                    const CFrameSite& site)
{
    const auto lookUp = [&] {
        quint32 fileID = 0;
        quint32 versionID = 0;
        QByteArray fileGlobalID;
        QString name;
        if (getDBSpaceModelAPI()->getIDsByGlobalVersionID(spaceID, globalVersionID, fileID, versionID, fileGlobalID))
            getDBSpaceModelAPI()->getFileNameByGlobalFileID(spaceID, fileGlobalID, name);
        return name;
    };
    return catchAndLog(failureText, QString(), lookUp, site);
}

QString CJobManager::retrieveRealFileName(quint32 spaceID, const QByteArray& globalVersionID)
{
    return lookUpFileName(spaceID, globalVersionID, "retrieveRealFileName failed.");
}

bool CJobManager::addUpload(CTransferCommandUploadBlob* command, quint64 uploadPosition)
{
    return catchAndLog("addUpload failed.", false, [&] {
        if (!assignTransferURL(command, eRefreshPublicURLLogged))
            return false;
        command->setSpaceGlobalID(m_SpaceTransferInfos.value(command->getSpaceID()).globalID);
        command->setPosition(uploadPosition);
        QString name = command->getRealFileName();
        if (name.isEmpty() && !command->isPublic())
            name = retrieveRealFileName(command->getSpaceID(), command->getGlobalID().toLatin1());
        if (name.isEmpty())
            name = command->getGlobalID();
        emit doNewBlobInProgress(quint32(command->getTransferID()), command->getSpaceID(), command->getGlobalID(), name,
                                 command->getSize(), 0);
        return queueJob(command);
    });
}

bool CJobManager::addDownload(CTransferCommandDownloadBlob* command)
{
    return catchAndLog("addDownload failed.", false, [&] {
        if (!assignTransferURL(command, eSpaceURLOnly))
            return false;
        QString name = command->getFileName();
        if (name.isEmpty()) {
            name = lookUpFileName(command->getSpaceID(), command->getGlobalID().toLatin1(),
                                  "Failed to get FileName.");
            if (name.isEmpty())
                name = command->getGlobalID();
        }
        if (command->getGlobalID().endsWith(QLatin1Char('M')))
            command->setMessage(true);
        command->setSize(qint64(command->getBlobSize()));
        emit doNewBlobInProgress(quint32(command->getTransferID()), command->getSpaceID(), command->getGlobalID(), name,
                                 qint64(command->getBlobSize()), 2);
        return queueJob(command);
    });
}

bool CJobManager::addDelete(CTransferCommandDeleteBlob* command)
{
    return catchAndLog("addDelete failed.", false, [&] {
        return assignTransferURL(command, eRefreshPublicURL) && queueJob(command);
    });
}

bool CJobManager::addMessageUpload(CTransferCommandSendMessages* command)
{
    return catchAndLog("addMessageUpload failed.", false, [&] {
        if (!assignTransferURL(command, eSpaceURLOnly))
            return false;
        emit doNewBlobInProgress(quint32(command->getTransferID()), command->getSpaceID(), command->getGlobalID(),
                                 QCoreApplication::translate("CJobManager", "Meta-Daten"), command->getSize(), 0);
        return queueJob(command);
    });
}

// ---- requests of the main object -----------------------------------------------------------------------

void CJobManager::onDeleteFinally(quint32 spaceID, QString globalID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "onDeleteFinally" << spaceID << quoted(globalID);
    if (!m_SyncOn)
        return;
    auto* command = new CTransferCommandDeleteBlob;
    command->setGlobalID(globalID);
    command->setJobID(takeJobNumber());
    command->setSpaceID(spaceID);
    if (!queuedOrReleased(addDelete(command), command, "Failed to add Delete!"))
        return;
    CJobContainer::instance()->removeByGlobalID(globalID);
    resetCountersFromContainer();
    updateTransferFlags();
    emit doNewJobs();
}

void CJobManager::onDeletePublicVersion(QSharedPointer<CTransferCommandDeleteBlob> command)
{
    QMutexLocker lock(&m_Mutex);
    if (!command)
        return;
    KL_DEBUG << "Delete Public Version: " << command->getSpaceID() << quoted(command->getGlobalID());
    catchAndLog("onDeletePublicVersion failed.", [&] {
        const QString globalID = command->getGlobalID();
        if (!getDBSpaceModelAPI()->addTransferDelete(command->getSpaceID(), globalID.toLatin1(), true)) {
            KL_CRITICAL << "Failed to insert Blob";
            return;
        }
        if (!m_SyncOn)
            return;
        auto* copy = new CTransferCommandDeleteBlob(*command);
        copy->setJobID(takeJobNumber());
        if (!queuedOrReleased(addDelete(copy), copy, "Failed to add Delete!"))
            return;
        CJobContainer* jobs = CJobContainer::instance();
        const TTransferCommandPtr upload = jobs->getUploadByGlobalID(globalID);
        if (upload
            && getDBSpaceModelAPI()->deleteTransferOut(upload->getSpaceID(), quint32(upload->getTransferID()))) {
            jobs->removeByGlobalID(globalID);
            emit doRemoveTransferEntry(globalID);
            emit doNewJobs();
            if (m_BlobUploadCount)
                --m_BlobUploadCount;
            updateTransferFlags();
        }
    });
}

void CJobManager::onSpaceSyncActiv(bool active, quint32 spaceID)
{
    {
        QMutexLocker lock(&m_Mutex);
        KL_DEBUG << "Sync State changed (" << (active ? "true" : "false") << "): " << spaceID;
        auto it = m_SpaceTransferInfos.find(spaceID);
        if (it != m_SpaceTransferInfos.end())
            it->transferEnabled = active;
    }
    // The main object handles this while we wait; holding our mutex then
    // would deadlock a shut-down that polls us.
    if (active)
        emit doProcceedOldEventIns(spaceID);
}

void CJobManager::onRemoveTransfersForSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Remove Transfers for Space " << spaceID;
    resetCountersFromContainer();
    updateTransferFlags();
}

void CJobManager::onTermination()
{
    QMutexLocker lock(&m_Mutex);
    m_Terminated.fetchAndStoreOrdered(1);
}

// ---- loading the queues --------------------------------------------------------------------------------

void CJobManager::onJobManagerStarted()
{
    QMutexLocker lock(&m_Mutex);
    getAllMessageDownloads();
    getAllUploads();
    getAllDownloads();
    getAllDeletes();
    updateTransferFlags();
    emit doNewJobs();
}

void CJobManager::onRestart()
{
    QMutexLocker lock(&m_Mutex);
    m_SpaceTransferInfos.clear();
    getAllUploads();
    getAllDownloads();
    getAllDeletes();
    resetCountersFromContainer();
    updateTransferFlags();
    emit doNewJobs();
}

void CJobManager::onSyncStateChanged(CNetworkState::ESyncState state)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Online State changed: " << int(state);
    m_SyncOn = state != CNetworkState::eSyncOff;
    if (state == CNetworkState::eSyncOn) {
        CJobContainer::instance()->clearAll();
        m_DownloadCount = 0;
        m_LogRead = 0;
        m_BlobUploadCount = 0;
        m_MessageUploadCount = 0;
        getAllMessageDownloads();
        getAllUploads();
        getAllDownloads();
        getAllDeletes();
    }
    updateTransferFlags();
}

void CJobManager::getAllMessageDownloads()
{
    catchAndLog("getAllMessageDownloads failed.", [&] {
        CDBSpaceModelAPI* db = getDBSpaceModelAPI();
        if (!db->resetTransferIn()) {
            KL_CRITICAL << "resetTransferInState failed!";
            return;
        }
        QList<CDBTransferInInfo*> rows;
        const int count = db->getNewMessagesDownload(rows, kStatusWaiting);
        if (count == 0) {
            KL_CRITICAL << "getNewMessagesDownload failed!";
            deleteAll(rows);
            return;
        }
        for (CDBTransferInInfo* row : rows) {
            if (!row) {
                deleteAll(rows);
                klThrowAssert("entry", __FILE__, __LINE__);
            }
            emit doNewMessageFile(row->m_ID, row->m_SpaceID, row->m_File, false);
        }
        deleteAll(rows);
    });
}

void CJobManager::getAllUploads()
{
    catchAndLog("getAllUploads failed.", [&] {
        CDBSpaceModelAPI* db = getDBSpaceModelAPI();
        if (!db->resetTransferOutStatus()) {
            KL_CRITICAL << "resetTransferOutState failed.";
            return;
        }
        QList<CDBUploadEntry*> rows;
        if (!db->getAllUploads(rows)) {
            KL_CRITICAL << "getAllUploads failed.";
            deleteAll(rows);
            return;
        }
        const TRowsOwner<CDBUploadEntry> owner {rows};
        for (CDBUploadEntry* row : rows) {
            if (!row)
                klThrowAssert("upload", __FILE__, __LINE__);
            const quint32 rowID = row->m_ID.toUInt();
            const quint32 spaceID = row->m_SpaceID.toUInt();
            const QString file = columnText(row->m_File);
            if (row->m_Status.toUInt() == kStatusMessageUploaded) {
                emit newMessageFileUploaded(rowID, spaceID, file);
                emit doEventOutFinished(row->m_EventCount.toUInt());
                continue;
            }
            if (file.isEmpty()) {
                KL_CRITICAL << "no globalID!";
                continue;
            }
            const quint64 jobID = takeJobNumber();
            if (!isSafeName(file, "upload file"))
                continue;
            if (!file.contains(QLatin1Char('_'))) {
                const QString path = CGlobalData::instance()->getTransferOutPath(true) + QString::number(spaceID)
                                     + QLatin1Char('/') + file;
                const QFileInfo info(path);
                if (!info.isFile() || info.size() <= 0) {
                    KL_CRITICAL << "messagefile exists:" << info.isFile() << quoted(path);
                    continue;
                }
                auto* command = new CTransferCommandSendMessages;
                command->setGlobalID(file);
                command->setJobID(jobID);
                command->setTransferID(rowID);
                command->setSpaceID(spaceID);
                command->setEventCount(row->m_EventCount.toUInt());
                command->setSize(info.size());
                if (queuedOrReleased(addMessageUpload(command), command, "Failed to add Message-Upload!"))
                    countLoaded(m_MessageUploadCount);
                continue;
            }
            QString spaceGlobalID;
            if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, spaceGlobalID)) {
                KL_CRITICAL << "Could not get GlobalID " << spaceID;
                continue;
            }
            const bool published = (row->m_Flags.toUInt() & 1u) != 0;
            const QString path = published ? CArchiveManager::getPublishPath(true, false) + file
                                           : CArchiveManager::getBlobPath(spaceGlobalID, file, true, true) + file;
            const QFileInfo info(path);
            if (!published && !info.exists()) {
                KL_CRITICAL << "Blob exists:" << info.exists() << quoted(path);
                continue;
            }
            auto* command = new CTransferCommandUploadBlob;
            command->setGlobalID(file);
            command->setJobID(jobID);
            command->setTransferID(rowID);
            command->setSpaceID(spaceID);
            command->setParentGlobalID(columnText(row->m_ParentGlobalID));
            command->setFileName(file);
            command->setPublic(published);
            command->setSize(info.exists() ? info.size() : 0);
            command->setRealFileName(retrieveRealFileName(spaceID, file.toLatin1()));
            if (published)
                command->setLocalPath(path);
            if (queuedOrReleased(addUpload(command, row->m_Position.toULongLong()), command, "Failed to add Upload!"))
                countLoaded(m_BlobUploadCount);
        }
    });
}

void CJobManager::getAllDownloads()
{
    catchAndLog("getAllDownloads", [&] {
        QList<CDBDownloadEntry*> rows;
        const TRowsOwner<CDBDownloadEntry> owner {rows};
        if (!getDBSpaceModelAPI()->getAllDownloads(rows)) {
            KL_CRITICAL << "getAllDownloads failed.";
            return;
        }
        for (CDBDownloadEntry* row : rows) {
            if (!row)
                klThrowAssert("download", __FILE__, __LINE__);
            const QString globalID = columnText(row->m_GlobalID);
            if (globalID.isEmpty()) {
                KL_CRITICAL << "no globalID!";
                continue;
            }
            auto* command = new CTransferCommandDownloadBlob;
            command->setJobID(takeJobNumber());
            command->setGlobalID(globalID);
            command->setSpaceID(row->m_SpaceID);
            command->setFileName(columnText(row->m_FileName));
            command->setBlobSize(row->m_Size);
            command->setSize(qint64(row->m_Size));
            if (queuedOrReleased(addDownload(command), command, "Failed to add Download!"))
                countLoaded(m_DownloadCount);
        }
    });
}

void CJobManager::getAllDeletes()
{
    catchAndLog("getAllDeletes failed.", [&] {
        QList<CDBTransferDeleteEntry*> rows;
        const TRowsOwner<CDBTransferDeleteEntry> owner {rows};
        if (getDBSpaceModelAPI()->getTransferDeleteEntries(rows) == 0) {
            KL_CRITICAL << "getAllDeletes failed.";
            return;
        }
        for (CDBTransferDeleteEntry* row : rows) {
            if (!row)
                klThrowAssert("entry", __FILE__, __LINE__);
            const QString globalID = columnText(row->m_GlobalID);
            if (globalID.isEmpty()) {
                KL_CRITICAL << "no globalID!";
                continue;
            }
            auto* command = new CTransferCommandDeleteBlob;
            command->setGlobalID(globalID);
            command->setJobID(takeJobNumber());
            command->setSpaceID(row->m_SpaceID);
            command->setPublic((row->m_Flags & 1u) != 0);
            queuedOrReleased(addDelete(command), command, "Failed to add Delete!");
        }
    });
}

// ---- activating spaces ---------------------------------------------------------------------------------

void CJobManager::onActivateSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Activate Space " << spaceID;
    catchAndLog("onActivateSpace failed.", [&] {
        quint32 mode = 4;
        quint32 versionCount = quint32(-1);
        CExternalSpaceController* spaces = CExternalSpaceController::instance();
        if (!spaces->getDownloadContentForSpace(spaceID, mode) || !spaces->getVersionCountForSpace(spaceID, versionCount)) {
            KL_CRITICAL << "Could not get DownloadContentStatus " << spaceID;
            return;
        }
        if ((mode & 1u) != 0 || versionCount == 0)
            return;
        getDBSpaceModelAPI()->makeDownloadEntries(spaceID, quint8(mode & 0xFF), versionCount, false);
        if (m_SyncOn) {
            initSpace(spaceID);
            emit doRestart(spaceID);
            emit doNewJobs();
            updateTransferFlags();
        }
    });
}

void CJobManager::onDownloadVersionsBulk(quint32 spaceID, bool allVersions)
{
    catchAndLog("onDownloadVersionsBulk failed.", [&] {
        if (allVersions)
            getDBSpaceModelAPI()->makeDownloadEntries(spaceID, 4, quint32(-1), true);
        else
            getDBSpaceModelAPI()->makeDownloadEntries(spaceID, 2, 1, true);
        if (m_SyncOn) {
            initSpace(spaceID);
            emit doRestart(spaceID);
            emit doNewJobs();
            updateTransferFlags();
        }
    });
}

void CJobManager::initSpace(quint32 spaceID)
{
    catchAndLog("getAllDownloads failed.", [&] {
        QList<CDBDownloadEntry*> rows;
        const TRowsOwner<CDBDownloadEntry> owner {rows};
        if (!getDBSpaceModelAPI()->getAllDownloads(rows)) {
            KL_CRITICAL << "getAllDownloads failed.";
            return;
        }
        for (CDBDownloadEntry* row : rows) {
            if (!row)
                klThrowAssert("download", __FILE__, __LINE__);
            if (row->m_SpaceID != spaceID)
                continue;
            QString spaceGlobalID;
            if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, spaceGlobalID)) {
                KL_CRITICAL << "Could not get GlobalID " << spaceID;
                continue;
            }
            const QString globalID = columnText(row->m_GlobalID);
            if (!isSafeName(globalID, "blob id"))
                continue;
            const QString archived =
                CArchiveManager::getBlobPath(spaceGlobalID, blobPrefix(globalID), true, true) + globalID;
            if (QFileInfo::exists(archived)) {
                KL_DEBUG << "Blob already exists in archive!";
                quint32 eventID = 0;
                if (!storeDownloadFinished(spaceID, spaceGlobalID, globalID, eventID))
                    continue;
                continue;
            }
            auto* command = new CTransferCommandDownloadBlob;
            command->setJobID(takeJobNumber());
            command->setGlobalID(globalID);
            command->setSpaceID(spaceID);
            command->setFileName(columnText(row->m_FileName));
            command->setBlobSize(row->m_Size);
            if (queuedOrReleased(addDownload(command), command, "Failed to add Download!"))
                ++m_DownloadCount;
        }
        if (!getDBSpaceModelAPI()->updateSpaceSyncState(spaceID, 0))
            KL_CRITICAL << "updatSpaceSyncState failed.";
    });
}

bool CJobManager::storeDownloadFinished(quint32 spaceID, const QString& spaceGlobalID, const QString& versionID,
                                        quint32& eventID)
{
    auto* event = new CEventDownloadFinished;
    event->setVersionId(versionID);
    event->setSpaceID(spaceID);
    event->setGlobalSpaceID(spaceGlobalID);
    QByteArray bytes;
    ASerializeFactory().serializeToByteArray(event, &bytes);
    if (!getDBSpaceModelAPI()->insertEventIn(spaceID, bytes, eventID, 0, event->getCreatorDeviceId().toLatin1(),
                                             transferNames::kEventInWaiting)) {
        KL_CRITICAL << "failed to insertEventIn!";
        IGuardedEmit::releaseConnection(event);
        return false;
    }
    event->setEventID(eventID);
    emitHeldEvent(event);
    emit doEventInStarted(CEventDownloadFinished::kClassType);
    IGuardedEmit::releaseConnection(event);
    return true;
}

void CJobManager::emitHeldEvent(AEvent* event)
{
    AEvent* copy = event->clone();
    copy->addConnections(receivers(SIGNAL(doNewEvent(AEvent*))));
    emit doNewEvent(copy);
    IGuardedEmit::releaseConnection(copy);
}

// ---- requests from the pipeline ------------------------------------------------------------------------

void CJobManager::onBlobPreparedForUpload(QSharedPointer<CTransferCommandUploadBlob> prepared)
{
    QMutexLocker lock(&m_Mutex);
    if (!prepared)
        return;
    KL_DEBUG << "Blob-Upload: " << prepared->getSpaceID() << quoted(prepared->getParentGlobalID())
             << quoted(prepared->getFileName());
    catchAndLog("onBlobPreparedForUpload failed.", [&] {
        const quint32 spaceID = prepared->getSpaceID();
        QString spaceGlobalID;
        if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, spaceGlobalID)) {
            KL_CRITICAL << "Could not get GlobalID " << spaceID;
            return;
        }
        const QString blobName = prepared->getFileName();
        QString path = prepared->getLocalPath();
        if (path.isEmpty()) {
            if (!isSafeName(blobName, "blob file name"))
                return;
            path = CArchiveManager::getBlobPath(spaceGlobalID, blobName, true, true) + blobName;
        }
        const QFileInfo info(path);
        if (!info.exists() || info.isDir()) {
            KL_CRITICAL << "Blob exists:" << info.exists() << quoted(path);
            return;
        }
        // The message builder records its blobs together with their package.
        quint32 rowID = quint32(prepared->getTransferID());
        if (rowID == 0
            && !getDBSpaceModelAPI()->insertTransferOut(prepared->getParentGlobalID(), spaceID, kTransferOutType,
                                                        kStatusWaiting, blobName, 0, prepared->isPublic(), 0, rowID)) {
            KL_CRITICAL << "Failed to insert Blob!";
            return;
        }
        if (!m_SyncOn) {
            ++m_BlobUploadCount;
            updateTransferFlags();
            return;
        }
        auto* command = new CTransferCommandUploadBlob(*prepared);
        command->setJobID(takeJobNumber());
        command->setTransferID(rowID);
        command->setGlobalID(blobName);
        countRequested(addUpload(command, 0), command, m_BlobUploadCount, "Failed to add Upload!");
    });
}

void CJobManager::onMessagePreparedForUpload(QSharedPointer<CTransferCommandSendMessages> prepared)
{
    QMutexLocker lock(&m_Mutex);
    if (!prepared)
        return;
    KL_DEBUG << "Message-Upload: " << prepared->getSpaceID() << quoted(prepared->getGlobalID())
             << prepared->getEventCount();
    catchAndLog("onMessagePreparedForUpload failed.", [&] {
        const quint32 spaceID = prepared->getSpaceID();
        const QString file = prepared->getGlobalID();
        if (!isSafeName(file, "message package"))
            return;
        const QString path =
            CGlobalData::instance()->getTransferOutPath(true) + QString::number(spaceID) + QLatin1Char('/') + file;
        const QFileInfo info(path);
        if (!info.isFile() || info.size() <= 0) {
            KL_CRITICAL << "messagefile exists:" << info.isFile() << quoted(path);
            return;
        }
        // The message builder records a package with the removal of its events.
        quint32 rowID = quint32(prepared->getTransferID());
        if (rowID == 0
            && !getDBSpaceModelAPI()->insertTransferOut(QString(), spaceID, kTransferOutType, kStatusWaiting, file, 0,
                                                        false, prepared->getEventCount(), rowID)) {
            KL_CRITICAL << "Failed to insert Message!";
            return;
        }
        if (!m_SyncOn) {
            ++m_MessageUploadCount;
            updateTransferFlags();
            return;
        }
        auto* command = new CTransferCommandSendMessages(*prepared);
        command->setJobID(takeJobNumber());
        command->setTransferID(rowID);
        countRequested(addMessageUpload(command), command, m_MessageUploadCount, "Failed to add Message-Upload!");
    });
}

void CJobManager::onAddBlobForDownload(quint32 spaceID, QString globalID, QString fileName, qint64 size)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Blob-Download: " << spaceID << quoted(globalID) << quoted(fileName);
    catchAndLog("onAddBlobForDownload failed.", [&] {
        if (globalID.isEmpty()) {
            KL_CRITICAL << "Empty GlobalID!";
            return;
        }
        QString spaceGlobalID;
        if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, spaceGlobalID)) {
            KL_CRITICAL << "Could not get GlobalID " << spaceID;
            return;
        }
        if (!isSafeName(globalID, "blob id") || !isSafeName(fileName, "blob file name"))
            return;
        const QString archived = CArchiveManager::getBlobPath(spaceGlobalID, blobPrefix(globalID), true, true) + fileName;
        if (QFileInfo::exists(archived)) {
            KL_DEBUG << "Blob already exists in archive!";
            auto* event = new CEventDownloadFinished;
            event->setVersionId(globalID);
            event->setSpaceID(spaceID);
            event->setGlobalSpaceID(spaceGlobalID);
            QByteArray bytes;
            ASerializeFactory().serializeToByteArray(event, &bytes);
            quint32 eventID = 0;
            if (!getDBSpaceModelAPI()->insertEventIn(spaceID, bytes, eventID, 0,
                                                     event->getCreatorDeviceId().toLatin1(), transferNames::kEventInWaiting)) {
                KL_CRITICAL << "failed to insert event in";
                eventID = 0;
            }
            emit doEventInStarted(CEventDownloadFinished::kClassType);
            event->setEventID(eventID);
            emitHeldEvent(event);
            IGuardedEmit::releaseConnection(event);
            return;
        }
        getDBSpaceModelAPI()->insertTransferLoad(spaceID, globalID, 0, fileName, size, true);
        if (!m_SyncOn) {
            ++m_DownloadCount;
            updateTransferFlags();
            return;
        }
        auto* command = new CTransferCommandDownloadBlob;
        command->setJobID(takeJobNumber());
        command->setSpaceID(spaceID);
        command->setGlobalID(globalID);
        command->setFileName(fileName);
        command->setBlobSize(quint64(size));
        countRequested(addDownload(command), command, m_DownloadCount, "Failed to add Download!");
    });
}

void CJobManager::onAddMessageForDownload(quint32 spaceID, QString globalID, QString fileName)
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG << "Message-Download: " << spaceID << quoted(globalID) << quoted(fileName);
    catchAndLog("onAddMessageForDownload failed.", [&] {
        const QByteArray messageID = (blobPrefix(globalID) + QLatin1Char('M')).toLatin1();
        QByteArray logPosition;
        quint64 messageSize = 0;
        if (!getDBSpaceModelAPI()->getLogPositionEntry(spaceID, messageID, logPosition, messageSize)) {
            KL_WARNING << "You cant do that with such an old Space!!";
            return;
        }
        const quint32 rowID = getDBSpaceModelAPI()->insertTransferLoad(spaceID, globalID, 0, fileName, 0, true);
        if (rowID == 0) {
            KL_CRITICAL << "failed to insertTransferLoad!";
            return;
        }
        if (!m_SyncOn) {
            ++m_DownloadCount;
            updateTransferFlags();
            return;
        }
        auto* command = new CTransferCommandDownloadBlob;
        command->setJobID(takeJobNumber());
        command->setSpaceID(spaceID);
        command->setGlobalID(globalID);
        command->setFileName(fileName);
        command->setMessage(true);
        command->setTransferID(rowID);
        countRequested(addDownload(command), command, m_DownloadCount, "Failed to add Download!");
    });
}
