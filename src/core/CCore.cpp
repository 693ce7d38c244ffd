#include "core/CCore.h"

#include "core/CWatchDog.h"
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
