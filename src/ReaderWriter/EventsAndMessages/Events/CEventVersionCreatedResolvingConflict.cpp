#include "ReaderWriter/EventsAndMessages/Events/CEventVersionCreatedResolvingConflict.h"

#include <QMutexLocker>

#include "ReaderWriter/EventsAndMessages/Events/ASerializeFactory.h"
#include "ReaderWriter/EventsAndMessages/Events/CIdList.h"
#include "socketApi/CSerializeXmlFactory.h"

CEventVersionCreatedResolvingConflict::CEventVersionCreatedResolvingConflict(QObject* parent)
    : CEventFileCreated(parent)
{
}

CEventVersionCreatedResolvingConflict::CEventVersionCreatedResolvingConflict(
    const CEventVersionCreatedResolvingConflict& other)
    : CEventFileCreated(other)
    , m_FileGlobalID(other.m_FileGlobalID)
    , m_LocalFileID(other.m_LocalFileID)
    , m_ClonedVersionLocalID(other.m_ClonedVersionLocalID)
    , m_ClonedVersionId(other.m_ClonedVersionId)
    , m_ParentGlobalVersionIDs(other.m_ParentGlobalVersionIDs)
    , m_ParentVersionIDs(other.m_ParentVersionIDs)
    , m_ConflictedGlobalVersionIDs(other.m_ConflictedGlobalVersionIDs)
    , m_ConflictedVersionIDs(other.m_ConflictedVersionIDs)
{
}

CEventVersionCreatedResolvingConflict* CEventVersionCreatedResolvingConflict::clone() const
{
    QMutexLocker locker(&m_Mutex);
    return new CEventVersionCreatedResolvingConflict(*this);
}

QDataStream& CEventVersionCreatedResolvingConflict::serializeObject(QDataStream& stream)
{
    CEventFileCreated::serializeObject(stream);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    codec.writeValue(stream, QVariant(m_FileGlobalID));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_LocalFileID)));
    codec.writeValue(stream, QVariant(static_cast<uint>(m_ClonedVersionLocalID)));
    codec.writeValue(stream, QVariant(m_ClonedVersionId));
    codec.writeValue(stream, CIdList::toVariant(m_ParentVersionIDs));
    codec.writeValue(stream, QVariant(m_ParentGlobalVersionIDs));
    codec.writeValue(stream, CIdList::toVariant(m_ConflictedVersionIDs));
    codec.writeValue(stream, QVariant(m_ConflictedGlobalVersionIDs));
    return stream;
}

QDataStream& CEventVersionCreatedResolvingConflict::deSerializeObject(QDataStream& stream, quint8 version)
{
    CEventFileCreated::deSerializeObject(stream, version);
    QMutexLocker locker(&m_Mutex);
    ASerializeFactory codec;
    m_FileGlobalID = codec.readValue(stream).toString();
    m_LocalFileID = codec.readValue(stream).toUInt();
    m_ClonedVersionLocalID = codec.readValue(stream).toUInt();
    m_ClonedVersionId = codec.readValue(stream).toString();
    m_ParentVersionIDs = CIdList::fromVariant(codec.readValue(stream));
    m_ParentGlobalVersionIDs = codec.readValue(stream).toStringList();
    if (m_StreamVersion <= 1000) {
        // The older form resolved exactly the parents' conflict.
        m_ConflictedGlobalVersionIDs = m_ParentGlobalVersionIDs;
        m_ConflictedVersionIDs = m_ParentVersionIDs;
    } else {
        m_ConflictedVersionIDs = CIdList::fromVariant(codec.readValue(stream));
        m_ConflictedGlobalVersionIDs = codec.readValue(stream).toStringList();
    }
    return stream;
}

QString CEventVersionCreatedResolvingConflict::getFileGlobalID() const
{
    return m_FileGlobalID;
}

void CEventVersionCreatedResolvingConflict::setFileGlobalID(const QString& fileGlobalID)
{
    m_FileGlobalID = fileGlobalID;
}

quint32 CEventVersionCreatedResolvingConflict::getLocalFileID() const
{
    return m_LocalFileID;
}

void CEventVersionCreatedResolvingConflict::setLocalFileID(quint32 localFileID)
{
    m_LocalFileID = localFileID;
}

quint32 CEventVersionCreatedResolvingConflict::getClonedVersionLocalID() const
{
    return m_ClonedVersionLocalID;
}

void CEventVersionCreatedResolvingConflict::setClonedVersionLocalID(quint32 clonedVersionLocalID)
{
    m_ClonedVersionLocalID = clonedVersionLocalID;
}

QString CEventVersionCreatedResolvingConflict::getClonedVersionId() const
{
    return m_ClonedVersionId;
}

void CEventVersionCreatedResolvingConflict::setClonedVersionId(const QString& clonedVersionId)
{
    m_ClonedVersionId = clonedVersionId;
}

QStringList& CEventVersionCreatedResolvingConflict::getParentGlobalVersionIDs()
{
    return m_ParentGlobalVersionIDs;
}

void CEventVersionCreatedResolvingConflict::addParentGlobalVersionID(const QString& id)
{
    CIdList::addUnique(m_ParentGlobalVersionIDs, id);
}

void CEventVersionCreatedResolvingConflict::addParentGlobalVersionIDs(const QStringList& ids)
{
    CIdList::addUnique(m_ParentGlobalVersionIDs, ids);
}

QList<quint32>& CEventVersionCreatedResolvingConflict::getParentVersionIDs()
{
    return m_ParentVersionIDs;
}

void CEventVersionCreatedResolvingConflict::addParentVersionID(quint32 id)
{
    CIdList::addUnique(m_ParentVersionIDs, id);
}

void CEventVersionCreatedResolvingConflict::setParentVersionIDs(const QList<quint32>& ids)
{
    CIdList::addUnique(m_ParentVersionIDs, ids);
}

void CEventVersionCreatedResolvingConflict::clearParentVersionIDs()
{
    m_ParentVersionIDs.clear();
}

QStringList& CEventVersionCreatedResolvingConflict::getConflictedGlobalVersionIDs()
{
    return m_ConflictedGlobalVersionIDs;
}

void CEventVersionCreatedResolvingConflict::addConflictedGlobalVersionID(const QString& id)
{
    CIdList::addUnique(m_ConflictedGlobalVersionIDs, id);
}

void CEventVersionCreatedResolvingConflict::addConflictedGlobalVersionIDs(const QStringList& ids)
{
    CIdList::addUnique(m_ConflictedGlobalVersionIDs, ids);
}

QList<quint32>& CEventVersionCreatedResolvingConflict::getConflictedVersionIDs()
{
    return m_ConflictedVersionIDs;
}

void CEventVersionCreatedResolvingConflict::addConflictedVersionID(quint32 id)
{
    CIdList::addUnique(m_ConflictedVersionIDs, id);
}

void CEventVersionCreatedResolvingConflict::setConflictedVersionIDs(const QList<quint32>& ids)
{
    CIdList::addUnique(m_ConflictedVersionIDs, ids);
}

void CEventVersionCreatedResolvingConflict::clearConflictedVersionIDs()
{
    m_ConflictedVersionIDs.clear();
}
