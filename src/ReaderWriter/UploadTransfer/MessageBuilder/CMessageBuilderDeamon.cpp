#include "ReaderWriter/UploadTransfer/MessageBuilder/CMessageBuilderDeamon.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QThread>

#include "ReaderWriter/UploadTransfer/MessageBuilder/CThreadReference.h"
#include "dbapi/CDBAPI.h"
#include "threading/assertions/assertion.h"
#include "threading/exceptions/exceptionFrame.h"
#include "threading/logging/createLogStream.h"

CMessageBuilderDeamon::CMessageBuilderDeamon(quint32 maxPackageKiB, quint32 maxBlobKiB,
                                             ITransferMessageListener* listener, int threadCount, QObject* parent)
    : QObject(parent)
    , m_MaxPackageKiB(maxPackageKiB)
    , m_MaxBlobKiB(maxBlobKiB)
    , m_Listener(listener)
{
    // Rows taken by a pass that never finished (the program ended meanwhile)
    // wait again.
    resetEventsTable();
    for (int i = 0; i < threadCount; ++i) {
        auto* reference = new CThreadReference(m_MaxBlobKiB, m_MaxPackageKiB, m_Listener);
        const bool connResult = static_cast<bool>(connect(reference, &CThreadReference::threadFinished, this,
                                                          &CMessageBuilderDeamon::onBuilderThreadFinished));
        KL_THROW_ASSERT(connResult);
        m_Threads.append(reference);
    }
}

CMessageBuilderDeamon::~CMessageBuilderDeamon()
{
    onTermination();
}

CDBAPI* CMessageBuilderDeamon::getDBAPI()
{
    if (!m_DBAPI)
        m_DBAPI = new CDBAPI(QStringLiteral("CMessageBuilderDeamon"), QString());
    return m_DBAPI;
}

void CMessageBuilderDeamon::resetEventsTable()
{
    catchAndLog("resetEventTableOut failed.", [&] {
        if (!getDBAPI()->updateEventStatusAllOut())
            KL_CRITICAL << "resetEventTableOut failed.";
    });
}

QList<quint32> CMessageBuilderDeamon::handOutOrder(const QMap<quint32, quint32>& priorities)
{
    QList<quint32> order;
    QMap<quint32, quint32> left = priorities;
    while (!left.isEmpty()) {
        quint32 best = 0;
        quint32 bestPriority = 0;
        for (auto it = left.constBegin(); it != left.constEnd(); ++it) {
            if (it.value() > bestPriority) {
                best = it.key();
                bestPriority = it.value();
            }
        }
        if (bestPriority == 0) {
            order.append(left.keys());
            break;
        }
        order.append(best);
        left.remove(best);
    }
    return order;
}

QMap<quint32, quint32> CMessageBuilderDeamon::readInSpaceOrder()
{
    QMap<quint32, quint32> order;
    catchAndLog("readInSpaceOrder failed", [&] {
        CDBAPI* db = getDBAPI();
        QSqlQuery* query = db->getPreparedGetSpaceEventListOut();
        if (!db->getConnection().executeQuery(*query))
            return;
        while (query->next()) {
            const quint32 spaceID = query->value(0).toUInt();
            if (spaceID != 0)
                order.insert(spaceID, query->value(1).toUInt());
        }
        query->finish();
    });
    return order;
}

CThreadReference* CMessageBuilderDeamon::getIdleThread()
{
    KL_DEBUG << m_Threads.size();
    for (CThreadReference* reference : qAsConst(m_Threads))
        if (!reference->isBusy())
            return reference;
    return nullptr;
}

QList<quint32> CMessageBuilderDeamon::busySpaces()
{
    QMutexLocker lock(&m_Mutex);
    QList<quint32> spaces;
    for (CThreadReference* reference : qAsConst(m_Threads))
        spaces.append(reference->getSpaceID());
    return spaces;
}

void CMessageBuilderDeamon::startCreatingMessages()
{
    QMutexLocker lock(&m_Mutex);
    catchAndLog("startCreatingMessages failed.", [&] {
        if (m_Terminating || !getIdleThread())
            return;
        const QList<quint32> order = handOutOrder(readInSpaceOrder());
        for (quint32 spaceID : order) {
            if (m_Terminating)
                break;
            bool building = false;
            for (CThreadReference* reference : qAsConst(m_Threads))
                building = building || reference->getSpaceID() == spaceID;
            if (building)
                continue;
            CThreadReference* idle = getIdleThread();
            // Without an idle thread the space is found again by a later sweep.
            if (idle)
                idle->startForSpace(spaceID);
        }
    });
}

void CMessageBuilderDeamon::onBuilderThreadFinished()
{
    if (!m_Terminating)
        startCreatingMessages();
}

void CMessageBuilderDeamon::onTermination()
{
    QMutexLocker lock(&m_Mutex);
    m_Terminating = true;
    if (!m_Threads.isEmpty())
        cleanUpThreads();
    delete m_DBAPI;
    m_DBAPI = nullptr;
}

void CMessageBuilderDeamon::cleanUpThreads()
{
    for (CThreadReference* reference : qAsConst(m_Threads))
        reference->onTerminate();
    bool busy = true;
    while (busy) {
        busy = false;
        for (CThreadReference* reference : qAsConst(m_Threads)) {
            // A thread that ended while this loop holds the pool's thread
            // keeps its busy marks until the loop returns: only a running
            // thread is waited for.
            const bool referenceBusy = reference->isBusy() && reference->isThreadAlive();
            KL_DEBUG << (referenceBusy ? "true" : "false");
            busy = busy || referenceBusy;
            if (busy)
                QThread::msleep(100);
        }
    }
    qDeleteAll(m_Threads);
    m_Threads.clear();
    KL_DEBUG << "finished cleanup workerthreads";
}
