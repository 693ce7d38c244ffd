#include "archiver/CFSJobArchiver.h"

#include <QThread>
#include <QTimerEvent>

#include "IniFile/CCompressionSettings.h"
#include "IniFile/CGlobalData.h"
#include "IniFile/CIniFileSettings.h"
#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "archiveManager/CArchiveManager.h"
#include "archiver/CArchiveJob.h"
#include "archiver/CArchiver.h"
#include "archiver/CArchiverClock.h"
#include "archiver/CFileSystemScanJob.h"
#include "core/CWatchDogSpaceLocker.h"
#include "cryptography/CEncryptionSettings.h"
#include "dbapi/CDBConnection.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsFilter/CFSFilter.h"
#include "fsFilter/CFileSystemFilter.h"
#include "fsapi/CFSOperations.h"
#include "fsapi/CPathOperations.h"
#include "misc/CNameEquality.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"
#include "threading/logging/quoted.h"

namespace
{
constexpr int kRetryTimerMs = 2000;
constexpr unsigned long kLockedAloneSleepMs = 500;
constexpr unsigned long kLockedOthersSleepMs = 200;
constexpr quint32 kGiveUpDelayCount = 500;

} // namespace

CFSJobArchiver::CFSJobArchiver(QObject* parent, CArchiver* archiver, bool delayed)
    : QObject(parent)
    , m_Archiver(archiver)
    , m_BlobConverter(CBlobConverter::kStandardChunkSize, CCompressionSettings::standardSettings(),
                      CEncryptionSettings(), CBlobConverter::kStandardHashMode)
    , m_DBFileSystemAPI(nullptr)
    , m_FSOperations(nullptr)
    , m_ScanOnFailure(true)
    , m_HashCompareBlobs(true)
    , m_TimerActive(false)
    , m_TimerId(-1)
    , m_IsDelayed(delayed)
    , m_CurrentJob(nullptr)
{
    const QString filter = CGlobalData::instance()->getCompressionFilterFile(true);
    if (!filter.isEmpty() && QFileInfo::exists(filter))
        m_BlobConverter.readInCompressionFilter(filter);
}

CFSJobArchiver::~CFSJobArchiver()
{
    cleanUp();
}

QObject* CFSJobArchiver::getQObject()
{
    return this;
}

CDBFileSystemAPI* CFSJobArchiver::getDBFileSystemAPI()
{
    if (!m_DBFileSystemAPI) {
        m_DBFileSystemAPI = new CDBFileSystemAPI(CDBConnection::currentThreadConnectionName());
    }
    return m_DBFileSystemAPI;
}

CFSOperations* CFSJobArchiver::getFSOperations()
{
    if (!m_FSOperations)
        m_FSOperations = new CFSOperations();
    return m_FSOperations;
}

CFSFilter* CFSJobArchiver::getSpaceFilter(quint32 spaceID)
{
    const auto it = m_SpaceFilters.constFind(spaceID);
    if (it != m_SpaceFilters.constEnd())
        return it.value();
    CFSFilter* filter = CFileSystemFilter::instance()->getSpaceFilter(spaceID);
    if (filter)
        m_SpaceFilters.insert(spaceID, filter);
    return filter;
}

void CFSJobArchiver::timerEvent(QTimerEvent* /*event*/)
{
    if (m_IsDelayed)
        startProcessing();
}

void CFSJobArchiver::startRetryTimer()
{
    if (m_TimerActive)
        return;
    m_TimerId = startTimer(kRetryTimerMs);
    m_TimerActive = m_TimerId != 0;
}

bool CFSJobArchiver::stopProcessing()
{
    cleanUp();
    return true;
}

void CFSJobArchiver::cleanUp()
{
    QMutexLocker locker(&m_Mutex);
    if (m_TimerActive) {
        killTimer(m_TimerId);
        m_TimerActive = false;
    }
    delete m_DBFileSystemAPI;
    m_DBFileSystemAPI = nullptr;
    delete m_FSOperations;
    m_FSOperations = nullptr;
    releaseCurrentJob();
    m_SpaceFilters.clear();
    m_SpaceDataCache.reset();
}

void CFSJobArchiver::delayCurrentJob()
{
    KL_CRITICAL_ASSERT(m_Archiver);
    if (!m_Archiver)
        return;
    KL_CRITICAL_ASSERT(m_CurrentJob);
    if (!m_CurrentJob)
        return;
    m_Archiver->delayArchiveJob(m_CurrentJob);
    m_CurrentJob = nullptr;
}

