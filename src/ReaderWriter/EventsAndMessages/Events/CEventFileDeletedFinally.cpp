#include "ReaderWriter/EventsAndMessages/Events/CEventFileDeletedFinally.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileDeletedFinally::CEventFileDeletedFinally(QObject* parent)
    : CEventFileDeleted(parent)
{
}

CEventFileDeletedFinally::CEventFileDeletedFinally(const CEventFileDeletedFinally& other)
    : CEventFileDeleted(other)
    , m_GlobalVersionIDs(other.m_GlobalVersionIDs)
{
}

CEventFileDeletedFinally* CEventFileDeletedFinally::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileDeletedFinally(*this);
}

QDataStream& CEventFileDeletedFinally::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_GlobalVersionIDs));
    return stream;
}

QDataStream& CEventFileDeletedFinally::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_GlobalVersionIDs = codec.readValue(stream).toStringList();
    return stream;
}

void CEventFileDeletedFinally::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("globalVersionIDs"), QVariant(m_GlobalVersionIDs),
                        CSerializeXmlFactory::eGlobalFileID, m_SpaceId, QString());
}

QStringList& CEventFileDeletedFinally::getGlobalVersionIDs()
{
    return m_GlobalVersionIDs;
}

void CEventFileDeletedFinally::addGlobalVersionID(const QString& id)
{
    CIdList::addUnique(m_GlobalVersionIDs, id);
}

void CEventFileDeletedFinally::addGlobalVersionIDs(const QStringList& ids)
{
    CIdList::addUnique(m_GlobalVersionIDs, ids);
}
