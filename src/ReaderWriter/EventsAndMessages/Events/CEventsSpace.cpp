#include "ReaderWriter/EventsAndMessages/Events/CEventsSpace.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventsSpace::CEventsSpace(QObject* parent)
    : AEvent(parent)
{
}

CEventsSpace::CEventsSpace(const CEventsSpace& other)
    : AEvent(other)
{
}

quint8 CEventsSpace::getClassType() const
{
    throw "groupclass! instantiate subclass!";
}
