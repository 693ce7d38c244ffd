#include "archiver/CFileSystemScanJob.h"

#include <QAtomicInt>

namespace
{
QAtomicInt s_LiveScanJobs;
} // namespace

CFileSystemScanJob::CFileSystemScanJob(int mode, int scanType, int jobCreator, const QString& scanDir,
                                       const QString& spacePath, const QByteArray& spaceGlobalID, quint32 spaceID,
                                       bool scanAfterFailure)
    : m_Mode(mode)
    , m_ScanType(scanType)
    , m_JobCreator(jobCreator)
    , m_ScanDir(scanDir)
    , m_SpacePath(spacePath)
    , m_SpaceGlobalID(spaceGlobalID)
    , m_SpaceID(spaceID)
    , m_ScanAfterFailure(scanAfterFailure)
{
    s_LiveScanJobs.ref();
}

CFileSystemScanJob::CFileSystemScanJob(const CFileSystemScanJob& other)
    : IGuardedEmit(other)
    , m_Mode(other.m_Mode)
    , m_ScanType(other.m_ScanType)
    , m_JobCreator(other.m_JobCreator)
    , m_ScanDir(other.m_ScanDir)
    , m_SpacePath(other.m_SpacePath)
    , m_SpaceGlobalID(other.m_SpaceGlobalID)
    , m_SpaceID(other.m_SpaceID)
    , m_ScanAfterFailure(other.m_ScanAfterFailure)
{
    s_LiveScanJobs.ref();
}

CFileSystemScanJob::~CFileSystemScanJob()
{
    s_LiveScanJobs.deref();
}

CFileSystemScanJob* CFileSystemScanJob::clone() const
{
    return new CFileSystemScanJob(*this);
}

bool CFileSystemScanJob::operator==(const CFileSystemScanJob& other) const
{
    return m_SpaceID == other.m_SpaceID && m_ScanDir == other.m_ScanDir && m_ScanType == other.m_ScanType;
}

QString CFileSystemScanJob::jobCreatorText(int jobCreator)
{
    switch (jobCreator) {
    case ePeriodicTimer:
        return QStringLiteral("JobCreator: PeriodicTimer");
    case eArchiver:
        return QStringLiteral("JobCreator: Archiver");
    case eDelayedArchiver:
        return QStringLiteral("JobCreator: DelayedArchiver");
    case eSynchronizer:
        return QStringLiteral("JobCreator: Synchronizer");
    case eManualTrigger:
        return QStringLiteral("JobCreator: ManualTrigger");
    case eInitialTrigger:
        return QStringLiteral("JobCreator: InitialTrigger");
    default:
        return QStringLiteral("JobCreator: unknown");
    }
}

int CFileSystemScanJob::liveJobCount()
{
    return s_LiveScanJobs.loadAcquire();
}
