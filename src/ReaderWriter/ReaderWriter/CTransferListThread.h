#pragma once

#include "threading/threads/CBasicThread.h"

// The thread the transfer manager and its operations run in.
class CTransferListThread : public CBasicThread
{
    Q_OBJECT

public:
    explicit CTransferListThread(QObject* parent)
        : CBasicThread(true, parent, "CTransferListThread")
    {
    }
};
