#include "synchronizer/CSynchronizerDeamonThread.h"

CSynchronizerDeamonThread::CSynchronizerDeamonThread(QObject* parent)
    : CBasicThread(true, parent, "CSynchronizerDeamonThread")
{
}
