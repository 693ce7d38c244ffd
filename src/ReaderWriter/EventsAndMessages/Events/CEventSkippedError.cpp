#include "ReaderWriter/EventsAndMessages/Events/CEventSkippedError.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventSkippedError::CEventSkippedError(QObject* parent)
    : CEventsError(parent)
{
}

CEventSkippedError::CEventSkippedError(const CEventSkippedError& other)
    : CEventsError(other)
{
}

CEventSkippedError* CEventSkippedError::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventSkippedError(*this);
}
