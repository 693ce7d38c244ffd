#include "threading/logging/CLogBackup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include "threading/logging/createLogStream.h"
#include "threading/threads/CBasicThread.h"

namespace
{
constexpr QDir::Filters kEntries = QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks |
                                   QDir::NoDotAndDotDot;
} // namespace

CLogBackup::CLogBackup(const QString& sourcePath, const QString& backupPath, const QString& archiveName,
                       unsigned int maxBackups)
    : m_SourcePath(sourcePath)
    , m_BackupPath(backupPath)
    , m_ArchiveName(archiveName)
    , m_MaxBackups(maxBackups)
{
}

CLogBackup::~CLogBackup() = default;

void CLogBackup::setAbort(bool abort)
{
    QMutexLocker lock(&m_Mutex);
    m_Abort = abort;
    m_Zipper.setAborted(abort);
}

void CLogBackup::abort()
{
    setAbort(true);
}

bool CLogBackup::isAborted()
{
    QMutexLocker lock(&m_Mutex);
    return m_Abort || CBasicThread::isCurrentThreadTerminating() || CBasicThread::isCurrentThreadFinishing();
}

void CLogBackup::reset()
{
    setAbort(false);
    m_SourcePath.clear();
    m_BackupPath.clear();
    m_ArchiveName.clear();
    m_MaxBackups = 1;
}

bool CLogBackup::abortCheck()
{
    if (!isAborted())
        return false;
    KL_CRITICAL << "aborting ...";
    setAbort(false);
    return true;
}

bool CLogBackup::processBackup(const QString& sourcePath, const QString& backupPath, const QString& archiveName,
                               unsigned int maxBackups)
{
    m_SourcePath = sourcePath;
    m_BackupPath = backupPath;
    m_ArchiveName = archiveName;
    m_MaxBackups = maxBackups;
    return processBackup();
}

bool CLogBackup::processBackup()
{
    if (abortCheck())
        return false;
    if (!QFileInfo::exists(m_SourcePath))
        return true;
    if (!QFileInfo(m_BackupPath).isDir() && !QDir().mkpath(m_BackupPath)) {
        KL_CRITICAL << "failed to create backup log dir:" << m_BackupPath;
        return false;
    }
    const QString archive =
        m_BackupPath +
        QStringLiteral("old_%1_%2").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")),
                                        m_ArchiveName);
    if (abortCheck())
        return false;
    if (!m_Zipper.zip(m_SourcePath, archive, false)) {
        KL_CRITICAL << "failed to zip logs:" << m_SourcePath << archive;
        return false;
    }
    if (abortCheck())
        return false;
    if (!cleanDir(m_SourcePath)) {
        KL_CRITICAL << "failed to clean logs dir:" << m_SourcePath;
        return false;
    }
    if (abortCheck())
        return false;
    if (!removeOldBackups()) {
        KL_CRITICAL << "failed to remove old backups";
        return false;
    }
    return true;
}

bool CLogBackup::cleanDir(const QString& path)
{
    const QFileInfo folder(path);
    if (!folder.isDir())
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(kEntries, QDir::Name | QDir::DirsLast);
    if (entries.isEmpty()) {
        KL_DEBUG << "deleting:" << path;
        return QDir().rmdir(path);
    }
    for (const QFileInfo& entry : entries) {
        if (abortCheck())
            return false;
        if (entry.isDir()) {
            if (!cleanDir(entry.absoluteFilePath()))
                return false;
            continue;
        }
        KL_DEBUG << "deleting:" << entry.absoluteFilePath();
        if (!QFile::remove(entry.absoluteFilePath()))
            return false;
    }
    KL_DEBUG << "deleting:" << path;
    return QDir().rmdir(path);
}

bool CLogBackup::removeOldBackups()
{
    const QFileInfoList entries = QDir(m_BackupPath).entryInfoList(kEntries, QDir::Name);
    QStringList archives;
    for (const QFileInfo& entry : entries) {
        if (abortCheck())
            return false;
        const QString path = entry.absoluteFilePath();
        if (entry.isDir()) {
            KL_DEBUG << "deleting unknown fragment:" << path;
            if (!cleanDir(path)) {
                KL_CRITICAL << "failed to delete unknown fragment:" << path;
            }
            continue;
        }
        if (path.endsWith(m_ArchiveName, Qt::CaseInsensitive)) {
            archives << path;
            continue;
        }
        KL_DEBUG << "deleting unknown fragment:" << path;
        if (!QFile::remove(path)) {
            KL_CRITICAL << "failed to delete unknown fragment:" << path;
        }
    }
    while (archives.size() > int(m_MaxBackups)) {
        if (abortCheck())
            return false;
        const QString oldest = archives.first();
        KL_DEBUG << "deleting old backup:" << oldest;
        if (!QFile::remove(oldest)) {
            KL_CRITICAL << "failed to delete old backup:" << oldest;
            return false;
        }
        archives.removeFirst();
    }
    return true;
}
