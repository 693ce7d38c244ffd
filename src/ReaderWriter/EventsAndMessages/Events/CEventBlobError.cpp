#include "ReaderWriter/EventsAndMessages/Events/CEventBlobError.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventBlobError::CEventBlobError(QObject* parent)
    : CEventsError(parent)
{
}

CEventBlobError::CEventBlobError(const CEventBlobError& other)
    : CEventsError(other)
    , m_VersionLocalID(other.m_VersionLocalID)
    , m_BlobGlobalID(other.m_BlobGlobalID)
{
}

CEventBlobError* CEventBlobError::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventBlobError(*this);
}

QDataStream& CEventBlobError::serializeObject(QDataStream& stream)
{
    CEventsError::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(static_cast<uint>(m_VersionLocalID)));
    codec.writeValue(stream, QVariant(m_BlobGlobalID));
    return stream;
}

QDataStream& CEventBlobError::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsError::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_VersionLocalID = codec.readValue(stream).toUInt();
    m_BlobGlobalID = codec.readValue(stream).toString();
    return stream;
}

quint32 CEventBlobError::getVersionLocalID() const
{
    return m_VersionLocalID;
}

void CEventBlobError::setVersionLocalID(quint32 versionLocalID)
{
    QMutexLocker locker(&m_Mutex);
    m_VersionLocalID = versionLocalID;
}

QString CEventBlobError::getBlobGlobalID() const
{
    return m_BlobGlobalID;
}

void CEventBlobError::setBlobGlobalID(const QString& blobGlobalID)
{
    QMutexLocker locker(&m_Mutex);
    m_BlobGlobalID = blobGlobalID;
}
