#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedLocally.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileDeletedLocally::CEventFileDeletedLocally(QObject* parent)
    : CEventFileDeletedFinally(parent)
{
}

CEventFileDeletedLocally::CEventFileDeletedLocally(const CEventFileDeletedLocally& other)
    : CEventFileDeletedFinally(other)
{
}

CEventFileDeletedLocally* CEventFileDeletedLocally::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileDeletedLocally(*this);
}
