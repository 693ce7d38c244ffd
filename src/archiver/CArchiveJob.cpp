#include "archiver/CArchiveJob.h"

#include <QTime>

#include "KL2DataModules/CExternalSpaceController.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "archiver/CFSLayerOperations.h"
#include "fsapi/CPathOperations.h"
#include "threading/logging/createLogStream.h"
#include "threading/logging/quoted.h"

QAtomicInt CArchiveJob::s_LiveJobs(0);

namespace
{
QDateTime nowUTC()
{
    return QDateTime::currentDateTime().toUTC();
}

// A string matches only when it is set here and the same in the other job.
bool matches(const QString& mine, const QString& other)
{
    return !mine.isEmpty() && mine == other;
}

QString pairText(const QString& label, const QString& source, const QString& target)
{
    if (!source.isEmpty() && source == target)
        return QStringLiteral("%1:%2 ").arg(label, source);
    QString text;
    if (!source.isEmpty())
        text += QStringLiteral("Source%1:%2 ").arg(label, source);
    if (!target.isEmpty())
        text += QStringLiteral("Target%1:%2 ").arg(label, target);
    return text;
}
} // namespace

CArchiveJob::CArchiveJob(quint32 creator, TJobType type, quint32 spaceID, quint64 sourceFSID, quint64 targetFSID,
                         bool force, const QString& sourcePath, const QString& targetPath, const QString& sourceName,
                         const QString& targetName, const QDateTime& created, const QDateTime& lastModified,
                         const QDateTime& timeStamp, qint64 size, quint32 fileID, const QDateTime& delayedCreated,
                         const QDateTime& delayedLastModified, qint64 delayedSize, const QDateTime& dueTime,
                         quint32 delayCount, bool isScanAfterFailure)
    : m_Creator(creator)
    , m_Type(type)
    , m_SpaceID(spaceID)
    , m_SourceFSID(sourceFSID)
    , m_TargetFSID(targetFSID)
    , m_Force(force)
    , m_SourcePath(sourcePath)
    , m_TargetPath(targetPath)
    , m_SourceName(sourceName)
    , m_TargetName(targetName)
    , m_Created(created)
    , m_LastModified(lastModified)
    , m_TimeStamp(timeStamp)
    , m_Size(size)
    , m_FileID(fileID)
    , m_DelayedCreated(delayedCreated)
    , m_DelayedLastModified(delayedLastModified)
    , m_DelayedSize(delayedSize)
    , m_DueTime(dueTime)
    , m_DelayCount(delayCount)
    , m_IsScanAfterFailure(isScanAfterFailure)
{
    s_LiveJobs.fetchAndAddOrdered(1);
}

CArchiveJob::CArchiveJob(const CArchiveJob& other)
    : IGuardedEmit(other)
    , m_Creator(other.m_Creator)
    , m_Type(other.m_Type)
    , m_SpaceID(other.m_SpaceID)
    , m_SourceFSID(other.m_SourceFSID)
    , m_TargetFSID(other.m_TargetFSID)
    , m_Force(other.m_Force)
    , m_SourcePath(other.m_SourcePath)
    , m_TargetPath(other.m_TargetPath)
    , m_SourceName(other.m_SourceName)
    , m_TargetName(other.m_TargetName)
    , m_Created(other.m_Created)
    , m_LastModified(other.m_LastModified)
    , m_TimeStamp(other.m_TimeStamp)
    , m_Size(other.m_Size)
    , m_FileID(other.m_FileID)
    , m_DelayedCreated(other.m_DelayedCreated)
    , m_DelayedLastModified(other.m_DelayedLastModified)
    , m_DelayedSize(other.m_DelayedSize)
    , m_DueTime(other.m_DueTime)
    , m_DelayCount(other.m_DelayCount)
    , m_IsScanAfterFailure(other.m_IsScanAfterFailure)
{
    s_LiveJobs.fetchAndAddOrdered(1);
}

CArchiveJob::~CArchiveJob()
{
    s_LiveJobs.fetchAndSubOrdered(1);
}

