#include "archiver/CArchiverDeamonThread.h"

CArchiverDeamonThread::CArchiverDeamonThread(QObject* parent)
    : CBasicThread(true, parent, "CArchiverDeamonThread")
{
}
