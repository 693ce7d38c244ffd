#include "ReaderWriter/EventsAndMessages/Events/CEventDownloadFinished.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventDownloadFinished::CEventDownloadFinished(QObject* parent)
    : AEvent(parent)
{
}

CEventDownloadFinished::CEventDownloadFinished(const CEventDownloadFinished& other)
    : AEvent(other)
    , m_VersionId(other.m_VersionId)
{
}

CEventDownloadFinished* CEventDownloadFinished::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventDownloadFinished(*this);
}

QDataStream& CEventDownloadFinished::serializeObject(QDataStream& stream)
{
    AEvent::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_VersionId));
    return stream;
}

QDataStream& CEventDownloadFinished::deSerializeObject(QDataStream& stream, quint8 version)
{
    AEvent::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_VersionId = codec.readValue(stream).toString();
    return stream;
}

void CEventDownloadFinished::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    AEvent::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("versionId"), QVariant(m_VersionId), CSerializeXmlFactory::eGlobalVersionID,
                        m_SpaceId, QString());
}

const QString& CEventDownloadFinished::getVersionId() const
{
    return m_VersionId;
}

void CEventDownloadFinished::setVersionId(const QString& versionId)
{
    m_VersionId = versionId;
}
