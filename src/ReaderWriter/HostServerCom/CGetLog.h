#pragma once

#include "ReaderWriter/HostServerCom/ALogOperation.h"

// Reads a space's log through a logical protocol and relays its signals.
// The operation owns the logical protocol: owners delete only the operation.
class CGetLog : public ALogOperation
{
    Q_OBJECT

public:
    explicit CGetLog(ALogicalProtocol* protocol);
    ~CGetLog() override;

    void processObject() override;
};
