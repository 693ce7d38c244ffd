#include "app/CKorvaluneLauncher.h"

#include <QMutexLocker>

namespace
{
// The program name followed by a fixed identifier names the instance objects.
const QString kInstanceObjectName = QStringLiteral("Korvalune{6f1d2c3a-54b7-4e0a-9c8e-2b7d1f4a9e30}");
} // namespace

CKorvaluneLauncher::CKorvaluneLauncher()
{
    m_Private.initialize();
}

CKorvaluneLauncher::~CKorvaluneLauncher()
{
    m_Private.finalize();
}

bool CKorvaluneLauncher::isInstanceRunning(int kind)
{
    QMutexLocker lock(&m_Mutex);
    QString objectName;
    switch (kind) {
    case 0:
        m_Private.getGlobalObjectName0(kInstanceObjectName, objectName);
        break;
    case 1:
        m_Private.getGlobalObjectName1(kInstanceObjectName, objectName);
        break;
    case 2:
        m_Private.getGlobalObjectName2(kInstanceObjectName, objectName);
        break;
    case 3:
        m_Private.getGlobalObjectName3(kInstanceObjectName, objectName);
        break;
    default:
        break;
    }
    return m_Private.isInstanceRunning(objectName);
}

bool CKorvaluneLauncher::searchAndQuitInstance()
{
    QMutexLocker lock(&m_Mutex);
    return m_Private.searchAndQuitInstance();
}
