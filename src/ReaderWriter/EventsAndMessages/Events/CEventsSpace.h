#pragma once

#include "ReaderWriter/EventsAndMessages/Events/AEvent.h"

// The base of the events about a whole space. Their own fields are not part of the
// XML form, which carries the common event fields only.
class CEventsSpace : public AEvent
{
    Q_OBJECT

public:
    explicit CEventsSpace(QObject* parent = nullptr)
        : AEvent(parent)
    {
    }

    // A group base has no class code: only its subclasses are ever created.
    quint8 getClassType() const override { return refuseGroupClass(); }

protected:
    CEventsSpace(const CEventsSpace& other) = default;
};
