#include "synchronizer/CSynchronizer.h"

#include <QDateTime>
#include <QMutexLocker>

#include "KL2Interfaces/CModuleTypes.h"
#include "KL2Interfaces/IDelayedFileEventInfoProducer.h"
#include "KL2Interfaces/IEventProducer.h"
#include "KL2Interfaces/IGuiNotificationProducer.h"
#include "KL2Interfaces/IHistoryEventProducer.h"
#include "KL2Interfaces/IScanJobProducer.h"
#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"
#include "synchronizer/CFSJobSynchronizer.h"
#include "threading/logging/createLogStream.h"

CSynchronizer::CSynchronizer(CSynchronizerThreadManagement::TJobFactory factory)
    : QObject(nullptr)
    , m_LastServedIndex(0)
    , m_Clock([] { return static_cast<uint>(QDateTime::currentSecsSinceEpoch()); })
    , m_ThreadManagement(this, std::move(factory))
{
}

CSynchronizer::~CSynchronizer()
{
    {
        QMutexLocker lock(&m_JobsMutex);
        for (auto it = m_Jobs.begin(); it != m_Jobs.end(); ++it)
            releaseQueue(it.value());
        m_Jobs.clear();
        m_SpacesWithJobs.clear();
    }
    m_ThreadManagement.shutDown();
    QMutexLocker lock(&m_UnstoredMutex);
    for (auto it = m_UnstoredUserActions.begin(); it != m_UnstoredUserActions.end(); ++it) {
        for (AEvent* action : qAsConst(it.value())) {
            KL_CRITICAL << "user action never reached the outgoing events, the other members miss it:"
                        << "SpaceID:" << action->getSpaceID() << "ClassType:" << action->getClassType();
            IGuardedEmit::releaseConnection(action);
        }
    }
    m_UnstoredUserActions.clear();
}

void CSynchronizer::keepUnstoredUserAction(AEvent* copy)
{
    QMutexLocker lock(&m_UnstoredMutex);
    m_UnstoredUserActions[copy->getSpaceID()].append(copy);
}

QList<AEvent*> CSynchronizer::takeUnstoredUserActions(quint32 spaceID)
{
    QMutexLocker lock(&m_UnstoredMutex);
    return m_UnstoredUserActions.take(spaceID);
}

void CSynchronizer::giveBackUnstoredUserActions(quint32 spaceID, const QList<AEvent*>& actions)
{
    if (actions.isEmpty())
        return;
    QMutexLocker lock(&m_UnstoredMutex);
    QList<AEvent*>& kept = m_UnstoredUserActions[spaceID];
    kept = actions + kept;
}

bool CSynchronizer::hasUnstoredUserActions(quint32 spaceID)
{
    QMutexLocker lock(&m_UnstoredMutex);
    return m_UnstoredUserActions.contains(spaceID);
}

void CSynchronizer::setClock(std::function<uint()> clock)
{
    QMutexLocker lock(&m_JobsMutex);
    m_Clock = std::move(clock);
}

quint32 CSynchronizer::moduleType() const
{
    return static_cast<quint32>(IStatusInfoProducer::toModuleType(CModuleTypes::eSynchronizer));
}

void CSynchronizer::releaseQueue(QList<AEvent*>& queue)
{
    while (!queue.isEmpty()) {
        AEvent* event = queue.takeFirst();
        // The row stays: the event may come back in this run.
        if (event && event->getEventID() != 0) {
            m_KnownEventIDs.remove(event->getEventID());
            m_EventIDExpiry.remove(event->getEventID());
        }
        IGuardedEmit::releaseConnection(event);
    }
}

void CSynchronizer::purgeExpiredIDs(uint now)
{
    for (auto it = m_EventIDExpiry.begin(); it != m_EventIDExpiry.end();) {
        if (now > it.value()) {
            m_KnownEventIDs.remove(it.key());
            it = m_EventIDExpiry.erase(it);
        } else {
            ++it;
        }
    }
}

void CSynchronizer::startWorker()
{
    if (!m_ThreadManagement.startFSSynchronizer()) {
        KL_CRITICAL << "failed to start synchronizer ...";
    }
}

