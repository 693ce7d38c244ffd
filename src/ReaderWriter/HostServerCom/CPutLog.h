#pragma once

#include "ReaderWriter/HostServerCom/ITransfer.h"

class ALogicalProtocol;

// Appends a message package to a space's log through a logical protocol and
// relays its signals. The operation owns the logical protocol.
class CPutLog : public ITransfer
{
    Q_OBJECT

public:
    explicit CPutLog(ALogicalProtocol* protocol);
    ~CPutLog() override;

    bool isValid() const;
    void processObject() override;
    void abort() override;
    void reset() override;
    bool removesSourceOnStart() const override { return false; }
    bool isDAV() const override;

private:
    ALogicalProtocol* m_LogicalProtocol;
};
