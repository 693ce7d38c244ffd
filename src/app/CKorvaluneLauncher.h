#pragma once

#include <QMutex>
#include <QString>

#include "app/linux/CKorvaluneLauncherPrivate_Linux.h"
#include "threading/CSingleton.h"

// Answers whether another full instance of the program runs for this user and
// stops a running instance. The questions are serialised; the platform part
// does the work.
class CKorvaluneLauncher : public CSingleton<CKorvaluneLauncher>
{
    friend class CSingleton<CKorvaluneLauncher>;

public:
    ~CKorvaluneLauncher() override;

    // Kind 0 to 3: the kind of named system object a platform may recognise an
    // instance by; every kind gives the same answer on Linux.
    bool isInstanceRunning(int kind);
    bool searchAndQuitInstance();

private:
    CKorvaluneLauncher();

    QMutex m_Mutex;
    CKorvaluneLauncherPrivate m_Private;
};
