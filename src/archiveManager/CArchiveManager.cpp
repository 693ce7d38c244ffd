// The archive manager as a module: the cache bound, the clean-up timer, the
// maintenance jobs on the worker's thread and the archive-access handshake.

#include "archiveManager/CArchiveManager.h"

#include <QMutexLocker>
#include <QTimerEvent>

#include "IniFile/CIniFileSettings.h"
#include "KL2Interfaces/CModuleTypes.h"
#include "archiveManager/CArchiveCacheWorker.h"
#include "archiveManager/CArchiveCacheWorkerThread.h"
#include "archiveManager/CArchiveMover.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CFSOperations.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr quint32 kManagerModule = CModuleTypes::eArchiveManager;

bool needsStoppedAccess(quint32 kind)
{
    return kind >= CArchiveCacheWorker::eMoveArchive && kind <= CArchiveCacheWorker::eDeleteArchive;
}
} // namespace

CArchiveManager::CArchiveManager()
    : QObject(nullptr)
{
    if (const CIniFileSettings* settings = CIniFileSettings::instance()) {
        m_ArchiveCacheSize = settings->getArchiveCacheSize();
        m_ArchiveCacheEnabled = settings->getArchiveCacheEnabled();
        m_ArchiveCacheCleanupInterval = settings->getArchiveCacheCleanupInterval();
    }
    m_ArchiveCacheWorker.reset(new CArchiveCacheWorker(this));
    m_ArchiveCacheWorkerThread = new CArchiveCacheWorkerThread(this);
    // Before the layout is made: a move cut short would otherwise find the
    // old location's folders made anew, empty.
    {
        CFSOperations fs;
        CArchiveMover::completeInterruptedMove(fs);
    }
    createArchiveFolders();
    bool connres = connect(m_ArchiveCacheWorkerThread, &CBasicThread::threadStarted, this,
                           &CArchiveManager::onWorkerThreadStarted);
    connres = connres && connect(m_ArchiveCacheWorkerThread, &CBasicThread::threadFinished, this,
                                 &CArchiveManager::onWorkerThreadFinished);
    connres = connres && connect(m_ArchiveCacheWorkerThread, &CBasicThread::threadTerminated, this,
                                 &CArchiveManager::onWorkerThreadTerminated);
    KL_THROW_ASSERT(connres);
}

CArchiveManager::~CArchiveManager()
{
    if (m_CleanupTimerId != 0)
        killTimer(m_CleanupTimerId);
    m_CleanupTimerId = 0;
    stopWorkerThread();
    if (m_ArchiveCacheWorkerThread->isRunning())
        m_ArchiveCacheWorkerThread->wait();
    delete m_DBFileSystemAPI;
    m_DBFileSystemAPI = nullptr;
    delete m_ArchiveCacheWorkerThread;
    m_ArchiveCacheWorkerThread = nullptr;
}

QList<qint64> CArchiveManager::getArchiveSizeChoices()
{
    return {-1, 0, 524288000, 1073741824, 1610612736, 2147483648, 5368709120, 10737418240};
}

void CArchiveManager::setCacheSizeLimit(qint64 bytes)
{
    m_ArchiveCacheSize = bytes;
    if (CIniFileSettings* settings = CIniFileSettings::instance())
        settings->setArchiveCacheSize(bytes);
}

void CArchiveManager::setCacheEnabled(bool enabled)
{
    m_ArchiveCacheEnabled = enabled;
    if (CIniFileSettings* settings = CIniFileSettings::instance())
        settings->setArchiveCacheEnabled(enabled);
}

QObject* CArchiveManager::getQObject()
{
    return this;
}

bool CArchiveManager::registerArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return m_ArchiveCacheWorker->connectConsumer(consumer);
}

bool CArchiveManager::unregisterArchiveCacheProgressInfoConsumer(IArchiveCacheProgressInfoConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return m_ArchiveCacheWorker->disconnectConsumer(consumer);
}

bool CArchiveManager::isWorkerActive() const
{
    return m_ArchiveCacheWorkerThread->isStarting() || m_ArchiveCacheWorkerThread->isThreadRunning() ||
           m_ArchiveCacheWorkerThread->isRunning();
}

bool CArchiveManager::getArchiveSize(qint64& size)
{
    size = 0;
    return catchAndLog(CFailureLog("getArchiveSize"), false, [&] {
        if (!m_DBFileSystemAPI) {
            const CBasicThread* thread = CBasicThread::currentBasicThread();
            const QString name = QStringLiteral("%1_%2")
                                     .arg(thread ? thread->getThreadName() : QStringLiteral("MainThread"))
                                     .arg(thread ? thread->getThreadID() : -1);
            m_DBFileSystemAPI = new CDBFileSystemAPI(name);
        }
        return m_DBFileSystemAPI->getArchiveSize(size);
    });
}

bool CArchiveManager::checkArchive()
{
    KL_DEBUG << "checkArchive";
    QMutexLocker lock(&m_Mutex);
    return startWorkerThread(CArchiveCacheWorker::eCheckArchive, QString(), QString());
}

bool CArchiveManager::cleanUpArchiveCache()
{
    KL_DEBUG << "cleanUpArchiveCache";
    QMutexLocker lock(&m_Mutex);
    return startWorkerThread(CArchiveCacheWorker::eCleanUpArchiveCache, QString(), QString());
}

