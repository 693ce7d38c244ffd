#include "ReaderWriter/DownloadTransfer/CDownLoadMessageThread.h"

CDownLoadMessageThread::CDownLoadMessageThread(QObject* parent)
    : CBasicThread(true, parent, "CDownLoadMessageThread")
{
}
