#include "app/CGUIFileEventBuffer.h"

#include <QMutexLocker>

CGUIFileEventBuffer::CGUIFileEventBuffer(QObject* parent)
    : QObject(parent)
{
}

int CGUIFileEventBuffer::pendingRefreshCount() const
{
    QMutexLocker lock(&m_Mutex);
    int count = m_VersionPaths.size();
    for (const QSet<QString>& paths : m_RefreshPaths)
        count += paths.size();
    return count;
}

void CGUIFileEventBuffer::onRefreshDBPathInfo(const quint32 spaceID, const QString path)
{
    QMutexLocker lock(&m_Mutex);
    m_RefreshPaths[spaceID].insert(path);
}

void CGUIFileEventBuffer::onUpdateVersionsByPath(const quint32 spaceID, const QString path)
{
    QMutexLocker lock(&m_Mutex);
    m_VersionPaths.insert(path, spaceID);
}

void CGUIFileEventBuffer::onRefreshTrash(const quint32 spaceID, const int trashedFiles, const quint64 trashedFileSize)
{
    emit doRefreshTrash(spaceID, trashedFiles, trashedFileSize);
}

void CGUIFileEventBuffer::onConflictDetected(const quint32 spaceID, const QString path, const QString name)
{
    emit doConflictDetected(spaceID, path, name);
}

void CGUIFileEventBuffer::onNameCollisionDetected(const quint32 spaceID, const QString path, const QString name)
{
    emit doNameCollisionDetected(spaceID, path, name);
}

void CGUIFileEventBuffer::onEventInStarted(const quint32 /*eventType*/)
{
    QMutexLocker lock(&m_Mutex);
    ++m_EventInTotal;
    m_EventInChanged = true;
}

void CGUIFileEventBuffer::onEventInFinished(const quint32 /*eventType*/)
{
    QMutexLocker lock(&m_Mutex);
    ++m_EventInDone;
    m_EventInChanged = true;
}

void CGUIFileEventBuffer::onEventOutStarted(const quint32 /*eventType*/)
{
    QMutexLocker lock(&m_Mutex);
    ++m_EventOutTotal;
    m_EventOutChanged = true;
}

void CGUIFileEventBuffer::onEventOutFinished(const quint32 /*eventType*/)
{
    QMutexLocker lock(&m_Mutex);
    ++m_EventOutDone;
    m_EventOutChanged = true;
}

void CGUIFileEventBuffer::onEventOutFinishedTotally(quint32 eventType)
{
    onEventOutFinished(eventType);
}

void CGUIFileEventBuffer::onProceedeUpdate()
{
    QHash<quint32, QSet<QString>> refreshPaths;
    QHash<QString, quint32> versionPaths;
    bool inChanged = false;
    bool outChanged = false;
    quint32 inDone = 0;
    quint32 inTotal = 0;
    quint32 outDone = 0;
    quint32 outTotal = 0;
    {
        QMutexLocker lock(&m_Mutex);
        refreshPaths.swap(m_RefreshPaths);
        versionPaths.swap(m_VersionPaths);
        inChanged = m_EventInChanged;
        outChanged = m_EventOutChanged;
        m_EventInChanged = m_EventOutChanged = false;
        inDone = m_EventInDone;
        inTotal = m_EventInTotal;
        outDone = m_EventOutDone;
        outTotal = m_EventOutTotal;
    }
    for (auto it = refreshPaths.constBegin(); it != refreshPaths.constEnd(); ++it) {
        for (const QString& path : it.value())
            emit doRefreshForModel(it.key(), path);
    }
    for (auto it = versionPaths.constBegin(); it != versionPaths.constEnd(); ++it)
        emit doRefreshForVersionModel(it.value(), it.key());
    if (inChanged)
        emit doUpdateEventInProgress(inDone, inTotal);
    if (outChanged)
        emit doUpdateEventOutProgress(outDone, outTotal);
    emit doUpdateFinished();
}
