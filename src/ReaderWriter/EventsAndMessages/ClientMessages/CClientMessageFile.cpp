#include "ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h"

#include "threading/assertions/assertion.h"

CClientMessageFile::CClientMessageFile(const QString& globalId, int number, quint32 relatedSpace, QObject* parent)
    : AClientMessage(globalId, number, relatedSpace, parent)
{
}

CClientMessageFile::CClientMessageFile(QObject* parent)
    : AClientMessage(parent)
{
}

CClientMessageFile::CClientMessageFile(const CClientMessageFile& other)
    : AClientMessage(other)
{
}

quint8 CClientMessageFile::getClassType() const
{
    criticalAssert("false", "src/ReaderWriter/EventsAndMessages/ClientMessages/CClientMessageFile.h", __LINE__);
    return 0;
}
