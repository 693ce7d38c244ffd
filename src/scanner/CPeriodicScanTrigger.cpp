#include "scanner/CPeriodicScanTrigger.h"

#include <QMutexLocker>
#include <QStringList>
#include <QTimer>

#include "KL2DataModules/CExternalSpaceController.h"
#include "archiver/CFileSystemScanJob.h"
#include "threading/assertions/assertion.h"
#include "threading/logging/createLogStream.h"

namespace
{
constexpr quint32 kDefaultIntervalMs = 60000;
constexpr quint32 kPlainStartMs = 8000;
} // namespace

CPeriodicScanTrigger::CPeriodicScanTrigger(QObject* parent)
    : QObject(parent)
    , m_Trigger(nullptr)
    , m_Interval(kDefaultIntervalMs)
{
}

CPeriodicScanTrigger::~CPeriodicScanTrigger()
{
    KL_DEBUG;
    if (m_Trigger) {
        m_Trigger->stop();
        delete m_Trigger;
        m_Trigger = nullptr;
    }
}

QObject* CPeriodicScanTrigger::getQObject()
{
    return this;
}

int CPeriodicScanTrigger::activeInterval() const
{
    return m_Trigger && m_Trigger->isActive() ? m_Trigger->interval() : -1;
}

void CPeriodicScanTrigger::startTrigger(quint32 milliseconds)
{
    KL_DEBUG;
    QMutexLocker lock(&m_Mutex);
    if (!m_Trigger) {
        m_Trigger = new QTimer(this);
        const bool connres =
            static_cast<bool>(connect(m_Trigger, &QTimer::timeout, this, &CPeriodicScanTrigger::onTimeOut));
        KL_THROW_ASSERT(connres);
    }
    m_Trigger->setSingleShot(false);
    m_Trigger->start(int(milliseconds));
}

void CPeriodicScanTrigger::startTrigger()
{
    startTrigger(kPlainStartMs);
}

void CPeriodicScanTrigger::stopTrigger()
{
    KL_DEBUG;
    if (m_Trigger)
        m_Trigger->stop();
}

void CPeriodicScanTrigger::setTriggerInterval(quint32 milliseconds)
{
    {
        QMutexLocker lock(&m_Mutex);
        m_Interval = milliseconds;
    }
    stopTrigger();
    startTrigger(m_Interval);
}

void CPeriodicScanTrigger::onTimeOut()
{
    QMutexLocker lock(&m_Mutex);
    KL_DEBUG;
    generateScanJobs();
}

void CPeriodicScanTrigger::generateScanJobs()
{
    QList<quint32> ids;
    QStringList roots;
    QStringList globalIDs;
    if (!CExternalSpaceController::instance()->getActiveSpaces(ids, roots, globalIDs) || ids.size() != roots.size()
        || ids.size() != globalIDs.size()) {
        KL_CRITICAL << "error retrieving active spaceIDs and roots";
        return;
    }
    for (int index = 0; index < ids.size(); ++index) {
        KL_DEBUG << "producing scanjob for Space:" << roots.at(index) << "with ID:" << ids.at(index) << "##"
                 << globalIDs.at(index);
        auto* job = new CFileSystemScanJob(1, CFileSystemScanJob::eEqualize, CFileSystemScanJob::ePeriodicTimer,
                                           roots.at(index), roots.at(index), globalIDs.at(index).toLatin1(),
                                           ids.at(index), false);
        CFileSystemScanJob* copy = job->clone();
        copy->addConnections(receivers(SIGNAL(newFileSystemScanJob(CFileSystemScanJob*))));
        emit newFileSystemScanJob(copy);
        IGuardedEmit::releaseConnection(copy);
        IGuardedEmit::releaseConnection(job);
    }
}
