#include "core/CCore.h"

#include "threading/logging/createLogStream.h"

CCore::CCore(QWidget* mainForm, bool showSplash, CFileModelController*, CSpaceController*, CUserModelController*,
             CVersionModelController*, CHistoryModelController*)
    : QObject(nullptr)
    , m_MainForm(mainForm)
    , m_ShowSplash(showSplash)
{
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
