#include "archiveManager/CArchiveCacheWorker.h"

#include <QDir>
#include <QRegularExpression>

#include "IniFile/CIniFileSettings.h"
#include "archiveManager/CArchiveManager.h"
#include "archiveManager/CArchiveMover.h"
#include "dbapi/CDBFileSystemAPI.h"
#include "fsapi/CFSOperations.h"
#include "misc/CSafePathComponent.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

CArchiveCacheWorker::CArchiveCacheWorker(CArchiveManager* manager)
    : QObject(nullptr)
    , m_ArchiveManager(manager)
{
}

CArchiveCacheWorker::~CArchiveCacheWorker()
{
    releaseResources();
}

void CArchiveCacheWorker::setJob(EArchiveJob kind, const QString& source, const QString& target)
{
    m_JobType = kind;
    m_SourcePath = source;
    m_TargetPath = target;
    m_StopRequested = false;
}

bool CArchiveCacheWorker::startProcessing()
{
    KL_DEBUG << "";
    emit archiveProcessingStarted();
    const bool result = catchAndLog(CFailureLog("startProcessing").describedBelow(), false, [&] {
        switch (m_JobType) {
        case eCheckArchive:
            return checkArchive();
        case eCleanUpArchiveCache:
            return checkArchive() && cleanUpArchiveCache();
        case eMoveArchive:
            return moveArchive(m_SourcePath, m_TargetPath);
        default:
            // Safe move, export, import and deletion are accepted but not carried out.
            KL_WARNING << "archive job not carried out:" << quint32(m_JobType);
            return false;
        }
    });
    emit archiveProcessingFinished();
    releaseResources();
    return result;
}

bool CArchiveCacheWorker::stopped() const
{
    return m_StopRequested || !CBasicThread::isCurrentThreadRunning();
}

CDBFileSystemAPI* CArchiveCacheWorker::getDBFileSystemAPI()
{
    if (!m_DBFileSystemAPI) {
        const CBasicThread* thread = CBasicThread::currentBasicThread();
        const QString name = QStringLiteral("%1_%2")
                                 .arg(thread ? thread->getThreadName() : QStringLiteral("MainThread"))
                                 .arg(thread ? thread->getThreadID() : -1);
        m_DBFileSystemAPI = new CDBFileSystemAPI(name);
    }
    return m_DBFileSystemAPI;
}

IFSOperations* CArchiveCacheWorker::getFSOperations()
{
    if (!m_FSOperations)
        m_FSOperations = createFSOperations();
    return m_FSOperations;
}

IFSOperations* CArchiveCacheWorker::createFSOperations()
{
    return new CFSOperations();
}

void CArchiveCacheWorker::releaseResources()
{
    delete m_DBFileSystemAPI;
    m_DBFileSystemAPI = nullptr;
    delete m_FSOperations;
    m_FSOperations = nullptr;
}

QString CArchiveCacheWorker::blobFile(const QString& globalSpaceID, const QByteArray& versionGlobalID) const
{
    const QString name =
        QString::fromLatin1(versionGlobalID.constData(), qstrnlen(versionGlobalID.constData(), versionGlobalID.size()));
    // Both ids come from other members' messages: neither may lead out of the archive.
    if (!CSafePathComponent::isSafe(name) || !CSafePathComponent::isSafe(globalSpaceID)) {
        KL_CRITICAL << "refusing blob name as file name:" << QStringLiteral("\"%1\"").arg(name);
        return QString();
    }
    return CArchiveManager::getBlobPath(globalSpaceID, name, true, true) + name;
}

bool CArchiveCacheWorker::isFragmentName(const QString& name, const QSet<QString>& liveGlobalIDs)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-fA-F0-9]{31}$"));
    return pattern.match(name).hasMatch() && !liveGlobalIDs.contains(name.toUpper());
}

bool CArchiveCacheWorker::moveArchive(const QString& sourceBase, const QString& targetBase)
{
    KL_DEBUG << "processing moveArchive ..." << QStringLiteral("\"%1\"").arg(sourceBase)
             << QStringLiteral("\"%1\"").arg(targetBase);
    const QString current = CArchiveManager::getArchiveBasePath(false);
    if (!sourceBase.isEmpty() && QDir::cleanPath(sourceBase) != QDir::cleanPath(current)) {
        // Moving some other folder and then pointing the archive at it would lose the archive.
        KL_CRITICAL << "not the archive's folder, refusing to move:" << QStringLiteral("\"%1\"").arg(sourceBase);
        return false;
    }
    if (stopped())
        return false;
    CArchiveMover mover(*getFSOperations());
    // The mover asks only its own flag; a stop of the thread reaches it at the next file.
    auto passStop = [this, &mover]() {
        if (stopped())
            mover.requestStop();
    };
    connect(&mover, &CArchiveMover::scanArchiveStarted, this, passStop);
    connect(&mover, &CArchiveMover::moveArchiveProgress, this, passStop);
    connect(&mover, &CArchiveMover::scanArchiveStarted, this, &CArchiveCacheWorker::scanArchiveStarted);
    connect(&mover, &CArchiveMover::scanArchiveFinished, this, &CArchiveCacheWorker::scanArchiveFinished);
    connect(&mover, &CArchiveMover::moveArchiveStarted, this, &CArchiveCacheWorker::moveArchiveStarted);
    connect(&mover, &CArchiveMover::moveArchiveProgress, this, &CArchiveCacheWorker::moveArchiveProgress);
    connect(&mover, &CArchiveMover::moveArchiveFinished, this, &CArchiveCacheWorker::moveArchiveFinished);
    const bool moved = mover.moveArchiveTo(targetBase);
    KL_DEBUG << "finished moveArchive ..." << moved;
    return moved;
}
