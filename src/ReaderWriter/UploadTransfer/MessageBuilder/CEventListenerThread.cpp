#include "ReaderWriter/UploadTransfer/MessageBuilder/CEventListenerThread.h"

CEventListenerThread::CEventListenerThread(QObject* parent)
    : CBasicThread(true, parent, "CEventListenerThread")
{
}
