#include "ReaderWriter/EventsAndMessages/Events/CEventFirstFileCreated.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFirstFileCreated::CEventFirstFileCreated(QObject* parent)
    : CEventVersionCreated(parent)
{
}

CEventFirstFileCreated::CEventFirstFileCreated(const CEventFirstFileCreated& other)
    : CEventVersionCreated(other)
    , m_RelatedVersionLocalID(other.m_RelatedVersionLocalID)
    , m_RelatedVersionId(other.m_RelatedVersionId)
{
}

CEventFirstFileCreated* CEventFirstFileCreated::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFirstFileCreated(*this);
}

QDataStream& CEventFirstFileCreated::serializeObject(QDataStream& stream)
{
    CEventVersionCreated::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(static_cast<uint>(m_RelatedVersionLocalID)));
    codec.writeValue(stream, QVariant(m_RelatedVersionId));
    return stream;
}

QDataStream& CEventFirstFileCreated::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventVersionCreated::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_RelatedVersionLocalID = codec.readValue(stream).toUInt();
    m_RelatedVersionId = codec.readValue(stream).toString();
    return stream;
}

void CEventFirstFileCreated::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    const quint8 baseCode = CEventVersionCreated::kClassType;
    visitor->beginObject(&baseCode);
    CEventVersionCreated::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("relatedVersionLocalID"), QVariant(static_cast<uint>(m_RelatedVersionLocalID)),
                        CSerializeXmlFactory::eLocalVersionID, QString(), QString());
    visitor->writeValue(QStringLiteral("relatedVersionId"), QVariant(m_RelatedVersionId),
                        CSerializeXmlFactory::eGlobalVersionID, m_SpaceId, m_FileId);
}

void CEventFirstFileCreated::clearLocalIDs()
{
    // Only the first version's local id is forgotten: receivers still get the
    // sender's local file and parent ids, as other clients expect.
    QMutexLocker locker(&m_Mutex);
    m_RelatedVersionLocalID = 0;
}

quint32 CEventFirstFileCreated::getRelatedVersionLocalID() const
{
    return m_RelatedVersionLocalID;
}

void CEventFirstFileCreated::setRelatedVersionLocalID(quint32 relatedVersionLocalID)
{
    m_RelatedVersionLocalID = relatedVersionLocalID;
}

QString CEventFirstFileCreated::getRelatedVersionId() const
{
    return m_RelatedVersionId;
}

void CEventFirstFileCreated::setRelatedVersionId(const QString& relatedVersionId)
{
    m_RelatedVersionId = relatedVersionId;
}