CArchiveJob* CArchiveJob::clone() const
{
    return new CArchiveJob(*this);
}

int CArchiveJob::liveJobCount()
{
    return s_LiveJobs.loadAcquire();
}

QString CArchiveJob::typeText(qint32 type)
{
    static const char* const texts[] = {"Invalid",
                                        "CreateDirectory",
                                        "CreateMovedDirectory",
                                        "ModifyDirectory",
                                        "DeleteDirectory",
                                        "RenameDirectory",
                                        "MoveDirectory",
                                        "MoveAndRenameDirectory",
                                        "CreateFile",
                                        "ModifyFile",
                                        "DeleteFile",
                                        "RenameFile",
                                        "MoveFile",
                                        "MoveAndRenameFile"};
    // A peer may send any type byte: only the table's own values have a name.
    if (type < eInvalid || type > eMoveAndRenameFile)
        return QStringLiteral("Unknown");
    return QLatin1String(texts[type]);
}

// ---- Factories --------------------------------------------------------------

CArchiveJob* CArchiveJob::make(TJobType type, quint32 spaceID, quint32 creator)
{
    return new CArchiveJob(creator, type, spaceID, 0, 0, false, QString(), QString(), QString(), QString(),
                           QDateTime(), QDateTime(), nowUTC(), 0, 0, QDateTime(), QDateTime(), 0, QDateTime(), 0,
                           false);
}

CArchiveJob* CArchiveJob::createDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                             const QString& name, const QDateTime& created)
{
    CArchiveJob* job = make(eCreateDirectory, spaceID, creator);
    job->m_TargetFSID = fsID;
    job->m_TargetPath = path;
    job->m_TargetName = name;
    job->m_Created = created;
    return job;
}

CArchiveJob* CArchiveJob::createCreateMovedDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                        const QString& path, const QString& name,
                                                        const QDateTime& created)
{
    CArchiveJob* job = createDirectoryJob(spaceID, fsID, creator, path, name, created);
    job->m_Type = eCreateMovedDirectory;
    return job;
}

CArchiveJob* CArchiveJob::createDeleteDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                   const QString& path, const QString& name,
                                                   const QDateTime& deleted)
{
    CArchiveJob* job = make(eDeleteDirectory, spaceID, creator);
    job->m_SourceFSID = fsID;
    job->m_SourcePath = path;
    job->m_SourceName = name;
    job->m_TimeStamp = deleted;
    return job;
}

CArchiveJob* CArchiveJob::createRenameDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                   const QString& path, const QString& oldName,
                                                   const QString& newName)
{
    CArchiveJob* job = createMoveAndRenameDirectoryJob(spaceID, fsID, creator, path, path, oldName, newName);
    job->m_Type = eRenameDirectory;
    return job;
}

CArchiveJob* CArchiveJob::createMoveDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                 const QString& oldPath, const QString& newPath, const QString& name)
{
    CArchiveJob* job = createMoveAndRenameDirectoryJob(spaceID, fsID, creator, oldPath, newPath, name, name);
    job->m_Type = eMoveDirectory;
    return job;
}

CArchiveJob* CArchiveJob::createMoveAndRenameDirectoryJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                          const QString& oldPath, const QString& newPath,
                                                          const QString& oldName, const QString& newName)
{
    CArchiveJob* job = make(eMoveAndRenameDirectory, spaceID, creator);
    job->m_SourceFSID = fsID;
    job->m_TargetFSID = fsID;
    job->m_SourcePath = oldPath;
    job->m_TargetPath = newPath;
    job->m_SourceName = oldName;
    job->m_TargetName = newName;
    return job;
}

CArchiveJob* CArchiveJob::createFileJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                        const QString& name, const QDateTime& created, qint64 size)
{
    CArchiveJob* job = createDirectoryJob(spaceID, fsID, creator, path, name, created);
    job->m_Type = eCreateFile;
    job->m_Size = size;
    return job;
}

