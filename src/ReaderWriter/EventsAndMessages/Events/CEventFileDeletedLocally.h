#pragma once

#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"

// The content of a file is removed from this machine only; never sent to other members.
class CEventFileDeletedLocally : public CEventFileDeletedFinally
{
public:
    static constexpr quint8 kClassType = 76;
    static constexpr int kVersion = 1000;

    explicit CEventFileDeletedLocally(QObject* parent = nullptr);

    quint8 getClassType() const override { return kClassType; }
    int getVersion() const override { return kVersion; }
    CEventFileDeletedLocally* clone() const override;

protected:
    CEventFileDeletedLocally(const CEventFileDeletedLocally& other);
};
