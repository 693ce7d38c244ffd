#include "core/CWatchDogThread.h"

CWatchDogThread::CWatchDogThread()
    : CBasicThread(true, nullptr, "CWatchDogThread")
{
}
