#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageSpace.h"

#include "threading/assertions/assertion.h"

CClientMessageSpace::CClientMessageSpace(const QString& globalId, int number, quint32 relatedSpace, QObject* parent)
    : AClientMessage(globalId, number, relatedSpace, parent)
{
}

CClientMessageSpace::CClientMessageSpace(QObject* parent)
    : AClientMessage(parent)
{
}

CClientMessageSpace::CClientMessageSpace(const CClientMessageSpace& other)
    : AClientMessage(other)
{
}

quint8 CClientMessageSpace::getClassType() const
{
    criticalAssert("false", "src/ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageSpace.h", __LINE__);
    return 0;
}
