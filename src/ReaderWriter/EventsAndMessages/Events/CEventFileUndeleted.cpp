#include "ReaderWriter/EventsAndMessages/Events/CEventFileUndeleted.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileUndeleted::CEventFileUndeleted(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFileUndeleted::CEventFileUndeleted(const CEventFileUndeleted& other)
    : CEventsFile(other)
    , m_NewPath(other.m_NewPath)
    , m_NewName(other.m_NewName)
    , m_TargetParentFileId(other.m_TargetParentFileId)
    , m_TargetParentLocalID(other.m_TargetParentLocalID)
{
}

CEventFileUndeleted* CEventFileUndeleted::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileUndeleted(*this);
}

QDataStream& CEventFileUndeleted::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewPath));
    codec.writeValue(stream, QVariant(m_NewName));
    codec.writeValue(stream, QVariant(m_TargetParentFileId));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_TargetParentLocalID)));
    return stream;
}

QDataStream& CEventFileUndeleted::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewPath = codec.readValue(stream).toString();
    m_NewName = codec.readValue(stream).toString();
    m_TargetParentFileId = codec.readValue(stream).toString();
    m_TargetParentLocalID = codec.readValue(stream).toUInt();
    return stream;
}

void CEventFileUndeleted::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("newPath"), QVariant(m_NewPath), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("newName"), QVariant(m_NewName), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("argetParentFileId"), QVariant(m_TargetParentFileId),
                        CSerializeXmlFactory::eGlobalFileID, m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("argetParentLocalID"), QVariant(static_cast<uint>(m_TargetParentLocalID)),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
}

QString CEventFileUndeleted::getNewPath() const
{
    QMutexLocker locker(&m_Mutex);
    return m_NewPath;
}

void CEventFileUndeleted::setNewPath(const QString& newPath)
{
    QMutexLocker locker(&m_Mutex);
    m_NewPath = newPath;
}

QString CEventFileUndeleted::getNewName() const
{
    QMutexLocker locker(&m_Mutex);
    return m_NewName;
}

void CEventFileUndeleted::setNewName(const QString& newName)
{
    QMutexLocker locker(&m_Mutex);
    m_NewName = newName;
}

QString CEventFileUndeleted::getTargetParentFileId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_TargetParentFileId;
}

void CEventFileUndeleted::setTargetParentFileId(const QString& targetParentFileId)
{
    QMutexLocker locker(&m_Mutex);
    m_TargetParentFileId = targetParentFileId;
}

quint32 CEventFileUndeleted::getTargetParentLocalID() const
{
    QMutexLocker locker(&m_Mutex);
    return m_TargetParentLocalID;
}

void CEventFileUndeleted::setTargetParentLocalID(quint32 targetParentLocalID)
{
    QMutexLocker locker(&m_Mutex);
    m_TargetParentLocalID = targetParentLocalID;
}
