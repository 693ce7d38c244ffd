#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreated.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventVersionCreated::CEventVersionCreated(QObject* parent)
    : CEventFileCreated(parent)
{
}

CEventVersionCreated::CEventVersionCreated(const CEventVersionCreated& other)
    : CEventFileCreated(other)
    , m_FileGlobalID(other.m_FileGlobalID)
    , m_RelatedFileLocalID(other.m_RelatedFileLocalID)
    , m_PrevVersionLocalID(other.m_PrevVersionLocalID)
    , m_PrevVersionId(other.m_PrevVersionId)
{
}

CEventVersionCreated* CEventVersionCreated::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventVersionCreated(*this);
}

QDataStream& CEventVersionCreated::serializeObject(QDataStream& stream)
{
    CEventFileCreated::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_FileGlobalID));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_RelatedFileLocalID)));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_PrevVersionLocalID)));
    codec.writeValue(stream, QVariant(m_PrevVersionId));
    return stream;
}

QDataStream& CEventVersionCreated::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventFileCreated::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_FileGlobalID = codec.readValue(stream).toString();
    m_RelatedFileLocalID = codec.readValue(stream).toUInt();
    m_PrevVersionLocalID = codec.readValue(stream).toUInt();
    m_PrevVersionId = codec.readValue(stream).toString();
    return stream;
}

void CEventVersionCreated::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    const quint8 ownCode = CEventFileCreated::kClassType;
    visitor->beginObject(&ownCode);
    visitor->beginObject(&s_BaseGroupCode);
    visitor->beginObject(&s_BaseGroupCode);
    AEvent::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    // The file-event values under the names the local API knows for versions.
    visitor->writeValue(QStringLiteral("localFileID"), QVariant(static_cast<uint>(m_LocalID)),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
    visitor->writeValue(QStringLiteral("fileId"), QVariant(m_FileGlobalID), CSerializeXmlFactory::eGlobalFileID,
                        m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("parentFileId"), QVariant(m_ParentId), CSerializeXmlFactory::eGlobalParentID,
                        m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("parentLocalID"), QVariant(static_cast<uint>(m_ParentLocalID)),
                        CSerializeXmlFactory::eLocalParentID, QString(), QString());
    visitor->endObject();
    visitor->writeValue(QStringLiteral("archived"), QVariant(m_Archived), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->endObject();
    visitor->writeValue(QStringLiteral("versionId"), QVariant(m_FileId), CSerializeXmlFactory::eGlobalVersionID,
                        m_SpaceId, m_FileGlobalID);
    visitor->writeValue(QStringLiteral("relatedFileLocalID"), QVariant(static_cast<uint>(m_RelatedFileLocalID)),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
    visitor->writeValue(QStringLiteral("prevVersionLocalID"), QVariant(static_cast<uint>(m_PrevVersionLocalID)),
                        CSerializeXmlFactory::eLocalVersionID, QString(), QString());
    visitor->writeValue(QStringLiteral("prevVersionId"), QVariant(m_PrevVersionId),
                        CSerializeXmlFactory::eGlobalVersionID, m_SpaceId, m_FileGlobalID);
}

QString CEventVersionCreated::getFileGlobalID() const
{
    return m_FileGlobalID;
}

void CEventVersionCreated::setFileGlobalID(const QString& fileGlobalID)
{
    m_FileGlobalID = fileGlobalID;
}

quint32 CEventVersionCreated::getRelatedFileLocalID() const
{
    return m_RelatedFileLocalID;
}

void CEventVersionCreated::setRelatedFileLocalID(quint32 relatedFileLocalID)
{
    m_RelatedFileLocalID = relatedFileLocalID;
}

quint32 CEventVersionCreated::getPrevVersionLocalID() const
{
    return m_PrevVersionLocalID;
}

void CEventVersionCreated::setPrevVersionLocalID(quint32 prevVersionLocalID)
{
    m_PrevVersionLocalID = prevVersionLocalID;
}

QString CEventVersionCreated::getPrevVersionId() const
{
    return m_PrevVersionId;
}

void CEventVersionCreated::setPrevVersionId(const QString& prevVersionId)
{
    m_PrevVersionId = prevVersionId;
}
