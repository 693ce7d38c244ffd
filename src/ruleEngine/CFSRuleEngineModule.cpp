#include "ruleEngine/CFSRuleEngineModule.h"

#include <QMutexLocker>

#include "KL2Interfaces/IArchiveJobProducer.h"
#include "KL2Interfaces/IFSNotificationConsumer.h"
#include "KL2Interfaces/IFSRuleEngineJobConsumer.h"
#include "KL2Interfaces/IStatusInfoProducer.h"
#include "ruleEngine/CFSRuleEngine.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr unsigned long kDeamonExitWaitMs = 1000;
} // namespace

CFSRuleEngineModule::CFSRuleEngineModule()
    : QObject(nullptr)
    , m_Engine(nullptr)
    , m_DeamonThread(nullptr)
    , m_DeamonConnected(false)
{
    m_Engine = CSingleton<CFSRuleEngine>::instance();
}

CFSRuleEngineModule::~CFSRuleEngineModule()
{
    if (m_Engine)
        disconnect(&m_DeamonThread, nullptr, m_Engine, nullptr);
    stopDeamon();
    m_Engine = nullptr;
}

QObject* CFSRuleEngineModule::getQObject()
{
    return this;
}

IFSNotificationConsumer* CFSRuleEngineModule::getFSNotificationConsumer()
{
    return m_Engine;
}

bool CFSRuleEngineModule::startUp()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    // The thread's start and end reach the engine once per start, however
    // often the module is started.
    if (!m_DeamonConnected) {
        bool connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadStarted, m_Engine, qOverload<>(&CFSRuleEngine::startUp)));
        KL_THROW_ASSERT(connres);
        connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadFinished, m_Engine, qOverload<>(&CFSRuleEngine::shutDown)));
        KL_THROW_ASSERT(connres);
        connres = static_cast<bool>(
            connect(&m_DeamonThread, &CBasicThread::threadTerminated, m_Engine, qOverload<>(&CFSRuleEngine::shutDown)));
        KL_THROW_ASSERT(connres);
        m_DeamonConnected = true;
    }
    return startDeamon();
}

bool CFSRuleEngineModule::shutDown()
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    return stopDeamon();
}

bool CFSRuleEngineModule::startDeamon()
{
    KL_DEBUG;
    if (m_DeamonThread.isRunning())
        return false;
    return m_DeamonThread.startThread(m_Engine, CBasicThread::eInheritPriority);
}

bool CFSRuleEngineModule::stopDeamon()
{
    KL_DEBUG;
    return m_DeamonThread.stopWithin(kDeamonExitWaitMs);
}

bool CFSRuleEngineModule::registerStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IStatusInfoProducer*>(m_Engine)->connectConsumer(consumer);
}

bool CFSRuleEngineModule::unregisterStatusInfoConsumer(IStatusInfoConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IStatusInfoProducer*>(m_Engine)->disconnectConsumer(consumer);
}

bool CFSRuleEngineModule::registerArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IArchiveJobProducer*>(m_Engine)->connectConsumer(consumer);
}

bool CFSRuleEngineModule::unregisterArchiveJobConsumer(IArchiveJobConsumer* consumer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IArchiveJobProducer*>(m_Engine)->disconnectConsumer(consumer);
}

bool CFSRuleEngineModule::registerFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IFSRuleEngineJobConsumer*>(m_Engine)->connectProducer(producer);
}

bool CFSRuleEngineModule::unregisterFSRuleEngineJobProducer(IFSRuleEngineJobProducer* producer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IFSRuleEngineJobConsumer*>(m_Engine)->disconnectProducer(producer);
}

bool CFSRuleEngineModule::registerFSNotificationProducer(IFSNotificationProducer* producer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IFSNotificationConsumer*>(m_Engine)->connectProducer(producer);
}

bool CFSRuleEngineModule::unregisterFSNotificationProducer(IFSNotificationProducer* producer)
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<IFSNotificationConsumer*>(m_Engine)->disconnectProducer(producer);
}
