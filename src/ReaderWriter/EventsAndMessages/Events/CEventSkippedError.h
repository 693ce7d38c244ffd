#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventsError.h"

// The synchronizer skipped an incoming event.
class CEventSkippedError : public CEventsError
{
    Q_OBJECT

public:
    static constexpr quint8 kClassType = 71;
    static constexpr int kVersion = 1000;

    explicit CEventSkippedError(QObject* parent = nullptr);

    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventSkippedError* clone() const override;

protected:
    CEventSkippedError(const CEventSkippedError& other);
};
