#include "ReaderWriter/EventsAndMessages/Events/CEventVersionDeleted.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventVersionDeleted::CEventVersionDeleted(QObject* parent)
    : CEventFileDeleted(parent)
{
}

CEventVersionDeleted::CEventVersionDeleted(const CEventVersionDeleted& other)
    : CEventFileDeleted(other)
{
}

CEventVersionDeleted* CEventVersionDeleted::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventVersionDeleted(*this);
}
