#include "scanner/CScannerDeamonThread.h"

CScannerDeamonThread::CScannerDeamonThread(QObject* parent)
    : CBasicThread(true, parent, "CScannerDeamonThread")
{
}
