#pragma once

#include "ReaderWriter/TransferCommands/ATransferCommand.h"

class CDelete;

// A blob to remove from the space's depot.
class CTransferCommandDeleteBlob : public ATransferCommand
{
    Q_OBJECT

public:
    CTransferCommandDeleteBlob() = default;
    CTransferCommandDeleteBlob(const CTransferCommandDeleteBlob& other) : ATransferCommand(other) {}

    int getCommandType() const override { return eDeleteBlob; }
    // In transfer only once the deletion was sent off.
    void start() override;
    void abort() override;
    void reset() override;
    bool hasOperationCapability() override;
    void setDelete(CDelete* operation);
};
