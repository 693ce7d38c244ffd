#pragma once

#include "threading/threads/CBasicThread.h"

// The thread the reader/writer main object runs in.
class CReaderWriterThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CReaderWriterThread(QObject* parent)
        : CBasicThread(true, parent, "CReaderWriterThread")
    {
    }
};