void CFSJobArchiver::releaseCurrentJob()
{
    if (!m_CurrentJob)
        return;
    if (m_IsDelayed) {
        KL_CRITICAL_ASSERT(m_Archiver);
        if (!m_Archiver)
            return;
        if (m_CurrentJob->getDelayCount() != 0 || m_CurrentJob->getForce())
            m_Archiver->signalDelayedInfo(m_CurrentJob, false);
    }
    IGuardedEmit::releaseConnection(m_CurrentJob);
    m_CurrentJob = nullptr;
}

void CFSJobArchiver::emitEvent(AEvent* event)
{
    AEvent* copy = static_cast<AEvent*>(event->clone());
    copy->addConnections(receivers(SIGNAL(newEvent(AEvent*))));
    emit newEvent(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(event);
}

bool CFSJobArchiver::publishEvents(QList<AEvent*>& events)
{
    while (!events.isEmpty()) {
        AEvent* event = events.takeFirst();
        bool transferEnabled = false;
        if (CExternalSpaceController::instance()->getTransferEnabledForSpace(event->getSpaceID(), transferEnabled)
            && transferEnabled)
            emit eventOutStarted(event->getClassType());
        emitEvent(event);
    }
    return true;
}

void CFSJobArchiver::clearEventList(QList<AEvent*>& events)
{
    for (AEvent* event : qAsConst(events))
        IGuardedEmit::releaseConnection(event);
    events.clear();
}

void CFSJobArchiver::signalRefreshTrash(quint32 spaceID)
{
    quint32 count = 0;
    quint64 size = 0;
    bool read = false;
    catchAndLog("getSpaceSummaryDeleted failed.",
                [&]() { read = getDBFileSystemAPI()->getSpaceTrashDetails(spaceID, count, size); });
    if (read)
        emit refreshTrash(spaceID, int(count), size);
}

bool CFSJobArchiver::hashFile(const QString& dirPath, const QString& name, QByteArray& hash)
{
    return m_BlobConverter.hashFile(dirPath + name, hash);
}

bool CFSJobArchiver::copyBlobToPreArchiv(quint32 spaceID, quint32 versionID, const QString& dirPath,
                                         const QString& name, QByteArray& hash, QByteArray& blobHash,
                                         qint64& blobSize, bool& compressed, bool hashPlain, bool hashBlob)
{
    QByteArray key;
    if (!m_SpaceDataCache.getSpaceKey(spaceID, key, getDBFileSystemAPI()) || key.isEmpty())
        return false;
    const QString blobPath = CArchiveManager::getSpacePreArchivPath(spaceID, true, true) + QString::number(versionID);
    QByteArray iv;
    CBlobConverter::TDigests digests;
    const bool converted = m_BlobConverter.fileToBlob(dirPath + name, blobPath, key, iv, compressed, blobSize,
                                                      digests, hashPlain, hashBlob, true);
    if (!converted)
        return false;
    hash = digests.first;
    blobHash = digests.second;
    return true;
}

void CFSJobArchiver::emitConflictHistoryEvent(quint32 spaceID, quint32 versionID, const QString& path,
                                              const QString& name, const QString& deviceID, const QString& text)
{
    auto* event = new CEventBlobError();
    auto* info = new CEventFileInfo();
    info->setFileName(name);
    info->setFilePath(path);
    event->setFileInfo(info);
    event->setCreatorType(AEvent::eCreatorSynchronizer);
    event->setCreatorDeviceId(deviceID);
    event->setSpaceID(spaceID);
    event->setVersionLocalID(versionID);
    event->setErrorText(text);
    AEvent* copy = static_cast<AEvent*>(event->clone());
    copy->addConnections(receivers(SIGNAL(newHistoryEvent(AEvent*))));
    emit newHistoryEvent(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(event);
}

void CFSJobArchiver::generateScanJob(quint32 spaceID, bool alreadyScanned, bool afterFailure, const QString& path,
                                     int mode, int scanType, int jobCreator)
{
    if (afterFailure) {
        if (!m_ScanOnFailure) {
            KL_WARNING << "skipping scan after failure (scanOnFailure disabled) ...";
            return;
        }
        if (alreadyScanned) {
            KL_CRITICAL << "skipping scan after failure (already scanned) ...";
            return;
        }
        KL_WARNING << "scan after failure ...";
    }
    QString rootPath;
    if (!m_SpaceDataCache.getSpacePath(spaceID, rootPath, getDBFileSystemAPI()))
        return;
    QString globalID;
    if (!CExternalSpaceController::instance()->getGlobalIDForSpace(spaceID, globalID))
        return;
    KL_DEBUG << "producing scanjob for Space:" << quoted(rootPath) << "with ID:" << spaceID
             << "to scan directory:" << quoted(path);
    const QString scanDir = path.isEmpty() ? rootPath : path;
    auto* job = new CFileSystemScanJob(mode, scanType, jobCreator, scanDir, rootPath, globalID.toLatin1(), spaceID,
                                       afterFailure);
    CFileSystemScanJob* copy = job->clone();
    copy->addConnections(receivers(SIGNAL(newFileSystemScanJob(CFileSystemScanJob*))));
    emit newFileSystemScanJob(copy);
    IGuardedEmit::releaseConnection(copy);
    IGuardedEmit::releaseConnection(job);
}

bool CFSJobArchiver::namesClash(const QString& entryName, const QString& targetName, bool directory)
{
    if (CNameEquality::same(entryName, targetName))
        return true;
    return directory && CNameEquality::same(entryName, targetName + QStringLiteral(".korvalune"));
}

bool CFSJobArchiver::multipleNamesExistsInFS()
{
    if (!m_CurrentJob)
        return false;
    QString rootPath;
    m_SpaceDataCache.getSpacePath(m_CurrentJob->getSpaceID(), rootPath, getDBFileSystemAPI());
    QString dirPath = CPathOperations::combineDirPath(rootPath, m_CurrentJob->getTargetPath(), false);
    if (dirPath.endsWith(QLatin1Char('/')))
        dirPath.chop(1);
    // The names are compared one by one, not through a name pattern: a file
    // called "a*" must not match its neighbours.
    const QStringList entries =
        QDir(dirPath).entryList(QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot,
                                QDir::Name);
    const QString target = m_CurrentJob->getTargetName();
    QStringList matching;
    QStringList masked;
    for (const QString& entry : entries) {
        if (CNameEquality::same(entry, target))
            matching << entry;
        else if (m_CurrentJob->isDir() && namesClash(entry, target, true))
            masked << entry;
    }
    auto listed = [](const QStringList& names) {
        QStringList parts;
        for (const QString& name : names)
            parts << quoted(name);
        return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(", ")));
    };
    if (matching.size() > 1) {
        KL_WARNING << "fileNames in fs:" << listed(matching);
    }
    if (m_CurrentJob->isDir() && !masked.isEmpty()) {
        KL_WARNING << "masked fileNames in fs:" << listed(masked);
        return true;
    }
    return matching.size() > 1;
}

