#include "ReaderWriter/EventsAndMessages/Events/CEventVersionConflictIgnored.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventVersionConflictIgnored::CEventVersionConflictIgnored(QObject* parent)
    : CEventFileCreated(parent)
{
}

CEventVersionConflictIgnored::CEventVersionConflictIgnored(const CEventVersionConflictIgnored& other)
    : CEventFileCreated(other)
    , m_FileGlobalID(other.m_FileGlobalID)
    , m_LocalFileID(other.m_LocalFileID)
    , m_ConflictedGlobalVersionIDs(other.m_ConflictedGlobalVersionIDs)
    , m_ConflictedVersionIDs(other.m_ConflictedVersionIDs)
{
}

CEventVersionConflictIgnored* CEventVersionConflictIgnored::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventVersionConflictIgnored(*this);
}

QDataStream& CEventVersionConflictIgnored::serializeObject(QDataStream& stream)
{
    CEventFileCreated::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_FileGlobalID));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_LocalFileID)));
    codec.writeValue(stream, CIdList::toVariant(m_ConflictedVersionIDs));
    codec.writeValue(stream, QVariant(m_ConflictedGlobalVersionIDs));
    return stream;
}

QDataStream& CEventVersionConflictIgnored::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventFileCreated::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_FileGlobalID = codec.readValue(stream).toString();
    m_LocalFileID = codec.readValue(stream).toUInt();
    m_ConflictedVersionIDs = CIdList::fromVariant(codec.readValue(stream));
    m_ConflictedGlobalVersionIDs = codec.readValue(stream).toStringList();
    return stream;
}

QString CEventVersionConflictIgnored::getFileGlobalID() const
{
    return m_FileGlobalID;
}

void CEventVersionConflictIgnored::setFileGlobalID(const QString& fileGlobalID)
{
    m_FileGlobalID = fileGlobalID;
}

quint32 CEventVersionConflictIgnored::getLocalFileID() const
{
    return m_LocalFileID;
}

void CEventVersionConflictIgnored::setLocalFileID(quint32 localFileID)
{
    m_LocalFileID = localFileID;
}

QStringList& CEventVersionConflictIgnored::getConflictedGlobalVersionIDs()
{
    return m_ConflictedGlobalVersionIDs;
}

void CEventVersionConflictIgnored::addConflictedGlobalVersionID(const QString& id)
{
    CIdList::addUnique(m_ConflictedGlobalVersionIDs, id);
}

void CEventVersionConflictIgnored::addConflictedGlobalVersionIDs(const QStringList& ids)
{
    CIdList::addUnique(m_ConflictedGlobalVersionIDs, ids);
}

QList<quint32>& CEventVersionConflictIgnored::getConflictedVersionIDs()
{
    return m_ConflictedVersionIDs;
}

void CEventVersionConflictIgnored::addConflictedVersionID(quint32 id)
{
    CIdList::addUnique(m_ConflictedVersionIDs, id);
}

void CEventVersionConflictIgnored::setConflictedVersionIDs(const QList<quint32>& ids)
{
    CIdList::addUnique(m_ConflictedVersionIDs, ids);
}

void CEventVersionConflictIgnored::clearConflictedVersionIDs()
{
    m_ConflictedVersionIDs.clear();
}