void CSynchronizer::onNewEvent(AEvent* event)
{
    if (!event) {
        KL_CRITICAL << "event pointer is null";
        return;
    }
    QMutexLocker lock(&m_JobsMutex);
    const quint32 spaceID = event->getSpaceID();
    const quint32 eventID = event->getEventID();
    if (!m_EventIDExpiry.isEmpty())
        purgeExpiredIDs(m_Clock());

    // An event without a row cannot be a repeat of one.
    if (eventID != 0) {
        if (m_KnownEventIDs.contains(eventID)) {
            KL_DEBUG << "SpaceID:" << spaceID << "EventID:" << eventID << " already processed --> ignoring !!!";
            IGuardedEmit::releaseConnection(event);
            startWorker();
            return;
        }
        m_KnownEventIDs.insert(eventID);
    }

    auto it = m_Jobs.find(spaceID);
    if (it == m_Jobs.end()) {
        m_SpacesWithJobs.append(spaceID);
        it = m_Jobs.insert(spaceID, QList<AEvent*>{event});
    } else if (event->getCreatorType() == AEvent::eCreatorUserInterface) {
        // The user's actions run before the other events of the space but in
        // the order they were made: "create folder X" before "move into X".
        QList<AEvent*>& queue = it.value();
        int position = 0;
        while (position < queue.size() && queue.at(position)->getCreatorType() == AEvent::eCreatorUserInterface)
            ++position;
        queue.insert(position, event);
    } else {
        it.value().append(event);
    }
    KL_DEBUG << "Jobs [" << spaceID << "]:" << it.value().size();
    startWorker();
}

bool CSynchronizer::getNextSynchronizerJob(AEvent** event)
{
    QMutexLocker lock(&m_JobsMutex);
    if (m_Jobs.isEmpty() || m_SpacesWithJobs.isEmpty()) {
        *event = nullptr;
        return false;
    }
    const quint32 count = static_cast<quint32>(m_SpacesWithJobs.size());
    m_LastServedIndex = (qMin(m_LastServedIndex, count) + 1) % count;
    const quint32 spaceID = m_SpacesWithJobs.at(static_cast<int>(m_LastServedIndex));
    auto it = m_Jobs.find(spaceID);
    if (it == m_Jobs.end()) {
        *event = nullptr;
        return false;
    }
    KL_DEBUG << "Jobs [" << spaceID << "]:" << it.value().size();
    *event = it.value().takeFirst();
    if (it.value().isEmpty()) {
        m_Jobs.erase(it);
        m_SpacesWithJobs.removeAt(static_cast<int>(m_LastServedIndex));
    }
    return true;
}

void CSynchronizer::onReinsertSynchronizerJob(AEvent* event)
{
    if (!event)
        return;
    QMutexLocker lock(&m_JobsMutex);
    const quint32 spaceID = event->getSpaceID();
    auto it = m_Jobs.find(spaceID);
    if (it == m_Jobs.end()) {
        m_SpacesWithJobs.append(spaceID);
        m_Jobs.insert(spaceID, QList<AEvent*>{event});
    } else {
        it.value().prepend(event);
    }
    startWorker();
}

void CSynchronizer::removeEventIDFromList(quint32 eventID)
{
    QMutexLocker lock(&m_JobsMutex);
    KL_DEBUG << eventID;
    if (eventID == 0)
        return;
    m_KnownEventIDs.insert(eventID);
    m_EventIDExpiry.insert(eventID, m_Clock() + kKnownIDSeconds);
}

void CSynchronizer::forgetEventID(quint32 eventID)
{
    QMutexLocker lock(&m_JobsMutex);
    m_KnownEventIDs.remove(eventID);
    m_EventIDExpiry.remove(eventID);
}

bool CSynchronizer::removeAllJobs(quint32 spaceID)
{
    KL_DEBUG;
    QMutexLocker lock(&m_JobsMutex);
    auto it = m_Jobs.find(spaceID);
    if (it != m_Jobs.end()) {
        releaseQueue(it.value());
        m_Jobs.erase(it);
        m_SpacesWithJobs.removeAll(spaceID);
    }
    return true;
}

bool CSynchronizer::synchronizerJobsExist()
{
    QMutexLocker lock(&m_JobsMutex);
    return !m_Jobs.isEmpty();
}

quint32 CSynchronizer::getSynchronizerJobSpaceCount()
{
    QMutexLocker lock(&m_JobsMutex);
    return static_cast<quint32>(m_SpacesWithJobs.size());
}

void CSynchronizer::addReadOnlySpace(quint32 spaceID)
{
    QMutexLocker lock(&m_ReadOnlyMutex);
    m_ReadOnlySpaces.insert(spaceID);
}

