#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h"

#include "threading/assertions/assertion.h"

CClientMessageUser::CClientMessageUser(const QString& globalId, int number, quint32 relatedSpace, QObject* parent)
    : AClientMessage(globalId, number, relatedSpace, parent)
{
}

CClientMessageUser::CClientMessageUser(QObject* parent)
    : AClientMessage(parent)
{
}

CClientMessageUser::CClientMessageUser(const CClientMessageUser& other)
    : AClientMessage(other)
{
}

quint8 CClientMessageUser::getClassType() const
{
    criticalAssert("false", "src/ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageUser.h", __LINE__);
    return 0;
}
