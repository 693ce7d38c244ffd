#include "ReaderWriter/EventsAndMessages/Events/CEventUserLeaves.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventUserLeaves::CEventUserLeaves(QObject* parent)
    : CEventsUser(parent)
{
}

CEventUserLeaves::CEventUserLeaves(const CEventUserLeaves& other)
    : CEventsUser(other)
    , m_DeleteLocaly(other.m_DeleteLocaly)
{
}

CEventUserLeaves* CEventUserLeaves::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventUserLeaves(*this);
}

QDataStream& CEventUserLeaves::serializeObject(QDataStream& stream)
{
    CEventsUser::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_DeleteLocaly));
    return stream;
}

QDataStream& CEventUserLeaves::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsUser::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    if (m_StreamVersion > 1000)
        m_DeleteLocaly = codec.readValue(stream).toBool();
    return stream;
}

void CEventUserLeaves::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsUser::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("deleteLocaly"), QVariant(m_DeleteLocaly), CSerializeXmlFactory::eInternalValue,
                        QString(), QString());
}

bool CEventUserLeaves::isDeleteLocaly() const
{
    return m_DeleteLocaly;
}

void CEventUserLeaves::setDeleteLocaly(bool deleteLocaly)
{
    m_DeleteLocaly = deleteLocaly;
}
