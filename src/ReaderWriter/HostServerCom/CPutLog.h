#pragma once

#include "ReaderWriter/HostServerCom/ALogOperation.h"

// Appends a message package to a space's log through a logical protocol and
// relays its signals. The operation owns the logical protocol.
class CPutLog : public ALogOperation
{
    Q_OBJECT

public:
    explicit CPutLog(ALogicalProtocol* protocol);
    ~CPutLog() override;

    bool isValid() const;
    void processObject() override;
};
