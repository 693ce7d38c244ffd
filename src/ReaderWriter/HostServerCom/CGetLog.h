#pragma once

#include "ReaderWriter/HostServerCom/ITransfer.h"

class ALogicalProtocol;

// Reads a space's log through a logical protocol and relays its signals.
// The operation owns the logical protocol: owners delete only the operation.
class CGetLog : public ITransfer
{
    Q_OBJECT

public:
    explicit CGetLog(ALogicalProtocol* protocol);
    ~CGetLog() override;

    void processObject() override;
    void abort() override;
    void reset() override;
    bool removesSourceOnStart() const override { return false; }
    bool isDAV() const override;

private:
    ALogicalProtocol* m_LogicalProtocol;
};
