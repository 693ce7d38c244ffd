#include "ruleEngine/CPeriodicFSRuleEngineTrigger.h"

#include <QMutexLocker>
#include <QTimer>

#include "KL2Interfaces/CModuleTypes.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr quint32 kTrigger = CModuleTypes::eRuleEngineTrigger;
} // namespace

CPeriodicFSRuleEngineTrigger::CPeriodicFSRuleEngineTrigger(QObject* parent)
    : QObject(parent)
    , m_Trigger(nullptr)
    , m_Interval(kDefaultInterval)
{
}

CPeriodicFSRuleEngineTrigger::~CPeriodicFSRuleEngineTrigger()
{
    disconnect(this, nullptr, this, nullptr);
    if (m_Trigger) {
        m_Trigger->stop();
        delete m_Trigger;
        m_Trigger = nullptr;
    }
}

QObject* CPeriodicFSRuleEngineTrigger::getQObject()
{
    return this;
}

IFSRuleEngineJobProducer* CPeriodicFSRuleEngineTrigger::getFSRuleEngineJobProducer()
{
    return this;
}

bool CPeriodicFSRuleEngineTrigger::registerStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    KL_DEBUG;
    return IStatusInfoProducer::connectConsumer(consumer);
}

bool CPeriodicFSRuleEngineTrigger::unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    KL_DEBUG;
    return IStatusInfoProducer::disconnectConsumer(consumer);
}

int CPeriodicFSRuleEngineTrigger::activeInterval() const
{
    return m_Trigger && m_Trigger->isActive() ? m_Trigger->interval() : -1;
}

void CPeriodicFSRuleEngineTrigger::startTrigger(uint interval)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    startSteps(interval);
}

void CPeriodicFSRuleEngineTrigger::startTrigger()
{
    startTrigger(kDefaultInterval);
}

void CPeriodicFSRuleEngineTrigger::startSteps(uint interval)
{
    emit startingUp(kTrigger, 0);
    KL_DEBUG << "starting up ...";
    if (!m_Trigger) {
        m_Trigger = new QTimer(this);
        KL_THROW_ASSERT(m_Trigger);
        const bool connres =
            static_cast<bool>(connect(m_Trigger, &QTimer::timeout, this, &CPeriodicFSRuleEngineTrigger::onTimeOut));
        KL_THROW_ASSERT(connres);
    }
    KL_THROW_ASSERT(m_Trigger);
    m_Trigger->start(int(interval));
    emit started(kTrigger, 0);
}

void CPeriodicFSRuleEngineTrigger::stopTrigger()
{
    KL_DEBUG;
    stopSteps();
}

void CPeriodicFSRuleEngineTrigger::stopSteps()
{
    // The supervisor's end may come without its start (a start-up that
    // failed): a trigger that never ran has nothing to stop.
    if (!m_Trigger) {
        KL_WARNING << "trigger was never started, nothing to stop";
        return;
    }
    emit shuttingDown(kTrigger, 0);
    KL_DEBUG << "shutting down ...";
    m_Trigger->stop();
    emit shutDown(kTrigger, 0);
}

void CPeriodicFSRuleEngineTrigger::setTriggerInterval(uint interval)
{
    QMutexLocker lock(&m_Mutex);
    m_Interval = interval;
    stopSteps();
    startSteps(m_Interval);
}

void CPeriodicFSRuleEngineTrigger::onTimeOut()
{
    QMutexLocker lock(&m_Mutex);
    CFSRuleEngineJob::emitNewJob(CFSRuleEngineJob::ePeriodicTrigger,
                                 receivers(SIGNAL(newFSRuleEngineJob(CFSRuleEngineJob*))),
                                 [this](CFSRuleEngineJob* job) { emit newFSRuleEngineJob(job); });
}
