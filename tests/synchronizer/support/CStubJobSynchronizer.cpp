#include "CStubJobSynchronizer.h"

#include <QMutexLocker>
#include <QThread>

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeleted.h"
#include "ReaderWriter/EventsAndMessages/Events/CEventFileInfo.h"
#include "threading/exceptions/CException.h"

CStubJobSynchronizer::CStubJobSynchronizer(CSynchronizer* synchronizer)
    : CFSJobSynchronizer(nullptr, synchronizer)
{
}

void CStubJobSynchronizer::script(const QString& name, TAction action)
{
    QMutexLocker lock(&m_Mutex);
    m_Script.insert(name, action);
}

QStringList CStubJobSynchronizer::handled() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Handled;
}

void CStubJobSynchronizer::clearHandled()
{
    QMutexLocker lock(&m_Mutex);
    m_Handled.clear();
}

bool CStubJobSynchronizer::processDeleteFileEvent(CEventFileDeleted* event)
{
    ++m_Count;
    if (thread() != QThread::currentThread())
        ++m_Away;
    if (m_CountOnly) {
        IGuardedEmit::releaseConnection(event);
        return true;
    }
    const QString name = event->getFileInfo() ? event->getFileInfo()->getFileName() : QString();
    TAction action = eFinish;
    {
        QMutexLocker lock(&m_Mutex);
        m_Handled.append(QStringLiteral("%1:%2").arg(event->getSpaceID()).arg(name));
        action = m_Script.value(name, eFinish);
    }
    const bool user = event->getCreatorType() == AEvent::eCreatorUserInterface;
    switch (action) {
    case eFinish:
        cleanUpEventIn(event, event->getEventID() != 0, !user);
        return true;
    case eFail:
        IGuardedEmit::releaseConnection(event);
        return false;
    case eThrowException:
        IGuardedEmit::releaseConnection(event);
        throw new CException(__func__, __FILE__, __LINE__, "scripted failure", CCallStack());
    case eThrowInt:
        IGuardedEmit::releaseConnection(event);
        throw 42;
    case eDelay:
        delayFileEvent(event, QStringLiteral("/"), name, CBlobConverter::TConvertError(2), true, false);
        return false;
    }
    return false;
}