CArchiveJob* CArchiveJob::createModifyFileJob(quint32 spaceID, quint64 oldFSID, quint32 creator,
                                              const QString& path, const QString& name, quint64 newFSID,
                                              qint64 size, const QDateTime& created)
{
    CArchiveJob* job = make(eModifyFile, spaceID, creator);
    job->m_SourcePath = path;
    job->m_TargetPath = path;
    job->m_SourceName = name;
    job->m_TargetName = name;
    job->m_SourceFSID = oldFSID;
    job->m_TargetFSID = newFSID;
    job->m_Created = created;
    job->m_Size = size;
    return job;
}

CArchiveJob* CArchiveJob::createDeleteFileJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                              const QString& name, const QDateTime& deleted)
{
    CArchiveJob* job = createDeleteDirectoryJob(spaceID, fsID, creator, path, name, deleted);
    job->m_Type = eDeleteFile;
    return job;
}

CArchiveJob* CArchiveJob::createRenameFileJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& path,
                                              const QString& oldName, const QString& newName)
{
    CArchiveJob* job = createMoveAndRenameDirectoryJob(spaceID, fsID, creator, path, path, oldName, newName);
    job->m_Type = eRenameFile;
    return job;
}

CArchiveJob* CArchiveJob::createMoveFileJob(quint32 spaceID, quint64 fsID, quint32 creator, const QString& oldPath,
                                            const QString& newPath, const QString& name)
{
    CArchiveJob* job = createMoveAndRenameDirectoryJob(spaceID, fsID, creator, oldPath, newPath, name, name);
    job->m_Type = eMoveFile;
    return job;
}

CArchiveJob* CArchiveJob::createMoveAndRenameFileJob(quint32 spaceID, quint64 fsID, quint32 creator,
                                                     const QString& oldPath, const QString& newPath,
                                                     const QString& oldName, const QString& newName)
{
    CArchiveJob* job = createMoveAndRenameDirectoryJob(spaceID, fsID, creator, oldPath, newPath, oldName, newName);
    job->m_Type = eMoveAndRenameFile;
    return job;
}

// ---- Comparison and order ---------------------------------------------------

bool CArchiveJob::operator==(const CArchiveJob& other) const
{
    if (m_Type == eInvalid || m_Type == eModifyDirectory) {
        KL_CRITICAL << "not implemented" << quoted(toString());
        return false;
    }
    if (m_Type != other.m_Type || m_SpaceID != other.m_SpaceID)
        return false;
    switch (m_Type) {
    case eCreateDirectory:
    case eCreateMovedDirectory:
    case eCreateFile:
        return matches(m_TargetName, other.m_TargetName) && matches(m_TargetPath, other.m_TargetPath);
    case eDeleteDirectory:
    case eDeleteFile:
        return matches(m_SourceName, other.m_SourceName) && matches(m_SourcePath, other.m_SourcePath);
    case eModifyFile:
        if (m_TargetFSID == 0 || m_TargetFSID != other.m_TargetFSID)
            return false;
        Q_FALLTHROUGH();
    default:
        return matches(m_SourcePath, other.m_SourcePath) && matches(m_TargetPath, other.m_TargetPath) &&
               matches(m_SourceName, other.m_SourceName) && matches(m_TargetName, other.m_TargetName);
    }
}

bool CArchiveJob::operator<(const CArchiveJob& other) const
{
    if (m_Force != other.m_Force)
        return m_Force;
    if (m_DueTime.isNull() || other.m_DueTime.isNull())
        return false;
    return m_DueTime < other.m_DueTime;
}

bool CArchiveJob::pathSortLessThan(const CArchiveJob* a, const CArchiveJob* b)
{
    if (!a || !b) {
        KL_CRITICAL << "Null-Job:" << static_cast<const void*>(a) << static_cast<const void*>(b);
        return false;
    }
    if (a->m_Type == eCreateDirectory && b->m_Type == eCreateDirectory)
        return a->m_TargetPath.toUpper() < b->m_TargetPath.toUpper();
    if (a->m_Type == eDeleteDirectory && b->m_Type == eDeleteDirectory)
        return a->m_SourcePath.toUpper() < b->m_SourcePath.toUpper();
    KL_CRITICAL << "Not Implemented" << quoted(a->toString()) << quoted(b->toString());
    return false;
}