bool CArchiveManager::requestStoppedAccessJob(const char* slot, quint32 kind, const QString& source,
                                              const QString& target)
{
    KL_DEBUG << slot;
    QMutexLocker lock(&m_Mutex);
    if (isWorkerActive()) {
        KL_WARNING << "worker already running, skipping job ...";
        return false;
    }
    m_RequestedSourcePath = source;
    m_RequestedTargetPath = target;
    m_RequestedJobType = kind;
    emit doStopArchiveAccess();
    return true;
}

bool CArchiveManager::moveArchive(QString source, QString target)
{
    return requestStoppedAccessJob("moveArchive", CArchiveCacheWorker::eMoveArchive, source, target);
}

bool CArchiveManager::safeMoveArchive(QString source, QString target)
{
    return requestStoppedAccessJob("safeMoveArchive", CArchiveCacheWorker::eSafeMoveArchive, source, target);
}

bool CArchiveManager::importArchive(QString source, QString target)
{
    return requestStoppedAccessJob("importArchive", CArchiveCacheWorker::eImportArchive, source, target);
}

bool CArchiveManager::exportArchive(QString source, QString target)
{
    return requestStoppedAccessJob("exportArchive", CArchiveCacheWorker::eExportArchive, source, target);
}

bool CArchiveManager::deleteArchive(QString source)
{
    return requestStoppedAccessJob("deleteArchive", CArchiveCacheWorker::eDeleteArchive, source, QString());
}

bool CArchiveManager::startUp()
{
    KL_DEBUG << "startUp";
    emit startingUp(kManagerModule, 0);
    if (m_CleanupTimerId == 0)
        m_CleanupTimerId = startTimer(int(m_ArchiveCacheCleanupInterval));
    emit started(kManagerModule, 0);
    return true;
}

bool CArchiveManager::shutDown()
{
    KL_DEBUG << "shutDown";
    emit shuttingDown(kManagerModule, 0);
    if (m_CleanupTimerId != 0)
        killTimer(m_CleanupTimerId);
    m_CleanupTimerId = 0;
    stopWorkerThread();
    // A move winds back before its thread ends; the program must not end under it.
    if (m_ArchiveCacheWorkerThread->isRunning())
        m_ArchiveCacheWorkerThread->wait();
    emit shutDown(kManagerModule, 0);
    return true;
}

void CArchiveManager::stopArchiveProcessing(bool startAccess)
{
    KL_DEBUG << "stopArchiveProcessing" << startAccess;
    if (stopWorkerThread())
        return;
    emit doAbortStopArchiveAccess();
    if (startAccess)
        emit doStartArchiveAccess();
}

void CArchiveManager::onStoppedArchiveAccess()
{
    KL_DEBUG << "onStoppedArchiveAccess";
    if (!needsStoppedAccess(m_RequestedJobType)) {
        // A job that ended meanwhile has already given the access back with the request.
        KL_WARNING << "no job waits for the stopped archive access ...";
        return;
    }
    if (!startWorkerThread(m_RequestedJobType, m_RequestedSourcePath, m_RequestedTargetPath) && !isWorkerActive()) {
        // Nothing runs that would give the access back when it ends.
        m_RequestedJobType = 0;
        m_RequestedSourcePath.clear();
        m_RequestedTargetPath.clear();
        emit doStartArchiveAccess();
    }
}

void CArchiveManager::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_CleanupTimerId) {
        QObject::timerEvent(event);
        return;
    }
    killTimer(m_CleanupTimerId);
    m_CleanupTimerId = 0;
    if (m_ArchiveCacheEnabled) {
        KL_DEBUG << "trigger cleanup archive cache ...";
        if (!cleanUpArchiveCache())
            KL_CRITICAL << "failed to cleanup archive cache ...";
    }
    m_CleanupTimerId = startTimer(int(m_ArchiveCacheCleanupInterval));
}

bool CArchiveManager::startWorkerThread(quint32 kind, const QString& source, const QString& target)
{
    if (isWorkerActive()) {
        KL_WARNING << "worker already running, skipping job ...";
        return false;
    }
    m_ArchiveCacheWorker->setJob(CArchiveCacheWorker::EArchiveJob(kind), source, target);
    KL_DEBUG << "starting archive cache worker ...";
    return m_ArchiveCacheWorkerThread->startThread(m_ArchiveCacheWorker.get(), CBasicThread::eInheritPriority);
}

bool CArchiveManager::stopWorkerThread()
{
    if (!isWorkerActive())
        return false;
    KL_DEBUG << "stopping archive cache worker ...";
    if (m_ArchiveCacheWorker->getJobType() == CArchiveCacheWorker::eMoveArchive) {
        // Cutting a move off would leave blobs in neither place: it winds
        // back at its next file and its thread's end is reported as usual.
        m_ArchiveCacheWorker->requestStop();
        return true;
    }
    m_ArchiveCacheWorkerThread->exitThread(0, 1000, true);
    m_ArchiveCacheWorkerThread->wait(1000);
    if (m_ArchiveCacheWorkerThread->isRunning())
        m_ArchiveCacheWorkerThread->terminateThread(-1, true);
    return true;
}

void CArchiveManager::onWorkerThreadStarted()
{
    KL_DEBUG << "archive cache worker started";
}

void CArchiveManager::onWorkerThreadFinished()
{
    onWorkerThreadEnded();
}

void CArchiveManager::onWorkerThreadTerminated()
{
    onWorkerThreadEnded();
}

void CArchiveManager::onWorkerThreadEnded()
{
    KL_DEBUG << "archive cache worker ended, job" << m_RequestedJobType;
    if (needsStoppedAccess(m_RequestedJobType))
        emit doStartArchiveAccess();
    m_RequestedJobType = 0;
    m_RequestedSourcePath.clear();
    m_RequestedTargetPath.clear();
}
