#include "watcher/CWatcherDeamonThread.h"

CWatcherDeamonThread::CWatcherDeamonThread(QObject* parent)
    : CBasicThread(true, parent, "CWatcherDeamonThread")
{
}

CWatcherDeamonThread::~CWatcherDeamonThread() = default;