void CArchiveJob::truncateMilliseconds(QDateTime& time)
{
    const QTime current = time.time();
    time.setTime(QTime(current.hour(), current.minute(), current.second(), 0));
}

// ---- Text form ---------------------------------------------------------------

QString CArchiveJob::toString() const
{
    QString text = QStringLiteral("spaceID:%1 ").arg(m_SpaceID);
    text += QStringLiteral("JobType:%1 ").arg(typeText(m_Type));
    text += QStringLiteral("Creator:%1 ")
                .arg(IStatusInfoProducer::moduleTypeName(IStatusInfoProducer::toModuleType(m_Creator)));
    text += pairText(QStringLiteral("Path"), m_SourcePath, m_TargetPath);
    text += pairText(QStringLiteral("Name"), m_SourceName, m_TargetName);
    text += pairText(QStringLiteral("FSID"), QString::number(m_SourceFSID), QString::number(m_TargetFSID));
    text += QStringLiteral("FileID:%1 ").arg(m_FileID);
    text += QStringLiteral("Size:%1 ").arg(m_Size);
    text += QStringLiteral("Force:%1 ").arg(m_Force ? 1 : 0);
    return text;
}

// ---- Kinds -------------------------------------------------------------------

bool CArchiveJob::isCreateJob() const
{
    return m_Type == eCreateDirectory || m_Type == eCreateMovedDirectory || m_Type == eModifyDirectory ||
           m_Type == eCreateFile || m_Type == eModifyFile;
}

bool CArchiveJob::isDeleteJob() const
{
    return m_Type == eDeleteDirectory || m_Type == eDeleteFile;
}

bool CArchiveJob::isMoveAndOrRenameJob() const
{
    switch (m_Type) {
    case eRenameDirectory:
    case eMoveDirectory:
    case eMoveAndRenameDirectory:
    case eRenameFile:
    case eMoveFile:
    case eMoveAndRenameFile:
        return true;
    default:
        return false;
    }
}

bool CArchiveJob::isDir() const
{
    return m_Type >= eCreateDirectory && m_Type <= eMoveAndRenameDirectory;
}

void CArchiveJob::setDelayed(const QDateTime& dueTime)
{
    m_DueTime = dueTime;
    ++m_DelayCount;
    m_DelayedCreated = m_Created;
    m_DelayedLastModified = m_LastModified;
    m_DelayedSize = m_Size;
}

// ---- Conversions -------------------------------------------------------------

CArchiveJob* CArchiveJob::toJob(TJobType type, quint32 creator)
{
    if (type == m_Type)
        return this;
    bool converted = false;
    switch (type) {
    case eCreateDirectory:
        converted = toCreateDirectoryJob();
        break;
    case eCreateMovedDirectory:
        converted = toCreateMovedDirectoryJob();
        break;
    case eDeleteDirectory:
        converted = toDeleteDirectoryJob();
        break;
    case eRenameDirectory:
        converted = toRenameDirectoryJob();
        break;
    case eMoveDirectory:
        converted = toMoveDirectoryJob();
        break;
    case eMoveAndRenameDirectory:
        converted = toMoveAndRenameDirectoryJob();
        break;
    case eCreateFile:
        converted = toCreateFileJob();
        break;
    case eModifyFile:
        converted = toCreateFileVersionJob();
        break;
    case eDeleteFile:
        converted = toDeleteFileJob();
        break;
    case eRenameFile:
        converted = toRenameFileJob();
        break;
    case eMoveFile:
        converted = toMoveFileJob();
        break;
    case eMoveAndRenameFile:
        converted = toMoveAndRenameFileJob();
        break;
    default:
        notImplemented();
        break;
    }
    if (!converted) {
        KL_CRITICAL << "faild to convert type" << qint32(m_Type) << "to" << qint32(type);
    }
    m_Type = type;
    m_Creator = creator;
    return this;
}

