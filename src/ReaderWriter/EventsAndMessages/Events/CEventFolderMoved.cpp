#include "ReaderWriter/EventsAndMessages/Events/CEventFolderMoved.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventFolderMoved::CEventFolderMoved(QObject* parent)
    : CEventsFile(parent)
{
}

CEventFolderMoved::CEventFolderMoved(const CEventFolderMoved& other)
    : CEventsFile(other)
    , m_NewPath(other.m_NewPath)
    , m_LocalFileIDs(other.m_LocalFileIDs)
    , m_GlobalFileIDs(other.m_GlobalFileIDs)
    , m_TargetParentFileId(other.m_TargetParentFileId)
    , m_TargetParentLocalID(other.m_TargetParentLocalID)
{
}

CEventFolderMoved* CEventFolderMoved::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventFolderMoved(*this);
}

QDataStream& CEventFolderMoved::serializeObject(QDataStream& stream)
{
    CEventsFile::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_NewPath));
    codec.writeValue(stream, CIdList::toVariant(m_LocalFileIDs));
    codec.writeValue(stream, QVariant(m_GlobalFileIDs));
    codec.writeValue(stream, QVariant(m_TargetParentFileId));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_TargetParentLocalID)));
    return stream;
}

QDataStream& CEventFolderMoved::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventsFile::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_NewPath = codec.readValue(stream).toString();
    m_LocalFileIDs = CIdList::fromVariant(codec.readValue(stream));
    m_GlobalFileIDs = codec.readValue(stream).toStringList();
    m_TargetParentFileId = codec.readValue(stream).toString();
    m_TargetParentLocalID = codec.readValue(stream).toUInt();
    return stream;
}

void CEventFolderMoved::serializeXml(CSerializeXmlFactory* visitor)
{
    if (!visitor)
        return;
    visitor->beginObject(&s_BaseGroupCode);
    CEventsFile::serializeXml(visitor);
    visitor->endObject();
    QMutexLocker locker(&m_Mutex);
    visitor->writeValue(QStringLiteral("newPath"), QVariant(m_NewPath), CSerializeXmlFactory::ePlainValue, QString(),
                        QString());
    visitor->writeValue(QStringLiteral("localFileIDs"), CIdList::toVariant(m_LocalFileIDs),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
    visitor->writeValue(QStringLiteral("globalFileIDs"), QVariant(m_GlobalFileIDs), CSerializeXmlFactory::eGlobalFileID,
                        m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("targetParentFileId"), QVariant(m_TargetParentFileId),
                        CSerializeXmlFactory::eGlobalParentID, m_SpaceId, QString());
    visitor->writeValue(QStringLiteral("targetParentLocalID"), QVariant(static_cast<uint>(m_TargetParentLocalID)),
                        CSerializeXmlFactory::eLocalFileID, QString(), QString());
}

QString CEventFolderMoved::getNewPath() const
{
    QMutexLocker locker(&m_Mutex);
    return m_NewPath;
}

void CEventFolderMoved::setNewPath(const QString& newPath)
{
    QMutexLocker locker(&m_Mutex);
    m_NewPath = newPath;
}

QList<quint32>& CEventFolderMoved::getLocalFileIDs()
{
    return m_LocalFileIDs;
}

void CEventFolderMoved::addLocalFileID(quint32 id)
{
    CIdList::addUnique(m_LocalFileIDs, id);
}

void CEventFolderMoved::addLocalFileIDs(const QList<quint32>& ids)
{
    CIdList::addUnique(m_LocalFileIDs, ids);
}

void CEventFolderMoved::clearLocalFileIDs()
{
    m_LocalFileIDs.clear();
}

QStringList& CEventFolderMoved::getGlobalFileIDs()
{
    return m_GlobalFileIDs;
}

void CEventFolderMoved::addGlobalFileID(const QString& id)
{
    CIdList::addUnique(m_GlobalFileIDs, id);
}

void CEventFolderMoved::addGlobalFileIDs(const QStringList& ids)
{
    CIdList::addUnique(m_GlobalFileIDs, ids);
}

QString CEventFolderMoved::getTargetParentFileId() const
{
    QMutexLocker locker(&m_Mutex);
    return m_TargetParentFileId;
}

void CEventFolderMoved::setTargetParentFileId(const QString& targetParentFileId)
{
    QMutexLocker locker(&m_Mutex);
    m_TargetParentFileId = targetParentFileId;
}

quint32 CEventFolderMoved::getTargetParentLocalID() const
{
    QMutexLocker locker(&m_Mutex);
    return m_TargetParentLocalID;
}

void CEventFolderMoved::setTargetParentLocalID(quint32 targetParentLocalID)
{
    QMutexLocker locker(&m_Mutex);
    m_TargetParentLocalID = targetParentLocalID;
}
