#include "CRecordingConsumers.h"

#include <QMutexLocker>

#include "archiver/CArchiveJob.h"
#include "watcher/CFSNotification.h"

QStringList CNotificationRecorder::texts() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Texts;
}

QStringList CNotificationRecorder::changes() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Changes;
}

int CNotificationRecorder::count() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Texts.size();
}

void CNotificationRecorder::clear()
{
    QMutexLocker lock(&m_Mutex);
    m_Texts.clear();
    m_Changes.clear();
}

void CNotificationRecorder::onNewFSNotification(CFSNotification* notification)
{
    {
        QMutexLocker lock(&m_Mutex);
        m_Texts << notification->toString();
        QString change = CFSNotification::typeName(notification->m_Type) + QLatin1Char(' ') + notification->m_Path +
                         notification->m_Name;
        if (!notification->m_NewPath.isEmpty() || !notification->m_NewName.isEmpty())
            change += QStringLiteral(" -> ") + notification->m_NewPath + notification->m_NewName;
        m_Changes << change;
    }
    IGuardedEmit::releaseConnection(notification);
    emit received();
}

CArchiveJobRecorder::~CArchiveJobRecorder()
{
    clear();
}

QString CArchiveJobRecorder::jobText(const CArchiveJob& job)
{
    return CArchiveJob::typeText(job.getType()) + QLatin1Char(' ') + job.getSourcePath() + job.getSourceName() +
           QStringLiteral(" -> ") + job.getTargetPath() + job.getTargetName();
}

QStringList CArchiveJobRecorder::jobs() const
{
    QStringList texts;
    for (const CArchiveJob* job : m_Copies)
        texts << jobText(*job);
    return texts;
}

void CArchiveJobRecorder::clear()
{
    for (CArchiveJob* job : qAsConst(m_Copies))
        IGuardedEmit::releaseConnection(job);
    m_Copies.clear();
}

void CArchiveJobRecorder::onNewArchiveJob(CArchiveJob* job)
{
    m_Copies << job->clone();
    IGuardedEmit::releaseConnection(job);
    emit received();
}

QStringList CStatusRecorder::statuses() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Statuses;
}

void CStatusRecorder::clear()
{
    QMutexLocker lock(&m_Mutex);
    m_Statuses.clear();
}

void CStatusRecorder::add(const char* status, quint32 type, quint32 id)
{
    const QString text = QStringLiteral("%1(%2,%3)").arg(QLatin1String(status)).arg(type).arg(id);
    {
        QMutexLocker lock(&m_Mutex);
        m_Statuses << text;
    }
    emit received(text);
}

void CStatusRecorder::onStartingUp(const quint32 type, const quint32 spaceID)
{
    add("startingUp", type, spaceID);
}

void CStatusRecorder::onStarted(const quint32 type, const quint32 spaceID)
{
    add("started", type, spaceID);
}

void CStatusRecorder::onShuttingDown(const quint32 type, const quint32 spaceID)
{
    add("shuttingDown", type, spaceID);
}

void CStatusRecorder::onShutDown(const quint32 type, const quint32 spaceID)
{
    add("shutDown", type, spaceID);
}

void CStatusRecorder::onReady(const quint32 type, const quint32 spaceID)
{
    add("ready", type, spaceID);
}

void CStatusRecorder::onBusy(const quint32 type, const quint32 spaceID)
{
    add("busy", type, spaceID);
}

void CStatusRecorder::onAbort(const quint32 type, const quint32 spaceID)
{
    add("abort", type, spaceID);
}

void CStatusRecorder::onOverload(const quint32 type, const quint32 spaceID)
{
    add("overload", type, spaceID);
}

CNameFilter::CNameFilter(const QSet<QString>& names, quint32 modules)
    : m_Names(names)
    , m_Modules(modules)
{
}

bool CNameFilter::isExcluded(quint32 module, const QString& relativeDirPath, const QString& name,
                             bool /*isDirectory*/, qint32& type)
{
    return matches(module, relativeDirPath, name, type);
}

bool CNameFilter::isExcludedInSpace(quint32 module, const QString& /*spaceRootPath*/,
                                    const QString& absoluteDirPath, const QString& name, bool /*isDirectory*/,
                                    qint32& type)
{
    return matches(module, absoluteDirPath, name, type);
}

bool CNameFilter::matches(quint32 module, const QString& dirPath, const QString& name, qint32& type) const
{
    if (!(module & m_Modules))
        return false;
    bool excluded = m_Names.contains(name);
    for (const QString& component : dirPath.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        excluded = excluded || m_Names.contains(component);
    if (excluded)
        type = 1;
    return excluded;
}