bool CArchiveJob::notImplemented() const
{
    KL_CRITICAL << "not implemented" << quoted(toString());
    return false;
}

void CArchiveJob::targetToSource()
{
    m_SourcePath = m_TargetPath;
    m_SourceName = m_TargetName;
    m_SourceFSID = m_TargetFSID;
    clearTarget();
}

void CArchiveJob::clearSource()
{
    m_SourceFSID = 0;
    m_SourceName.clear();
    m_SourcePath.clear();
}

void CArchiveJob::clearTarget()
{
    m_TargetFSID = 0;
    m_TargetName.clear();
    m_TargetPath.clear();
}

bool CArchiveJob::toCreateDirectoryJob()
{
    switch (m_Type) {
    case eModifyDirectory:
    case eRenameDirectory:
    case eMoveDirectory:
    case eMoveAndRenameDirectory:
        clearSource();
        return true;
    default:
        return notImplemented();
    }
}

bool CArchiveJob::toDeleteDirectoryJob()
{
    switch (m_Type) {
    case eCreateDirectory:
    case eCreateMovedDirectory:
        targetToSource();
        return true;
    case eRenameDirectory:
    case eMoveDirectory:
    case eMoveAndRenameDirectory:
        clearTarget();
        return true;
    default:
        return notImplemented();
    }
}

bool CArchiveJob::toCreateFileJob()
{
    switch (m_Type) {
    case eModifyFile:
    case eRenameFile:
    case eMoveFile:
    case eMoveAndRenameFile:
        clearSource();
        return true;
    default:
        return false;
    }
}

bool CArchiveJob::toCreateFileVersionJob()
{
    switch (m_Type) {
    case eCreateFile:
        m_SourcePath = m_TargetPath;
        m_SourceName = m_TargetName;
        m_SourceFSID = m_TargetFSID;
        return true;
    case eRenameFile:
    case eMoveFile:
    case eMoveAndRenameFile: {
        QString root;
        if (!CExternalSpaceController::instance()->getSpaceRootPathForSpace(m_SpaceID, root) || root.isEmpty()) {
            m_SourcePath = m_TargetPath;
            m_SourceName = m_TargetName;
            m_SourceFSID = m_TargetFSID;
            return true;
        }
        const QString fullPath = CPathOperations::combineDirPath(root, m_TargetPath, false) + m_TargetName;
        quint64 fsID = 0;
        CFSLayerOperations operations;
        if (!operations.getFSID(fullPath, fsID)) {
            KL_CRITICAL << "error retrieving fsid ..." << quoted(fullPath);
            return false;
        }
        if (fsID == 0) {
            KL_CRITICAL << "invalid fsid ..." << quoted(fullPath);
            return false;
        }
        m_TargetFSID = fsID;
        clearSource();
        return true;
    }
    default:
        return false;
    }
}

bool CArchiveJob::toDeleteFileJob()
{
    switch (m_Type) {
    case eCreateFile:
        targetToSource();
        return true;
    case eModifyFile:
    case eRenameFile:
    case eMoveFile:
    case eMoveAndRenameFile:
        clearTarget();
        return true;
    default:
        return notImplemented();
    }
}

bool CArchiveJob::toCreateMovedDirectoryJob()
{
    return notImplemented();
}

bool CArchiveJob::toRenameDirectoryJob()
{
    return notImplemented();
}

bool CArchiveJob::toMoveDirectoryJob()
{
    return notImplemented();
}

bool CArchiveJob::toMoveAndRenameDirectoryJob()
{
    return notImplemented();
}

bool CArchiveJob::toRenameFileJob()
{
    return notImplemented();
}

bool CArchiveJob::toMoveFileJob()
{
    return notImplemented();
}

bool CArchiveJob::toMoveAndRenameFileJob()
{
    return notImplemented();
}
