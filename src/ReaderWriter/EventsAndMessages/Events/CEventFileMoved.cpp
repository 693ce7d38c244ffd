#include "ReaderWriter/EventsAndMessages/Events/CEventFileMoved.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFileMoved::CEventFileMoved(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFileMoved::CEventFileMoved(const CEventFileMoved& other)
    : CEventsFile(other)
    , m_NewPath(other.m_NewPath)
    , m_TargetParentFileId(other.m_TargetParentFileId)
    , m_TargetParentLocalID(other.m_TargetParentLocalID)
{
}

CEventFileMoved* CEventFileMoved::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFileMoved(*this);
}

QDataStream& CEventFileMoved::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewPath));
    codec.writeValue(stream, QVariant(m_TargetParentFileId));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_TargetParentLocalID)));
    return stream;
}

QDataStream& CEventFileMoved::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewPath = codec.readValue(stream).toString();
    m_TargetParentFileId = codec.readValue(stream).toString();
    m_TargetParentLocalID = codec.readValue(stream).toUInt();
    return stream;
}

void CEventFileMoved::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("newPath"), QVariant(m_NewPath), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("targetParentFileId"), QVariant(m_TargetParentFileId),
                        CSerializeXmlFactory::eGlobalFileID, m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("targetParentLocalID"), QVariant(static_cast<uint>(m_TargetParentLocalID)),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
}

QString CEventFileMoved::getNewPath() const
{
    QMutexLocker locker(&m_Mutex);
    return m_NewPath;
}

void CEventFileMoved::setNewPath(const QString& newPath)
{
    QMutexLocker locker(&m_Mutex);
    m_NewPath = newPath;
}

QString CEventFileMoved::getTargetParentFileId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_TargetParentFileId;
}

void CEventFileMoved::setTargetParentFileId(const QString& targetParentFileId)
{
    QMutexLocker locker(&m_Mutex);
    m_TargetParentFileId = targetParentFileId;
}

quint32 CEventFileMoved::getTargetParentLocalID() const
{
    QMutexLocker locker(&m_Mutex);
    return m_TargetParentLocalID;
}

void CEventFileMoved::setTargetParentLocalID(quint32 targetParentLocalID)
{
    QMutexLocker locker(&m_Mutex);
    m_TargetParentLocalID = targetParentLocalID;
}