bool CFSJobArchiver::isSafePlace(const QString& path, const QString& name)
{
    if (!name.isEmpty() && !CSafePathComponent::isPlainName(name))
        return false;
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& component : components) {
        if (!CSafePathComponent::isPlainName(component))
            return false;
    }
    return true;
}

qint64 CFSJobArchiver::archiveSizeInKiB(qint64 blobSize)
{
    if (blobSize <= 0)
        return 0;
    if (blobSize < 1024)
        return 1;
    return blobSize / 1024;
}

bool CFSJobArchiver::startProcessing()
{
    QMutexLocker locker(&m_Mutex);
    KL_DEBUG << "entering startProcessing() ...";
    releaseCurrentJob();
    if (CIniFileSettings* settings = CIniFileSettings::instance()) {
        m_ScanOnFailure = settings->getScanOnFailure() != 0;
        m_HashCompareBlobs = settings->getHashCompareBlobs() != 0;
    }
    if (m_IsDelayed && m_TimerActive) {
        killTimer(m_TimerId);
        m_TimerActive = false;
        m_TimerId = 0;
    }
    while (CBasicThread::isCurrentThreadRunning() && m_Archiver) {
        CArchiveJob* job = nullptr;
        const bool taken = m_IsDelayed ? m_Archiver->getNextDelayedArchiveJob(&job)
                                       : m_Archiver->getNextArchiveJob(&job);
        if (!taken)
            break;
        m_CurrentJob = job;
        const quint32 spaceID = job->getSpaceID();
        bool stop = false;
        bool busy = false;
        const bool handled = catchAndLog("startProcessing", [&]() {
            if (m_IsDelayed) {
                if (job->getDelayCount() > kGiveUpDelayCount) {
                    m_Archiver->removeAllDelayedArchiveJobs(spaceID);
                    KL_DEBUG << "generate ScanJob for too old delayedJob in space" << spaceID;
                    generateScanJob(spaceID, job->getIsScanAfterFailure(), false, QString(), 1,
                                    CFileSystemScanJob::eEqualize, CFileSystemScanJob::eArchiver);
                    releaseCurrentJob();
                    return;
                }
                if (job->getDueTime().isValid() && CArchiverClock::currentDateTimeUtc() < job->getDueTime()) {
                    KL_DEBUG << "m_Archiver->reInsertDelayedArchiveJob(job)";
                    m_Archiver->reInsertDelayedArchiveJob(job);
                    m_CurrentJob = nullptr;
                    startRetryTimer();
                    stop = true;
                    return;
                }
            }
            bool locked = false;
            CWatchDogSpaceLocker lock(CModuleTypes::eArchiver, spaceID, false, &locked);
            if (!locked) {
                KL_DEBUG << "space" << spaceID << "locked, reinserting job ...";
                m_CurrentJob = nullptr;
                if (m_IsDelayed) {
                    m_Archiver->reInsertDelayedArchiveJob(job);
                    startRetryTimer();
                    stop = true;
                } else {
                    m_Archiver->onNewArchiveJob(job);
                    QThread::msleep(m_Archiver->getQueuedSpaceCount() < 2 ? kLockedAloneSleepMs
                                                                          : kLockedOthersSleepMs);
                }
                return;
            }
            emit m_Archiver->busy(CModuleTypes::eArchiver, spaceID);
            busy = true;
            processJob();
        });
        if (busy)
            emit m_Archiver->ready(CModuleTypes::eArchiver, spaceID);
        if (!handled && m_CurrentJob) {
            // A job whose handling threw is finished here, so that its hold
            // is given back and the disk is compared again.
            const bool scanned = m_CurrentJob->getIsScanAfterFailure();
            catchAndLog("startProcessing", [&]() {
                generateScanJob(spaceID, scanned, true, QString(), 1, CFileSystemScanJob::eEqualize,
                                CFileSystemScanJob::eArchiver);
            });
            releaseCurrentJob();
        }
        if (stop)
            break;
    }
    // A pass that ends with jobs still waiting comes back by itself.
    if (m_IsDelayed && m_Archiver && m_Archiver->hasDelayedArchiveJobs())
        startRetryTimer();
    delete m_DBFileSystemAPI;
    m_DBFileSystemAPI = nullptr;
    m_SpaceDataCache.reset();
    return false;
}