void CSynchronizer::removeReadOnlySpace(quint32 spaceID)
{
    QMutexLocker lock(&m_ReadOnlyMutex);
    m_ReadOnlySpaces.remove(spaceID);
}

bool CSynchronizer::isReadOnlySpace(quint32 spaceID)
{
    QMutexLocker lock(&m_ReadOnlyMutex);
    return m_ReadOnlySpaces.contains(spaceID);
}

void CSynchronizer::deactivateSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_DeactivatedMutex);
    m_DeactivatedSpaces.insert(spaceID);
    removeAllJobs(spaceID);
}

void CSynchronizer::activateSpace(quint32 spaceID)
{
    QMutexLocker lock(&m_DeactivatedMutex);
    m_DeactivatedSpaces.remove(spaceID);
}

bool CSynchronizer::isSpaceDeactivated(quint32 spaceID)
{
    QMutexLocker lock(&m_DeactivatedMutex);
    return m_DeactivatedSpaces.contains(spaceID);
}

void CSynchronizer::onActivateSpace(const quint32 /*spaceID*/) {}

void CSynchronizer::onDeleteFileFinally(const quint32 /*spaceID*/, const QString /*globalVersionID*/) {}

void CSynchronizer::onReDownloadBlob(const quint32 /*spaceID*/, const QString /*globalVersionID*/,
                                     const QString /*fileName*/)
{
}

void CSynchronizer::startUp()
{
    emit startingUp(moduleType(), 0);
    KL_DEBUG;
    if (m_ThreadManagement.startUp())
        emit started(moduleType(), 0);
}

void CSynchronizer::shutDown()
{
    emit shuttingDown(moduleType(), 0);
    KL_DEBUG;
    if (m_ThreadManagement.shutDown())
        emit shutDown(moduleType(), 0);
}

void CSynchronizer::reportBusy(quint32 spaceID)
{
    emit busy(moduleType(), spaceID);
}

void CSynchronizer::reportReady(quint32 spaceID)
{
    emit ready(moduleType(), spaceID);
}

namespace
{
template <class TProducer, class TConsumer>
bool attach(CFSJobSynchronizer* job, TConsumer* consumer, bool connect)
{
    KL_DEBUG;
    if (!consumer || !job)
        return false;
    TProducer* producer = job;
    return connect ? producer->connectConsumer(consumer) : producer->disconnectConsumer(consumer);
}
} // namespace

bool CSynchronizer::registerGuiNotificationConsumer(IGuiNotificationConsumer* consumer)
{
    return attach<IGuiNotificationProducer>(m_ThreadManagement.jobSynchronizer(), consumer, true);
}

bool CSynchronizer::unregisterGuiNotificationConsumer(IGuiNotificationConsumer* consumer)
{
    return attach<IGuiNotificationProducer>(m_ThreadManagement.jobSynchronizer(), consumer, false);
}

bool CSynchronizer::registerScanJobConsumer(IScanJobConsumer* consumer)
{
    return attach<IScanJobProducer>(m_ThreadManagement.jobSynchronizer(), consumer, true);
}

bool CSynchronizer::unregisterScanJobConsumer(IScanJobConsumer* consumer)
{
    return attach<IScanJobProducer>(m_ThreadManagement.jobSynchronizer(), consumer, false);
}

bool CSynchronizer::registerEventConsumer(IEventConsumer* consumer)
{
    return attach<IEventProducer>(m_ThreadManagement.jobSynchronizer(), consumer, true);
}

bool CSynchronizer::unregisterEventConsumer(IEventConsumer* consumer)
{
    return attach<IEventProducer>(m_ThreadManagement.jobSynchronizer(), consumer, false);
}

bool CSynchronizer::registerHistoryEventConsumer(IHistoryEventConsumer* consumer)
{
    return attach<IHistoryEventProducer>(m_ThreadManagement.jobSynchronizer(), consumer, true);
}

bool CSynchronizer::unregisterHistoryEventConsumer(IHistoryEventConsumer* consumer)
{
    return attach<IHistoryEventProducer>(m_ThreadManagement.jobSynchronizer(), consumer, false);
}

bool CSynchronizer::registerDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer)
{
    return attach<IDelayedFileEventInfoProducer>(m_ThreadManagement.jobSynchronizer(), consumer, true);
}

bool CSynchronizer::unregisterDelayedFileEventInfoConsumer(IDelayedFileEventInfoConsumer* consumer)
{
    return attach<IDelayedFileEventInfoProducer>(m_ThreadManagement.jobSynchronizer(), consumer, false);
}
