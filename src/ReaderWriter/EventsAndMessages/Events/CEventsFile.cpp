#include "ReaderWriter/EventsAndMessages/Events/CEventsFile.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventsFile::CEventsFile(QObject* parent)
    : AEvent(parent)
{
}

CEventsFile::CEventsFile(const CEventsFile& other)
    : AEvent(other)
    , m_LocalID(other.m_LocalID)
    , m_FileId(other.m_FileId)
    , m_ParentId(other.m_ParentId)
    , m_ParentLocalID(other.m_ParentLocalID)
{
}

quint8 CEventsFile::getClassType() const
{
    throw "groupclass! instantiate subclass!";
}

QDataStream& CEventsFile::serializeObject(QDataStream& stream)
{
    AEvent::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(static_cast<uint>(m_LocalID)));
    codec.writeValue(stream, QVariant(m_FileId));
    codec.writeValue(stream, QVariant(m_ParentId));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_ParentLocalID)));
    return stream;
}

QDataStream& CEventsFile::deSerializeObject(QDataStream& stream, quint8 version)
{
    AEvent::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_LocalID = codec.readValue(stream).toUInt();
    m_FileId = codec.readValue(stream).toString();
    m_ParentId = codec.readValue(stream).toString();
    m_ParentLocalID = codec.readValue(stream).toUInt();
    return stream;
}

void CEventsFile::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    AEvent::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("localID"), QVariant(static_cast<uint>(m_LocalID)),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
    visitor->writeValue(QStringLiteral("fileId"), QVariant(m_FileId), CSerializeXmlFactory::eGlobalFileID, m_SpaceId,
                        QString());
    visitor->writeValue(QStringLiteral("parentId"), QVariant(m_ParentId), CSerializeXmlFactory::eGlobalParentID,
                        m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("parentLocalID"), QVariant(static_cast<uint>(m_ParentLocalID)),
                        CSerializeXmlFactory::eLocalParentID, QString(), QString());
}

void CEventsFile::clearLocalIDs()
{
    AEvent::clearLocalIDs();
    QMutexLocker locker(&m_Mutex);
    m_LocalID = 0;
    m_ParentLocalID = 0;
}

quint32 CEventsFile::getLocalID() const
{
    return m_LocalID;
}

void CEventsFile::setLocalID(quint32 localID)
{
    QMutexLocker locker(&m_Mutex);
    m_LocalID = localID;
}

QString CEventsFile::getFileId() const
{
    return m_FileId;
}

void CEventsFile::setFileId(const QString& fileId)
{
    QMutexLocker locker(&m_Mutex);
    m_FileId = fileId;
}

QString CEventsFile::getParentId() const
{
    return m_ParentId;
}

void CEventsFile::setParentId(const QString& parentId)
{
    m_ParentId = parentId;
}

quint32 CEventsFile::getParentLocalID() const
{
    return m_ParentLocalID;
}

void CEventsFile::setParentLocalID(quint32 parentLocalID)
{
    QMutexLocker locker(&m_Mutex);
    m_ParentLocalID = parentLocalID;
}