bool CFSJobArchiver::processJob(CArchiveJob* job)
{
    releaseCurrentJob();
    m_CurrentJob = job;
    bool result = false;
    if (!catchAndLog("processJob", [&]() { result = processJob(); }))
        releaseCurrentJob();
    return result;
}

bool CFSJobArchiver::processJob()
{
    if (!m_CurrentJob)
        return false;
    CArchiveJob* job = m_CurrentJob;
    const quint32 spaceID = job->getSpaceID();
    if (!isSafePlace(job->getSourcePath(), job->getSourceName()) ||
        !isSafePlace(job->getTargetPath(), job->getTargetName())) {
        KL_CRITICAL << "refusing job for a place outside the space:" << quoted(job->toString());
        releaseCurrentJob();
        return false;
    }
    CFSFilter* filter = getSpaceFilter(spaceID);
    QString rootPath;
    bool result = m_SpaceDataCache.getSpacePath(spaceID, rootPath, getDBFileSystemAPI());
    if (filter && job->getType() <= CArchiveJob::eMoveAndRenameFile) {
        const bool dir = job->isDir();
        auto excluded = [&](const QString& path, const QString& name) {
            qint32 type = 0;
            return filter->isExcluded(CFSFilter::eArchiver, path, name, dir, type);
        };
        if (job->isMoveAndOrRenameJob()) {
            const bool sourceOut = excluded(job->getSourcePath(), job->getSourceName());
            const bool targetOut = excluded(job->getTargetPath(), job->getTargetName());
            if (!sourceOut && !targetOut) {
                result = processMoveAndOrRenameJob();
            } else if (!sourceOut && targetOut) {
                job->toJob(dir ? CArchiveJob::eDeleteDirectory : CArchiveJob::eDeleteFile, CModuleTypes::eArchiver);
                result = processDeleteJob();
            } else if (sourceOut && !targetOut) {
                job->toJob(dir ? CArchiveJob::eCreateDirectory : CArchiveJob::eCreateFile, CModuleTypes::eArchiver);
                result = processCreateJob();
            }
        } else if (job->isDeleteJob()) {
            if (!excluded(job->getSourcePath(), job->getSourceName()))
                result = processDeleteJob();
        } else if (job->getType() != CArchiveJob::eInvalid && job->getType() != CArchiveJob::eModifyDirectory) {
            if (!excluded(job->getTargetPath(), job->getTargetName()))
                result = processCreateJob();
        }
    }
    releaseCurrentJob();
    return result;
}
