#pragma once

#include "ReaderWriter/HostServerCom/ITransfer.h"

class ALogicalProtocol;

// What the operations on a space's log share: each owns one logical protocol
// (owners delete only the operation), relays the signals every log job gives
// and hands abort, reset and isDAV on to it.
class ALogOperation : public ITransfer
{
    Q_OBJECT

public:
    ~ALogOperation() override;

    void abort() override;
    void reset() override;
    bool removesSourceOnStart() const override { return false; }
    bool isDAV() const override;

protected:
    explicit ALogOperation(ALogicalProtocol* protocol);

    // Whether there is a logical protocol; reported when there is none.
    bool hasProtocol() const;

    ALogicalProtocol* m_LogicalProtocol;
};
