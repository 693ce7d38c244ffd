#include "ruleEngine/CFSRuleEngine.h"

#include <QMutexLocker>
#include <algorithm>

#include "KL2Interfaces/CModuleTypes.h"
#include "KL2Interfaces/CSignalSetMetaTypes.h"
#include "archiver/CArchiveJob.h"
#include "ruleEngine/CFSRuleEngineJob.h"
#include "ruleEngine/CFSRuleFileLoader.h"
#include "threading/logging/createLogStream.h"
#include "watcher/CFSNotification.h"

namespace
{
constexpr quint32 kRuleEngine = CModuleTypes::eRuleEngine;

void releaseAll(QList<CArchiveJob*>& jobs)
{
    for (CArchiveJob* job : qAsConst(jobs))
        IGuardedEmit::releaseConnection(job);
    jobs.clear();
}
} // namespace

CFSRuleEngine::CFSRuleEngine()
    : QObject(nullptr)
    , m_InstanceIndex(0)
{
    CSignalSetMetaTypes::registerAll();
    loadRulesAndConstructs();
    m_ClipsEnvironment.setFactStateCallbacks(
        static_cast<void (*)(FactState*)>(&CFSRuleEngine::factStateCallback),
        static_cast<void (*)(SpaceToSpaceState*)>(&CFSRuleEngine::factStateCallback));
    m_ClipsEnvironment.reset();
}

CFSRuleEngine::~CFSRuleEngine()
{
    for (QList<CArchiveJob*>* jobs :
         {&m_CreatedDirectoryJobs, &m_MovedInDirectoryJobs, &m_DeletedDirectoryJobs, &m_RenamedDirectoryJobs,
          &m_MovedDirectoryJobs, &m_MovedAndRenamedDirectoryJobs, &m_CreatedFileJobs, &m_ModifiedFileJobs,
          &m_DeletedFileJobs, &m_RenamedFileJobs, &m_MovedFileJobs, &m_MovedAndRenamedFileJobs})
        releaseAll(*jobs);
}

QObject* CFSRuleEngine::getQObject()
{
    return this;
}

bool CFSRuleEngine::loadRulesAndConstructs()
{
    return CFSRuleFileLoader::load(m_ClipsEnvironment, CFSRuleFileLoader::programFiles());
}

void CFSRuleEngine::startUp()
{
    emit startingUp(kRuleEngine, 0);
    KL_DEBUG << "starting up ...";
    emit started(kRuleEngine, 0);
}

void CFSRuleEngine::shutDown()
{
    emit shuttingDown(kRuleEngine, 0);
    KL_DEBUG << "shutting down ...";
    emit shutDown(kRuleEngine, 0);
}

void CFSRuleEngine::onNewFSNotification(CFSNotification* notification)
{
    QMutexLocker lock(&m_Mutex);
    insertNotification(notification);
    IGuardedEmit::releaseConnection(notification);
}

void CFSRuleEngine::onNewFSRuleEngineJob(CFSRuleEngineJob* job)
{
    QMutexLocker lock(&m_Mutex);
    if (!job)
        return;
    if (m_InstanceIndex != 0) {
        emit busy(kRuleEngine, 0);
        runRuleEngine(job->m_RunLimit);
        emit ready(kRuleEngine, 0);
    }
    IGuardedEmit::releaseConnection(job);
}

void CFSRuleEngine::runRuleEngine(int limit)
{
    m_ClipsEnvironment.run(limit);
    m_ClipsEnvironment.reportFactStates();
    m_ClipsEnvironment.reset();
    if (!m_MovedInDirectoryJobs.isEmpty())
        scanMovedInDirectory(this);
    sortCreatedDirectories();
    for (QList<CArchiveJob*>* jobs :
         {&m_DeletedFileJobs, &m_RenamedFileJobs, &m_MovedFileJobs, &m_MovedAndRenamedFileJobs,
          &m_DeletedDirectoryJobs, &m_RenamedDirectoryJobs, &m_MovedDirectoryJobs, &m_MovedAndRenamedDirectoryJobs,
          &m_CreatedDirectoryJobs, &m_CreatedFileJobs, &m_ModifiedFileJobs})
        emitArchiveJobs(*jobs);
    m_InstanceIndex = 0;
}

void CFSRuleEngine::sortCreatedDirectories()
{
    // The list holds directories created and moved in alike: both order by the
    // folder that holds them, so that a folder's job precedes its contents'.
    // A stable sort keeps the order of jobs in one folder.
    std::stable_sort(m_CreatedDirectoryJobs.begin(), m_CreatedDirectoryJobs.end(),
                     [](const CArchiveJob* a, const CArchiveJob* b) {
                         return a->getTargetPath().toUpper() < b->getTargetPath().toUpper();
                     });
}

void CFSRuleEngine::emitArchiveJobs(QList<CArchiveJob*>& jobs)
{
    while (!jobs.isEmpty()) {
        CArchiveJob* job = jobs.takeFirst();
        CArchiveJob* copy = job->clone();
        copy->addConnections(receivers(SIGNAL(newArchiveJob(CArchiveJob*))));
        emit newArchiveJob(copy);
        IGuardedEmit::releaseConnection(copy);
        IGuardedEmit::releaseConnection(job);
    }
}
