#include "IniFile/CZipperThread.h"

CZipperThread::CZipperThread(QObject* parent)
    : CBasicThread(true, parent, "CZipperThread")
{
}
