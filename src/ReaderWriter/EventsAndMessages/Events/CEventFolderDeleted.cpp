#include "ReaderWriter/EventsAndMessages/Events/CEventFolderDeleted.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFolderDeleted::CEventFolderDeleted(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFolderDeleted::CEventFolderDeleted(const CEventFolderDeleted& other)
    : CEventsFile(other)
    , m_LocalFileIDs(other.m_LocalFileIDs)
    , m_GlobalFileIds(other.m_GlobalFileIds)
    , m_DeleteTimeStamp(other.m_DeleteTimeStamp)
{
}

CEventFolderDeleted* CEventFolderDeleted::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFolderDeleted(*this);
}

QDataStream& CEventFolderDeleted::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, CIdList::toVariant(m_LocalFileIDs));
    codec.writeValue(stream, QVariant(m_GlobalFileIds));
    codec.writeValue(stream, QVariant(m_DeleteTimeStamp));
    return stream;
}

QDataStream& CEventFolderDeleted::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_LocalFileIDs = CIdList::fromVariant(codec.readValue(stream));
    m_GlobalFileIds = codec.readValue(stream).toStringList();
    m_DeleteTimeStamp = codec.readValue(stream).toDateTime();
    return stream;
}

void CEventFolderDeleted::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("localFileIDs"), CIdList::toVariant(m_LocalFileIDs),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
    visitor->writeValue(QStringLiteral("globalFileIds"), QVariant(m_GlobalFileIds), CSerializeXmlFactory::eGlobalFileID,
                        m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("deleteTimeStamp"), QVariant(m_DeleteTimeStamp),
                        CSerializeXmlFactory::ePlainValue, QString(), QString());
}

QList<quint32>& CEventFolderDeleted::getLocalFileIDs()
{
    return m_LocalFileIDs;
}

void CEventFolderDeleted::addLocalFileID(quint32 id)
{
    CIdList::addUnique(m_LocalFileIDs, id);
}

void CEventFolderDeleted::addLocalFileIDs(const QList<quint32>& ids)
{
    CIdList::addUnique(m_LocalFileIDs, ids);
}

void CEventFolderDeleted::clearLocalFileIDs()
{
    m_LocalFileIDs.clear();
}

QStringList& CEventFolderDeleted::getGlobalFileIds()
{
    return m_GlobalFileIds;
}

void CEventFolderDeleted::addGlobalFileId(const QString& id)
{
    CIdList::addUnique(m_GlobalFileIds, id);
}

void CEventFolderDeleted::addGlobalFileIds(const QStringList& ids)
{
    CIdList::addUnique(m_GlobalFileIds, ids);
}

QDateTime CEventFolderDeleted::getDeleteTimeStamp() const
{
    return m_DeleteTimeStamp;
}

void CEventFolderDeleted::setDeleteTimeStamp(const QDateTime& deleteTimeStamp)
{
    m_DeleteTimeStamp = deleteTimeStamp;
}
