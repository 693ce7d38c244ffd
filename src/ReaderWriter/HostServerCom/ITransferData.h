#pragma once

#include <QMetaType>

#include "ReaderWriter/EventsAndMessages/Events/IGuardedEmit.h"

// Request and reply data passed by pointer between protocols. Every receiver
// releases each object exactly once on every path, also when it ignores it.
class ITransferData : public IGuardedEmit
{
public:
    enum TTransferType
    {
        eHostServer = 0,
        eWebDAV = 1
    };

    ITransferData() = default;
    ~ITransferData() override;

    ITransferData* clone() const override = 0;
    virtual TTransferType getType() const = 0;

protected:
    ITransferData(const ITransferData& other) = default;
};

Q_DECLARE_METATYPE(ITransferData*)
