#include "core/CCore.h"

#include "core/CWatchDog.h"
#include "core/CWatchDogModuleFactory.h"
#include "core/ISpaceDeleter.h"
#include "threading/threads/CBasicThread.h"
#include "threading/logging/createLogStream.h"
#include "threading/assertions/assertion.h"

CCore::CCore(QWidget* mainForm, bool showSplash, CFileModelController*, CSpaceController*, CUserModelController*,
             CVersionModelController*, CHistoryModelController*)
    : QObject(nullptr)
    , m_MainForm(mainForm)
    , m_ShowSplash(showSplash)
{
    CWatchDog* watchDog = CWatchDog::instance();
    watchDog->setSplashFlag(showSplash ? 1 : 0);
    const bool connres = connect(this, &CCore::doEnd, watchDog, &CWatchDog::onShutdown);
    KL_THROW_ASSERT(connres);
    // The supervisor starts the modules from the event loop, once the
    // start-up sequence that creates the core has finished.
    QMetaObject::invokeMethod(watchDog, "onStartUp", Qt::QueuedConnection);
}

CCore::~CCore()
{
    for (auto it = m_Deletions.begin(); it != m_Deletions.end(); ++it)
        it->deleter->requestStop();
    if (!m_Ended) {
        m_Ended = true;
        emit doEnd();
    }
}

void CCore::startCore()
{
    KL_DEBUG << "core started";
    m_CoreStarted = true;
}

void CCore::stopRegServerThreads()
{
    KL_DEBUG << "no registration-server threads in this build";
}

bool CCore::UserAndDeviceConsistencyCheck()
{
    return true;
}

void CCore::onLogLevelChanged(quint32 level)
{
    m_LogLevel = level;
}

bool CCore::startSpaceDeletion(quint32 spaceID, const QString& spaceName, const QString& globalSpaceID,
                               const QString& spaceRootPath, bool deleteFolder, bool deleteArchive, bool deleteOnServer,
                               bool deleteDBRows)
{
    if (m_Deletions.contains(spaceID)) {
        KL_WARNING << "deletion of space" << spaceID << "runs already";
        return false;
    }
    CWatchDogModuleFactory* factory = CWatchDog::instance()->getModuleFactory();
    ISpaceDeleter* deleter = factory ? factory->createSpaceDeleter() : nullptr;
    CBasicThread* thread = deleter ? factory->createSpaceDeleterThread() : nullptr;
    if (!deleter || !thread) {
        KL_CRITICAL << "no space deleter in this program; space" << spaceID << "stays";
        delete deleter;
        return false;
    }
    QObject* object = deleter->getQObject();
    bool connres = connect(object, SIGNAL(finished(quint32, quint32, QString, QString)), this,
                           SLOT(onSpaceDeleteFinished(quint32, quint32, QString, QString)));
    KL_THROW_ASSERT(connres);
    connres = connect(object, SIGNAL(progress(quint32, int, int)), this, SIGNAL(doSpaceDeleteProgress(quint32, int, int)));
    KL_THROW_ASSERT(connres);
    connres = connect(object, SIGNAL(stopped(quint32, QString, int)), this,
                      SIGNAL(doSpaceDeleteStopped(quint32, QString, int)));
    KL_THROW_ASSERT(connres);
    // The pair goes once the thread has ended: by then the deleter is back in this thread.
    connres = connect(thread, &QThread::finished, this, [this, spaceID, deleter, thread]() {
        const auto it = m_Deletions.constFind(spaceID);
        if (it != m_Deletions.constEnd() && it->thread == thread)
            m_Deletions.remove(spaceID);
        deleter->getQObject()->deleteLater();
        thread->deleteLater();
    });
    KL_THROW_ASSERT(connres);
    TDeletion deletion;
    deletion.deleter = deleter;
    deletion.thread = thread;
    m_Deletions.insert(spaceID, deletion);
    deleter->prepareDelete(spaceID, spaceName, globalSpaceID, spaceRootPath, deleteFolder, deleteArchive,
                           deleteOnServer, deleteDBRows);
    if (!thread->startThread(object, CBasicThread::eInheritPriority)) {
        KL_CRITICAL << "could not start the deletion of space" << spaceID;
        m_Deletions.remove(spaceID);
        delete thread;
        delete deleter;
        return false;
    }
    return true;
}

bool CCore::stopSpaceDeletion(quint32 spaceID)
{
    const auto it = m_Deletions.constFind(spaceID);
    if (it == m_Deletions.constEnd())
        return false;
    it->deleter->requestStop();
    return true;
}

void CCore::onSpaceDeleteFinished(quint32 spaceID, quint32 result, QString spaceName, QString url)
{
    KL_DEBUG << "deletion of space" << spaceID << "finished:" << result << spaceName << url;
    emit doSpaceDeleteFinished(spaceID, result, spaceName, url);
}
