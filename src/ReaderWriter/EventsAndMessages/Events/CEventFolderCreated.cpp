#include "ReaderWriter/EventsAndMessages/Events/CEventFolderCreated.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFolderCreated::CEventFolderCreated(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFolderCreated::CEventFolderCreated(const CEventFolderCreated& other)
    : CEventsFile(other)
{
}

CEventFolderCreated* CEventFolderCreated::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFolderCreated(*this);
}

void CEventFolderCreated::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
}
